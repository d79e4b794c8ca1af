/*
 * Lays out the strip above the document and fits it to the width at hand. refresh() derives the
 * texts, the spacing and the visible buttons from the selected tab, the project and the language,
 * then hands over to fitRow(), which gives up room step by step until the row fits. Most store
 * signals are filtered against what was last shown, so ordinary edits do not rebuild the row.
 * Widths are computed by rowWidth() rather than read from the layout, so a change to the layout's
 * gaps or items has to be repeated there.
 */
#include "workspace/WorkspaceToolbar.h"

#include "platform/NotificationCenter.h"
#include "store/AppStore.h"
#include "ui/kit/AutosaveBadge.h"
#include "ui/kit/DocumentControls.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/PressFeedback.h"
#include "workspace/RootTabView.h"
#include "workspace/WorkspaceState.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {

constexpr int kProjectMenuMinimumWidth = 150;
// Used both for the layout and in rowWidth(), as is the gap below; a separate number in either
// place would make the fit wrong.
constexpr int kTerminalSpacing = 8;
constexpr int kGapBeforeGroups = 12;  // the flexible gap's minimum

// The inspector toggle: a symbol in a bordered rounded rectangle, tinted while the
// inspector is requested.
class InspectorToggle : public QAbstractButton {
public:
    explicit InspectorToggle(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        applyClickCursor(this);
    }
    // Copied from the workspace state by the toolbar's refresh(); painting uses it to choose the
    // tint. A click does not touch it directly.
    bool presented = true;
    QSize sizeHint() const override { return {40, 34}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        paintRoundedCard(p, box, isDown() ? AppPalette::surfaceMuted() : AppPalette::secondaryButtonBackground(),
                         QPen(AppPalette::secondaryButtonBorder(), 1), 7);
        const QColor tint = presented ? AppPalette::accent() : AppPalette::textSecondary();
        p.drawPixmap(QPointF((width() - 18) / 2.0, (height() - 18) / 2.0),
                     tintedIcon(QStringLiteral("sidebar.right"), tint, 18, devicePixelRatioF()));
        if (hasFocus()) {
            paintRoundedCard(p, box.adjusted(1, 1, -1, -1), Qt::NoBrush, QPen(AppPalette::accent(), 1.5), 6);
        }
    }
};

bool hasAnyCVEntry(const AppStore& store)
{
    // Walks the enum by number, so it relies on the keys being consecutive from soloExhibitions to
    // representation. A key added outside that range would not be counted as content.
    for (int k = int(CVSectionKey::soloExhibitions); k <= int(CVSectionKey::representation); ++k) {
        if (!store.cvEntries(CVSectionKey(k)).isEmpty())
            return true;
    }
    return false;
}

}  // namespace

WorkspaceToolbar::WorkspaceToolbar(RootTabView& root, AppStore& store, QWidget* parent)
    : QWidget(parent)
    , m_root(root)
    , m_store(store)
{
    setObjectName(QStringLiteral("toolbar.project"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(18, 0, 18, 0);

    m_badge = new AutosaveBadge(store, true, this);
    m_badge->setObjectName(QStringLiteral("toolbar.autosave"));
    m_badge->setFixedHeight(24);
    m_row->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_row->addSpacing(kGapBeforeGroups);
    // Takes up the spare width, which holds the badge at the left and pushes the two groups to the
    // right.
    m_row->addStretch(1);

    auto* contextual = new QWidget(this);
    contextual->setObjectName(QStringLiteral("toolbar.contextualGroup"));
    m_contextualRow = new QHBoxLayout(contextual);
    m_contextualRow->setContentsMargins(0, 0, 0, 0);
    m_projectMenu = new PopoverActionSelector(QString(), contextual);
    m_projectMenu->setObjectName(QStringLiteral("toolbar.projectMenu"));
    m_projectMenu->setMinimumWidth(kProjectMenuMinimumWidth);
    m_projectMenu->setLabelRole(AppPalette::Role::textPrimary);
    m_contextualRow->addWidget(m_projectMenu);
    m_newDocument = new DesktopDocumentActionButton(QString(), contextual);
    m_newDocument->setObjectName(QStringLiteral("toolbar.newDocument"));
    m_contextualRow->addWidget(m_newDocument);
    // Two buttons stand for one action, a titled one and one with a symbol alone. refresh() shows
    // at most one of them, according to m_compact.
    m_newDocumentCompact = new KitButton(QString(), KitButton::Style::bordered, contextual);
    m_newDocumentCompact->setObjectName(QStringLiteral("toolbar.newDocumentCompact"));
    m_newDocumentCompact->setSymbol(QStringLiteral("plus"));
    m_newDocumentCompact->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_contextualRow->addWidget(m_newDocumentCompact);
    m_row->addWidget(contextual);

    auto* terminal = new QWidget(this);
    terminal->setObjectName(QStringLiteral("toolbar.terminalGroup"));
    auto* terminalRow = new QHBoxLayout(terminal);
    terminalRow->setContentsMargins(0, 0, 0, 0);
    terminalRow->setSpacing(kTerminalSpacing);
    m_export = new KitButton(QString(), KitButton::Style::prominent, terminal);
    m_export->setObjectName(QStringLiteral("toolbar.portfolioExport"));
    m_export->setSymbol(QStringLiteral("square.and.arrow.up"));
    m_export->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    terminalRow->addWidget(m_export);
    m_inspectorToggle = new InspectorToggle(terminal);
    m_inspectorToggle->setObjectName(QStringLiteral("toolbar.inspectorToggle"));
    terminalRow->addWidget(m_inspectorToggle);
    m_row->addWidget(terminal);

    connect(m_newDocument, &QAbstractButton::clicked, this, &WorkspaceToolbar::performNewDocumentAction);
    connect(m_newDocumentCompact, &QAbstractButton::clicked, this, &WorkspaceToolbar::performNewDocumentAction);
    connect(m_export, &QAbstractButton::clicked, this,
            [] { NotificationCenter::defaultCenter().post(notification::openPortfolioExportSheet); });
    connect(m_inspectorToggle, &QAbstractButton::clicked, this, [this] {
        WorkspaceState& state = m_root.state();
        state.setDesktopInspectorPresented(!state.isDesktopInspectorPresented());
    });

    // Shown here: the badge's presence, whether the document has content, the project
    // list and the language; the badge follows the save state itself.
    const auto followBadge = [this] {
        // True when the badge should show but is hidden, or should not but is showing. isHidden()
        // gives the badge's own flag; isVisible() would also be false while the toolbar itself is
        // not yet on screen.
        if (showsToolbarAutosaveBadge() == m_badge->isHidden())
            refresh();
    };
    connect(&m_store, &AppStore::savedFlagsChanged, this, followBadge);
    connect(&m_store, &AppStore::autosaveBadgePrimedSectionsChanged, this, followBadge);
    connect(&m_store, &AppStore::unwrittenSectionsChanged, this, followBadge);
    connect(&m_store, &AppStore::projectSummariesChanged, this, &WorkspaceToolbar::refresh);
    connect(&m_store, &AppStore::projectChanged, this, [this] {
        // Changes within the same project are ignored here; a different id means the project menu
        // has to be built again.
        if (m_store.project().id != m_shownProjectID)
            refresh();
    });
    connect(&m_store, &AppStore::uiLanguageChanged, this, &WorkspaceToolbar::refresh);
    connect(&m_store, &AppStore::sectionChanged, this, [this](SaveSection section) {
        // Compares with the answer last shown, so typing in a biography refreshes the row when the
        // text turns from empty to filled or back, not at each edit.
        if (section != SaveSection::artworks && section != SaveSection::details
            && currentDocumentHasContent() != m_shownHasContent)
            refresh();
    });
    connect(&m_root.state(), &WorkspaceState::selectedTabChanged, this, &WorkspaceToolbar::refresh);
    connect(&m_root.state(), &WorkspaceState::inspectorPresentedChanged, this, &WorkspaceToolbar::refresh);
    // Must follow the creation of the widgets, as refresh() and fitRow() touch both groups and the
    // badge.
    refresh();
}

bool WorkspaceToolbar::isCompactFor(TabKey tab, int stripWidth)
{
    // The works tab is compact at any width; for the other tabs a strip exactly compactBelowWidth
    // wide still gets the full form.
    return tab == TabKey::works || stripWidth < compactBelowWidth;
}

QSet<SaveSection> WorkspaceToolbar::badgeSections() const
{
    switch (m_root.state().selectedTab()) {
    case TabKey::cv: return {SaveSection::cv};
    case TabKey::bio: return {SaveSection::bio};
    // Both statements share one tab, so the badge watches the two sections together.
    case TabKey::statement: return {SaveSection::statement, SaveSection::projectStatement};
    case TabKey::works: return {SaveSection::artworks};
    case TabKey::studio:
    case TabKey::settings: return {};
    }
    return {};
}

bool WorkspaceToolbar::showsToolbarAutosaveBadge() const
{
    const QSet<SaveSection> sections = badgeSections();
    // For the studio and settings tabs the set is empty and any_of gives false, so no badge
    // appears there.
    return std::any_of(sections.cbegin(), sections.cend(),
                       [this](SaveSection section) { return m_store.showsAutosaveBadge(section); });
}

bool WorkspaceToolbar::currentDocumentHasContent() const
{
    const StudioSnapshot& snapshot = m_store.snapshot();
    switch (m_root.state().selectedTab()) {
    case TabKey::cv: return hasAnyCVEntry(m_store);
    // Text is trimmed first, so a document holding nothing but spaces or line breaks counts as
    // empty and offers no new-document button.
    case TabKey::bio: return !snapshot.biography.trimmed().isEmpty();
    case TabKey::statement:
        return !snapshot.statement.trimmed().isEmpty() || !snapshot.projectStatement.trimmed().isEmpty();
    case TabKey::studio:
    case TabKey::works:
    case TabKey::settings: return false;
    }
    return false;
}

QString WorkspaceToolbar::newDocumentActionTitle() const
{
    switch (m_root.state().selectedTab()) {
    case TabKey::cv: return uiText(m_store, QStringLiteral("desktop.new_cv"));
    case TabKey::bio: return uiText(m_store, QStringLiteral("desktop.new_bio"));
    case TabKey::statement: return uiText(m_store, QStringLiteral("desktop.new_statement"));
    // An empty title does not reach the screen, because currentDocumentHasContent() is false for
    // these tabs and both buttons are hidden.
    default: return {};
    }
}

QList<PopoverActionItem> WorkspaceToolbar::projectMenuActions() const
{
    // Decides whether the open item is enabled. With the current project as the sole summary there
    // is nothing else to open, and the item stays in the menu but disabled.
    bool hasOther = false;
    for (const ProjectSummary& summary : m_store.projectSummaries())
        hasOther = hasOther || summary.id != m_store.project().id;
    // The actions keep this pointer and run later, so the root view must outlive the menu that
    // holds them.
    RootTabView* root = &m_root;
    return {
        {QStringLiteral("new-project"), uiText(m_store, QStringLiteral("pro.shell.new_project")), true,
         [root] { root->presentProjectShell(ProjectToolbarAction::newProject); }},
        {QStringLiteral("open-project"), uiText(m_store, QStringLiteral("pro.shell.open_project")), hasOther,
         [root] { root->presentProjectShell(ProjectToolbarAction::openProject); }},
    };
}

QString WorkspaceToolbar::inspectorToggleTitle() const
{
    return uiText(m_store, m_root.state().isDesktopInspectorPresented() ? QStringLiteral("desktop.inspector.hide")
                                                                : QStringLiteral("desktop.inspector.show"));
}

void WorkspaceToolbar::performNewDocumentAction()
{
    switch (m_root.state().selectedTab()) {
    // A CV opens its dialog through the store, while both text tabs post one notification that
    // does not say which tab it came from.
    case TabKey::cv: m_store.setCvAddDialogMode(CVAddDialogMode::choices); break;
    case TabKey::bio:
    case TabKey::statement: NotificationCenter::defaultCenter().post(notification::requestNewTextDocument); break;
    default: break;
    }
}

void WorkspaceToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Crossing the compact limit changes spacing and buttons, so it needs the whole refresh(),
    // which ends in fitRow(). A resize within one form just needs the fit.
    if (isCompactFor(m_root.state().selectedTab(), width()) != m_compact)
        refresh();
    else
        fitRow();
}

void WorkspaceToolbar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt settles styles and fonts around the first show, so size hints measured in the constructor
    // may no longer hold.
    fitRow();
}

int WorkspaceToolbar::rowWidth(Squeeze squeeze) const
{
    // The row as its layouts place it: the margins, the gap before the contextual group,
    // the shown items at their hints and the spacing between them. The badge counts with
    // its wider label, so the row does not change form between saving and saved.
    const int spacing = m_row->spacing();
    const QMargins margins = m_row->contentsMargins();
    // An example with spacing 12: 18 + 18 + 12 is 48; a badge of 100 makes 160, a menu at its
    // minimum of 150 makes 310, a new-document button of 130 makes 452, and an export button of
    // 110 with the 8 pixel gap and the 40 pixel toggle makes 622.
    int width = margins.left() + margins.right() + kGapBeforeGroups;
    if (showsToolbarAutosaveBadge())
        width += m_badge->widestWidth() + spacing;
    const int menu = m_projectMenu->sizeHint().width();
    // Unsqueezed, the menu is held to its minimum width, so a shorter hint must still count as
    // 150. Past that step applySqueeze() lifts the minimum and the hint counts as it is.
    width += squeeze == Squeeze::none ? qMax(menu, kProjectMenuMinimumWidth) : menu;
    if (currentDocumentHasContent())
        width += spacing + (m_compact ? static_cast<QWidget*>(m_newDocumentCompact) : m_newDocument)->sizeHint().width();
    const int exportWidth = squeeze == Squeeze::exportTitle ? m_export->symbolOnlyWidth() : m_export->titledWidth();
    width += spacing + exportWidth + kTerminalSpacing + m_inspectorToggle->sizeHint().width();
    return width;
}

void WorkspaceToolbar::fitRow()
{
    Squeeze squeeze = Squeeze::none;
    // Relies on the Squeeze values being consecutive and ending with exportTitle. That last step
    // is taken even if the row is still too wide, since there is nothing further to give up.
    while (squeeze != Squeeze::exportTitle && rowWidth(squeeze) > width())
        squeeze = Squeeze(int(squeeze) + 1);
    applySqueeze(squeeze);
}

void WorkspaceToolbar::applySqueeze(Squeeze squeeze)
{
    // Zero removes the explicit minimum, so the layout falls back on the menu's own hints.
    const int menuMinimum = squeeze == Squeeze::none ? kProjectMenuMinimumWidth : 0;
    if (m_projectMenu->minimumWidth() != menuMinimum)
        m_projectMenu->setMinimumWidth(menuMinimum);
    m_export->setTitleShown(squeeze != Squeeze::exportTitle);
    m_squeeze = squeeze;
}

void WorkspaceToolbar::refresh()
{
    // Settled first, because the spacing, the choice of button and rowWidth() below depend on it.
    m_compact = isCompactFor(m_root.state().selectedTab(), width());
    const int spacing = m_compact ? 8 : 12;
    m_row->setSpacing(spacing);
    m_contextualRow->setSpacing(spacing);

    m_badge->setSections(badgeSections());
    m_badge->setVisible(showsToolbarAutosaveBadge());

    m_projectMenu->setText(uiText(m_store, QStringLiteral("menu.project")));
    m_projectMenu->setAccessibleName(m_projectMenu->text());
    m_projectMenu->setActions(projectMenuActions());
    // Kept for the projectChanged handler, as m_shownHasContent is for the sectionChanged one.
    // Both must be stored on each refresh, or the handlers would compare with an outdated row.
    m_shownProjectID = m_store.project().id;

    const bool hasContent = currentDocumentHasContent();
    m_shownHasContent = hasContent;
    const QString newTitle = newDocumentActionTitle();
    m_newDocument->setText(newTitle);
    m_newDocument->setAccessibleName(newTitle);
    m_newDocument->setVisible(hasContent && !m_compact);
    m_newDocumentCompact->setAccessibleName(newTitle);
    m_newDocumentCompact->setToolTip(newTitle);
    m_newDocumentCompact->setVisible(hasContent && m_compact);

    const QString exportTitle = uiText(m_store, QStringLiteral("export.menu.portfolio"));
    // The title is set even when the fit hides it, since the full width is measured from it; the
    // tooltip and accessible name still carry it then.
    m_export->setText(exportTitle);
    m_export->setToolTip(exportTitle);
    m_export->setAccessibleName(exportTitle);

    auto* toggle = static_cast<InspectorToggle*>(m_inspectorToggle);
    if (std::exchange(toggle->presented, m_root.state().isDesktopInspectorPresented()) != toggle->presented)
        toggle->update();
    const QString toggleTitle = inspectorToggleTitle();
    m_inspectorToggle->setToolTip(toggleTitle);
    m_inspectorToggle->setAccessibleName(toggleTitle);
    // Comes after the texts, spacing and visibility have changed, as each of them can alter the
    // width the row needs.
    fitRow();
    // The window title is the program's name whatever the document.
    if (QWidget* w = window(); w && w != this)
        w->setWindowTitle(QStringLiteral("Quorvane"));
}

}  // namespace quorvane
