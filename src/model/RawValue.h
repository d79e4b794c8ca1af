#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

// Enumerations are stored and encoded by their raw value strings. Each enumeration
// provides `QString toRaw(E)` next to its type, plus explicit specializations of these:
//   fromRaw<E>(text)  exact, case-sensitive match of a raw value; none otherwise
//   allCases<E>()     every case in declared order
template <class E>
std::optional<E> fromRaw(const QString& raw);

template <class E>
QList<E> allCases();

}  // namespace quorvane
