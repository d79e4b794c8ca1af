#pragma once

#include "store/AppStore.h"

#include <functional>

namespace quorvane::test {

// A test's stand-in for an edit made elsewhere: the changed snapshot is published as the
// store's own edits publish theirs.
inline void mutateSnapshot(AppStore& store, const std::function<void(StudioSnapshot&)>& change)
{
    StudioSnapshot next = store.snapshot();
    change(next);
    store.setSnapshot(next);
}

}  // namespace quorvane::test
