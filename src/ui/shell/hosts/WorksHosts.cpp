// The picker of artworks from other projects, as the workspace hosts it. Null until the
// picker exists.

#include "ui/shell/HostedPieces.h"

namespace quorvane {

QWidget* createWorksFromQuorvanePicker(AppStore&, const WorksFromQuorvanePickerHost&, QWidget*)
{
    return nullptr;
}

}  // namespace quorvane
