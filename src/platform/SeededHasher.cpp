#include "platform/SeededHasher.h"

#include "platform/CanonicalText.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <cstring>

namespace quorvane {
namespace {

std::uint64_t processSeed()
{
    static const std::uint64_t seed = QRandomGenerator::system()->generate64();
    return seed;
}

std::uint64_t mix64(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

}  // namespace

SeededHasher::SeededHasher() : m_state(processSeed()) {}

void SeededHasher::mixBytes(const void* data, std::size_t size)
{
    // Qt's seeded hash reads whole words (AES rounds where the processor has them): a long
    // text is hashed on every keystroke.
    m_state = mix64(qHashBits(data, size, size_t(m_state ^ (size * 0x9e3779b97f4a7c15ULL))));
}

SeededHasher& SeededHasher::combine(QStringView text)
{
    // Canonically equivalent texts are equal inputs: hash the NFC form.
    QString canonical;
    if (!isTriviallyCanonical(text)) {
        canonical = canonicalText(text.toString());
        text = canonical;
    }
    // Length first, so ("ab","c") and ("a","bc") differ.
    const std::int64_t n = text.size();
    mixBytes(&n, sizeof n);
    mixBytes(text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
    return *this;
}

SeededHasher& SeededHasher::combine(double value)
{
    if (value == 0.0)
        value = 0.0;  // -0.0 and 0.0 are equal inputs
    mixBytes(&value, sizeof value);
    return *this;
}

SeededHasher& SeededHasher::combine(std::int64_t value)
{
    mixBytes(&value, sizeof value);
    return *this;
}

SeededHasher& SeededHasher::combine(bool value)
{
    const unsigned char b = value ? 1 : 0;
    mixBytes(&b, 1);
    return *this;
}

std::int64_t SeededHasher::finalize() const
{
    return static_cast<std::int64_t>(mix64(m_state));
}

}  // namespace quorvane
