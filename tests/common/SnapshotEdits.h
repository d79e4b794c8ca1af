#pragma once

#include "storage/SnapshotRepository.h"
#include "store/AppStore.h"
#include "store/SaveScheduler.h"

#include <functional>

namespace quorvane::test {

// A state no named operation makes (a stored project as another launch or an older
// version left it): the changed snapshot is written with the repository and the project
// opened again, as the program opens a stored project. The store's pending saves land
// first and the write queues behind them, so none of them writes over it.
inline bool openStoredSnapshot(AppStore& store, SnapshotRepository& repository,
                               const std::function<void(StudioSnapshot&)>& change)
{
    store.flushPendingSaves(true);
    StudioSnapshot next = store.snapshot();
    change(next);
    const Project project = store.project();
    store.saves().waitBehindSaves([&] { repository.save(project, next); }, false);
    return store.openProject(project.id);
}

}  // namespace quorvane::test
