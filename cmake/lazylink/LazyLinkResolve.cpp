// The first call of a lazy stub (generate.py) lands here: the stub's library is loaded and
// the function looked up, and the stub's slot keeps it for every later call. Safe from any
// thread: the loader serialises dlopen, and a race only stores the same address twice.

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quorvane::lazylink {
extern const char* const kSonames[];
extern const char kNames[];
extern const std::uint32_t kNameOffsets[];
extern const std::uint8_t kLibraryOf[];
}  // namespace quorvane::lazylink

extern "C" {
__attribute__((visibility("hidden"))) extern void* quorvane_lazy_slots[];

__attribute__((visibility("hidden"))) void* quorvane_lazy_resolve(std::uintptr_t index)
{
    using namespace quorvane::lazylink;
    const char* name = kNames + kNameOffsets[index];
    const char* soname = kSonames[kLibraryOf[index]];
    // Global, as a linked library would be: the libraries' own plug-ins bind to it.
    void* library = dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
    void* address = library ? dlsym(library, name) : nullptr;
    if (!address) {
        // As the loader itself ends a program whose library or symbol is missing.
        std::fprintf(stderr, "quorvane: cannot bind %s from %s: %s\n", name, soname, dlerror());
        std::abort();
    }
    std::atomic_ref(quorvane_lazy_slots[index]).store(address, std::memory_order_release);
    return address;
}
}
