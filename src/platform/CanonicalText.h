#pragma once

#include <QString>
#include <QStringView>

namespace quorvane {

// Texts are equal when they are canonically equivalent: a precomposed letter and the
// same letter written with a combining mark are one text.

// True when nothing in `text` composes or decomposes, so that it is its own NFC form.
bool isTriviallyCanonical(QStringView text);

// The NFC form; the text itself (shared, not copied) when it is already in it.
QString canonicalText(const QString& text);

// Compares the raw texts first and normalizes only when they differ.
bool canonicallyEqual(const QString& a, const QString& b);

}  // namespace quorvane
