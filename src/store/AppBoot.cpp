#include "store/AppBoot.h"

#include "storage/SQLiteSnapshotRepository.h"

namespace quorvane {

BootedAppStore bootAppStore(const StorageLocations& locations, UserDefaults& defaults)
{
    BootedAppStore booted;
    booted.storage = StorageStartup::boot(locations);
    booted.store = std::make_unique<AppStore>(booted.storage.repository, booted.storage.repository,
                                              booted.storage.mediaStore, AppStore::systemUILanguage(), defaults);
    if (booted.storage.toastKey)
        booted.store->showErrorToast(*booted.storage.toastKey, booted.storage.toastArguments);
    return booted;
}

}  // namespace quorvane
