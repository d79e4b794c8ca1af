/*
 * Turns artworks, counts, widths and card frames into the strings, numbers and decisions the
 * artworks screen shows. The free functions keep no state, while ReorderDropLogic writes to a
 * ReorderState that its caller owns. During a drag, entered and updated place the insertion mark
 * there, exited takes it away, and perform reads the destination from it before clearing it.
 * insertionShift and insertionIndicatorPlacement turn such a mark into card offsets and a bar, and
 * diffArtworks tells a changed order from changed values.
 */
#include "ui/works/WorksLogic.h"

#include "model/LocalizedStrings.h"

#include <QFontMetricsF>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorvane::works {

QString trimmed(const QString& text)
{
    return text.trimmed();
}

namespace {

QString unitWord(UnitSystem unit)
{
    return unit == UnitSystem::in ? QStringLiteral("in") : QStringLiteral("cm");
}

QString number(qint64 value)
{
    return QString::number(value);
}

}  // namespace

std::optional<QString> dimensionsText(const Artwork& artwork, UnitSystem unit)
{
    const QString h = trimmed(artwork.artworkHeight);
    const QString w = trimmed(artwork.artworkWidth);
    const QString d = trimmed(artwork.artworkDepth);
    if (h.isEmpty() || w.isEmpty())
        return std::nullopt;
    QString text = h + QStringLiteral(" x ") + w;
    if (!d.isEmpty())
        text += QStringLiteral(" x ") + d;
    return text + QLatin1Char(' ') + unitWord(unit);
}

std::optional<QString> dimensionsLine(const Artwork& artwork, UnitSystem unit)
{
    QStringList parts;
    // Blank values are dropped rather than ending the text, so height "30", no width and depth "5"
    // give "30 x 5 cm" where dimensionsText gives nothing.
    for (const QString& value : {artwork.artworkHeight, artwork.artworkWidth, artwork.artworkDepth}) {
        if (!trimmed(value).isEmpty())
            parts.append(trimmed(value));
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" x ")) + QLatin1Char(' ') + unitWord(unit);
}

// True exactly when hoverMetaRows would return at least one row, so the two must test the same
// fields. The unit passed here does not matter: it changes the suffix, not whether there is a
// text.
bool hasHoverMetadata(const Artwork& artwork, ArtworkLayoutMode layout)
{
    return !trimmed(artwork.title).isEmpty() || !trimmed(artwork.medium).isEmpty()
        || dimensionsText(artwork, UnitSystem::cm).has_value() || !trimmed(artwork.year).isEmpty()
        || (layout == ArtworkLayoutMode::artworkText && !trimmed(artwork.artworkText).isEmpty());
}

CountPillState countPillState(qint64 count, std::optional<qint64> limit)
{
    // Tested first because the limit is read below. With a limit of 15, 14 is below, 15 at and 16
    // over it.
    if (!limit)
        return CountPillState::unlimited;
    if (count < *limit)
        return CountPillState::belowLimit;
    return count == *limit ? CountPillState::atLimit : CountPillState::overLimit;
}

CountPillContent countPillContent(qint64 count, std::optional<qint64> limit, const QString& language)
{
    const bool one = count == 1;
    switch (countPillState(count, limit)) {
    case CountPillState::unlimited:
        return {localizedFormat(one ? QStringLiteral("works.count_pill.unlimited.one")
                                    : QStringLiteral("works.count_pill.unlimited.other"),
                                language, {number(count)}),
                false, QStringLiteral("works.capacity")};
    case CountPillState::belowLimit:
        return {localizedFormat(one ? QStringLiteral("works.count_pill.one") : QStringLiteral("works.count_pill.other"),
                                language, {number(count), number(*limit)}),
                false, QStringLiteral("works.capacity")};
    case CountPillState::atLimit:
        return {localizedFormat(QStringLiteral("works.limit_reached"), language, {number(count)}), true,
                QStringLiteral("works.limitReached")};
    case CountPillState::overLimit:
        return {localizedFormat(QStringLiteral("works.legacy_overflow.pill"), language, {number(count), number(*limit)}),
                true, QStringLiteral("works.legacyArtworkOverflowPill")};
    }
    return {};
}

QString selectionCountText(qint64 count, const QString& language)
{
    return localizedFormat(count == 1 ? QStringLiteral("works.selection_count.one")
                                      : QStringLiteral("works.selection_count.other"),
                           language, {number(count)});
}

bool shouldShowImageSizeWarning(bool canAddArtwork, const QString& warning, const QString& language)
{
    if (canAddArtwork)
        return !warning.isEmpty();
    // The limit text is recognised by comparing whole strings, so it has to be the wording of
    // `language`; other warnings still show.
    if (warning == localizedString(QStringLiteral("warn.artworks_limit"), language))
        return false;
    return !warning.isEmpty();
}

QString thumbnailsImportMarker(std::optional<double> lastImportSecondsSince1970)
{
    if (!lastImportSecondsSince1970)
        return QStringLiteral("no-import");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *lastImportSecondsSince1970,
                                      std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // A whole number comes out without a point, so 1700000000 becomes "import-1700000000.0", while
    // 1700000000.25 is kept as it is.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return QStringLiteral("import-") + text;
}

// A missing size counts as 0. The key changes with the order, a path or a size, while edits to
// titles and other texts leave it alone.
QString thumbnailPrefetchKey(const QList<Artwork>& artworks)
{
    QStringList parts;
    parts.reserve(artworks.size());
    for (const Artwork& a : artworks)
        parts.append(a.id + QLatin1Char('|') + a.imagePath.value_or(QString()) + QLatin1Char('|')
                     + QString::number(a.imageByteSize.value_or(0)));
    return parts.join(QLatin1Char(','));
}

GridColumns gridColumns(double availableWidth)
{
    // There is at least one column, however narrow the space. n + 1 columns need n gaps, so a
    // width of 700 fits four: 4 * 160 + 3 * 16 = 688, while five would need 864.
    int n = 1;
    while ((n + 1) * kGridMinColumn + n * kGridSpacing <= availableWidth)
        ++n;
    // What the gaps leave is shared equally: (700 - 48) / 4 = 163. The clamp matters for a single
    // column, where 330 is held to 260 and 100 is raised to 160.
    const double width = (availableWidth - (n - 1) * kGridSpacing) / n;
    return {n, std::clamp(width, kGridMinColumn, kGridMaxColumn)};
}

double cardHeight(double width)
{
    return width / kA4PortraitRatio + 8 + kBadgeRowHeight;
}

// --- Reorder drop logic

bool ReorderDropLogic::isValid(const QString& target) const
{
    // A card dropped on itself is no move. Both ids must be in the list, as destination uses their
    // indexes without checking for -1.
    const auto& dragged = m_state.draggingArtworkID;
    return dragged && *dragged != target && m_ids.contains(*dragged) && m_ids.contains(target);
}

InsertionSide ReorderDropLogic::side(const QString& target, std::optional<double> cardWidth, double x) const
{
    // With a known width the pointer's half decides: at 200 wide, x = 100 is already trailing.
    // Otherwise the side follows the drag direction, after the target when dragging forwards and
    // before it when dragging backwards.
    if (cardWidth && *cardWidth > 1)
        return x >= *cardWidth / 2 ? InsertionSide::trailing : InsertionSide::leading;
    const auto& dragged = m_state.draggingArtworkID;
    if (!dragged || !m_ids.contains(*dragged) || !m_ids.contains(target))
        return InsertionSide::leading;
    return m_ids.indexOf(target) >= m_ids.indexOf(*dragged) ? InsertionSide::trailing : InsertionSide::leading;
}

void ReorderDropLogic::updateInsertion(const QString& target, std::optional<double> cardWidth, double x)
{
    auto& insertion = m_state.dropInsertionTarget;
    // The cards share one mark, so an invalid target removes it only if it is its own; another
    // card's mark stays.
    const bool belongs = insertion && insertion->artworkID == target;
    if (!m_insertion || !isValid(target)) {
        if (belongs)
            insertion.reset();
        return;
    }
    const InsertionTarget wanted{target, side(target, cardWidth, x)};
    if (insertion != wanted)
        insertion = wanted;
}

void ReorderDropLogic::entered(const QString& target, std::optional<double> cardWidth, double x)
{
    m_state.dropTargetArtworkID = target;
    updateInsertion(target, cardWidth, x);
}

bool ReorderDropLogic::updated(const QString& target, std::optional<double> cardWidth, double x)
{
    updateInsertion(target, cardWidth, x);
    return destination(target).has_value();
}

void ReorderDropLogic::exited(const QString& target)
{
    // Each field is cleared only if it still names this target, so a card entered before this one
    // is left keeps its mark.
    if (m_state.dropTargetArtworkID == target)
        m_state.dropTargetArtworkID.reset();
    if (m_state.dropInsertionTarget && m_state.dropInsertionTarget->artworkID == target)
        m_state.dropInsertionTarget.reset();
}

std::optional<int> ReorderDropLogic::destination(const QString& target) const
{
    if (!isValid(target))
        return std::nullopt;
    const int from = int(m_ids.indexOf(*m_state.draggingArtworkID));
    const int to = int(m_ids.indexOf(target));
    // The result is an insertion index in the list before the dragged card is taken out. Without
    // indicators the card takes the target's place: dragging index 1 onto 3 gives 4, and 3 onto 1
    // gives 1.
    if (!m_insertion)
        return from < to ? to + 1 : to;
    if (m_state.dropInsertionTarget)
        return m_state.dropInsertionTarget->side == InsertionSide::trailing ? to + 1 : to;
    return to >= from ? to + 1 : to;
}

void ReorderDropLogic::finish(const QString& target)
{
    exited(target);
    m_state.draggingArtworkID.reset();
}

std::optional<ReorderDropLogic::Move> ReorderDropLogic::perform(const QString& target)
{
    // Both values are taken before finish clears the drag, since isValid would fail afterwards.
    // The state is cleared even when there is no move to return.
    const auto dest = destination(target);
    const std::optional<QString> dragged = m_state.draggingArtworkID;
    finish(target);
    if (!dest || !dragged)
        return std::nullopt;
    return Move{int(m_ids.indexOf(*dragged)), *dest};
}

namespace {

bool inSameRow(const QString& a, const QString& b, const QHash<QString, QRectF>& frames)
{
    if (!frames.contains(a) || !frames.contains(b))
        return false;
    return std::abs(frames.value(a).top() - frames.value(b).top()) < 8;
}

}  // namespace

double insertionShift(const QString& id, const QStringList& ids, const std::optional<InsertionTarget>& target,
                      const QHash<QString, QRectF>& frames, bool reduceMotion)
{
    if (!target)
        return 0;
    const qsizetype t = ids.indexOf(target->artworkID);
    const qsizetype a = ids.indexOf(id);
    if (t < 0 || a < 0)
        return 0;
    const double s = reduceMotion ? 0 : 5;
    // The target and its neighbour across the gap move apart by 5 each. For a, b, c with the mark
    // leading b, b moves right and a moves left; if a ends the row above, it stays where it is.
    if (target->side == InsertionSide::leading) {
        if (a == t)
            return s;
        if (t > 0 && a == t - 1)
            return inSameRow(id, target->artworkID, frames) ? -s : 0;
        return 0;
    }
    if (a == t)
        return -s;
    if (t + 1 < ids.size() && a == t + 1)
        return inSameRow(id, target->artworkID, frames) ? s : 0;
    return 0;
}

std::optional<IndicatorPlacement> insertionIndicatorPlacement(const InsertionTarget& target,
                                                              const QHash<QString, QRectF>& frames)
{
    if (!frames.contains(target.artworkID))
        return std::nullopt;
    const QRectF f = frames.value(target.artworkID);
    // The bar covers the thumbnail without the badge row: a card 200 wide and 316.8 high gives
    // about 282.8.
    const double h = std::min(f.height(), f.width() * 1.41421356);
    const double x = target.side == InsertionSide::leading ? f.left() - kGridSpacing * 0.5
                                                           : f.left() + f.width() + kGridSpacing * 0.5;
    return IndicatorPlacement{QPointF(x, f.top() + h * 0.5), h};
}

QStringList hoverMetaRows(const Artwork& artwork, ArtworkLayoutMode layout, UnitSystem unit)
{
    QStringList rows;
    auto add = [&](const QString& text) {
        if (!trimmed(text).isEmpty())
            rows.append(trimmed(text));
    };
    add(artwork.title);
    add(artwork.medium);
    if (auto d = dimensionsText(artwork, unit))
        rows.append(*d);
    add(artwork.year);
    if (layout == ArtworkLayoutMode::artworkText)
        add(artwork.artworkText);
    return rows;
}

double estimatedHoverMetaCardWidth(const Artwork& artwork, ArtworkLayoutMode layout, UnitSystem unit,
                                   const QFont& bold, const QFont& regular)
{
    const QStringList rows = hoverMetaRows(artwork, layout, unit);
    double widest = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QFontMetricsF metrics(i == 0 ? bold : regular);
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(rows.at(i))));
    }
    return std::clamp(widest + 20, 170.0, 310.0);
}

double hoverMetaCardX(const QRectF& frame, double estimatedWidth, double gridContentWidth,
                      const QHash<QString, QRectF>& frames)
{
    double estimatedGrid = 0;
    for (const QRectF& f : frames)
        estimatedGrid = std::max(estimatedGrid, f.left() + f.width());
    // A content width of 1 or less counts as unknown, and the right edge of the furthest card
    // stands in for it.
    const double g = gridContentWidth > 1 ? gridContentWidth : estimatedGrid;
    if (g <= 1)
        return frame.left();
    const double p = estimatedWidth;
    // A card that would run past the grid is aligned to the frame's right side. With a grid of
    // 720, a frame from 500 to 700 and a card of 300, 800 is too far, so x is 700 - 300 = 400.
    double x = frame.left() + p > g ? frame.left() + frame.width() - p : frame.left();
    // The inner max keeps the upper bound at 0 when the card is wider than the grid, which then
    // puts it at the left edge.
    return std::min(std::max(x, 0.0), std::max(g - p, 0.0));
}

ArtworkListDiff diffArtworks(const QList<Artwork>& before, const QList<Artwork>& after)
{
    ArtworkListDiff diff;
    if (before.size() != after.size())
        diff.orderChanged = true;
    QHash<QString, const Artwork*> old;
    old.reserve(before.size());
    for (const Artwork& a : before)
        old.insert(a.id, &a);
    for (qsizetype i = 0; i < after.size(); ++i) {
        const Artwork& a = after.at(i);
        // The sizes are equal whenever orderChanged is still false, so before.at(i) is in range.
        if (!diff.orderChanged && before.at(i).id != a.id)
            diff.orderChanged = true;
        const Artwork* previous = old.value(a.id);
        if (!previous)
            diff.orderChanged = true;
        else if (!(*previous == a))
            diff.changedIDs.append(a.id);
    }
    return diff;
}

}  // namespace quorvane::works
