#include "platform/CanonicalText.h"

namespace quorvane {

namespace {

// Below U+0300 nothing composes or decomposes, so such a text is its own NFC form; this
// spares the normalizer for almost every text of a Latin-script project.
bool isTriviallyCanonical(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x0300)
            return false;
    }
    return true;
}

}  // namespace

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
