#pragma once

// Where a field's text holds a "<" or "&" that the clean of a typed stretch decoded from an
// entity. A later stretch is never widened back to such a character, so "&lt;" then "b>"
// stays "<b>" and "&amp;" then "lt;" stays "&lt;": the entities keep spelling what they
// spelled, as when the whole stretch is cleaned at once.

#include <QList>
#include <QString>

namespace quorvane {

struct TypedStretchClean;

class DecodedEntities {
public:
    // [begin, removedEnd) of the text became `added` characters.
    void replaced(qsizetype begin, qsizetype removedEnd, qsizetype added);
    // The clean of [begin, end) of `text`, typed just now; what it decodes is noted, as if the
    // caller already replaced the stretch with it.
    TypedStretchClean clean(const QString& text, qsizetype begin, qsizetype end, bool multiline);

private:
    QList<qsizetype> m_at;  // ascending
};

}  // namespace quorvane
