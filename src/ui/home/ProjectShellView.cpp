/*
 * Shows a centred column with the buttons for starting or opening a project and, below them, one
 * panel chosen by m_mode. A button sets a mode, setMode builds the matching panel, and the panel's
 * buttons lead to create, openSelected or openRecent, which go through confirmLosingKeptOutEdits
 * before the store acts. Controls are thrown away and made anew when the project list or the
 * language changes, so what must last (mode, typed name, selection, wish for focus) lives in
 * members. The name field is the exception and is carried over. A showing by the program resets
 * the whole shell to the dashboard.
 */
#include "ui/home/ProjectShellView.h"

#include "platform/InterfaceTime.h"
#include "store/AppStore.h"
#include "ui/home/HomeModel.h"
#include "ui/home/HomeWidgets.h"
#include "ui/kit/Confirmations.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/LineFieldTyping.h"
#include "ui/kit/PanelFocus.h"

#include <QApplication>
#include <QLabel>
#include <QHideEvent>
#include <QShowEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kNameFocusDelayMs = 220;

}  // namespace

ProjectShellView::ProjectShellView(AppStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("projectShellView"));
    m_column = new QWidget(this);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(14);
    // The selection is repaired first, because rebuild reads it for the selector and for the
    // enabled state of the Open button.
    connect(&store, &AppStore::projectSummariesChanged, this, [this] {
        repairSelection();
        rebuild();
    });
    connect(&store, &AppStore::uiLanguageChanged, this, &ProjectShellView::rebuild);
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
    rebuild();
}

// Takes a text key and resolves it at once, so a new language reaches the button by building it
// anew.
HomeButton* ProjectShellView::primaryButton(const QString& key, QWidget* parent)
{
    HomeButton::Look look;
    look.box = BoxStyle{AppPalette::Role::accent, 1.0, std::nullopt, 1.0, 12};
    look.ink = AppPalette::Role::onAccent;
    look.fontSize = 17;
    look.height = 50;
    look.stretch = true;
    return new HomeButton(uiText(m_store, key), look, parent);
}

HomeButton* ProjectShellView::backButton(QWidget* parent)
{
    HomeButton::Look look;
    look.box = BoxStyle{AppPalette::Role::surface, 1.0, AppPalette::Role::border, 0.9, 10};
    look.height = 36;
    look.padding = 14;
    auto* back = new HomeButton(uiText(m_store, QStringLiteral("wizard.back")), look, parent);
    back->setObjectName(QStringLiteral("projectShell.back"));
    return back;
}

void ProjectShellView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show from the window system, such as a window restored after being minimised, keeps the
    // open panel and the typed name.
    if (event->spontaneous())
        return;
    // Every showing starts afresh, as a newly built shell would.
    m_mode = Mode::dashboard;
    // These members are set directly instead of through setMode and setNameFieldFocused, since the
    // rebuild below makes both the actions and the panel from them anyway.
    m_newProjectName.clear();
    m_isNameFieldFocused = false;
    // The last known list is shown at once; the one read behind the saves follows.
    m_store.refreshProjectSummaries(false);
    const QList<ProjectSummary>& list = m_store.projectSummaries();
    m_selectedProjectId = list.isEmpty() ? std::nullopt : std::optional(list.first().id);
    // Marks the selection as a default, which lets repairSelection move it when a newer list
    // arrives.
    m_selectionChosen = false;
    rebuild();
    // The shell stands in for the screen that had the keyboard: with the keyboard nowhere,
    // its first action takes it.
    if (!QApplication::focusWidget())
        focusIfShown(m_actions->findChild<QWidget*>(QStringLiteral("projectShell.newProject")));
}

// A project the artist chose stays selected as long as it is in the list; a default follows the
// head of the list. With A selected and a new list of B, A, a chosen A stays, while a default A
// becomes B. If A has gone, B is taken either way, and an empty list leaves no selection.
void ProjectShellView::repairSelection()
{
    const QList<ProjectSummary>& list = m_store.projectSummaries();
    const bool present = m_selectedProjectId && std::any_of(list.begin(), list.end(), [this](const ProjectSummary& s) {
                             return s.id == *m_selectedProjectId;
                         });
    if (!present || !m_selectionChosen)
        m_selectedProjectId = list.isEmpty() ? std::nullopt : std::optional(list.first().id);
}

// Setting the current mode again does nothing, so the panel is not rebuilt under the artist. The
// typed name is not cleared here: going Back and returning to the name panel shows it again.
void ProjectShellView::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    // Done while m_nameField still points to the field, as rebuildPanel clears the pointer. A flag
    // left set would also give the field the keyboard as soon as the name panel is next built,
    // ahead of the delay.
    if (m_mode == Mode::newName && mode != Mode::newName)
        setNameFieldFocused(false);
    m_mode = mode;
    rebuildPanel();
    // The panel changes the column's height and offset without any change in the shell's size, so
    // the placement is run by hand. The handler must therefore go on ignoring its argument.
    resizeEvent(nullptr);
}

// Updates the existing controls instead of rebuilding them, because the selector may be the very
// sender of the change.
void ProjectShellView::setSelectedProjectId(const std::optional<QString>& id)
{
    m_selectedProjectId = id;
    if (m_openButton)
        m_openButton->setEnabled(m_selectedProjectId.has_value());
    if (m_selector)
        m_selector->setSelection(m_selectedProjectId.value_or(QString()));
}

// The wish is recorded even when there is no field, and rebuildPanel acts on it once it builds
// one. Taking the focus away touches the field only if it has the keyboard, so another control
// keeps it.
void ProjectShellView::setNameFieldFocused(bool focused)
{
    m_isNameFieldFocused = focused;
    if (!m_nameField)
        return;
    if (focused)
        focusIfShown(m_nameField);
    else if (m_nameField->hasFocus())
        m_nameField->clearFocus();
}

void ProjectShellView::create()
{
    // A second Create queued meanwhile (Return twice, a double click) runs inside this one's
    // storage wait: the project is created once.
    if (m_creating)
        return;
    // The name is copied when Create is pressed; typing or a rebuild before the callback runs does
    // not change what is created.
    confirmLosingKeptOutEdits(this, m_store, false, [this, name = m_newProjectName] {
        // Tested again, since another Create may have started between the question and this
        // callback.
        if (m_creating)
            return;
        // Restores the flag on every way out of the callback, so a failed creation can be tried
        // again.
        const QScopedValueRollback creating(m_creating, true);
        // On failure the typed name and the field stay as they are for another attempt. After
        // success the field is tested before it is cleared, because a rebuild during the storage
        // wait may have removed it.
        if (m_store.createProject(name)) {
            m_newProjectName.clear();
            setNameFieldFocused(false);
            if (m_nameField)
                m_nameField->clear();
        }
    });
}

// Does nothing without a selection. The id is copied into the callback, so a list that arrives
// while the question is open cannot switch it to another project.
void ProjectShellView::openSelected()
{
    if (!m_selectedProjectId)
        return;
    // The store opens only a project that is still stored: an id that has gone is "not
    // found", never a stand-in project.
    confirmLosingKeptOutEdits(this, m_store, false, [this, id = *m_selectedProjectId] { m_store.openProject(id); });
}

void ProjectShellView::openRecent()
{
    // The project the recent card shows; the store checks that it is still stored.
    if (m_store.projectSummaries().isEmpty()) {
        // Reported before confirmLosingKeptOutEdits, so the artist is not asked about unsaved
        // edits for an opening that cannot happen.
        m_store.showErrorToast(QStringLiteral("error.project_not_found"));
        return;
    }
    confirmLosingKeptOutEdits(this, m_store, false, [this] { m_store.openFirstProject(); });
}

QString ProjectShellView::dateText(const ProjectSummary& summary) const
{
    // The last update counts first and the creation date stands in for it; a project with neither
    // shows a dash.
    const std::optional<Instant> date = summary.updatedAt ? summary.updatedAt : summary.createdAt;
    return date ? mediumDateText(*date, m_store.currentUILanguage()) : QStringLiteral("-");
}

// Looks the project up by id on each call, so the row shows the current name and date. A project
// named Atlas without dates reads "Atlas · -", and an id no longer in the list is shown as it is.
QString ProjectShellView::projectRowText(const QString& id) const
{
    for (const ProjectSummary& s : m_store.projectSummaries()) {
        if (s.id == id)
            return s.displayName() + QStringLiteral(" \u00B7 ") + dateText(s);
    }
    return id;
}

void ProjectShellView::rebuild()
{
    // Every showing rebuilds; a shell out of sight waits for it.
    if (!isVisible())
        return;
    // The controls are made anew (the list read behind the saves returns, the language
    // changes): the keyboard stays on the one of the same name.
    const QWidget* focused = QApplication::focusWidget();
    // Just the object name is kept, as the widget itself is about to be replaced. A control
    // without a name cannot be found again.
    const QString keptFocus = focused && m_column->isAncestorOf(focused) ? focused->objectName() : QString();
    // The old actions are taken out of the column at once, so that a search by name finds the new
    // button and the layout no longer counts them. Deletion waits for the event loop, since one of
    // these buttons may still be handling its click. Before the first showing there are none,
    // hence the test.
    if (m_actions) {
        m_actions->hide();
        m_actions->setParent(nullptr);
        m_actions->deleteLater();
    }
    m_actions = new QWidget(m_column);
    auto* actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(10);
    const bool hasProjects = !m_store.projectSummaries().isEmpty();
    auto* newProject = primaryButton(QStringLiteral("pro.shell.new_project"), m_actions);
    newProject->setObjectName(QStringLiteral("projectShell.newProject"));
    connect(newProject, &QAbstractButton::clicked, this, [this] { setMode(Mode::newType); });
    actions->addWidget(newProject);
    // With no stored projects only New Project is offered.
    if (hasProjects) {
        auto* open = primaryButton(QStringLiteral("pro.shell.open_project"), m_actions);
        open->setObjectName(QStringLiteral("projectShell.openProject"));
        connect(open, &QAbstractButton::clicked, this, [this] { setMode(Mode::openExisting); });
        actions->addWidget(open);
        auto* recent = primaryButton(QStringLiteral("pro.shell.open_recent_project"), m_actions);
        recent->setObjectName(QStringLiteral("projectShell.openRecentProject"));
        connect(recent, &QAbstractButton::clicked, this, [this] { setMode(Mode::openRecent); });
        actions->addWidget(recent);
    }
    // Position 0 keeps the actions above the panel, which rebuildPanel adds at the end.
    m_columnLayout->insertWidget(0, m_actions);
    m_actions->show();
    rebuildPanel();
    resizeEvent(nullptr);
    // Asked again because rebuildPanel may have given the keyboard back to the name field. Only
    // when nothing in the column has it does the namesake of the earlier control get it.
    focused = QApplication::focusWidget();
    if (!keptFocus.isEmpty() && !(focused && m_column->isAncestorOf(focused)))
        focusIfShown(m_column->findChild<QWidget*>(keptFocus));
}

void ProjectShellView::rebuildPanel()
{
    // Must be read first: hiding the panel takes the focus from the field, and the pointer is
    // cleared further down.
    const bool hadFocus = m_nameField && m_nameField->hasFocus();
    // The name field outlives a rebuild (a new interface language, say): what was typed, its
    // caret and its undo steps stay, and so does the focus a panel above hands back to it.
    const QPointer<QLineEdit> keptField = m_mode == Mode::newName ? m_nameField : nullptr;
    // The card of a kept name field is still a child of this panel here and is moved to the new
    // one only in the newName case. Deleting the panel at once would destroy the field with it;
    // deleteLater leaves time for the move.
    if (m_panel) {
        m_panel->hide();
        m_panel->setParent(nullptr);
        m_panel->deleteLater();
    }
    // Code outside this method tests these pointers before use, so in a mode without the control
    // they must be null and not point into the old panel.
    m_nameField = nullptr;
    m_createButton = nullptr;
    m_openButton = nullptr;
    m_selector = nullptr;
    if (m_mode == Mode::dashboard)
        return;
    auto* panel = new QWidget(m_column);
    m_panel = panel;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const QList<ProjectSummary>& list = m_store.projectSummaries();
    switch (m_mode) {
    case Mode::dashboard: break;
    case Mode::newType: {
        auto* portfolio = primaryButton(QStringLiteral("pro.shell.portfolio"), panel);
        portfolio->setObjectName(QStringLiteral("projectShell.portfolio"));
        connect(portfolio, &QAbstractButton::clicked, this, [this] {
            setMode(Mode::newName);
            // The artist may press Back during the wait, so the mode is tested again before the
            // field takes the keyboard.
            interfaceTime::singleShot(kNameFocusDelayMs, this, [this] {
                if (m_mode == Mode::newName)
                    setNameFieldFocused(true);
            });
        });
        layout->addWidget(portfolio);
        // Starts from the look of the button above so that height and font agree; only the box and
        // the ink differ.
        HomeButton::Look look = portfolio->look();
        look.box = BoxStyle{AppPalette::Role::secondaryButtonBackground, 1.0, AppPalette::Role::secondaryButtonBorder,
                            1.0, 12};
        look.ink = AppPalette::Role::secondaryButtonText;
        auto* catalogue = new HomeButton(uiText(m_store, QStringLiteral("pro.shell.catalogue")), look, panel);
        catalogue->setObjectName(QStringLiteral("projectShell.catalogue"));
        catalogue->setEnabled(false);
        layout->addWidget(catalogue);
        break;
    }
    case Mode::newName: {
        const QString label = uiText(m_store, QStringLiteral("pro.shell.project_name_label"));
        QLineEdit* field = keptField;
        QWidget* card = field ? field->parentWidget() : nullptr;
        // A kept field brings its whole card along, with the connections made when it was created.
        // They must not be made again: a second one on Return would queue create twice.
        if (card) {
            card->setParent(panel);
            // Finds the caption by type alone, so another QLabel in the card would have to be told
            // apart from it.
            card->findChild<QLabel*>()->setText(label);
            card->show();
        } else {
            card = new BoxFrame(BoxStyle{AppPalette::Role::cardBackground, 1.0, AppPalette::Role::cardBorder, 1.0, 0,
                                         false, true},
                                panel);
            card->setMinimumHeight(54);
            auto* cardLayout = new QVBoxLayout(card);
            cardLayout->setContentsMargins(10, 8, 10, 8);
            cardLayout->setSpacing(4);
            cardLayout->addWidget(makeLabel(label, 13, QFont::DemiBold, AppPalette::Role::textSecondary, card));
            field = new QLineEdit(card);
            field->setObjectName(QStringLiteral("projectShell.name"));
            field->setFrame(false);
            field->setFont(kitFont(17));
            field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
            // Filled before the edit handler is connected, so putting the name back does not run
            // it.
            field->setText(m_newProjectName);
            cardLayout->addWidget(field);
            connectTypedEdits(field, this, [this](const QString& t) {
                m_newProjectName = t;
                // The button is reached through the member because the field outlives a rebuild
                // and the button does not. A name of spaces alone leaves Create disabled; for "
                // Atlas" it is enabled, and the leading space stays in m_newProjectName.
                if (m_createButton)
                    m_createButton->setEnabled(!t.trimmed().isEmpty());
            });
            setTypedCap(field, projectNameCap());
            // Queued: creating waits for the storage with the event loop running, which may
            // rebuild this panel, so the field or button must not be on the stack meanwhile.
            connect(field, &QLineEdit::returnPressed, this, &ProjectShellView::create, Qt::QueuedConnection);
        }
        field->setAccessibleName(label);
        field->setPlaceholderText(uiText(m_store, QStringLiteral("pro.shell.portfolio_name_placeholder")));
        m_nameField = field;
        layout->addWidget(card);
        auto* createButton = primaryButton(QStringLiteral("pro.shell.create"), panel);
        createButton->setObjectName(QStringLiteral("projectShell.create"));
        createButton->setEnabled(!m_newProjectName.trimmed().isEmpty());
        m_createButton = createButton;
        connect(createButton, &QAbstractButton::clicked, this, &ProjectShellView::create, Qt::QueuedConnection);
        layout->addWidget(createButton);
        // The flag covers focus set by the shell; hadFocus covers a field the artist clicked into.
        if (m_isNameFieldFocused || hadFocus)
            focusIfShown(field);
        break;
    }
    case Mode::openExisting: {
        // If the list has become empty while this panel is open, only Back remains in it.
        if (!list.isEmpty()) {
            auto* selector = new PopoverValueSelector(panel);
            selector->setObjectName(QStringLiteral("projectSelector"));
            QVariantList ids;
            for (const ProjectSummary& s : list)
                ids.append(s.id);
            selector->setOptions(ids);
            // The options are bare ids; their texts are looked up when the selector asks for them.
            selector->setDisplayName([this](const QVariant& v) { return projectRowText(v.toString()); });
            selector->setUppercaseLabel(false);
            selector->setOptionEnabled([](const QVariant&) { return true; });
            selector->setOptionIdentifier([](const QVariant& v) { return QStringLiteral("projectSelector.option.") + v.toString(); });
            selector->setSelection(m_selectedProjectId.value_or(QString()));
            selector->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(selector, &PopoverValueSelector::selectionChosen, this, [this](const QVariant& v) {
                // From now on the selection is the artist's own and repairSelection keeps it while
                // the project exists.
                m_selectionChosen = true;
                setSelectedProjectId(v.toString());
            });
            m_selector = selector;
            layout->addWidget(selector);
            auto* open = primaryButton(QStringLiteral("pro.shell.open"), panel);
            open->setObjectName(QStringLiteral("projectShell.open"));
            open->setEnabled(m_selectedProjectId.has_value());
            connect(open, &QAbstractButton::clicked, this, &ProjectShellView::openSelected);
            m_openButton = open;
            layout->addWidget(open);
        }
        break;
    }
    case Mode::openRecent: {
        if (!list.isEmpty()) {
            auto* card = new QWidget(panel);
            card->setObjectName(QStringLiteral("projectShell.recentCard"));
            auto* cardLayout = new QVBoxLayout(card);
            cardLayout->setContentsMargins(0, 0, 0, 0);
            cardLayout->setSpacing(2);
            // The recent project is simply the first in the list; the order is the store's, and
            // nothing is sorted here.
            auto* name = makeLabel(list.first().displayName(), 15, QFont::DemiBold, AppPalette::Role::textPrimary, card);
            name->setObjectName(QStringLiteral("projectShell.recentName"));
            cardLayout->addWidget(name);
            auto* date = makeLabel(dateText(list.first()), 13, QFont::Normal, AppPalette::Role::textSecondary, card);
            date->setObjectName(QStringLiteral("projectShell.recentDate"));
            cardLayout->addWidget(date);
            layout->addWidget(card);
            auto* open = primaryButton(QStringLiteral("pro.shell.open_recent_action"), panel);
            open->setObjectName(QStringLiteral("projectShell.openRecent"));
            connect(open, &QAbstractButton::clicked, this, &ProjectShellView::openRecent);
            layout->addWidget(open);
        }
        break;
    }
    }
    auto* back = backButton(panel);
    // Back leads straight to the dashboard from each panel, so from the name panel it skips the
    // choice of type.
    connect(back, &QAbstractButton::clicked, this, [this] { setMode(Mode::dashboard); });
    layout->addWidget(back, 0, Qt::AlignHCenter);
    m_columnLayout->addWidget(panel);
    panel->show();
}

void ProjectShellView::resizeEvent(QResizeEvent*)
{
    // At most 320 wide, with 24 left free on each side in a narrow shell: a width of 300 gives
    // 252.
    const int w = std::min(320, std::max(0, width() - 48));
    // The actions stay where they are on the dashboard; a panel lifts them by 18.
    const int actionsHeight = m_actions ? m_actions->sizeHint().height() : 0;
    // The lower bound of 320 keeps the actions in place while the content is shorter than that. In
    // a shell 800 high the column then starts at (800 - 320) / 2 = 240, or at 222 with a panel
    // open.
    const int columnHeight = std::max(320, m_column->sizeHint().height());
    const int offset = m_mode == Mode::dashboard ? 0 : -18;
    const int y = (height() - std::max(columnHeight, actionsHeight)) / 2 + offset;
    // A shell lower than the column would give a negative y, for example -10 at a height of 300.
    // It is held at 0 so that the first button stays visible and any excess runs off the bottom.
    m_column->setGeometry((width() - w) / 2, std::max(0, y), w, columnHeight);
}

void ProjectShellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is read at each paint, which is why a change of appearance needs no more than
    // update().
    painter.fillRect(rect(), AppPalette::background());
}

}  // namespace quorvane
