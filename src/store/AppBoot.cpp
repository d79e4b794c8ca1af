#include "store/AppBoot.h"

#include "pdf/PortfolioPdfRenderer.h"
#include "storage/FilesMediaStore.h"
#include "storage/SQLiteSnapshotRepository.h"

namespace quorvane {

BootedAppStore bootAppStore(const StorageLocations& locations, UserDefaults& defaults,
                            const StorageStartup::BusyDatabaseWait& waitWhileBusy)
{
    BootedAppStore booted;
    booted.storage = StorageStartup::boot(locations, waitWhileBusy);
    // Inside the media folder, so that removing every file of the data removes them too.
    if (booted.storage.mediaStore)
        PreparedJpegCache::shared().setFolder(booted.storage.mediaStore->directory()
                                              + QStringLiteral("/derived_web/prepared"));
    // With a busy window to wait in, the store's start-up reads give up on another program's
    // lock as soon as the opening did; bootstrapWorkspace waits in the window.
    if (waitWhileBusy)
        booted.storage.repository->limitWaitForOtherPrograms(StorageStartup::kBusyWaitMs);
    booted.store = std::make_unique<AppStore>(booted.storage.repository, booted.storage.repository,
                                              booted.storage.mediaStore, AppStore::systemUILanguage(), defaults);
    booted.store->setStartBusyWait(waitWhileBusy);
    if (booted.storage.toastKey)
        booted.store->showErrorToast(*booted.storage.toastKey, booted.storage.toastArguments);
    if (const std::optional<QString>& aside = booted.storage.keptSavesSetAside) {
        if (booted.storage.keptSavesFailure)
            booted.store->showErrorToast(QStringLiteral("storage.kept.not_written"),
                                         {QVariant::fromValue(errorText(booted.storage.keptSavesFailure)), *aside});
        else
            booted.store->showErrorToast(QStringLiteral("storage.kept.unreadable"), {*aside});
    }
    return booted;
}

}  // namespace quorvane
