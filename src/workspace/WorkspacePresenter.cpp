/*
 * Turns flags held by the workspace state and the store into widgets on the root's overlay layer.
 * Change signals lead to sync methods, which read the current values again and then open, refresh
 * or dismiss what they look after. The dialogs' own buttons mostly write back to the state or the
 * store, and the resulting signal brings the sync method that removes the widget. Inset panels may
 * get their content late, so a key and a building flag per panel decide whether that content is
 * still wanted. Imports and exports run as asynchronous calls whose continuations hold the store
 * and not the presenter.
 */
#include "workspace/WorkspacePresenter.h"

#include "app/OverlayLayer.h"
#include "store/AppStore.h"
#include "store/BackupReminders.h"
#include "store/PackageImports.h"
#include "ui/export/ExportViewModel.h"
#include "ui/kit/Confirmations.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PdfPreviewOverlay.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/SavePanel.h"
#include "ui/kit/Toast.h"
#include "workspace/DesktopWorkspaceShell.h"
#include "workspace/RootTabView.h"
#include "workspace/ShellDates.h"
#include "workspace/ShellOverlays.h"
#include "workspace/WorkspacePanels.h"
#include "workspace/WorkspaceState.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// A row card of the dialogs' lists: two one-line texts on a rounded surface.
class RowCard : public QAbstractButton {
public:
    RowCard(const QString& first, const QString& second, QWidget* parent)
        : QAbstractButton(parent)
        , m_first(first)
        , m_second(second)
    {
        // Focus comes by Tab and not by a mouse click, so the accent border drawn in paintEvent
        // marks keyboard focus.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(first);
        setAccessibleDescription(second);
        applyClickCursor(this);
        // Keeps a layout short of space from squeezing the card below its two text lines.
        setMinimumHeight(sizeHint().height());
    }
    void setSecond(const QString& second)
    {
        // Needs a repaint but no new layout: the height comes from the fonts alone, and a text
        // that is too long is elided while painting.
        m_second = second;
        setAccessibleDescription(second);
        update();
    }
    QSize sizeHint() const override
    {
        // The sum mirrors the positions in paintEvent, so both must change together. With line
        // heights of 18 and 16 it gives 9 + 18 + 4 + 16 + 9 = 56; the second text is then drawn
        // from 31 to 47, which leaves 9 below it.
        return {200, 9 + QFontMetrics(kitFont(15, QFont::DemiBold)).height() + 4
                         + QFontMetrics(kitFont(13)).height() + 9};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole outline
        // inside the widget: at a width of 200 the path runs from 0.5 to 199.5.
        paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                         isDown() ? AppPalette::surfaceMuted() : AppPalette::surface(),
                         QPen(hasFocus() ? AppPalette::accent() : AppPalette::border(), 1), 10);
        const QFont first = kitFont(15, QFont::DemiBold);
        const QFont second = kitFont(13);
        // 10 of padding on either side. Eliding and drawing use the same width, so the shortened
        // text fits its rectangle.
        const int w = width() - 20;
        p.setFont(first);
        p.setPen(AppPalette::textPrimary());
        const int firstHeight = QFontMetrics(first).height();
        p.drawText(QRect(10, 9, w, firstHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(first).elidedText(m_first, Qt::ElideRight, w));
        p.setFont(second);
        p.setPen(AppPalette::textSecondary());
        p.drawText(QRect(10, 9 + firstHeight + 4, w, QFontMetrics(second).height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(second).elidedText(m_second, Qt::ElideRight, w));
    }

private:
    QString m_first;
    QString m_second;
};

// A choice button of the CV add dialog: a centred title in a 38-high rounded outline.
class ChoiceButton : public QAbstractButton {
public:
    ChoiceButton(const QString& title, bool secondary, QWidget* parent)
        : QAbstractButton(parent)
        , m_secondary(secondary)
    {
        setText(title);
        setAccessibleName(title);
        setFixedHeight(38);
        setFocusPolicy(Qt::TabFocus);
        applyClickCursor(this);
        applyPressBounce(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = m_secondary ? AppPalette::secondaryButtonBackground() : AppPalette::surface();
        // Focus outranks the button's kind: a focused secondary button gets the accent border and
        // keeps its secondary fill.
        const QColor border = hasFocus()    ? AppPalette::accent()
                              : m_secondary ? AppPalette::secondaryButtonBorder()
                                            : AppPalette::border();
        paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), fill, QPen(border, 1), 10);
        p.setFont(kitFont(15, QFont::DemiBold));
        p.setPen(m_secondary ? AppPalette::secondaryButtonText() : AppPalette::textPrimary());
        p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, text());
    }

private:
    bool m_secondary;
};

// What an open dialog's list says when it has no row.
QString emptyListText(const AppStore& store)
{
    // Shared by the project list and the CV reuse list; followLanguage reads it again to retext
    // the project list.
    return uiText(store, QStringLiteral("cv.reuse_picker.empty"));
}

QLabel* emptyLine(const AppStore& store, QWidget* parent)
{
    auto* label = new PlainLabel(emptyListText(store), parent);
    // followLanguage finds the label under this name, so the two strings must stay equal.
    label->setObjectName(QStringLiteral("overlay.dialog.empty"));
    label->setFont(kitFont(14));
    label->setContentsMargins(0, 8, 0, 8);
    setTextRole(label, AppPalette::Role::textSecondary);
    return label;
}

// A project row's second line: when it was last changed.
QString dateLine(const AppStore& store, const ProjectSummary& summary)
{
    // Falls back from the change date to the creation date, and to the store's current time for a
    // summary that has neither.
    return projectDateLine(summary.updatedAt.value_or(summary.createdAt.value_or(store.now())), store.currentUILanguage());
}

// The frame function passed with every overlay presented here: it covers the whole size it is
// given, so 1200 by 800 yields a rectangle of 1200 by 800 at the origin. The narrower card of a
// dialog or panel comes from its own settings.
QRect fill(QSize size)
{
    return QRect(QPoint(0, 0), size);
}

}  // namespace

// As a child of the root, the presenter is deleted with it. The store is held by reference and has
// to outlive the presenter.
WorkspacePresenter::WorkspacePresenter(RootTabView& root, AppStore& store)
    : QObject(&root)
    , m_root(root)
    , m_store(store)
{
    // The toasts stay above every panel, so a message raised inside one is seen.
    AppToastHost* toasts = AppToastHost::attach(&root, store, [this](ToastAction action) { handleToastAction(action); });
    root.overlayLayer()->keepAbove(toasts->banner());
    toasts->keepBelow(root.workspaceShell()->toolbar());

    const WorkspaceState& state = root.state();
    connect(&state, &WorkspaceState::previewOverlayChanged, this, &WorkspacePresenter::syncPreview);
    connect(&store, &AppStore::pdfPreviewDataChanged, this, &WorkspacePresenter::syncPreview);
    connect(&store, &AppStore::isPdfRenderingChanged, this, &WorkspacePresenter::syncPreview);
    // The preview and the lists of what the project can take in (the library's artworks,
    // the CVs to reuse) show the open project only: another one (opened, made, imported, or
    // the empty one a reset leaves) closes them.
    connect(&store, &AppStore::currentProjectWillChange, this, [this] {
        // Closing goes through the state and the store and not through the widgets. The connected
        // sync methods then remove what is shown, so a flag cannot stay set for a widget that is
        // gone.
        WorkspaceState& state = m_root.state();
        state.closePreviewOverlay();
        state.setOpen(InsetPanel::vaultArtworks, false);
        m_store.setCvAddDialogMode(std::nullopt);
    });
    connect(&state, &WorkspaceState::projectOpenDialogChanged, this, &WorkspacePresenter::syncProjectOpenDialog);
    connect(&store, &AppStore::projectSummariesChanged, this, [this] {
        // The dismissal has to come first, because syncProjectOpenDialog leaves an open dialog
        // alone. The state's flag is still set, so the second call builds the dialog again from
        // the new summaries.
        if (m_projectOpenDialog) {
            dismiss(m_projectOpenDialog);
            syncProjectOpenDialog();
        }
    });
    connect(&store, &AppStore::cvAddDialogModeChanged, this, &WorkspacePresenter::syncCvAddDialog);
    // Passing false ends the busy cursor and allows the empty line. Nothing happens while no reuse
    // list is on screen, and changes in other sections are ignored.
    connect(&store, &AppStore::reusableAssetsChanged, this, [this](SaveSection section) {
        if (section == SaveSection::cv)
            fillCvReuseList(m_store.knownReusableCVAssets(), false);
    });
    // The mode stays in the store when the user leaves the CV tab; the dialog is hidden meanwhile
    // and comes back with the tab if the mode is still set.
    connect(&state, &WorkspaceState::selectedTabChanged, this, &WorkspacePresenter::syncCvAddDialog);
    // A panel may wait for a document of the snapshot.
    connect(&state, &WorkspaceState::insetPanelsChanged, this, &WorkspacePresenter::syncInsetPanels);
    connect(&store, &AppStore::snapshotChanged, this, &WorkspacePresenter::syncInsetPanels);
    connect(&store, &AppStore::showBackupReminderSheetChanged, this, &WorkspacePresenter::syncInsetPanels);
    connect(&state, &WorkspaceState::settingsDestructiveConfirmationChanged, this,
            &WorkspacePresenter::syncDestructiveAlert);
    // Acts on the rise of the flag only. The picker lowers it again when it ends, and that signal
    // opens nothing.
    connect(&state, &WorkspaceState::showRootProjectImportPickerChanged, this, [this](bool shown) {
        if (shown)
            openImportPicker();
    });
    connect(&root, &RootTabView::tabExportRequested, this, &WorkspacePresenter::exportTabDocument);
    connect(&root, &RootTabView::portfolioExportRequested, this, &WorkspacePresenter::exportPortfolioDocument);
    connect(&store, &AppStore::uiLanguageChanged, this, &WorkspacePresenter::followLanguage);
    // Picks up panels already wanted before the connections above were made.
    syncInsetPanels();
}

// Takes the caller's own pointer and clears it at once, without waiting for the widget to be
// deleted. A sync called straight afterwards then sees the overlay as closed and can build a new
// one. A null pointer is accepted.
void WorkspacePresenter::dismiss(QPointer<QWidget>& panel)
{
    if (panel)
        m_root.overlayLayer()->dismiss(panel);
    panel = nullptr;
}

// --- PDF preview

void WorkspacePresenter::syncPreview()
{
    if (!m_root.state().showInspectorPreviewOverlay()) {
        // Done by hand because dismiss takes a QPointer<QWidget> by reference, which a pointer to
        // the more specific overlay type cannot bind to.
        if (m_preview) {
            m_root.overlayLayer()->dismiss(m_preview);
            m_preview = nullptr;
        }
        return;
    }
    // One overlay serves the whole time the preview is open; progress and new data are passed into
    // it below instead of building it again.
    if (!m_preview) {
        m_preview = new PdfPreviewOverlay(m_store);
        m_preview->setObjectName(QStringLiteral("overlay.pdfPreview"));
        connect(m_preview, &PdfPreviewOverlay::closeRequested, &m_root.state(),
                &WorkspaceState::closePreviewOverlay);
        m_root.overlayLayer()->present(m_preview, previewZ, Qt::transparent, {}, fill);
    }
    m_preview->setTitle(uiText(m_store, m_root.state().inspectorPreviewTitleKey()));
    m_preview->setRendering(m_store.isPdfRendering());
    m_preview->setPdfData(m_store.pdfPreviewData());
}

void WorkspacePresenter::followLanguage()
{
    syncPreview();
    // The project list takes the new texts in place: a row with the focus keeps it, also as
    // the control the settings panel above it hands the focus back to.
    if (auto* dialog = static_cast<DialogOverlay*>(m_projectOpenDialog.data())) {
        dialog->setTitles(uiText(m_store, QStringLiteral("pro.shell.open_project")),
                          uiText(m_store, QStringLiteral("common.cancel")));
        for (const ProjectSummary& summary : m_store.projectSummaries()) {
            // The open project has a summary but no row, so the lookup may find nothing. The cast
            // relies on buildProjectOpenList giving this name prefix to RowCards only.
            if (auto* row = dialog->findChild<QAbstractButton*>(QStringLiteral("overlay.projectOpen.row.") + summary.id))
                static_cast<RowCard*>(row)->setSecond(dateLine(m_store, summary));
        }
        if (auto* empty = dialog->findChild<QLabel*>(QStringLiteral("overlay.dialog.empty")))
            empty->setText(emptyListText(m_store));
    }
    // The CV add dialog is made again in the new language; the focus stays where it was (in
    // the settings panel above it, say), or goes into the new dialog when it was in the old one.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    if (m_cvAddDialog) {
        // syncCvAddDialog rebuilds for an unchanged mode only when the dialog pointer is null,
        // which this dismissal ensures.
        dismiss(m_cvAddDialog);
        syncCvAddDialog();
    }
    // If the widget belonged to the old dialog, it is now deleted or hidden, so the test fails and
    // the focus that syncCvAddDialog gave the new dialog stands.
    if (focus && focus->isVisible())
        focus->setFocus(Qt::OtherFocusReason);
}

// --- Project open dialog

QWidget* WorkspacePresenter::buildProjectOpenList()
{
    // Made without a parent; the DialogOverlay it is passed to takes it in.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("overlay.projectOpen.list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString current = m_store.project().id;
    // Counts rows, not summaries: with projects A and B and B open there is one row, for A; with B
    // alone the list shows the empty line.
    bool any = false;
    for (const ProjectSummary& summary : m_store.projectSummaries()) {
        if (summary.id == current)
            continue;
        any = true;
        auto* row = new RowCard(summary.displayName(), dateLine(m_store, summary), list);
        row->setObjectName(QStringLiteral("overlay.projectOpen.row.") + summary.id);
        // The click comes long after the loop has ended, so the handler holds a copy of the id and
        // not a reference to the summary.
        const QString id = summary.id;
        connect(row, &QAbstractButton::clicked, &m_root, [root = &m_root, id] { root->openProjectFromDialog(id); });
        column->addWidget(row);
    }
    if (!any)
        column->addWidget(emptyLine(m_store, list));
    // Takes up the spare height, so a few rows stay together at the top.
    column->addStretch(1);
    return list;
}

void WorkspacePresenter::syncProjectOpenDialog()
{
    if (!m_root.state().showProjectOpenDialog()) {
        dismiss(m_projectOpenDialog);
        return;
    }
    // An open dialog is left as it is, which keeps its scroll position and focus. Whoever needs a
    // fresh list dismisses it first.
    if (m_projectOpenDialog)
        return;
    DialogOverlay::Config config;
    config.title = uiText(m_store, QStringLiteral("pro.shell.open_project"));
    config.width = 400;
    // Equal limits fix the height at 400 whatever the number of rows; a longer list scrolls.
    config.minHeight = 400;
    config.maxHeight = 400;
    config.scrollableContent = true;
    config.closeButtonTitle = uiText(m_store, QStringLiteral("common.cancel"));
    // Only lowers the flag. The state's signal then leads back to this method, whose first branch
    // removes the dialog.
    config.onClose = [state = &m_root.state()] { state->setShowProjectOpenDialog(false); };
    auto* dialog = new DialogOverlay(config, buildProjectOpenList());
    dialog->setObjectName(QStringLiteral("overlay.projectOpen"));
    m_projectOpenDialog = dialog;
    m_root.overlayLayer()->present(dialog, projectOpenDialogZ, Qt::transparent, {}, fill);
    dialog->setFocus();
}

// --- CV add dialog

QWidget* WorkspacePresenter::buildCvAddContent(bool isReuse)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("overlay.cvAdd.content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* addNew = new ChoiceButton(uiText(m_store, QStringLiteral("cv.add_new")), true, content);
    addNew->setObjectName(QStringLiteral("overlay.cvAdd.new"));
    // The document is created first; clearing the mode afterwards is what closes the dialog.
    connect(addNew, &QAbstractButton::clicked, this, [this] {
        m_store.createTextDocument(SaveSection::cv);
        m_store.setCvAddDialogMode(std::nullopt);
    });
    column->addWidget(addNew);
    auto* reuse = new ChoiceButton(uiText(m_store, QStringLiteral("textdoc.add_menu.reuse")), false, content);
    reuse->setObjectName(QStringLiteral("overlay.cvAdd.reuse"));
    // Switches the mode and leaves the rest to syncCvAddDialog, which replaces the dialog with the
    // taller one holding the list. Pressed again in reuse mode, it changes nothing, as the mode is
    // the same and the dialog is open.
    connect(reuse, &QAbstractButton::clicked, this, [this] { m_store.setCvAddDialogMode(CVAddDialogMode::reuse); });
    column->addWidget(reuse);
    if (isReuse) {
        column->addSpacing(2);
        column->addWidget(new Hairline(Qt::Horizontal, AppPalette::Role::border, 1.0, content));
        column->addSpacing(4);
        // The list last known at once, busy until the one read afresh (behind the saves) is back.
        auto* list = new QWidget(content);
        list->setObjectName(QStringLiteral("overlay.cvAdd.list"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(10);
        // Must be set before the fill below, which finds the list through this pointer. Being a
        // QPointer, it turns null when the dialog's widgets are deleted, so a list arriving later
        // is dropped.
        m_cvReuseList = list;
        list->setCursor(Qt::BusyCursor);
        fillCvReuseList(m_store.reusableCVAssets(), true);
        column->addWidget(list);
        column->addStretch(1);
    }
    return content;
}

// Replaces all rows with the given assets. It runs once with the list at hand while the dialog is
// being built, and again whenever the store reports changed CV assets.
void WorkspacePresenter::fillCvReuseList(const QList<ReusableCVAsset>& assets, bool reading)
{
    QWidget* list = m_cvReuseList;
    if (!list)
        return;
    if (!reading)
        list->unsetCursor();
    QLayout* rows = list->layout();
    while (QLayoutItem* item = rows->takeAt(0)) {
        // takeAt gives up the layout item but does not delete the widget it holds, so both are
        // deleted. Doing it at once means no old row shares an object name with its replacement.
        delete item->widget();
        delete item;
    }
    const QString source = uiText(m_store, QStringLiteral("cv.reuse_picker.source"));
    for (const ReusableCVAsset& asset : assets) {
        // A title of blanks only shows as "CV"; any other title is shown as stored, with its outer
        // spaces.
        auto* row = new RowCard(asset.title.trimmed().isEmpty() ? QStringLiteral("CV") : asset.title,
                                source + QStringLiteral(": ") + asset.sourceProjectName, list);
        row->setObjectName(QStringLiteral("overlay.cvAdd.row.") + asset.id);
        // The asset is copied into the handler, since the list it came from may be replaced before
        // the click.
        connect(row, &QAbstractButton::clicked, this, [this, asset] {
            m_store.reuseCVAsset(asset);
            m_store.setCvAddDialogMode(std::nullopt);
        });
        rows->addWidget(row);
    }
    // An empty list says so only when it is final. While a read is under way the area stays blank,
    // as rows may still come.
    if (assets.isEmpty() && !reading)
        rows->addWidget(emptyLine(m_store, list));
}

void WorkspacePresenter::syncCvAddDialog()
{
    // Away from the CV tab the mode counts as none, whatever the store holds.
    const std::optional<CVAddDialogMode> mode =
        m_root.state().selectedTab() == TabKey::cv ? m_store.cvAddDialogMode() : std::nullopt;
    // Nothing to do when the mode is unchanged and its dialog is there, or when none is wanted and
    // none was before. The same mode with its dialog gone, as after a language change, passes on
    // and builds it again.
    if (mode == m_cvAddMode && (m_cvAddDialog || !mode))
        return;
    dismiss(m_cvAddDialog);
    m_cvAddMode = mode;
    if (!mode)
        return;
    const bool isReuse = *mode == CVAddDialogMode::reuse;
    DialogOverlay::Config config;
    config.title = uiText(m_store, QStringLiteral("textdoc.add_menu.title"));
    config.width = 440;
    // Only the reuse form has a list that can grow, so only it gets height limits and scrolling.
    if (isReuse) {
        config.minHeight = 400;
        config.maxHeight = 460;
    }
    config.scrollableContent = isReuse;
    config.closeButtonTitle = uiText(m_store, QStringLiteral("common.cancel"));
    config.onClose = [store = &m_store] { store->setCvAddDialogMode(std::nullopt); };
    auto* dialog = new DialogOverlay(config, buildCvAddContent(isReuse));
    dialog->setObjectName(QStringLiteral("overlay.cvAdd"));
    m_cvAddDialog = dialog;
    m_root.overlayLayer()->present(dialog, cvAddDialogZ, Qt::transparent, {}, fill);
    dialog->setFocus();
}

// --- Inset panels

void WorkspacePresenter::syncInsetPanels()
{
    for (const InsetPanelSpec& spec : insetPanels()) {
        // The first visit creates a closed entry: no panel, no key, not building.
        ShownPanel& shown = m_insetPanels[spec.name];
        const std::optional<QString> key = spec.shownFor(m_root);
        // A change of key from "a" to "b" removes the panel here and builds another below; "a"
        // again leaves it untouched; no key closes it.
        if (key != shown.key || !key)
            dismiss(shown.panel);
        shown.key = key;
        // While a build is under way no second one starts, even for a new key. The flag falls only
        // when the builder calls back, so every builder has to call `present` in the end, with
        // null if it has nothing.
        if (!key || shown.panel || shown.building)
            continue;
        // Set before the call, because a builder may present at once. Set afterwards, it would
        // undo the clearing done in presentInsetPanel and block this panel from then on.
        shown.building = true;
        // The callback may run much later and keeps a pointer to the spec, so the list returned by
        // insetPanels() has to stay in place.
        spec.build(m_root, [this, spec = &spec](QWidget* content) { presentInsetPanel(*spec, content); });
    }
}

void WorkspacePresenter::presentInsetPanel(const InsetPanelSpec& spec, QWidget* content)
{
    ShownPanel& shown = m_insetPanels[spec.name];
    // Cleared before any early return, so that null or outdated content still leaves the panel
    // free to be built on the next change.
    shown.building = false;
    if (!content)
        return;
    // Closed, or wanted for something else, while its content was read.
    if (shown.panel || !shown.key || spec.shownFor(m_root) != shown.key) {
        // Content that is turned away never reaches a panel that would own it, so it is deleted
        // here.
        delete content;
        return;
    }
    auto* panel = new CatalystInsetPanel(spec.maxWidth, spec.maxHeight, spec.margin, content);
    panel->setObjectName(spec.name);
    shown.panel = panel;
    // The panel opened last is on top (Settings opened over the export sheet, say), above
    // whatever its usual place is under.
    OverlayLayer* layer = m_root.overlayLayer();
    // With a usual place of 60 the panel goes to 60 over a topmost overlay at 50, but to 71 over
    // one at 70.
    layer->present(panel, std::max(spec.z, layer->topZ() + 1), QColor(0, 0, 0, spec.backdropAlpha), {}, fill);
}

// --- Destructive confirmations

void WorkspacePresenter::syncDestructiveAlert()
{
    // The pointer is cleared before the close because closing ends the box, and the handler below
    // ignores a box that is no longer m_alert. Otherwise the old box would count as cancelled and
    // wipe out the question just asked.
    if (QMessageBox* shown = m_alert) {
        m_alert = nullptr;  // replaced: its ending answers nothing
        shown->close();
    }
    const std::optional<SettingsDestructiveConfirmation> pending = m_root.state().settingsDestructiveConfirmation();
    if (!pending)
        return;
    QString title;
    QString message;
    QString action;
    switch (*pending) {
    case SettingsDestructiveConfirmation::deleteData:
        title = uiText(m_store, QStringLiteral("settings.desktop.delete_confirm_title"));
        message = uiText(m_store, QStringLiteral("settings.desktop.delete_confirm_message"));
        action = uiText(m_store, QStringLiteral("settings.desktop.delete_action"));
        break;
    case SettingsDestructiveConfirmation::deleteDataFinal:
        title = uiText(m_store, QStringLiteral("settings.desktop.delete_confirm_second_title"));
        message = uiText(m_store, QStringLiteral("settings.desktop.delete_confirm_second_message"));
        action = uiText(m_store, QStringLiteral("settings.desktop.delete_action"));
        break;
    case SettingsDestructiveConfirmation::devReset:
        // A developer tool: its texts are fixed and not translated.
        title = QStringLiteral("Dev reset DB");
        message = QStringLiteral("Hard reset: clears onboarding, language, theme, export options, custom titles, "
                                 "and all local project data.");
        action = QStringLiteral("Delete everything");
        break;
    }
    const auto [box, cancel, confirm] = makeConfirmation(
        m_root.window(), {QStringLiteral("alert.") + toRaw(*pending), title, message,
                          uiText(m_store, QStringLiteral("common.cancel")), QStringLiteral("alert.cancel"), action,
                          QStringLiteral("alert.confirm"), ConfirmationSpec::Icon::warning, alertStyleSheet()});
    // Kept by value, since the state may hold another question, or none, by the time this box
    // ends.
    const SettingsDestructiveConfirmation pendingCase = *pending;
    // However the alert ends (a button, Escape, the window's close button, Alt+F4), the
    // question is answered: only the confirm button confirms.
    connect(box, &QDialog::finished, this, [this, box, confirm, pendingCase] {
        if (m_alert != box)
            return;
        // Cleared before the state is touched: each branch below may signal syncDestructiveAlert,
        // which would otherwise close this finished box again, or whose new box would be lost by
        // clearing the pointer later.
        m_alert = nullptr;
        // Any other button, or none at all, withdraws the question.
        if (box->clickedButton() != confirm) {
            m_root.state().setSettingsDestructiveConfirmation(std::nullopt);
            return;
        }
        switch (pendingCase) {
        // The first confirmation deletes nothing; it asks the root to move on. The other two cases
        // clear the question before they delete, so nothing set off by the deletion finds it still
        // pending.
        case SettingsDestructiveConfirmation::deleteData: m_root.advanceDestructiveConfirmation(pendingCase); break;
        case SettingsDestructiveConfirmation::deleteDataFinal:
            m_root.state().setSettingsDestructiveConfirmation(std::nullopt);
            m_store.deleteAllData();
            break;
        case SettingsDestructiveConfirmation::devReset:
            m_root.state().setSettingsDestructiveConfirmation(std::nullopt);
            m_store.developerReset();
            break;
        }
    });
    m_alert = box;
    // Returns at once and blocks only the parent window; the answer arrives through the finished
    // handler, which is why m_alert is set beforehand.
    box->open();
}

// --- Package importer and exporter

void WorkspacePresenter::openImportPicker()
{
    const QStringList filters = {QStringLiteral("Quorvane (*.quorvane)"), QStringLiteral("JSON (*.json)"),
                                 QStringLiteral("* (*)")};
    // The chooser may answer after the presenter is gone, so the callback goes through a guarded
    // pointer.
    QPointer<WorkspacePresenter> self(this);
    FileDialogs::current().chooseOpenFile(m_root.window(), uiText(m_store, QStringLiteral("settings.desktop.import_data")),
                                          filters, [self](std::optional<QString> path) {
                                              if (!self)
                                                  return;
                                              // Lowered on a cancel too, so that the next request
                                              // is again a change from false to true.
                                              self->m_root.state().setShowRootProjectImportPicker(false);
                                              if (path && !path->isEmpty())
                                                  self->importProjectPackage(*path);
                                          });
}

void WorkspacePresenter::importProjectPackage(const QString& path)
{
    // The store reports a failure itself; the import is recorded (and the studio shown)
    // only when the project was imported.
    AppStore* store = &m_store;
    // The store is both the context and the only capture, so recording the import does not depend
    // on this presenter still existing.
    store->imports().importProjectPackageFile(path).then(store, [store](bool imported) {
        if (imported)
            store->backups().markProjectDataImported(store->now());
    });
}

// --- PDF exports

void WorkspacePresenter::exportTabDocument(TabKey tab)
{
    // Each case must set a kind or return, because the value is read below without a test. A new
    // tab needs its own case here.
    std::optional<ExportFileKind> kind;
    switch (tab) {
    case TabKey::cv: kind = ExportFileKind::cv; break;
    case TabKey::bio: kind = ExportFileKind::biography; break;
    case TabKey::statement:
        // The statement tab covers two documents; the section active in the store decides which
        // one is exported.
        kind = m_store.activeStatementSection() == SaveSection::projectStatement ? ExportFileKind::projectStatement
                                                                                 : ExportFileKind::statement;
        break;
    case TabKey::works: kind = ExportFileKind::portfolio; break;
    case TabKey::studio:
    case TabKey::settings: return;
    }
    // Has to come before exportDocument, so that text still held as a draft is in the document
    // when the export starts. The other tabs commit nothing here.
    if (tab == TabKey::bio || tab == TabKey::statement)
        m_root.commitTextDocumentDraftIfNeeded(tab);
    AppStore* store = &m_store;
    exportDocument(m_store, *kind).then(store, [store](const ExportFilePayload& payload) {
        offerExportForSavingWithNote(*store, payload);
    });
}

void WorkspacePresenter::exportPortfolioDocument()
{
    // Same export as the works tab in exportTabDocument, reached through the root's own portfolio
    // signal.
    AppStore* store = &m_store;
    exportDocument(m_store, ExportFileKind::portfolio).then(store, [store](const ExportFilePayload& payload) {
        offerExportForSavingWithNote(*store, payload);
    });
}

void WorkspacePresenter::presentExportSavePanel(const ExportFilePayload& payload)
{
    offerExportForSaving(m_store, payload);
}

void WorkspacePresenter::handleToastAction(ToastAction action)
{
    // Other toast actions are ignored here.
    if (action == ToastAction::showOversizedImages)
        m_store.setShowOversizedImagesHelper(true);
}

}  // namespace quorvane
