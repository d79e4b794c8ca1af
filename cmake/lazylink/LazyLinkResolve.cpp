// The first call of a lazy stub (generate.py) lands here: the stub's library is loaded and
// the function looked up, and the stub's slot keeps it for every later call. Safe from any
// thread: the loader serialises dlopen, and a race only stores the same address twice.

#include "LazyLink.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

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
