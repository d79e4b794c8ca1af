// The first call of a lazy stub (generate.py) lands here: the stub's library is loaded and
// the function looked up, and the stub's slot keeps it for every later call. Safe from any
// thread: the loader serialises dlopen, and a race only stores the same address twice.

#include "LazyLink.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {

// Filled while static objects are made, before any thread runs.
const quorvane::lazylink::Libraries* g_sets[8];
std::size_t g_setCount = 0;

}  // namespace

bool quorvane::lazylink::registerLibraries(const Libraries* set)
{
    if (g_setCount == std::size(g_sets))
        std::abort();
    g_sets[g_setCount++] = set;
    return true;
}

// Loads every library of every set now, so that their first calls only look a function up.
// Safe beside calls that bind stubs: both go through the loader's own lock.
extern "C" void quorvane_lazy_load_all()
{
    for (std::size_t i = 0; i < g_setCount; ++i) {
        for (std::size_t library = 0; library < g_sets[i]->count; ++library)
            dlopen(g_sets[i]->sonames[library], RTLD_NOW | RTLD_GLOBAL);
    }
}

extern "C" __attribute__((visibility("hidden"))) void* quorvane_lazy_resolve(std::uintptr_t index,
                                                                            const quorvane::lazylink::Libraries* set)
{
    const char* name = set->names + set->nameOffsets[index];
    const char* soname = set->sonames[set->libraryOf[index]];
    // Global, as a linked library would be: the libraries' own plug-ins bind to it.
    void* library = dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
    void* address = library ? dlsym(library, name) : nullptr;
    if (!address) {
        // As the loader itself ends a program whose library or symbol is missing.
        std::fprintf(stderr, "quorvane: cannot bind %s from %s: %s\n", name, soname, dlerror());
        std::abort();
    }
    std::atomic_ref(set->slots[index]).store(address, std::memory_order_release);
    return address;
}
