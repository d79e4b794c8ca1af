/*
 * Builds the widgets of a CV editor: a card that starts an import, a painted tile for one section,
 * and the row of one entry with its field grid, its inline editor and its move and delete buttons.
 * The widgets hold little state of their own; they read the store and the editing state through
 * CVEditorView and send clicks, typing and focus changes back to it. A change in the view shows
 * only once refresh() or CVEntryRow::update() is called. The row rebuilds its content only when a
 * signature of what it displays differs, so an open editor survives repeated updates.
 */
#include "ui/cv/CVEditorPieces.h"

#include "store/AppStore.h"
#include "ui/cv/CVEditorView.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/LineFieldTyping.h"
#include "ui/kit/PanelFocus.h"
#include "webcv/WebCVImportSession.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>

#include <cmath>

namespace quorvane {

namespace {

using Role = AppPalette::Role;

// columnCount(), heightForWidth() and resizeEvent() all compute from these four numbers, so the
// height asked for and the placing of the cells agree. Change them here only, never in one of the
// functions.
constexpr int kCellMinWidth = 180;
constexpr int kCellSpacing = 10;
constexpr int kGridPadding = 10;
constexpr int kCellHeight = 54;

// Draws one line of text, cut with an ellipsis at the right when it is wider than the rect. The
// width is rounded down for the cut, so a fractional rect never lets a line through that is
// slightly too wide. The font and pen stay set on the painter afterwards.
void drawElided(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, align, QFontMetrics(font).elidedText(text, Qt::ElideRight, int(rect.width())));
}

}  // namespace

// --- Import card -------------------------------------------------------------------------------

CVImportCard::CVImportCard(CVEditorView& view, QWidget* parent)
    : CardFrame({Role::surface, 1.0, Role::border, 1.0, 16, 1, false}, parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("cv.import.card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    m_title = new RoleLabel(QString(), kitFont(17, QFont::DemiBold), Role::textPrimary, this);
    m_description = new RoleLabel(QString(), kitFont(15), Role::textSecondary, this);
    m_description->setWordWrap(true);
    m_action = new KitButton(QString(), KitButton::Style::bordered, this);
    m_action->setObjectName(QStringLiteral("cv.import.action"));
    m_action->setSymbol(QStringLiteral("square.and.arrow.down"));
    m_caption = new RoleLabel(QString(), kitFont(12), Role::textSecondary, this);
    m_caption->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_description);
    column->addWidget(m_action, 0, Qt::AlignLeft);
    column->addWidget(m_caption);
    connect(m_action, &QAbstractButton::clicked, this, [this] { m_view.startWebCVImport(); });
    // Fills in the texts, which are empty until here, so the widgets above must exist first.
    refresh();
}

// Rereads every text in the current UI language and the view's two editing answers. The button
// follows isImportDisabled() while the caption follows isEditingInProgress(), so the two can
// change independently.
void CVImportCard::refresh()
{
    const AppStore& store = m_view.store();
    m_title->setText(uiText(store, QStringLiteral("cv.import.card.title")));
    m_description->setText(uiText(store, QStringLiteral("cv.import.card.description")));
    m_action->setText(uiText(store, QStringLiteral("cv.import.action")));
    m_action->setAccessibleName(m_action->text());
    // The new label may be longer or shorter than the old one, so the layout is told to ask for
    // the button's size again.
    m_action->updateGeometry();
    m_action->setEnabled(!m_view.isImportDisabled());
    // The cursor is set from the enabled state, so this has to come after setEnabled().
    applyClickCursor(m_action, m_action->isEnabled());
    m_caption->setText(uiText(store, QStringLiteral("cv.import.finishEditing")));
    m_caption->setVisible(m_view.isEditingInProgress());
}

// --- Section tile ------------------------------------------------------------------------------

CVSectionTile::CVSectionTile(CVEditorView& view, CVSectionKey section, QWidget* parent)
    : PaintedButton([this](QPainter& p, const PaintedButton&) { paintTile(p); }, QSize(320, 72), parent)
    , m_view(view)
    , m_section(section)
{
    setObjectName(QStringLiteral("cv.section.") + toRaw(section));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(72);
    connect(this, &QAbstractButton::clicked, this, [this] { m_view.tapSectionTile(m_section); });
    // The paint function handed to the base class reads m_title, m_subtitle and m_action, which
    // this first call fills.
    refresh();
}

// Caches the texts that paintTile() draws, so painting never queries the store. Whether the
// section has entries decides the subtitle and the action word here, and the icon, its colour and
// the subtitle's weight in paintTile().
void CVSectionTile::refresh()
{
    const AppStore& store = m_view.store();
    const qint64 count = store.cvEntries(m_section).size();
    m_hasEntries = count > 0;
    m_title = sectionHeaderTitle(store, m_section);
    m_subtitle = m_hasEntries ? entriesSavedText(store, count) : uiText(store, cvSectionEmptyKey(m_section));
    m_action = uiText(store, m_hasEntries ? QStringLiteral("cv.edit") : QStringLiteral("cv.add_entry"));
    setAccessibleName(m_title);
    setAccessibleDescription(m_subtitle);
    update();
}

void CVSectionTile::paintTile(QPainter& p) const
{
    // The half pixel inset puts the centre of the one pixel border on pixel centres, which keeps
    // the line sharp and inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedCard(p, card, AppPalette::cardBackground(), QPen(AppPalette::cardBorder(), 1), 4);

    // Right to left: the icon square, the action word, then the texts in the rest.
    const qreal right = width() - 16;
    const QRectF icon(right - 24, (height() - 24) / 2.0, 24, 24);
    paintRoundedCard(p, icon, AppPalette::color(Role::surfaceMuted, 0.72), Qt::NoPen, 7);
    const QColor iconColor = m_hasEntries ? AppPalette::textSecondary() : AppPalette::accent();
    const QPixmap symbol = tintedIcon(m_hasEntries ? QStringLiteral("chevron.right") : QStringLiteral("plus"),
                                      iconColor, 12, devicePixelRatioF());
    // The symbol is 12 wide in logical units, so stepping back 6 each way centres it in the
    // square.
    p.drawPixmap(icon.center() - QPointF(6, 6), symbol);

    const QFont actionFont = kitFont(14, QFont::DemiBold);
    const qreal actionWidth = QFontMetricsF(actionFont).horizontalAdvance(m_action);
    // The action word keeps its full width and the texts on the left give way. At a tile width of
    // 320 the icon starts at 280; a word 40 wide then starts at 224, and the texts run from 16 to
    // 208. The extra pixel keeps rounding from clipping the word.
    const QRectF actionRect(icon.left() - 16 - actionWidth, 0, actionWidth + 1, height());
    p.setFont(actionFont);
    p.setPen(AppPalette::accent());
    p.drawText(actionRect, Qt::AlignRight | Qt::AlignVCenter, m_action);

    const qreal textLeft = 16;
    // A very long action word on a narrow tile could make this negative, so it is held at zero.
    const qreal textWidth = std::max<qreal>(0, actionRect.left() - 16 - textLeft);
    const QFont titleFont = kitFont(17, QFont::DemiBold);
    const QFont subtitleFont = kitFont(14, m_hasEntries ? QFont::DemiBold : QFont::Normal);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
    // Title, a gap of 8 and subtitle are centred as one block, using the height of each font.
    const qreal top = (height() - titleHeight - 8 - subtitleHeight) / 2;
    drawElided(p, QRectF(textLeft, top, textWidth, titleHeight), m_title, titleFont, AppPalette::textPrimary());
    drawElided(p, QRectF(textLeft, top + titleHeight + 8, textWidth, subtitleHeight), m_subtitle, subtitleFont,
               m_hasEntries ? AppPalette::color(Role::textPrimary, 0.78) : AppPalette::textSecondary());
    if (hasFocus())
        paintFocusRing(p, card, 4);
}

// --- Field grid --------------------------------------------------------------------------------

CVFieldGrid::CVFieldGrid(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Takes ownership of the cells, which cell() creates without a parent. Qt hides a widget when its
// parent changes, so the cells are meant to be set before the grid is first shown; they then
// appear with it. Cells from an earlier call are not deleted here.
void CVFieldGrid::setCells(const QList<QWidget*>& cells)
{
    m_cells = cells;
    for (QWidget* cell : cells)
        cell->setParent(this);
    updateGeometry();
}

// Finds how many cells of the minimum width fit between the paddings. n cells need only n - 1
// gaps, hence the one spacing added before dividing. A width of 600 leaves 580 inside, and 590 /
// 190 gives 3 columns; 389 gives 1 and 390 gives 2. The result is at least 1, so callers can
// divide by it.
int CVFieldGrid::columnCount(int width)
{
    const int inner = width - 2 * kGridPadding;
    return std::max(1, (inner + kCellSpacing) / (kCellMinWidth + kCellSpacing));
}

int CVFieldGrid::heightForWidth(int width) const
{
    const int columns = columnCount(width);
    // Division rounded up, so a partly filled last row counts. Five cells in 3 columns make 2
    // rows, and the height is 20 + 2 * 54 + 10 = 138. With no cells only the padding remains.
    const int rows = int((m_cells.size() + columns - 1) / columns);
    return 2 * kGridPadding + rows * kCellHeight + std::max(0, rows - 1) * kCellSpacing;
}

QSize CVFieldGrid::sizeHint() const
{
    // The height depends on the width, so the hint is worked out for a nominal width of 600.
    return {600, heightForWidth(600)};
}

void CVFieldGrid::resizeEvent(QResizeEvent*)
{
    const int columns = columnCount(width());
    const qreal cellWidth = (width() - 2 * kGridPadding - (columns - 1) * kCellSpacing) / qreal(columns);
    for (int i = 0; i < m_cells.size(); ++i) {
        const int row = i / columns;
        const int col = i % columns;
        // Both edges are rounded from the exact column position, not from a rounded cell width, so
        // errors do not add up and the gaps stay exactly 10. At width 600 a cell is 186.67 wide:
        // the columns start at 10, 207 and 403, are 187, 186 and 187 wide, and the last ends at
        // 590, the padding's edge.
        const int x = kGridPadding + qRound(col * (cellWidth + kCellSpacing));
        const int nextX = kGridPadding + qRound((col + 1) * (cellWidth + kCellSpacing)) - kCellSpacing;
        m_cells[i]->setGeometry(x, kGridPadding + row * (kCellHeight + kCellSpacing), nextX - x, kCellHeight);
    }
}

// --- Entry row ---------------------------------------------------------------------------------

CVEntryRow::CVEntryRow(CVEditorView& view, CVSectionKey section, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_section(section)
{
    m_layout = new QVBoxLayout(this);
    // paintEvent() insets its drawing by the same 6 at top and bottom; the two must be changed
    // together.
    m_layout->setContentsMargins(0, 6, 0, 6);
    m_layout->setSpacing(0);
}

CVEntryRow::~CVEntryRow()
{
    // The editor is a child and is destroyed by the base class, after this class's members are
    // gone. Unhooking it here keeps its last focus and text signals from reaching a half destroyed
    // row.
    retireEditor();
}

// Gives the row a name for accessibility texts: the first field, in the section's configured
// order, that is not blank, or else the position counted from 1. An entry at index 2 with only
// blank fields is called "3".
QString CVEntryRow::entrySummary() const
{
    for (const CVFieldConfig& field : CVSectionConfig::of(m_section).fields) {
        const QString value = m_entry.value(field.id).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString::number(m_index + 1);
}

// Takes the row's current place and content, works out its mode from the view's editing target,
// and rebuilds the child widgets only if the signature changed. The name hides QWidget::update(),
// which is why the repaint at the end is qualified.
void CVEntryRow::update(qint64 index, const CVEntry& entry, qint64 itemsCount)
{
    // Stored before anything is built, because cell(), editorCard(), controls() and entrySummary()
    // read these members, as do the click handlers later.
    m_index = index;
    m_entry = entry;
    m_itemsCount = itemsCount;
    setObjectName(QStringLiteral("cv.entry.") + entryRowKey(m_section, entry, index));

    // The target's section and index must both match for this row to hold the editor. If an edit
    // is open in another row or section, this row shows its fields without the move and delete
    // buttons.
    const auto& target = m_view.inlineEditingTarget();
    Mode mode = Mode::display;
    if (target && target->sectionID == m_section && target->index == index)
        mode = Mode::editing;
    else if (target)
        mode = Mode::editingElsewhere;

    QString signature;
    if (mode == Mode::editing) {
        // The editor keeps the working copy; a store change under it rebuilds nothing.
        signature = QStringLiteral("edit|") + QString::number(index) + QLatin1Char('|') + target->fieldID;
    } else {
        // Everything the read-only widgets copy when built must be listed here, or they would go
        // stale: the index is in object names and hover keys, the count decides the arrows, the
        // language sets the labels. A new captured value needs its own part.
        QStringList parts = {QString::number(int(mode)), QString::number(index), QString::number(itemsCount),
                             m_view.store().currentUILanguage()};
        for (auto it = entry.begin(); it != entry.end(); ++it)
            parts << it.key() << it.value();
        // Joined with a control character that is unlikely in typed text, so neighbouring keys and
        // values do not run together into the same signature.
        signature = parts.join(QChar(0x1F));
    }
    if (signature != m_builtFor) {
        m_builtFor = signature;
        m_mode = mode;
        rebuild(mode);
    }
    // The moving row is drawn larger while lifted and a little while it settles, above
    // its neighbours.
    const bool moving = m_view.movingRowKey() && *m_view.movingRowKey() == entryRowKey(m_section, entry, index);
    setDrawnScale(this, !moving                      ? 1.0
                        : m_view.movingRowLifted()   ? liftedScale
                        : m_view.movingRowSettling() ? settlingScale
                                                     : 1.0);
    if (moving)
        raise();
    QWidget::update();
}

// Cuts the row's ties to the current editor without deleting it; the widget goes with its content.
// Clearing m_editorWidget also disarms a focus check still waiting in the event queue, since that
// compares its editor with this member.
void CVEntryRow::retireEditor()
{
    if (!m_editorWidget)
        return;
    m_editorWidget->removeEventFilter(this);
    m_editorWidget->disconnect(this);
    m_editorWidget = nullptr;
    m_editorField.clear();
}

void CVEntryRow::rebuild(Mode mode)
{
    // Must come before the old content is hidden: hiding a focused editor moves the focus away,
    // and the event filter would report that as the artist leaving the field.
    retireEditor();
    if (m_content) {
        m_content->hide();
        // Deleted later, not at once, because a rebuild can be set off by a click or Return on a
        // widget inside this very content. Until then it is hidden and takes no room in the
        // layout.
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const CVSectionConfig& config = CVSectionConfig::of(m_section);
    if (mode == Mode::editing) {
        // The target is read without a check: this mode is chosen in update() only when the target
        // exists and points at this row.
        const QString fieldID = m_view.inlineEditingTarget()->fieldID;
        for (const CVFieldConfig& field : config.fields) {
            if (field.id == fieldID)
                column->addWidget(editorCard(field));
        }
        column->addSpacing(14);
        column->addWidget(editingBar());
    } else {
        auto* grid = new CVFieldGrid(m_content);
        grid->setObjectName(QStringLiteral("cv.entry.fields"));
        QList<QWidget*> cells;
        for (const CVFieldConfig& field : config.fields)
            cells.append(cell(field));
        grid->setCells(cells);
        column->addWidget(grid);
        // While an edit is open elsewhere the buttons are left out, so entries cannot be moved or
        // deleted from this row under the open edit.
        if (mode == Mode::display) {
            column->addSpacing(14);
            column->addWidget(controls());
        }
    }
    m_layout->addWidget(m_content);
}

QWidget* CVEntryRow::cell(const CVFieldConfig& field)
{
    const QString hoverKey = fieldHoverKey(m_section, m_index, field.id);
    const QString label = cvFieldLabel(m_view.store(), field.id).toUpper();
    const QString value = m_entry.value(field.id).trimmed();
    CVEditorView* view = &m_view;
    // The painter outlives this function, so it holds copies of the key and the texts. The hover
    // state and the palette colours are asked for at each paint instead, so they need no rebuild.
    auto* cell = new PaintedButton(
        [view, hoverKey, label, value](QPainter& p, const PaintedButton& b) {
            const QRectF r = QRectF(b.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            const bool hovered = view->hoveredReadonlyFieldKey() == hoverKey;
            paintRoundedCard(p, r, hovered ? AppPalette::surfaceMuted() : AppPalette::cardBackground(),
                             QPen(AppPalette::cardBorder(), 1), 10);
            const QRectF inner = QRectF(b.rect()).adjusted(10, 8, -10, -8);
            const QFont labelFont = kitFont(12, QFont::DemiBold);
            const qreal labelHeight = QFontMetricsF(labelFont).height();
            drawElided(p, QRectF(inner.left(), inner.top(), inner.width(), labelHeight), label, labelFont,
                       AppPalette::textSecondary());
            const QFont valueFont = kitFont(16);
            // The value gets what the label leaves. A cell 54 high has 38 inside its padding; a
            // label 15 high and the gap of 4 leave 19.
            drawElided(p, QRectF(inner.left(), inner.top() + labelHeight + 4, inner.width(), inner.bottom() - inner.top() - labelHeight - 4),
                       value, valueFont,
                       value.isEmpty() ? AppPalette::color(Role::textSecondary, 0.65)
                                       : AppPalette::color(Role::textPrimary, 0.9),
                       Qt::AlignLeft | Qt::AlignTop);
            if (b.hasFocus())
                paintFocusRing(p, r, 10);
        },
        QSize(kCellMinWidth, kCellHeight), nullptr, false);
    cell->setObjectName(QStringLiteral("cv.cell.") + inlineFocusKey(m_section, m_index, field.id));
    cell->setAccessibleName(cvFieldLabel(m_view.store(), field.id) + QStringLiteral(", ") + entrySummary());
    cell->setAccessibleDescription(value);
    const QString fieldID = field.id;
    // The entry is read from the member at click time, and the click opens the inline editor on
    // just this field.
    connect(cell, &QAbstractButton::clicked, this,
            [this, fieldID] { m_view.beginInlineEditing(m_section, m_index, fieldID, m_entry); });
    connect(cell, &PaintedButton::hoverChanged, this, [this, hoverKey](bool on) { m_view.setHoveredField(hoverKey, on); });
    return cell;
}

// Builds the editor for one field: a tall multiline box for roleResponsibilities, a single line
// for the others. Either way typing goes to the view through setInlineValue(), and m_editorWidget
// ends up as the widget that takes the focus.
QWidget* CVEntryRow::editorCard(const CVFieldConfig& field)
{
    auto* card = new QWidget(m_content);
    card->setObjectName(QStringLiteral("cv.inline.card"));
    card->setMinimumHeight(54);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    const QString labelText = cvFieldLabel(m_view.store(), field.id);
    column->addWidget(new RoleLabel(labelText.toUpper(), kitFont(12, QFont::DemiBold), Role::textSecondary, card));
    const QString focusKey = inlineFocusKey(m_section, m_index, field.id);
    // The starting text comes from the view, which also receives the typing, with the entry passed
    // along.
    const QString value = m_view.inlineValue(field.id, m_entry);
    const QString fieldID = field.id;
    if (field.id == QLatin1String("roleResponsibilities")) {
        auto* editor = new StyledMultilineEdit(card);
        editor->setEditorHeight(300);
        // The text is filled in, tidied and capped before textChanged is connected, so this setup
        // is not reported to the view as typing.
        setStoredText(editor->editor(), value);
        editor->cleanTyping();
        editor->setCap(cvFieldCap(fieldID));
        editor->editor()->setObjectName(QStringLiteral("cv.inline.") + focusKey);
        editor->editor()->setAccessibleName(labelText);
        connect(editor->editor(), &QPlainTextEdit::textChanged, this, [this, fieldID] {
            // Goes through the member, not a captured pointer: once the editor is retired the
            // member is null, the cast gives null and nothing is sent.
            if (auto* edit = qobject_cast<QPlainTextEdit*>(m_editorWidget))
                m_view.setInlineValue(fieldID, typedText(edit), m_entry);
        });
        column->addWidget(editor);
        m_editorWidget = editor->editor();
    } else {
        auto* edit = new QLineEdit(value, card);
        edit->setObjectName(QStringLiteral("cv.inline.") + focusKey);
        edit->setAccessibleName(labelText);
        edit->setFrame(false);
        edit->setFont(kitFont(16));
        edit->setPlaceholderText(uiText(m_view.store(), cvFieldPlaceholderKey(field.id)));
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        connectTypedEdits(edit, this,
                          [this, fieldID](const QString& text) { m_view.setInlineValue(fieldID, text, m_entry); });
        setTypedCap(edit, cvFieldCap(fieldID));
        // Return ends the edit for the single line only; the multiline editor gets no such
        // connection.
        connect(edit, &QLineEdit::returnPressed, this, [this] { m_view.finishInlineEditing(); });
        column->addWidget(edit);
        m_editorWidget = edit;
    }
    // The event filter builds the focus key from this field, so it is set before the filter is
    // installed.
    m_editorField = field.id;
    m_editorWidget->installEventFilter(this);
    return card;
}

QWidget* CVEntryRow::editingBar()
{
    auto* bar = new QWidget(m_content);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QString title = uiText(m_view.store(), QStringLiteral("common.done"));
    const QFont font = kitFont(15, QFont::DemiBold);
    // Title and font are copied into the painter, and the same font measures the button, so the
    // text fits: a title 40 wide gives 64, with 12 on each side.
    auto* done = new PaintedButton(
        [title, font](QPainter& p, const PaintedButton& b) {
            const QRectF r = QRectF(b.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            paintRoundedCard(p, r, AppPalette::secondaryButtonBackground(),
                             QPen(AppPalette::secondaryButtonBorder(), 1), 10);
            p.setFont(font);
            p.setPen(AppPalette::secondaryButtonText());
            p.drawText(b.rect(), Qt::AlignCenter, title);
            if (b.hasFocus())
                paintFocusRing(p, r, 10);
        },
        QSize(24 + QFontMetrics(font).horizontalAdvance(title), 32), bar);
    done->setObjectName(QStringLiteral("cv.entry.done"));
    done->setAccessibleName(title);
    connect(done, &QAbstractButton::clicked, this, [this] { m_view.finishInlineEditing(); });
    row->addWidget(done);
    row->addStretch(1);
    return bar;
}

QWidget* CVEntryRow::controls()
{
    auto* bar = new QWidget(m_content);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QString position = QString::number(m_index);
    const QString base = toRaw(m_section) + QLatin1Char('-') + position;
    const QString summary = entrySummary();
    // A single entry has nowhere to move, so it gets no arrows.
    if (m_itemsCount >= 2) {
        for (int offset : {-1, 1}) {
            const bool up = offset < 0;
            const QString symbol = up ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
            auto* button = new PaintedButton(
                [symbol](QPainter& p, const PaintedButton& b) {
                    const bool on = b.isEnabled();
                    const QRectF r = QRectF(b.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
                    paintRoundedCard(p, r, AppPalette::color(Role::accent, on ? 0.14 : 0.08),
                                     QPen(AppPalette::color(Role::accent, on ? 0.45 : 0.25), 1), 10);
                    const QColor ink = on ? AppPalette::textPrimary() : AppPalette::color(Role::textSecondary, 0.55);
                    p.drawPixmap(r.center() - QPointF(7, 7), tintedIcon(symbol, ink, 14, b.devicePixelRatioF()));
                    if (b.hasFocus())
                        paintFocusRing(p, r, 10);
                },
                QSize(36, 36), bar);
            button->setObjectName((up ? QStringLiteral("cv.entry.up.") : QStringLiteral("cv.entry.down.")) + base);
            button->setAccessibleName(uiText(m_view.store(), up ? QStringLiteral("cv.up") : QStringLiteral("cv.down"))
                                      + QStringLiteral(", ") + summary);
            // Up is off for the first entry and down for the last. With three entries, index 0 can
            // only go down, index 1 both ways and index 2 only up.
            button->setEnabled(up ? m_index != 0 : m_index != m_itemsCount - 1);
            applyClickCursor(button, button->isEnabled());
            // Only the offset, -1 for up and 1 for down, is captured; place, count and entry are
            // read from the row when clicked.
            connect(button, &QAbstractButton::clicked, this, [this, offset] {
                m_view.startEntryMove(m_section, m_index, m_itemsCount, m_entry, offset);
            });
            row->addWidget(button);
        }
    }
    row->addStretch(1);
    row->addSpacing(12);
    const QString title = uiText(m_view.store(), QStringLiteral("cv.delete"));
    const QFont font = kitFont(14, QFont::DemiBold);
    auto* remove = new PaintedButton(
        [title, font](QPainter& p, const PaintedButton& b) {
            const QRectF r = QRectF(b.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            QColor fill = AppPalette::systemRed();
            fill.setAlphaF(0.12);
            QColor stroke = AppPalette::systemRed();
            stroke.setAlphaF(0.28);
            paintRoundedCard(p, r, fill, QPen(stroke, 1), 10);
            p.setFont(font);
            p.setPen(AppPalette::systemRed());
            p.drawText(b.rect(), Qt::AlignCenter, title);
            if (b.hasFocus())
                paintFocusRing(p, r, 10);
        },
        QSize(24 + QFontMetrics(font).horizontalAdvance(title), 36), bar);
    remove->setObjectName(QStringLiteral("cv.entry.delete.") + base);
    remove->setAccessibleName(title + QStringLiteral(", ") + summary);
    // Only asks the view for the deletion; the row removes nothing itself.
    connect(remove, &QAbstractButton::clicked, this, [this] { m_view.requestEntryDeletion(m_section, m_index); });
    row->addWidget(remove);
    return bar;
}

// There is an editor to focus only in editing mode; in the other modes m_editorWidget is null.
void CVEntryRow::focusEditor()
{
    focusIfShown(m_editorWidget);
}

// Watches the editor's focus and tells the view which field has it. The events are only observed:
// the base class result lets them go on to the editor.
bool CVEntryRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editorWidget) {
        if (event->type() == QEvent::FocusIn) {
            m_view.setInlineFocusedFieldKey(inlineFocusKey(m_section, m_index, m_editorField));
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the window is no end of editing; the scene-phase rule commits then.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A context menu opened on the field also takes the focus for a while, so the popup
            // reason is left out too.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                // Judged once the event that moved the focus is over: a control that
                // ends the edit itself (Back, Done) acts on the edit first.
                QPointer<QWidget> editor = m_editorWidget;
                // By the time this runs the editor may have been deleted, replaced by a rebuild,
                // or focused again; each of the three checks rules out one of these. Only a
                // current editor that is still without focus clears the view's key.
                QTimer::singleShot(0, this, [this, editor] {
                    if (editor && editor == m_editorWidget && !editor->hasFocus())
                        m_view.setInlineFocusedFieldKey(std::nullopt);
                });
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Paints what lies behind the children: the shadow first, then the card's background over its
// upper edge.
void CVEntryRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0, 6, 0, -6);
    const bool moving = m_view.movingRowKey() && *m_view.movingRowKey() == entryRowKey(m_section, m_entry, m_index);
    // Searched under the current content only, as an old content waiting for deletion may still
    // hold a grid of the same name.
    const QWidget* grid = m_content ? m_content->findChild<QWidget*>(QStringLiteral("cv.entry.fields")) : nullptr;
    QRectF fields = area;
    // Limits the background to the grid, so the gap and the buttons below it stay uncovered.
    if (grid)
        fields.setHeight(grid->height());
    if (moving) {
        // The lifted card's soft shadow below it, lighter as it settles (the row has no
        // room at its sides, so the shadow falls downwards only).
        const qreal opacity = m_view.movingRowLifted() ? 0.18 : 0.1;
        // Starts 4 above the bottom of the fields, where the background covers it, and shows for
        // 10 below.
        const QRectF below(fields.left() + 4, fields.bottom() - 4, fields.width() - 8, 14);
        QLinearGradient fade(below.topLeft(), below.bottomLeft());
        fade.setColorAt(0, QColor::fromRgbF(0, 0, 0, opacity));
        fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(fade);
        p.drawRoundedRect(below, 6, 6);
    }
    if (m_mode != Mode::editing && m_content) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppPalette::cardBackground());
        p.drawRoundedRect(fields, 4, 4);
    } else if (m_mode == Mode::editing && m_content) {
        if (const QWidget* card = m_content->findChild<QWidget*>(QStringLiteral("cv.inline.card"))) {
            // The card's geometry is relative to the content, so it is shifted by the content's
            // position into the row's coordinates.
            const QRect r = card->geometry().translated(m_content->pos());
            p.fillRect(r, AppPalette::cardBackground());
            // QRect::bottom() is the last row inside the rect, so the line lies on the card and
            // not under it: a card at 6 with a height of 54 gets it at 59.
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), AppPalette::cardBorder());
        }
    }
}

}  // namespace quorvane
