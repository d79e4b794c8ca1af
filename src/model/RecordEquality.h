#pragma once

// Field-by-field equality of the records: texts compare as Unicode text (canonically
// equivalent spellings are equal), optionals and lists element by element, everything
// else with its own ==.

#include "platform/CanonicalText.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>

namespace quorvane::detail {

inline bool fieldEquals(const QString& a, const QString& b)
{
    return canonicallyEqual(a, b);
}

// A CV entry: the same keys with equal texts.
bool fieldEquals(const QMap<QString, QString>& a, const QMap<QString, QString>& b);

template <class T>
bool fieldEquals(const T& a, const T& b)
{
    return a == b;
}

template <class T>
bool fieldEquals(const std::optional<T>& a, const std::optional<T>& b)
{
    return a.has_value() == b.has_value() && (!a || fieldEquals(*a, *b));
}

template <class T>
bool fieldEquals(const QList<T>& a, const QList<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!fieldEquals(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// Both tuples come from the same record's fields(), in declared order.
template <class... T>
bool recordEquals(const std::tuple<const T&...>& a, const std::tuple<const T&...>& b)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (fieldEquals(std::get<I>(a), std::get<I>(b)) && ...);
    }(std::index_sequence_for<T...>{});
}

}  // namespace quorvane::detail
