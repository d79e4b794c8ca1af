// Entry points whose real bodies belong to later subsystems: the rendering subsystem
// replaces enqueueDocumentThumbnailRefresh.
// Until then they record what was asked so callers can be tested.
#include "store/AppStore.h"

namespace quorvane {

void AppStore::enqueueDocumentThumbnailRefresh(SaveSection section, const QString& reason)
{
    if (section == SaveSection::artworks || section == SaveSection::details)
        return;  // only the four text documents have a document thumbnail
    debugDocumentThumbnailRefreshRequests.append({section, reason});
}

}  // namespace quorvane
