// The CV editor's widgets: the bar, the pages of the main area and the import overlay, built
// once and brought up to the editor's state on each refresh.

#include "ui/cv/CVEditorView.h"

#include "store/AppStore.h"
#include "ui/cv/CVEditorPieces.h"
#include "ui/cv/CVEditorViewModel.h"
#include "ui/cv/WebCVImportSheet.h"
#include "ui/kit/DocumentControls.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/Wizard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

#include <utility>

namespace quorvane {

namespace {

using Role = AppPalette::Role;

// Builds the bar, the scrolled pages and the import overlay once, then lets refresh() carry the
// editor's state into them. refresh() updates the bar and the wizard, fills the one page that is
// to show, makes it current in the main stack, and finishes with the overlay and the keyboard
// focus. Entry rows and the wizard are the exceptions: they are made and dropped as the state
// asks. scheduleRefresh() merges requests into one run on the next event loop turn. The overlay
// and its panel belong to no layout, so resizeEvent() and refreshImportOverlay() place them by
// hand.
QScrollArea* makeScroll(QWidget* parent, QWidget* content)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// A column at most `maxWidth` wide, pinned top-leading, padded.
QVBoxLayout* pinnedColumn(QWidget* page, int maxWidth, int spacing, QMargins padding, QWidget** columnOut = nullptr)
{
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(padding);
    outer->setSpacing(0);
    auto* column = new QWidget(page);
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addWidget(column, 1, Qt::AlignTop);  // full width up to the limit, pinned top-leading
    // The spacer takes the width left over once the column has reached its maximum, which keeps
    // the column at the leading edge of a wide page.
    outer->addStretch(0);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Handed out for callers that change the width limit later, as refreshEmpty() does on each
    // resize.
    if (columnOut)
        *columnOut = column;
    return layout;
}

// The warning popover: white, one paragraph per line of the text, a column 320 wide.
class LongHelpPopover : public QWidget {
public:
    // As a Qt::Popup the window closes itself on a click outside it, so the editor learns of that
    // through onHide and not through a button.
    LongHelpPopover(const QStringList& paragraphs, QWidget* parent) : QWidget(parent, Qt::Popup)
    {
        setObjectName(QStringLiteral("cv.warning.popover"));
        setAttribute(Qt::WA_TranslucentBackground);
        auto* outer = new QVBoxLayout(this);
        // 8 around the card plus 14 of padding. With labels 320 - 28 = 292 wide the window comes
        // to 292 + 2 * 22 = 336, which is the 320 column and 8 on either side.
        outer->setContentsMargins(8 + 14, 8 + 14, 8 + 14, 8 + 14);
        outer->setSpacing(10);
        for (const QString& paragraph : paragraphs) {
            auto* label = new PlainLabel(paragraph, this);
            label->setWordWrap(true);
            label->setFont(kitFont(16));
            label->setFixedWidth(320 - 28);
            QPalette pal = label->palette();
            // The light colour is asked for whatever the current appearance, because the card is
            // painted white in dark mode too.
            pal.setColor(QPalette::WindowText, AppPalette::color(Role::textSecondary, Appearance::light));
            label->setPalette(pal);
            outer->addWidget(label);
        }
    }
    std::function<void()> onHide;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Qt::white, QPen(QColor(0, 0, 0, 40), 1), 12);
    }
    // Runs for every way of closing, by an outside click as well as by close(), so the editor's
    // flag cannot stay set after the popover has gone.
    void hideEvent(QHideEvent*) override
    {
        if (onHide)
            onHide();
    }
};

}  // namespace

// --- Long help -----------------------------------------------------------------------------------

void CVEditorView::setShowLongHelpPopover(bool show)
{
    // This test also ends the recursion: closing the popover fires onHide, which calls back here
    // with false after the flag has already been cleared.
    if (m_showLongHelpPopover == show)
        return;
    m_showLongHelpPopover = show;
    if (show) {
        const QStringList paragraphs =
            uiText(m_store, QStringLiteral("cv.warning.long_pdf")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // WA_DeleteOnClose makes the popover delete itself, so a new one is built on each opening
        // and picks up the current language.
        auto* popover = new LongHelpPopover(paragraphs, this);
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->onHide = [this] { setShowLongHelpPopover(false); };
        // The size must be settled before the anchor is worked out, since the anchor uses the
        // popover's width. Right edges line up: with a badge 160 wide and a popover 336 wide, x is
        // -176 in the badge's coordinates, and the top sits 6 below the badge.
        popover->adjustSize();
        const QPoint anchor = m_badge->mapToGlobal(QPoint(m_badge->width() - popover->width(), m_badge->height() + 6));
        popover->move(anchor);
        m_popover = popover;
        popover->show();
    } else if (m_popover) {
        // The member is cleared before close(), because close() re-enters this method through
        // hideEvent().
        QWidget* popover = m_popover;
        m_popover = nullptr;
        popover->close();
    }
}

// --- Events --------------------------------------------------------------------------------------

void CVEditorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppPalette::background());
}

// The overlay must exist by the first resize event, as it is used here without a check. The empty
// page is refreshed as well because its column and intro widths are computed from the available
// width and not left to a layout.
void CVEditorView::resizeEvent(QResizeEvent*)
{
    m_importOverlay->setGeometry(rect());
    placeImportPanel();
    refreshEmpty();
}

// --- Building -------------------------------------------------------------------------------------

void CVEditorView::buildBar()
{
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("content.baseline.cv"));
    m_bar->setFixedHeight(40);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);

    // The caption is read at each paint, so a change of language needs only a repaint and a new
    // hint. The text starts at 21, the 15 of the icon and a gap of 6; refreshBar() builds the hint
    // from the same 21, and the two must change together.
    m_back = new PaintedButton(
        [this](QPainter& p, const PaintedButton& b) {
            const QString title = uiText(m_store, QStringLiteral("wizard.back"));
            p.drawPixmap(QPointF(0, (b.height() - 15) / 2.0),
                         tintedIcon(QStringLiteral("chevron.left"), AppPalette::textPrimary(), 15, b.devicePixelRatioF()));
            p.setFont(kitFont(15, QFont::DemiBold));
            p.setPen(AppPalette::textPrimary());
            p.drawText(QRectF(21, 0, b.width() - 21, b.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
            if (b.hasFocus())
                paintFocusRing(p, QRectF(b.rect()), 6);
        },
        QSize(80, 28), m_bar);
    m_back->setObjectName(QStringLiteral("cv.back"));
    connect(m_back, &QAbstractButton::clicked, this, &CVEditorView::navigateBack);
    row->addWidget(m_back);
    row->addStretch(1);

    m_detach = new PaintedButton(
        [this](QPainter& p, const PaintedButton& b) {
            p.setFont(kitFont(14, QFont::DemiBold));
            p.setPen(AppPalette::textSecondary());
            p.drawText(b.rect(), Qt::AlignCenter, uiText(m_store, QStringLiteral("common.detach")));
            if (b.hasFocus())
                paintFocusRing(p, QRectF(b.rect()), 6);
        },
        QSize(60, 28), m_bar);
    m_detach->setObjectName(QStringLiteral("cv.detach"));
    connect(m_detach, &QAbstractButton::clicked, this, &CVEditorView::detachSharedCV);
    row->addWidget(m_detach);
    row->addSpacing(8);

    // The text starts at 28 (8 of padding, 14 of icon, 6 of gap) and leaves 8 at the right, which
    // is where the 36 in the text width and in the hint set by refreshBar() comes from.
    m_badge = new PaintedButton(
        [this](QPainter& p, const PaintedButton& b) {
            const QRectF r = QRectF(b.rect()).adjusted(0.25, 0.25, -0.25, -0.25);
            paintRoundedCard(p, r, AppPalette::warningBackground(), QPen(AppPalette::warningBorder(), 0.5),
                             r.height() / 2);
            p.drawPixmap(QPointF(8, (b.height() - 14) / 2.0),
                         tintedIcon(QStringLiteral("info.circle"), AppPalette::warning(), 14, b.devicePixelRatioF()));
            p.setFont(kitFont(13, QFont::DemiBold));
            p.setPen(AppPalette::warning());
            p.drawText(QRectF(28, 0, b.width() - 36, b.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       uiText(m_store, QStringLiteral("cv.warning.long_pdf.badge")));
            if (b.hasFocus())
                paintFocusRing(p, r, r.height() / 2);
        },
        QSize(160, 28), m_bar, false);
    m_badge->setObjectName(QStringLiteral("cv.warning.badge"));
    connect(m_badge, &QAbstractButton::clicked, this, &CVEditorView::showLongHelp);
    row->addWidget(m_badge);
}

void CVEditorView::buildOverview()
{
    auto* page = new QWidget;
    auto* column = pinnedColumn(page, 820, 18, QMargins(24, 22, 24, 22));
    auto* card = new CVImportCard(*this, page);
    // The list holds this card and the one on the empty page, so that refresh() can update both.
    m_importCards.append(card);
    column->addWidget(card);
    auto* tiles = new QVBoxLayout;
    tiles->setSpacing(12);
    // Tiles follow the order of the section table, and each keeps only its section's key.
    for (const CVSectionConfig& config : CVSectionConfig::all()) {
        auto* tile = new CVSectionTile(*this, config.id, page);
        m_tiles.append(tile);
        tiles->addWidget(tile);
    }
    column->addLayout(tiles);
    column->addStretch(1);
    m_overviewScroll = makeScroll(m_main, page);
    m_overviewScroll->setObjectName(QStringLiteral("cv.overview"));
    m_main->addWidget(m_overviewScroll);
}

void CVEditorView::buildFocused()
{
    auto* page = new QWidget;
    // A widget shows nothing outside its parent: the column reaches into the page's padding
    // by what a lifted row spills over, so the moving row is seen whole.
    constexpr int rowsWidth = 1040;
    constexpr int overhang = CVEntryRow::liftOverhang(rowsWidth);
    static_assert(overhang <= 24, "the page's padding holds the lifted row");
    // The overhang is moved from the page's padding into the column, so the rows stay where they
    // would be without it. An overhang of 10, for example, gives 14 outside and 10 inside, still
    // 24 from the page's edge, and the rows still end at 1040 wide.
    auto* column = pinnedColumn(page, rowsWidth + 2 * overhang, 18, QMargins(24 - overhang, 22, 24 - overhang, 22));
    column->setContentsMargins(overhang, 0, overhang, 0);
    m_focusedTitle = new RoleLabel(QString(), kitFont(20, QFont::DemiBold), Role::textPrimary, page);
    m_focusedTitle->setObjectName(QStringLiteral("cv.focused.title"));
    m_focusedTitle->setContentsMargins(0, 0, 0, 2);
    column->addWidget(m_focusedTitle);
    // Rows get a layout of their own so that a row's place in it equals its place in the list;
    // refreshFocused() relies on this, and the title or the add button in the same layout would
    // shift the indexes.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(12);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsLayout);
    m_addEntry = new PaintedButton(
        [this](QPainter& p, const PaintedButton& b) {
            const QRectF r = QRectF(b.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            paintRoundedCard(p, r, AppPalette::color(Role::surfaceMuted, 0.45),
                             QPen(AppPalette::color(Role::cardBorder, 0.8), 1), 4);
            p.drawPixmap(QPointF(12, (b.height() - 13) / 2.0),
                         tintedIcon(QStringLiteral("plus"), AppPalette::accent(), 13, b.devicePixelRatioF()));
            p.setFont(kitFont(15, QFont::DemiBold));
            p.setPen(AppPalette::accent());
            p.drawText(QRectF(33, 0, b.width() - 45, b.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       uiText(m_store, QStringLiteral("cv.add_entry")));
            if (b.hasFocus())
                paintFocusRing(p, r, 4);
        },
        QSize(300, 42), page);
    m_addEntry->setObjectName(QStringLiteral("cv.add_entry"));
    m_addEntry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The page serves whichever section is open, so the section is looked up at the time of the
    // click and not captured when the button is built.
    connect(m_addEntry, &QAbstractButton::clicked, this, [this] {
        if (m_expandedSectionID)
            openAddEntryWizard(*m_expandedSectionID);
    });
    column->addWidget(m_addEntry);
    column->addStretch(1);
    m_focusedScroll = makeScroll(m_main, page);
    m_focusedScroll->setObjectName(QStringLiteral("cv.focused"));
    m_main->addWidget(m_focusedScroll);
}

void CVEditorView::buildEmpty()
{
    auto* page = new QWidget;
    auto* column = pinnedColumn(page, 820, 0, QMargins(24, 20, 24, 20), &m_emptyColumn);
    auto* card = new CVImportCard(*this, page);
    m_importCards.append(card);
    column->addWidget(card);
    column->addSpacing(18);
    m_introBox = new QWidget(page);
    auto* introLayout = new QVBoxLayout(m_introBox);
    introLayout->setContentsMargins(0, 0, 0, 0);
    // Created without texts; refreshEmpty() fills in the title, the intro and the action caption.
    m_emptyState = new DesktopDocumentEmptyState(QString(), {}, QString(), m_introBox);
    m_emptyState->setObjectName(QStringLiteral("cv.empty"));
    introLayout->addWidget(m_emptyState);
    column->addWidget(m_introBox, 0, Qt::AlignLeft);
    column->addStretch(1);
    connect(m_emptyState, &DesktopDocumentEmptyState::actionClicked, this, &CVEditorView::dismissEmptyState);
    m_emptyScroll = makeScroll(m_main, page);
    m_emptyScroll->setObjectName(QStringLiteral("cv.emptyScreen"));
    m_main->addWidget(m_emptyScroll);
}

void CVEditorView::buildImportOverlay()
{
    class Backdrop : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), QColor(0, 0, 0, AppPalette::appearance() == Appearance::dark ? 170 : 70));
        }
        // An empty override leaves the event accepted. QWidget's own handler would ignore it, and
        // Qt would then offer the click to the editor underneath.
        void mousePressEvent(QMouseEvent*) override {}  // takes the clicks below it
        // Tab and Backtab go round the panel's controls while it is open.
        bool focusNextPrevChild(bool next) override
        {
            // QWidget passes a Tab key press up through the parents of the focused widget, which
            // is how a press inside the panel arrives here. With the focus elsewhere the usual
            // handling applies.
            QWidget* from = QApplication::focusWidget();
            if (!from || !isAncestorOf(from))
                return QWidget::focusNextPrevChild(next);
            // The focus chain is a ring through the whole window, so the walk passes over controls
            // outside the panel and ends at the latest when it is back at its start.
            for (QWidget* w = from;;) {
                w = next ? w->nextInFocusChain() : w->previousInFocusChain();
                // No other control can take the focus. Returning true uses up the key, so the
                // focus stays put instead of leaving the panel.
                if (w == from)
                    return true;
                // Widgets with a focus proxy are skipped because setFocus() on them would go to
                // the proxy. The policy is tested as a bit mask: Qt::StrongFocus contains
                // Qt::TabFocus and passes, Qt::ClickFocus does not.
                if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && !w->focusProxy()
                    && (w->focusPolicy() & Qt::TabFocus)) {
                    w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    return true;
                }
            }
        }
    };
    m_importOverlay = new Backdrop(this);
    m_importOverlay->setObjectName(QStringLiteral("cv.import.overlay"));
    m_importOverlay->hide();
    m_importPanel = new CardFrame({Role::background, 1.0, Role::border, 1.0, 16, 1, false}, m_importOverlay);
    auto* layout = new QVBoxLayout(m_importPanel);
    layout->setContentsMargins(1, 1, 1, 1);
    m_importSheet = new WebCVImportSheet(m_store, *m_importSession, [this] { closeImportPanel(); }, m_importPanel);
    layout->addWidget(m_importSheet);
}

// Centres the panel with at least 16 free on each side. In a view of 1000 by 700 it is 760 by 640
// at (120, 30); in one of 500 by 400 it is 468 by 368 at (16, 16). The lower bound of 0 keeps the
// size from going negative in a view smaller than 32.
void CVEditorView::placeImportPanel()
{
    const int width = std::min(760, std::max(0, this->width() - 32));
    const int height = std::min(importPanelMaxHeight(this->height()), std::max(0, this->height() - 32));
    m_importPanel->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// --- Refreshing -----------------------------------------------------------------------------------

void CVEditorView::scheduleRefresh()
{
    // Widgets follow the state on the next turn: a handler may remove the control that called it.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // With the view as the timer's context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a request made while refresh() runs queues another
        // turn and is not lost.
        m_refreshQueued = false;
        refresh();
    });
}

// Runs within the call and leaves a queued refresh pending, so the state may be applied once more
// on the next turn.
void CVEditorView::refreshNow()
{
    refresh();
}

// The focused widget is read before anything else, because refreshBar() may hide Back and
// refreshWizard() hides the wizard, and either step can move the focus.
void CVEditorView::refresh()
{
    // A wizard that goes with the keyboard in it (or on the bar's Back) gives it back once
    // the page under it shows: hiding it alone would send the focus on to the next control of
    // the window.
    QWidget* focused = QApplication::focusWidget();
    const bool wizardGoesWithFocus = m_wizard && !m_activeDesktopWizardPayload && focused
        && (m_wizard->isAncestorOf(focused) || focused == m_back);
    refreshBar();
    refreshWizard();
    // The wizard wins over the empty state, which wins over an open section; the overview is what
    // remains. A page is filled before it is made current, so it does not appear with old content,
    // and the pages left out keep what they had until their turn comes.
    if (m_activeDesktopWizardPayload) {
        m_main->setCurrentWidget(m_wizardPage);
    } else if (!shouldShowEmptyState()) {
        if (m_expandedSectionID) {
            refreshFocused();
            m_main->setCurrentWidget(m_focusedScroll);
        } else {
            refreshOverview();
            m_main->setCurrentWidget(m_overviewScroll);
        }
    } else {
        refreshEmpty();
        m_main->setCurrentWidget(m_emptyScroll);
    }
    for (CVImportCard* card : std::as_const(m_importCards))
        card->refresh();
    refreshImportOverlay();
    // The opener is taken out of its member as it is used, so a later refresh cannot return to the
    // same control. If it cannot take the focus, the view itself is tried.
    if (wizardGoesWithFocus && !focusIfShown(std::exchange(m_wizardOpener, nullptr)))
        focusIfShown(this);
}

void CVEditorView::refreshBar()
{
    const bool backVisible = m_expandedSectionID || m_activeDesktopWizardPayload;
    const QString backTitle = uiText(m_store, QStringLiteral("wizard.back"));
    // The painted captions are invisible to Qt's layouts and to assistive technology, so each
    // refresh measures the text again for the hint and sets it as the accessible name. The font
    // here must be the one used for painting, or the caption is cut off.
    m_back->setHint(QSize(21 + QFontMetrics(kitFont(15, QFont::DemiBold)).horizontalAdvance(backTitle) + 2, 28));
    m_back->setAccessibleName(backTitle);
    m_back->setVisible(backVisible);
    const QString detach = uiText(m_store, QStringLiteral("common.detach"));
    m_detach->setHint(QSize(QFontMetrics(kitFont(14, QFont::DemiBold)).horizontalAdvance(detach) + 4, 28));
    m_detach->setAccessibleName(detach);
    m_detach->setVisible(m_store.isTextSharedFromAnotherProject(SaveSection::cv));
    const QString badge = uiText(m_store, QStringLiteral("cv.warning.long_pdf.badge"));
    m_badge->setHint(QSize(36 + QFontMetrics(kitFont(13, QFont::DemiBold)).horizontalAdvance(badge) + 2, 28));
    m_badge->setAccessibleName(badge);
    // The flag comes from the view model's latest check; the badge belongs to the overview and
    // stays hidden elsewhere even when the CV is too long.
    m_badge->setVisible(isSectionOverviewVisible() && m_viewModel->hasLongPdfWarning());
    m_back->update();
    m_detach->update();
    m_badge->update();
}

void CVEditorView::refreshWizard()
{
    if (!m_activeDesktopWizardPayload) {
        if (m_wizard) {
            m_wizard->hide();
            // Deletion waits for the event loop, so a handler of the wizard that is still on the
            // stack can finish.
            m_wizard->deleteLater();
            m_wizard = nullptr;
        }
        m_wizardShownFor.reset();
        return;
    }
    // A sheet that stays while its payload is replaced keeps its state.
    if (m_wizard && m_wizardShownFor)
        return;
    // A copy, because the localize callback below keeps it and may run long after the active
    // payload has changed.
    const CVWizardPayload payload = *m_activeDesktopWizardPayload;
    WizardConfig wizard;
    // The title and the captions in the interface language, now and at each change of it.
    wizard.localize = [store = &m_store, payload](WizardConfig& shown) {
        const QString sectionTitle = uiText(*store, cvSectionTitleKey(payload.section));
        shown.title = payload.kind == CVWizardPayload::Kind::add
                          ? sectionTitle
                          : uiText(*store, QStringLiteral("cv.wizard.edit_section"), {sectionTitle});
        // The callback runs again on the same configuration when the language changes. Without
        // clearing, a section of five fields would then have ten steps. The step ids are the field
        // ids and stay the same, so they go on matching the values already typed.
        shown.steps.clear();
        for (const CVFieldConfig& field : CVSectionConfig::of(payload.section).fields) {
            WizardStep step;
            step.id = field.id;
            step.label = uiText(*store, cvFieldLabelKey(field.id));
            step.placeholder = uiText(*store, cvFieldPlaceholderKey(field.id));
            step.kind = field.id == QLatin1String("roleResponsibilities") ? WizardFieldKind::multiline()
                                                                           : WizardFieldKind::text();
            step.multilineMinHeight = 180;
            step.cap = cvFieldCap(field.id);
            shown.steps.append(step);
        }
    };
    // Called once by hand so that the title and the steps are in place before the view is built.
    wizard.localize(wizard);
    wizard.theme = WizardTheme{Role::accent, Role::background, Role::surface, Role::textPrimary, Role::textSecondary};
    wizard.autofocusOnAppear = true;
    wizard.onValuesChangeDebounceMs = 900;
    wizard.onCancel = [this](const WizardValues&) { cancelWizard(); };
    wizard.onSubmit = [this](const WizardValues& values) { submitWizard(values); };
    // The baseline bar's Back closes the wizard already: one Back above it is enough.
    wizard.showsTopBarBackButton = false;
    // An entry's address (a press article, a gallery's site) is kept whole, as the inline
    // editor keeps it; the store trims it and holds it to its limit.
    wizard.reducesWebAddressesToHost = false;
    // An added entry starts blank even if its payload carries values.
    const WizardValues values = payload.kind == CVWizardPayload::Kind::edit ? payload.values : WizardValues{};
    m_wizard = new WizardFlowView(m_store, wizard, values, m_wizardPage);
    m_wizard->setObjectName(QStringLiteral("cv.wizard"));
    m_wizardPage->layout()->addWidget(m_wizard);
    // Together with m_wizard this marks the sheet as built; it is reset only when the payload
    // goes, which lets the next wizard be built afresh.
    m_wizardShownFor = payload;
}

void CVEditorView::refreshOverview()
{
    for (CVSectionTile* tile : std::as_const(m_tiles))
        tile->refresh();
}

// Must be called only with a section open, since the optional is read without a check. Row widgets
// are reused by key: each one still wanted moves from m_rows to the new table, and what is left
// over is removed.
void CVEditorView::refreshFocused()
{
    const CVSectionKey section = *m_expandedSectionID;
    m_focusedTitle->setText(sectionHeaderTitle(m_store, section));
    m_focusedTitle->setAccessibleName(m_focusedTitle->text());
    const QList<CVEntry> entries = m_store.cvEntries(section);
    QHash<QString, CVEntryRow*> kept;
    QList<CVEntryRow*> ordered;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // A row whose entry has an id keeps its key, and so its widget, when the entry moves.
        // Without an id the key contains the index and stays with the position.
        const QString key = entryRowKey(section, entries.at(i), i);
        const auto& editing = m_inline.target();
        // While a field of this section is edited in place, only the row being edited shows. The
        // others are skipped before they are taken from m_rows, so they are dropped below and
        // built again once the edit closes. An edit in another section hides nothing here.
        const bool shown = !editing || editing->sectionID != section || editing->index == i;
        if (!shown)
            continue;
        CVEntryRow* row = m_rows.take(key);
        if (!row)
            row = new CVEntryRow(*this, section);
        row->update(i, entries.at(i), entries.size());
        kept.insert(key, row);
        ordered.append(row);
    }
    // Left over are rows of a section shown before, of entries that are gone, and of entries
    // hidden by an edit. They are hidden at once because the deletion itself happens later.
    for (CVEntryRow* stale : std::as_const(m_rows)) {
        stale->hide();
        stale->deleteLater();
    }
    m_rows = kept;
    for (int i = 0; i < ordered.size(); ++i) {
        // Stale rows are still in the layout and are pushed behind the wanted ones. From [S, A, B]
        // with A and B wanted, A goes to 0, giving [A, S, B], then B to 1, giving [A, B, S]. A new
        // row has index -1 and is simply inserted.
        if (m_rowsLayout->indexOf(ordered[i]) != i) {
            m_rowsLayout->removeWidget(ordered[i]);
            m_rowsLayout->insertWidget(i, ordered[i]);
        }
        ordered[i]->show();
    }
    m_addEntry->setAccessibleName(uiText(m_store, QStringLiteral("cv.add_entry")));
    m_addEntry->setVisible(!m_inline.target());
    m_addEntry->update();
}

// Does nothing until the page is built. For a main area 1000 wide the column may reach 820 and the
// intro 680; at 700 both are held to 652, which is the width less the page's padding of 24 on each
// side.
void CVEditorView::refreshEmpty()
{
    if (!m_emptyState)
        return;
    m_emptyState->setContent(cvHeaderTitle(m_store),
                             {normalizedIntroText(uiText(m_store, QStringLiteral("cv.intro")))},
                             uiText(m_store, QStringLiteral("cv.empty.start")));
    const int width = m_main ? m_main->width() : this->width();
    m_emptyColumn->setMaximumWidth(emptyColumnWidthLimit(width));
    m_introBox->setFixedWidth(std::min(680, introWidthLimit(width)));
}

void CVEditorView::refreshImportOverlay()
{
    m_importOverlay->setGeometry(rect());
    placeImportPanel();
    // While the panel shows, the editor below takes no clicks and is hidden from accessibility.
    m_bar->setEnabled(!m_showJSONImport);
    m_main->setEnabled(!m_showJSONImport);
    if (!m_showJSONImport)
        m_importFocus.giveBack(m_importOverlay);  // to the editor enabled again, before it hides
    m_importOverlay->setVisible(m_showJSONImport);
    if (m_showJSONImport)
        m_importOverlay->raise();
}

}  // namespace quorvane
