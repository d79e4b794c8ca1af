#pragma once

#include <QString>

#include <cstdint>

namespace quorvane {

// 64-bit hasher seeded once per process: equal inputs hash equally within one
// run, and values are never meant to be stored.
class SeededHasher {
public:
    SeededHasher();

    // Canonically equivalent texts hash equally (NFC and NFD spellings alike).
    SeededHasher& combine(QStringView text);
    SeededHasher& combine(double value);
    SeededHasher& combine(std::int64_t value);
    SeededHasher& combine(bool value);
    std::int64_t finalize() const;

private:
    void mixBytes(const void* data, std::size_t size);
    std::uint64_t m_state;
};

}  // namespace quorvane
