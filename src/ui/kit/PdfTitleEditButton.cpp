/*
 * Paints a pencil button and runs the small popover in which one export title is edited. Opening
 * the popover loads the stored title into the draft and the field; typing then updates the draft
 * and restarts a delayed write. Every write goes through save, which hands the store the target
 * and its mirrors together with the current export locale. The draft is the state that typing,
 * reset and closing share, so it has to be current before the popover hides, because hiding writes
 * it.
 */
#include "ui/kit/PdfTitleEditButton.h"

#include "storage/SnapshotRepository.h"
#include "store/AppStore.h"
#include "ui/kit/Delay.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <functional>

namespace quorvane {

namespace {

constexpr int kSaveDelayMs = 250;
constexpr int kPopoverMinWidth = 280;
constexpr int kPopoverRadius = 16;
constexpr int kPopoverInset = 16;

// The popover: a rounded surface card that closes on a click outside or Escape.
class TitlePopover final : public QWidget {
public:
    // The anchor becomes the parent, so it owns the popover. Setting onHide here lets the button
    // react to a hide it did not start itself.
    TitlePopover(QWidget* anchor, std::function<void()> onHide)
        : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
          m_onHide(std::move(onHide))
    {
        // Without this the corners outside the rounded card would be filled as a plain rectangle.
        setAttribute(Qt::WA_TranslucentBackground);
        setMinimumWidth(kPopoverMinWidth);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The half-pixel inset keeps the whole 1-wide border inside the widget; drawn on the bare
        // rect, its outer half would be cut off.
        paintRoundedCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::surface(),
                         QPen(AppPalette::color(AppPalette::Role::border, 0.9), 1), kPopoverRadius);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // A click outside, Escape and an explicit hide() all end here, so the callback needs no
    // separate hook for each way of closing.
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        if (m_onHide)
            m_onHide();
    }

private:
    std::function<void()> m_onHide;
};

}  // namespace

PdfTitleEditButton::PdfTitleEditButton(AppStore& store, const Target& target, const QList<Target>& mirrorTargets,
                                       QWidget* parent)
    : QAbstractButton(parent), m_store(store), m_target(target), m_mirrors(mirrorTargets), m_saveDelay(new Delay(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    applyClickCursor(this);
    applyPressBounce(this);
    connect(this, &QAbstractButton::clicked, this, &PdfTitleEditButton::openPopover);
    connect(&store, &AppStore::uiLanguageChanged, this, &PdfTitleEditButton::retranslate);
    // The popover names the export locale, so its texts depend on the export options as well as on
    // the interface language.
    connect(&store, &AppStore::exportOptionsChanged, this, &PdfTitleEditButton::retranslate);
    retranslate();
}

PdfTitleEditButton::~PdfTitleEditButton()
{
    // The popover is our child: its hiding must not call back into a half-destroyed button.
    if (m_popover) {
        delete m_popover;
    }
}

QList<PdfTitleEditButton::Target> PdfTitleEditButton::targets() const
{
    return QList<Target>{m_target} + m_mirrors;
}

QString PdfTitleEditButton::storedTitle() const
{
    // The target comes first, then the mirrors in their given order. An override stored as empty
    // text counts as none: with "" on the target and "Report" on the first mirror, the result is
    // "Report".
    for (const Target& t : targets()) {
        const std::optional<QString> value =
            m_store.labelOverride(t.scope, m_store.exportOptions().exportLocale, t.key);
        if (value && !value->isEmpty())
            return *value;
    }
    return QString();
}

void PdfTitleEditButton::scheduleSave(const QString& text)
{
    // The text is captured by value, so the write uses what was typed when it was scheduled.
    // Keystrokes at 0, 100 and 200 ms give one write, at about 450 ms.
    m_saveDelay->start(kSaveDelayMs, [this, text] { save(text); });
}

void PdfTitleEditButton::cancelPendingSave()
{
    m_saveDelay->cancel();
}

bool PdfTitleEditButton::hasPendingSave() const
{
    return m_saveDelay->isPending();
}

bool PdfTitleEditButton::save(const QString& text)
{
    QList<std::pair<QString, QString>> places;
    for (const Target& t : targets())
        places.append({t.scope, t.key});
    return m_store.writeSectionTitle(places, m_store.exportOptions().exportLocale, text);
}

bool PdfTitleEditButton::isPresented() const
{
    return m_popover && m_popover->isVisible();
}

void PdfTitleEditButton::openPopover()
{
    if (!m_popover)
        buildPopover();
    // Seeding the field is not an edit: it schedules no save.
    m_seeding = true;
    // The draft is set even if nothing is typed afterwards, since hiding the popover writes it.
    // Closing without an edit therefore writes the seeded title to the target and the mirrors.
    m_draft = storedTitle();
    m_field->setPlainText(m_draft);
    m_seeding = false;
    // Texts are refreshed before adjustSize, because the position below is worked out from the
    // resulting size.
    retranslate();
    m_popover->adjustSize();
    // Below the button, centred on it, kept on its screen.
    QPoint pos = mapToGlobal(QPoint(width() / 2 - m_popover->width() / 2, height() + 6));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Keeps 8 pixels free at either side. On an area from 0 to 1919 a 280-wide popover gets an
        // x between 8 and 1631. The qMax keeps the upper bound from falling below the lower one
        // when the popover is wider than the screen, in which case the left edge wins.
        pos.setX(qBound(area.left() + 8, pos.x(), qMax(area.left() + 8, area.right() - m_popover->width() - 8)));
        // If the popover would pass the bottom of the usable area, it goes above the button
        // instead, with the same 6-pixel gap.
        if (pos.y() + m_popover->height() > area.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - m_popover->height() - 6);
    }
    m_popover->move(pos);
    m_popover->show();
    m_field->setFocus();
    m_field->moveCursor(QTextCursor::End);
}

// Runs when no popover exists; later openings reuse the widgets, so the connections are made once
// per popover.
void PdfTitleEditButton::buildPopover()
{
    m_popover = new TitlePopover(this, [this] { popoverHidden(); });
    auto* column = new QVBoxLayout(m_popover);
    column->setContentsMargins(kPopoverInset, kPopoverInset, kPopoverInset, kPopoverInset);
    column->setSpacing(10);

    m_heading = new PlainLabel(m_popover);
    m_heading->setFont(kitFont(17, QFont::DemiBold));
    column->addWidget(m_heading);
    m_locale = new PlainLabel(m_popover);
    m_locale->setFont(kitFont(12));
    setTextRole(m_locale, AppPalette::Role::textSecondary);
    column->addWidget(m_locale);

    auto* fieldBox = new StyledMultilineEdit(m_popover);
    fieldBox->setGrowsWithText(6);
    m_field = fieldBox->editor();
    m_field->setObjectName(QStringLiteral("pdfTitle.field"));
    column->addWidget(fieldBox);
    // Fires for changes made by code as well as by typing, which is why m_seeding is checked.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_seeding)
            return;
        m_draft = typedText(m_field);
        scheduleSave(m_draft);
    });

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_reset = new KitButton(QString(), KitButton::Style::bordered, m_popover);
    m_close = new KitButton(QString(), KitButton::Style::prominent, m_popover);
    row->addWidget(m_reset);
    row->addStretch();
    row->addWidget(m_close);
    column->addLayout(row);
    connect(m_reset, &QAbstractButton::clicked, this, &PdfTitleEditButton::resetTitle);
    connect(m_close, &QAbstractButton::clicked, this, &PdfTitleEditButton::closePopover);
    retranslate();
}

void PdfTitleEditButton::retranslate()
{
    const QString name = uiText(m_store, QStringLiteral("edit_titles.popover_title"));
    setAccessibleName(name);
    setToolTip(name);
    // The constructor calls this before any popover exists. The child pointers below are only
    // valid while the popover is, so this check guards them all.
    if (!m_popover)
        return;
    m_heading->setText(name);
    m_locale->setText(uiText(m_store, QStringLiteral("edit_titles.popover_locale"),
                             {m_store.exportOptions().exportLocale.toUpper()}));
    m_field->setPlaceholderText(uiText(m_store, QStringLiteral("edit_titles.placeholder")));
    m_field->setAccessibleName(name);
    m_reset->setText(uiText(m_store, QStringLiteral("edit_titles.reset")));
    m_close->setText(uiText(m_store, QStringLiteral("menu.close")));
    m_reset->updateGeometry();
    m_close->updateGeometry();
}

void PdfTitleEditButton::resetTitle()
{
    cancelPendingSave();
    const bool wasEmpty = m_draft.isEmpty();
    // Cleared before the write so that a later close writes the empty text and does not bring the
    // old title back.
    m_draft.clear();
    // Written at once; the success message only when every label took the empty text,
    // so a failure's error message stays.
    const bool allWritten = save(QString());
    if (allWritten)
        m_store.showSuccessToast(QStringLiteral("success.pdflabels_saved"));
    if (m_field && !wasEmpty)
        m_field->clear();  // an edit: schedules one more save of ""
}

void PdfTitleEditButton::closePopover()
{
    // Drops the delayed write first, so that it cannot run after the immediate one. The hide below
    // leads to popoverHidden, which writes the same draft again.
    cancelPendingSave();
    save(m_draft);
    if (m_popover)
        m_popover->hide();
}

void PdfTitleEditButton::popoverHidden()
{
    // However the popover went: no pending save outlives it, the text is written now.
    cancelPendingSave();
    save(m_draft);
}

void PdfTitleEditButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int side = qMin(width(), height());
    // Centres the square icon: a 30 by 22 button gives a side of 22 and an origin of (4, 0).
    const QPointF topLeft((width() - side) / 2.0, (height() - side) / 2.0);
    painter.drawPixmap(topLeft, tintedIcon(QStringLiteral("pencil.circle"), AppPalette::textSecondary(), side,
                                           devicePixelRatioF()));
}

}  // namespace quorvane
