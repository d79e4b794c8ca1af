// Entry points whose real bodies belong to later subsystems: the package import
// replaces the finalization worker.
#include "store/AppStore.h"

namespace quorvane {

void AppStore::startImportFinalizationWorker()
{
}

}  // namespace quorvane
