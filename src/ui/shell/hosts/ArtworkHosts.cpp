// The works tab's inspector sections, as the workspace hosts them. Each returns null
// until its section exists.

#include "ui/shell/HostedPieces.h"

namespace quorvane {

QWidget* createWorksInspectorArtworkSection(AppStore&, const WorksInspectorSectionHost&, QWidget*)
{
    return nullptr;
}

QWidget* createWorksInspectorSettingsSection(AppStore&, const WorksInspectorSectionHost&, QWidget*)
{
    return nullptr;
}

}  // namespace quorvane
