/*
 * Keeps the noted positions in step with a text that is edited and cleaned piece by piece. clean()
 * looks up the last noted position before the stretch, bars the clean from reaching back to it,
 * then moves the list along through replaced() and adds what was decoded. The list has to stay
 * ascending for that lookup.
 */
#include "ui/kit/DecodedEntities.h"

#include "store/StoreEditing.h"

#include <algorithm>
#include <iterator>

namespace quorvane {

void DecodedEntities::replaced(qsizetype begin, qsizetype removedEnd, qsizetype added)
{
    QList<qsizetype> kept;
    for (const qsizetype at : std::as_const(m_at)) {
        // Positions inside the replaced range are dropped and later ones shift by the change in
        // length: when [2, 6) becomes 1 character, 10 moves to 10 + 1 - 4 = 7.
        if (at < begin)
            kept.append(at);
        else if (at >= removedEnd)
            kept.append(at + added - (removedEnd - begin));
    }
    m_at = kept;
}

TypedStretchClean DecodedEntities::clean(const QString& text, qsizetype begin, qsizetype end, bool multiline)
{
    const auto before = std::lower_bound(m_at.cbegin(), m_at.cend(), begin);
    // One past the nearest noted character before the stretch, or the start of the text when there
    // is none.
    const qsizetype floor = before == m_at.cbegin() ? 0 : *std::prev(before) + 1;
    const TypedStretchClean clean = typedStretchClean(text, begin, end, multiline, floor);
    const QStringView typed = QStringView(text).mid(clean.begin, clean.end - clean.begin);
    if (typed == clean.cleaned)
        return clean;
    replaced(clean.begin, clean.end, clean.cleaned.size());
    // An entity needs both characters, so without them nothing can have been decoded and a "<"
    // here was typed as such.
    if (typed.contains(QLatin1Char('&')) && typed.contains(QLatin1Char(';'))) {
        for (qsizetype i = 0; i < clean.cleaned.size(); ++i) {
            const QChar c = clean.cleaned.at(i);
            if (c == QLatin1Char('<') || c == QLatin1Char('&'))
                m_at.append(clean.begin + i);
        }
        // The new positions were appended behind those that follow the stretch.
        std::sort(m_at.begin(), m_at.end());
    }
    return clean;
}

}  // namespace quorvane
