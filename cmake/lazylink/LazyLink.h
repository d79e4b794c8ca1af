#pragma once

// What the stubs of one set of libraries hand to the resolver (generate.py writes it).

#include <cstddef>
#include <cstdint>

namespace quorvane::lazylink {

struct Libraries {
    const char* const* sonames;
    std::size_t count;                    // of sonames
    const char* names;                    // the functions' names, each ending in a zero
    const std::uint32_t* nameOffsets;     // per stub: where its name starts in `names`
    const std::uint8_t* libraryOf;        // per stub: its library in `sonames`
    void** slots;                         // per stub: the bound function, null until bound
};

// Adds a set to those quorvane_lazy_load_all loads (each set's table does, as it starts).
bool registerLibraries(const Libraries* set);

}  // namespace quorvane::lazylink

// What the program calls (it declares them weak: a build without stubs has none of them).
extern "C" {

// Loads every library of every set now, so that their first calls only look a function up.
// Safe beside calls that bind stubs: both go through the loader's own lock. Returns how many
// libraries could not be loaded and puts the first `capacity` of their names in `missing`.
std::size_t quorvane_lazy_load_all(const char** missing, std::size_t capacity);

// Called, on the calling thread, when a stub's library or function cannot be bound; it must
// not return, as the stub has nothing to call. Without one the program aborts.
using quorvane_lazy_failure_handler = void (*)(const char* soname);
void quorvane_lazy_set_failure_handler(quorvane_lazy_failure_handler handler);

// Tests: loads the library `soname` from `path` instead. Called before anything is bound.
void quorvane_lazy_redirect(const char* soname, const char* path);
}
