// The first call of a lazy stub (generate.py) lands here: the stub's library is loaded and
// the function looked up, and the stub's slot keeps it for every later call. Safe from any
// thread: the loader serialises dlopen, and a race only stores the same address twice.

#include "LazyLink.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Filled while static objects are made, before any thread runs.
const quorvane::lazylink::Libraries* g_sets[8];
std::size_t g_setCount = 0;

std::atomic<quorvane_lazy_failure_handler> g_failureHandler{nullptr};

// Set by a test before anything is bound.
const char* g_redirectedSoname = nullptr;
const char* g_redirectedPath = nullptr;

void* openLibrary(const char* soname)
{
    if (g_redirectedSoname && std::strcmp(soname, g_redirectedSoname) == 0)
        soname = g_redirectedPath;
    // Global, as a linked library would be: the libraries' own plug-ins bind to it.
    return dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
}

}  // namespace

bool quorvane::lazylink::registerLibraries(const Libraries* set)
{
    if (g_setCount == std::size(g_sets))
        std::abort();
    g_sets[g_setCount++] = set;
    return true;
}

extern "C" std::size_t quorvane_lazy_load_all(const char** missing, std::size_t capacity)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < g_setCount; ++i) {
        for (std::size_t library = 0; library < g_sets[i]->count; ++library) {
            const char* soname = g_sets[i]->sonames[library];
            if (openLibrary(soname))
                continue;
            std::fprintf(stderr, "quorvane: cannot load %s: %s\n", soname, dlerror());
            if (count < capacity)
                missing[count] = soname;
            ++count;
        }
    }
    return count;
}

extern "C" void quorvane_lazy_set_failure_handler(quorvane_lazy_failure_handler handler)
{
    g_failureHandler.store(handler);
}

extern "C" void quorvane_lazy_redirect(const char* soname, const char* path)
{
    g_redirectedSoname = soname;
    g_redirectedPath = path;
}

extern "C" __attribute__((visibility("hidden"))) void* quorvane_lazy_resolve(std::uintptr_t index,
                                                                            const quorvane::lazylink::Libraries* set)
{
    const char* name = set->names + set->nameOffsets[index];
    const char* soname = set->sonames[set->libraryOf[index]];
    void* library = openLibrary(soname);
    void* address = library ? dlsym(library, name) : nullptr;
    if (!address) {
        std::fprintf(stderr, "quorvane: cannot bind %s from %s: %s\n", name, soname, dlerror());
        // The stub has nothing to call: the program's handler ends it in its own way.
        if (quorvane_lazy_failure_handler handler = g_failureHandler.load())
            handler(soname);
        // As the loader itself ends a program whose library or symbol is missing.
        std::abort();
    }
    std::atomic_ref(set->slots[index]).store(address, std::memory_order_release);
    return address;
}
