// The picker of artworks from other projects, as the workspace hosts it.

#include "ui/shell/HostedPieces.h"

#include "ui/works/vault/WorksFromQuorvanePicker.h"

namespace quorvane {

QWidget* createWorksFromQuorvanePicker(AppStore& store, const WorksFromQuorvanePickerHost& host, QWidget* parent)
{
    auto* picker = new WorksFromQuorvanePicker(store, {host.onCancel, host.onAdd}, parent);
    picker->setContent({host.title, host.artworks, host.unit, host.addLabel, host.cancelLabel, host.emptyLabel});
    return picker;
}

}  // namespace quorvane
