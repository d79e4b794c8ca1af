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
