/*
 * Paints a small status badge for the store's save state: a dot or circle followed by a translated
 * label. Store signals lead to refresh(), which derives the phase and label anew and asks for
 * layout and repaint only when either differs from what was last shown. Painting and sizing query
 * the store again rather than use a cached phase, so the badge holds no save state that could go
 * stale. The same metrics and font helpers serve both measuring and drawing, which keeps the
 * reported size in step with what is painted.
 */
#include "ui/kit/AutosaveBadge.h"

#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorvane {

namespace {

// metricsFor() fills this by position, so reordering the fields silently swaps the paddings and
// sizes.
struct Geometry {
    qreal spacing, hPadding, vPadding;
    int labelSize;
};

Geometry metricsFor(bool compact)
{
    return compact ? Geometry{5, 7, 3, 13} : Geometry{6, 10, 6, 15};
}

// The large middle dot of the regular badge.
const QString kDot = QStringLiteral("\u00B7");

QFont dotFont()
{
    return kitFont(22, QFont::DemiBold);
}

QFont labelFont(bool compact, AutosaveBadge::Phase phase)
{
    return kitFont(metricsFor(compact).labelSize, phase == AutosaveBadge::Phase::idle ? QFont::Normal : QFont::DemiBold);
}

// Width and height of the indicator: the tight box of the middle dot, or the 6-point circle.
QSizeF indicatorSize(bool compact)
{
    if (compact)
        return {6, 6};
    const QFontMetricsF fm(dotFont());
    return {fm.horizontalAdvance(kDot), fm.height()};
}

}  // namespace

AutosaveBadge::AutosaveBadge(AppStore& store, bool compact, QWidget* parent)
    : QWidget(parent), m_store(store), m_compact(compact)
{
    // The size hint is binding in both directions, so a longer label gets room only through the
    // updateGeometry() call in refresh().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only the save state and the language show here.
    connect(&store, &AppStore::isSavingChanged, this, &AutosaveBadge::refresh);
    connect(&store, &AppStore::isSaveWaitingChanged, this, &AutosaveBadge::refresh);
    connect(&store, &AppStore::unwrittenSectionsChanged, this, &AutosaveBadge::refresh);
    connect(&store, &AppStore::savedFlagsChanged, this, &AutosaveBadge::refresh);
    connect(&store, &AppStore::uiLanguageChanged, this, &AutosaveBadge::refresh);
    refresh();
}

// An empty set means the badge speaks for the whole store; otherwise only the given sections
// count.
void AutosaveBadge::setSections(const QSet<SaveSection>& sections)
{
    m_sections = sections;
    refresh();
}

// The order of the tests is the priority: kept out, then unwritten, then a running save, then
// idle. A section that is both kept out and unwritten therefore reports notSaved.
AutosaveBadge::Phase AutosaveBadge::phase() const
{
    // A change another program kept out is not tried again: it is not saved, and says so.
    const QSet<SaveSection>& keptOut = m_store.keptOutSections();
    if (m_sections.isEmpty() ? !keptOut.isEmpty() : m_sections.intersects(keptOut))
        return Phase::notSaved;
    // Whatever runs meanwhile, a change not stored is not saved.
    const QSet<SaveSection>& unwritten = m_store.unwrittenSections();
    if (m_sections.isEmpty() ? !unwritten.isEmpty() : m_sections.intersects(unwritten))
        return Phase::pending;
    if (m_sections.isEmpty()) {
        // For the whole store, a running save with nothing unwritten shows the capsule; a save
        // merely waiting shows as pending.
        if (m_store.isSaving())
            return Phase::saved;
        return m_store.isSaveWaiting() ? Phase::pending : Phase::idle;
    }
    // The save state of other sections says nothing of these: the capsule only for a save of them.
    const bool savedNow = std::any_of(m_sections.cbegin(), m_sections.cend(),
                                      [&](SaveSection s) { return m_store.savedFlags().value(s, false); });
    return m_store.isSaving() && savedNow ? Phase::saved : Phase::idle;
}

QString AutosaveBadge::labelText() const
{
    switch (phase()) {
    case Phase::pending: return uiText(m_store, QStringLiteral("common.saving"));
    case Phase::notSaved: return uiText(m_store, QStringLiteral("common.not_saved"));
    case Phase::idle:
    case Phase::saved: break;
    }
    return uiText(m_store, QStringLiteral("common.saved"));
}

void AutosaveBadge::refresh()
{
    const QString text = labelText();
    // Idle and saved share one label, so comparing the text alone would miss the change that adds
    // or removes the capsule.
    if (text == accessibleName() && phase() == m_shownPhase)
        return;
    m_shownPhase = phase();
    setAccessibleName(text);
    updateGeometry();
    update();
}

namespace {

// Compact example: a label 40 wide gives 7 * 2 + 6 + 5 + 40 = 65.
qreal badgeWidth(bool compact, const QString& label)
{
    const Geometry g = metricsFor(compact);
    // Sized for the wider (semibold) label so the badge does not jump between phases.
    const QFontMetricsF fm(labelFont(compact, AutosaveBadge::Phase::saved));
    return g.hPadding * 2 + indicatorSize(compact).width() + g.spacing + fm.horizontalAdvance(label);
}

}  // namespace

QSize AutosaveBadge::sizeHint() const
{
    const Geometry g = metricsFor(m_compact);
    const QFontMetricsF fm(labelFont(m_compact, Phase::saved));
    const QSizeF indicator = indicatorSize(m_compact);
    // The regular badge ignores the dot's own line height, so its larger font does not make the
    // badge taller than label plus padding.
    const qreal height = g.vPadding * 2 + qMax(m_compact ? indicator.height() : fm.height(), fm.height());
    // toSize() rounds to nearest and may cut a fraction; the extra pixel makes up for it: 65.4
    // becomes 65, then 66.
    return QSizeF(badgeWidth(m_compact, labelText()), height).toSize() + QSize(1, 0);
}

// Lets a caller reserve room for whichever label comes. The keys must match those labelText() can
// return, and the rounding matches sizeHint().
int AutosaveBadge::widestWidth() const
{
    qreal widest = 0;
    for (const char* key : {"common.saved", "common.saving", "common.not_saved"})
        widest = qMax(widest, badgeWidth(m_compact, uiText(m_store, QString::fromLatin1(key))));
    return qRound(widest) + 1;
}

void AutosaveBadge::paintEvent(QPaintEvent*)
{
    const Phase p = phase();
    const Geometry g = metricsFor(m_compact);
    const QColor indicatorColor = p == Phase::notSaved ? AppPalette::danger()
                                  : p == Phase::pending ? AppPalette::warning()
                                                        : AppPalette::success();
    const QColor labelColor = p == Phase::idle ? AppPalette::textPrimary() : indicatorColor;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half the 0.7 pen width, so the capsule's outline stays inside the widget
    // instead of being clipped at its edges.
    const QRectF bounds = QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35);
    if (p == Phase::saved) {
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, AppPalette::successBackground());
        QPen pen(AppPalette::successBorder(), 0.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(capsule, pen);
    }

    const QSizeF indicator = indicatorSize(m_compact);
    const qreal midY = height() / 2.0;
    qreal x = g.hPadding;
    if (m_compact) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(indicatorColor);
        painter.drawEllipse(QRectF(x, midY - 3, 6, 6));
    } else {
        painter.setFont(dotFont());
        painter.setPen(indicatorColor);
        painter.drawText(QRectF(x, midY - indicator.height() / 2, indicator.width(), indicator.height()),
                         Qt::AlignCenter, kDot);
    }
    x += indicator.width() + g.spacing;

    painter.setFont(labelFont(m_compact, p));
    painter.setPen(labelColor);
    // Left alignment leaves spare width at the right, so the lighter idle label starts at the same
    // x as the semibold one.
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, labelText());
}

}  // namespace quorvane
