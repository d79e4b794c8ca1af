/*
 * Builds the left column of the workspace and keeps it in step with the store and the workspace
 * state. Clicks write to those objects, and the change signals lead back to refresh(), which works
 * out the texts, the visible rows and the highlight afresh. A row's checked flag is therefore a
 * result of refresh() and not a source to read the selection from. Rows paint themselves and wrap
 * their titles, so their height depends on their width. The update card follows the update adapter
 * by itself and takes just its texts from the column.
 */
#include "workspace/WorkspaceSidebarView.h"

#include "ui/kit/PlainLabel.h"
#include "workspace/CatalystUpdriftAdapter.h"
#include "store/AppStore.h"
#include "ui/kit/Accessibility.h"
#include "ui/kit/ElidedLinesLabel.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PressFeedback.h"
#include "workspace/RootTabView.h"
#include "workspace/WorkspacePanels.h"
#include "workspace/WorkspaceState.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <limits>
#include <utility>

namespace quorvane {

namespace {

// Compared both with the adapter's published state and with the plug-in's own answer, so the two
// must number availability the same way.
constexpr int kUpdateAvailable = 1;
// Also the least height: heightForWidth() goes above it once the wrapped title needs more.
constexpr int kRowHeight = 34;  // a row of one line

// Whether the last press was a key rather than a mouse button. Qt hands the focus on "by
// Tab" also when it hides the widget that had it; only a real Tab may draw a keyboard ring.
class LastInput : public QObject {
public:
    static bool wasKey()
    {
        // Created on the first call and owned by qApp, so a QApplication must exist by then.
        // Presses made before that call are not seen, and until a press arrives the answer is
        // false.
        static LastInput* tracker = [] {
            auto* t = new LastInput(qApp);
            qApp->installEventFilter(t);
            return t;
        }();
        return tracker->m_key;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Installed on the application, the filter sees a press before the target widget does. A
        // Tab press is thus recorded before the focus change it causes, which is what lets
        // focusInEvent() ask wasKey().
        if (event->type() == QEvent::KeyPress)
            m_key = true;
        else if (event->type() == QEvent::MouseButtonPress)
            m_key = false;
        // The filter just watches; returning true would swallow the event for the whole
        // application.
        return false;
    }

private:
    using QObject::QObject;
    bool m_key = false;
};

// A bordered button tinted with the warning colour: a light wash of it, its text in it.
class WarningTintedButton : public QAbstractButton {
public:
    explicit WarningTintedButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFont(kitFont(13, QFont::DemiBold));
        setFocusPolicy(Qt::TabFocus);
        applyClickCursor(this);
        // Fixed both ways, so the layout keeps the button at its hint and the card's width does
        // not stretch it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // 12 pixels on either side of the text: a title 80 pixels wide gives a button of 104 by 28.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24, 28}; }

protected:
    void changeEvent(QEvent* event) override
    {
        // The cursor set in the constructor does not follow the enabled state by itself, so each
        // change of that state hands it on again.
        if (event->type() == QEvent::EnabledChange)
            applyClickCursor(this, isEnabled());
        QAbstractButton::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Text and wash fade separately: disabling dims the text to 45 percent and leaves the
        // wash, while pressing deepens the wash from 16 to 28 percent and leaves the text.
        QColor ink = AppPalette::warning();
        if (!isEnabled())
            ink.setAlphaF(0.45);
        QColor wash = AppPalette::warning();
        wash.setAlphaF(isDown() ? 0.28 : 0.16);
        paintRoundedCard(p, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), wash, Qt::NoPen, 7);
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

// --- SidebarRow

SidebarRow::SidebarRow(QString symbol, int indent, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_indent(indent)
{
    setCheckable(true);
    // An auto-exclusive button that is checked refuses to be unchecked by code. The sidebar needs
    // that, since with the Statement group collapsed no row may be checked.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setFont(kitFont(14));
    setFocusPolicy(Qt::TabFocus);
    setPaintsOwnFocusRing(this);
    LastInput::wasKey();  // starts following the input before the first Tab
    // Colours are read from the palette while painting, so a new appearance needs a repaint and
    // nothing else.
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void SidebarRow::setChevron(std::optional<bool> expanded)
{
    // Read before the exchange below, which overwrites the old value. Turning an existing chevron
    // from collapsed to expanded repaints; adding or removing one also changes the width left for
    // the title, and so perhaps the row's height.
    const bool hadChevron = m_chevron.has_value();
    if (std::exchange(m_chevron, expanded) != expanded)
        update();
    if (hadChevron != expanded.has_value())
        updateGeometry();  // the chevron takes room from the title
}

void SidebarRow::setSecondaryTitle(bool secondary)
{
    m_secondaryTitle = secondary;
    update();
}

QSize SidebarRow::sizeHint() const
{
    // The height is the one for the current width, so a row already laid out reports room for its
    // wrapped title; 190 stands in when the width is zero.
    return QSize(190, heightForWidth(width() > 0 ? width() : 190));
}

int SidebarRow::heightForWidth(int width) const
{
    // The 16 is 8 pixels above and below the lines. With a line spacing of 17, one line gives 33
    // and is raised to 34, while two lines give 50.
    return std::max(kRowHeight, int(linesAt(width).size()) * fontMetrics().lineSpacing() + 16);
}

qreal SidebarRow::titleLeft() const
{
    // A top-level row starts its title at 48 and a row indented by 18 at 66. paintEvent() steps
    // back the same 28 to place the symbol, so the two must change together.
    return 10 + 10 + m_indent + 28;  // the highlight's inset, the symbol's inset and the symbol
}

qreal SidebarRow::titleRight(int width) const
{
    // The highlight's inset, 8 pixels of padding and, with a chevron, 18 more. At a width of 214
    // the title ends at 196, or at 178 beside a chevron; a top-level title then has 148 or 130
    // pixels.
    return width - 10 - 8 - (m_chevron ? 18 : 0);
}

QStringList SidebarRow::linesAt(int width) const
{
    // Broken where the selected (semibold) title breaks, so selecting a row never moves its lines.
    QFont bold = font();
    // heightForWidth(), shownLines() and the painting all break the title here, so the height
    // reserved and the lines drawn agree. The line limit is the largest int, so a long title makes
    // the row taller instead of being cut at some count.
    bold.setWeight(QFont::DemiBold);
    return elidedLines(text(), bold, int(titleRight(width) - titleLeft()), std::numeric_limits<int>::max());
}

QStringList SidebarRow::shownLines() const
{
    return linesAt(width());
}

QRectF SidebarRow::titleRect() const
{
    return titleRect(shownLines().size());
}

QRectF SidebarRow::titleRect(qsizetype lineCount) const
{
    const qreal lines = qreal(lineCount) * fontMetrics().lineSpacing();
    // Centres the block of lines in the row: two lines of 17 in a row 50 high start at 8 and end
    // at 42.
    return QRectF(titleLeft(), (height() - lines) / 2.0, titleRight(width()) - titleLeft(), lines);
}

void SidebarRow::focusInEvent(QFocusEvent* event)
{
    // The ring marks where the keyboard is; a click or the window opening draws none.
    m_keyboardFocus = (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
                      && LastInput::wasKey();
    // The flag is set first and is not cleared when the focus leaves; showsFocusRing() also asks
    // hasFocus(), so an old value draws nothing.
    QAbstractButton::focusInEvent(event);
}

void SidebarRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The same 10 pixels are counted in titleLeft() and titleRight(), which keeps the title inside
    // the highlight.
    const QRectF box = QRectF(rect()).adjusted(10, 1, -10, -1);
    if (isChecked() || m_hovered || isDown()) {
        QColor fill = AppPalette::surfaceMuted();
        // A row that is hovered or pressed but not checked gets 55 percent of the fill's own
        // opacity, so it stays fainter than the selected row.
        if (!isChecked())
            fill.setAlphaF(fill.alphaF() * 0.55);
        paintRoundedCard(p, box, fill, Qt::NoPen, 8);
    }
    if (showsFocusRing())
        paintFocusRing(p, box, 8);
    const qreal left = titleLeft() - 28;
    const QColor iconColor = isChecked() ? AppPalette::accent() : AppPalette::textSecondary();
    p.drawPixmap(QPointF(left, (height() - 18) / 2.0), tintedIcon(m_symbol, iconColor, 18, devicePixelRatioF()));
    if (m_chevron) {
        const qreal right = box.right() - 8;
        const QPixmap chevron = tintedIcon(QStringLiteral("chevron.right"), AppPalette::textSecondary(), 11,
                                             devicePixelRatioF());
        p.save();
        // The origin moves to the centre of the 11 pixel chevron, so the quarter turn for an
        // expanded group keeps it in place. save() and restore() keep this transform away from the
        // title drawn afterwards.
        p.translate(right - 5.5, height() / 2.0);
        if (*m_chevron)
            p.rotate(90);
        p.drawPixmap(QPointF(-5.5, -5.5), chevron);
        p.restore();
    }
    QFont f = font();
    // The weight changes here alone; the line breaks were measured in semibold, so they suit both
    // weights.
    f.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(m_secondaryTitle ? AppPalette::textSecondary() : AppPalette::textPrimary());
    const QStringList lines = shownLines();
    // Starts as the rectangle of the whole block, is cut to the height of one line and then moves
    // down by that height after each line drawn.
    QRectF line = titleRect(lines.size());
    line.setHeight(fontMetrics().lineSpacing());
    for (const QString& shown : lines) {
        p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, shown);
        line.translate(0, line.height());
    }
}

// --- SidebarUpdateCard

SidebarUpdateCard::SidebarUpdateCard(CatalystUpdriftAdapter& adapter, QWidget* parent)
    : QWidget(parent)
    , m_adapter(adapter)
{
    setObjectName(QStringLiteral("sidebar.updateCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_message = new PlainLabel(this);
    m_message->setObjectName(QStringLiteral("sidebar.update.message"));
    m_message->setFont(kitFont(14, QFont::DemiBold));
    m_message->setWordWrap(true);
    setTextRole(m_message, AppPalette::Role::warning);
    column->addWidget(m_message);
    m_action = new WarningTintedButton(this);
    m_action->setObjectName(QStringLiteral("sidebar.update.action"));
    column->addWidget(m_action, 0, Qt::AlignLeft);
    connect(m_action, &QAbstractButton::clicked, this, &SidebarUpdateCard::performUpdateAction);
    connect(&m_adapter, &CatalystUpdriftAdapter::updateStateChanged, this, &SidebarUpdateCard::refresh);
    // The signal reports later changes only, so the state at construction is read here. The texts
    // stay empty until the owner calls setTexts().
    refresh();
}

void SidebarUpdateCard::setTexts(const QString& message, const QString& actionTitle)
{
    m_message->setText(message);
    m_action->setText(actionTitle);
    // The button's accessible description repeats the message, so a reader who lands on the button
    // also hears why it is there.
    m_action->setAccessibleName(actionTitle);
    m_action->setAccessibleDescription(message);
    m_action->setToolTip(message);
}

void SidebarUpdateCard::refresh()
{
    const CatalystUpdriftUpdateState& state = m_adapter.updateState();
    const bool available = state.availability == kUpdateAvailable;
    setVisible(available);
    // The card can be visible with its button disabled: an update is known but the adapter does
    // not allow a check at the moment.
    m_action->setEnabled(available && state.canCheckForUpdates);
}

void SidebarUpdateCard::performUpdateAction()
{
    // The plug-in pointer may be null, in which case the click does nothing. Both conditions are
    // asked again because they may have changed since the button was last enabled.
    QuorvaneUpdriftAdapterPlugin* plugin = m_adapter.plugin();
    if (plugin && plugin->updateAvailability() == kUpdateAvailable && plugin->canCheckForUpdates())
        plugin->checkForUpdates();
}

void SidebarUpdateCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::warningBackground(),
                     QPen(AppPalette::warningBorder(), 1), 14);
}

// --- WorkspaceSidebarView

WorkspaceSidebarView::WorkspaceSidebarView(RootTabView& root, AppStore& store, QWidget* parent)
    : QWidget(parent)
    , m_root(root)
    , m_store(store)
{
    setObjectName(QStringLiteral("workspace.sidebar"));
    setAccessibleRole(this, QAccessible::PageTabList);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(16, 18, 16, 12);
    header->setSpacing(3);
    m_appTitle = new PlainLabel(QStringLiteral("Quorvane"), this);
    m_appTitle->setObjectName(QStringLiteral("sidebar.appTitle"));
    m_appTitle->setFont(kitFont(16, QFont::DemiBold));
    setTextRole(m_appTitle, AppPalette::Role::textPrimary);
    m_kind = new PlainLabel(this);
    m_kind->setObjectName(QStringLiteral("sidebar.projectKind"));
    m_kind->setFont(kitFont(13, QFont::DemiBold));
    setTextRole(m_kind, AppPalette::Role::textSecondary);
    m_projectTitle = new PlainLabel(this);
    m_projectTitle->setObjectName(QStringLiteral("sidebar.projectName"));
    m_projectTitle->setFont(kitFont(14));
    setTextRole(m_projectTitle, AppPalette::Role::textPrimary);
    for (QLabel* l : {m_appTitle, m_kind, m_projectTitle})
        header->addWidget(l);
    column->addLayout(header);

    const auto addRow = [&](const QString& id, const QString& symbol, int indent) {
        auto* row = new SidebarRow(symbol, indent, this);
        // One choice among the sections: a page tab, selected while its section shows.
        setAccessibleRole(row, QAccessible::PageTab);
        row->setObjectName(QStringLiteral("sidebar.") + id);
        // QAbstractButton toggles a checkable row before it emits clicked, so clicking the
        // selected row unchecks it. The tab then stays the same and WorkspaceState sends no
        // signal, which leaves this direct refresh() to restore the highlight.
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            applySidebarSelection(id);
            refresh();  // a click never leaves the row in a state of its own
        });
        column->addWidget(row);
        // refresh() walks this list to set texts, visibility and check marks. The Statement header
        // and the settings row stay out of it and are handled by name.
        m_rows.append({id, row});
        return row;
    };
    // The section names stand as they are in every interface language.
    addRow(QStringLiteral("studio"), QStringLiteral("rectangle.stack"), 0)->setText(QStringLiteral("Studio"));
    addRow(QStringLiteral("cv"), QStringLiteral("doc.text"), 0)->setText(QStringLiteral("CV"));
    addRow(QStringLiteral("bio"), QStringLiteral("person.text.rectangle"), 0)->setText(QStringLiteral("Bio"));
    m_statementHeader = new SidebarRow(QStringLiteral("quote.bubble"), 0, this);
    m_statementHeader->setObjectName(QStringLiteral("sidebar.statement"));
    // The header opens and closes its group and is no section, so it must not take a check mark
    // from a click. Its chevron turns through the state's signal.
    m_statementHeader->setCheckable(false);
    m_statementHeader->setText(QStringLiteral("Statement"));
    connect(m_statementHeader, &QAbstractButton::clicked, this, [this] {
        WorkspaceState& state = m_root.state();
        state.setStatementSidebarExpanded(!state.isStatementSidebarExpanded());
    });
    column->addWidget(m_statementHeader);
    // The two statement rows get no text here, because theirs follows the interface language and
    // is set in refresh().
    addRow(QStringLiteral("statement.artist"), QStringLiteral("person.crop.square"), 18);
    addRow(QStringLiteral("statement.project"), QStringLiteral("doc.text"), 18);
    addRow(QStringLiteral("works"), QStringLiteral("photo.on.rectangle"), 0)->setText(QStringLiteral("Works"));
    column->addStretch(1);

    m_updateCard = new SidebarUpdateCard(root.updates(), this);
    auto* cardRow = new QVBoxLayout;
    cardRow->setContentsMargins(16, 0, 16, 8);
    cardRow->addWidget(m_updateCard);
    column->addLayout(cardRow);

    m_settings = new SidebarRow(QStringLiteral("gearshape"), 0, this);
    m_settings->setCheckable(false);
    m_settings->setObjectName(QStringLiteral("sidebar.settings"));
    m_settings->setFixedHeight(36);
    m_settings->setSecondaryTitle(true);
    // Asks for the panel to be open rather than toggling it, so a second click while it is open
    // changes nothing.
    connect(m_settings, &QAbstractButton::clicked, this, [this] { m_root.state().setOpen(InsetPanel::settings, true); });
    column->addWidget(m_settings);

    // Shown here: the project's kind and title, the statement shown, the language.
    connect(&m_store, &AppStore::projectChanged, this, &WorkspaceSidebarView::refresh);
    connect(&m_store, &AppStore::activeStatementSectionChanged, this, &WorkspaceSidebarView::refresh);
    connect(&m_store, &AppStore::uiLanguageChanged, this, &WorkspaceSidebarView::refresh);
    connect(&m_root.state(), &WorkspaceState::selectedTabChanged, this, &WorkspaceSidebarView::refresh);
    connect(&m_root.state(), &WorkspaceState::statementSidebarExpandedChanged, this, &WorkspaceSidebarView::refresh);
    // Must come last: refresh() uses every row, label and card made above, and it supplies the
    // first texts and the first highlight.
    refresh();
}

QString WorkspaceSidebarView::sidebarSelectionID() const
{
    // The statement tab has two rows, so the tab alone does not name one and the store's active
    // section decides. A section other than the project statement counts as the artist's.
    if (m_root.state().selectedTab() == TabKey::statement)
        return m_store.activeStatementSection() == SaveSection::projectStatement ? QStringLiteral("statement.project")
                                                                                 : QStringLiteral("statement.artist");
    return toRaw(m_root.state().selectedTab());
}

void WorkspaceSidebarView::applySidebarSelection(const std::optional<QString>& id)
{
    // No id means no change; it does not clear the selection.
    if (!id)
        return;
    if (*id == QLatin1String("statement.artist") || *id == QLatin1String("statement.project")) {
        // Expanded first, because refresh() leaves the rows of a collapsed group unchecked. The
        // section is set before the tab is selected, since sidebarSelectionID() reads both and
        // would otherwise name the previous section for a moment.
        m_root.state().setStatementSidebarExpanded(true);
        m_store.setActiveStatementSection(*id == QLatin1String("statement.artist") ? SaveSection::statement
                                                                                  : SaveSection::projectStatement);
        m_store.clearPdfPreview();
        m_root.selectTab(TabKey::statement);
        return;
    }
    // The settings tab is not in this list, so its id, like an unknown one, falls through and does
    // nothing.
    for (TabKey tab : {TabKey::studio, TabKey::cv, TabKey::bio, TabKey::statement, TabKey::works}) {
        if (toRaw(tab) == *id) {
            m_root.selectTab(tab);
            return;
        }
    }
}

QString WorkspaceSidebarView::sidebarProjectKindLabel() const
{
    return uiText(m_store, m_store.project().kind == ProjectKind::catalogue
                               ? QStringLiteral("inspector.project.type.catalogue")
                               : QStringLiteral("inspector.project.type.portfolio"));
}

QString WorkspaceSidebarView::sidebarProjectTitle() const
{
    // A title made of spaces counts as empty and shows the fallback name.
    const QString title = m_store.project().projectTitle.trimmed();
    return title.isEmpty() ? QStringLiteral("Portfolio") : title;
}

void WorkspaceSidebarView::refresh()
{
    const QString kind = sidebarProjectKindLabel();
    m_kind->setText(kind);
    m_kind->setAccessibleName(uiText(m_store, QStringLiteral("sidebar.project.type_label")) + QStringLiteral(": ") + kind);
    const QString title = sidebarProjectTitle();
    // 214 less the header's 16 pixel margins on both sides leaves 182 for the title. The
    // accessible name below takes the whole title, so the cut is visual only.
    m_projectTitle->setText(m_projectTitle->fontMetrics().elidedText(title, Qt::ElideRight, 214 - 32));
    m_projectTitle->setAccessibleName(uiText(m_store, QStringLiteral("inspector.project.portfolio_title"))
                                      + QStringLiteral(": ") + title);

    const bool expanded = m_root.state().isStatementSidebarExpanded();
    const QString selection = sidebarSelectionID();
    for (const auto& [id, row] : std::as_const(m_rows)) {
        // The dot matters: it is part of the ids of the two rows inside the group, which are
        // hidden together when it collapses.
        const bool inGroup = id.startsWith(QLatin1String("statement."));
        if (id == QLatin1String("statement.artist"))
            row->setText(uiText(m_store, QStringLiteral("statement.selector.artist")));
        else if (id == QLatin1String("statement.project"))
            row->setText(uiText(m_store, QStringLiteral("statement.selector.project")));
        row->setAccessibleName(row->text());
        row->setVisible(!inGroup || expanded);
        // A collapsed group highlights nothing.
        row->setChecked(id == selection && (!inGroup || expanded));
    }
    m_statementHeader->setChevron(expanded);
    m_statementHeader->setAccessibleName(m_statementHeader->text());
    m_statementHeader->setAccessibleDescription(expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    // Passed on with each refresh, since a change of language is one of the things that lead here;
    // the card does not listen for it.
    m_updateCard->setTexts(uiText(m_store, QStringLiteral("updates.available")),
                           uiText(m_store, QStringLiteral("updates.view")));
    const QString settings = uiText(m_store, QStringLiteral("settings.desktop.title"));
    m_settings->setText(settings);
    m_settings->setToolTip(settings);
    m_settings->setAccessibleName(settings);
}

}  // namespace quorvane
