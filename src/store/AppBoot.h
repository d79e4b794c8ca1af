#pragma once

#include "storage/StorageStartup.h"
#include "store/AppStore.h"

#include <memory>

namespace quorvane {

// The storage the store runs on, and the store.
struct BootedAppStore {
    BootedStorage storage;  // keeps the instance lock for the life of the process
    std::unique_ptr<AppStore> store;
};

// Runs the storage start-up, creates the store on what it opened (one repository as snapshot
// and label-override repository, the system interface language) and shows the start-up's
// toast on it. Throws StorageBootFailure when no storage at all could be opened, or the user
// gave up waiting for another program that held the database; the caller stops the program
// with its message. `waitWhileBusy` is asked while the database is busy (StorageStartup::boot),
// and again while the store's start-up reads meet a lock (AppStore::setStartBusyWait).
BootedAppStore bootAppStore(const StorageLocations& locations = StorageLocations::standard(),
                            UserDefaults& defaults = UserDefaults::standard(),
                            const StorageStartup::BusyDatabaseWait& waitWhileBusy = {});

}  // namespace quorvane
