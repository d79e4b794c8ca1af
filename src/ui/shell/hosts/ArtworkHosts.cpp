// The works tab's inspector sections, as the workspace hosts them.

#include "ui/shell/HostedPieces.h"

#include "ui/artwork/WorksInspector.h"

namespace quorvane {

QWidget* createWorksInspectorArtworkSection(AppStore& store, const WorksInspectorSectionHost& host, QWidget* parent)
{
    return new WorksInspectorArtworkSection(store, {host.onRequestPreview}, parent);
}

QWidget* createWorksInspectorSettingsSection(AppStore& store, const WorksInspectorSectionHost& host, QWidget* parent)
{
    return new WorksInspectorSettingsSection(store, {host.onRequestPreview}, parent);
}

}  // namespace quorvane
