#include "platform/CanonicalText.h"

#include <algorithm>

namespace quorvane {

// Below U+0300 nothing composes or decomposes, so such a text is its own NFC form; this
// spares the normalizer for almost every text of a Latin-script project. Latin-1 is checked
// a vector at a time: long texts are compared on every keystroke.
bool isTriviallyCanonical(QStringView text)
{
    return QtPrivate::isLatin1(text)
           || std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0300; });
}

QString canonicalText(const QString& text)
{
    if (isTriviallyCanonical(text))
        return text;
    return text.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    if (isTriviallyCanonical(a) && isTriviallyCanonical(b))
        return false;
    return canonicalText(a) == canonicalText(b);
}

}  // namespace quorvane
