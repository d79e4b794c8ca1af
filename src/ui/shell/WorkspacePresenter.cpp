/*
 * Shows the workspace's panels, dialogs and alerts, and runs its project import and PDF exports.
 * What should be open is state of the root and the store; the presenter keeps pointers to the open
 * widgets and the keys some were built for. A change signal leads to a sync method, which compares
 * that state with the open widget and then presents, keeps or dismisses it. Buttons inside an
 * overlay change the state and not the widget, so closing takes the same route. Hosted content
 * comes from factories, with a placeholder where one returns null.
 */
#include "ui/shell/WorkspacePresenter.h"

#include "app/OverlayLayer.h"
#include "app/RootTabView.h"
#include "store/AppStore.h"
#include "ui/export/ExportViewModel.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PdfPreviewOverlay.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/SavePanel.h"
#include "ui/kit/Toast.h"
#include "ui/shell/HostedPieces.h"
#include "ui/shell/ShellDates.h"
#include "ui/shell/ShellOverlays.h"

#include <QHBoxLayout>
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
        // Tab reaches the row but a mouse click does not focus it, so clicking leaves no accent
        // outline behind.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(first);
        setAccessibleDescription(second);
        applyClickCursor(this);
        setMinimumHeight(sizeHint().height());
    }
    QSize sizeHint() const override
    {
        // The terms mirror the offsets in paintEvent and have to change with them. With font
        // heights of 18 and 16 the row is 9 + 18 + 4 + 16 + 9 = 56 high; the second text starts at
        // 31 and ends at 47, which leaves the lower 9.
        return {200, 9 + QFontMetrics(kitFont(15, QFont::DemiBold)).height() + 4
                         + QFontMetrics(kitFont(13)).height() + 9};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(hasFocus() ? AppPalette::accent() : AppPalette::border(), 1));
        p.setBrush(isDown() ? AppPalette::surfaceMuted() : AppPalette::surface());
        // A 1 px pen is centred on its path, so the half-pixel inset makes the outline fill whole
        // pixels and keeps it inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const QFont first = kitFont(15, QFont::DemiBold);
        const QFont second = kitFont(13);
        // The 10 px margins on both sides: a 200 px row leaves 180 px, and longer texts are elided
        // to that.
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
        // Keyboard focus wins over both outline colours, so it shows on primary and secondary
        // buttons alike.
        p.setPen(QPen(hasFocus() ? AppPalette::accent()
                                 : (m_secondary ? AppPalette::secondaryButtonBorder() : AppPalette::border()),
                      1));
        p.setBrush(m_secondary ? AppPalette::secondaryButtonBackground() : AppPalette::surface());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.setFont(kitFont(15, QFont::DemiBold));
        p.setPen(m_secondary ? AppPalette::secondaryButtonText() : AppPalette::textPrimary());
        p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, text());
    }

private:
    bool m_secondary;
};

// Stands in for the rows when the project list or the reusable CV list has none.
QLabel* emptyLine(const AppStore& store, QWidget* parent)
{
    auto* label = new QLabel(uiText(store, QStringLiteral("cv.reuse_picker.empty")), parent);
    label->setObjectName(QStringLiteral("overlay.dialog.empty"));
    label->setFont(kitFont(14));
    label->setContentsMargins(0, 8, 0, 8);
    setTextRole(label, AppPalette::Role::textSecondary);
    return label;
}

// The placement given to the overlay layer with the overlays here: it takes all of the size it is
// handed, so 1200 by 800 gives (0, 0, 1200, 800). Insets and widths are left to the panel or
// dialog itself.
QRect fill(QSize size)
{
    return QRect(QPoint(0, 0), size);
}

}  // namespace

WorkspacePresenter::WorkspacePresenter(RootTabView& root, AppStore& store)
    : QObject(&root)
    , m_root(root)
    , m_store(store)
{
    // The toasts stay above every panel, so a message raised inside one is seen.
    AppToastHost* toasts = AppToastHost::attach(&root, store, [this](ToastAction action) { handleToastAction(action); });
    root.overlayLayer()->keepAbove(toasts->banner());

    // From here on state changes drive the overlays. The sync methods can run at any time and as
    // often as signals arrive, because they compare before they build.
    connect(&root, &RootTabView::showSettingsPanelChanged, this, &WorkspacePresenter::syncSettingsPanel);
    connect(&root, &RootTabView::previewOverlayChanged, this, &WorkspacePresenter::syncPreview);
    connect(&store, &AppStore::pdfPreviewDataChanged, this, &WorkspacePresenter::syncPreview);
    connect(&store, &AppStore::isPdfRenderingChanged, this, &WorkspacePresenter::syncPreview);
    connect(&root, &RootTabView::projectOpenDialogChanged, this, &WorkspacePresenter::syncProjectOpenDialog);
    // The rows are built once per dialog, so an open list is replaced as a whole. This works
    // because dismiss() clears the pointer at once; otherwise the sync would see an open dialog
    // and return.
    connect(&store, &AppStore::projectSummariesChanged, this, [this] {
        if (m_projectOpenDialog) {
            dismiss(m_projectOpenDialog);
            syncProjectOpenDialog();
        }
    });
    connect(&store, &AppStore::cvAddDialogModeChanged, this, &WorkspacePresenter::syncCvAddDialog);
    // The CV dialog belongs to the cv tab, so a tab change can hide it or bring it back without
    // any change of the store's mode.
    connect(&root, &RootTabView::selectedTabChanged, this, &WorkspacePresenter::syncCvAddDialog);
    connect(&root, &RootTabView::insetPanelsChanged, this, &WorkspacePresenter::syncInsetPanels);
    // The artwork panel may have been asked for while the snapshot had no document, in which case
    // syncInsetPanels built nothing. A new snapshot is the moment to try again.
    connect(&store, &AppStore::snapshotChanged, this, [this] {
        if (m_root.showVaultArtworkPanel() && !m_vaultPanel)
            syncInsetPanels();
    });
    connect(&store, &AppStore::showBackupReminderSheetChanged, this, &WorkspacePresenter::syncBackupReminder);
    connect(&root, &RootTabView::settingsDestructiveConfirmationChanged, this,
            &WorkspacePresenter::syncDestructiveAlert);
    // The change to false, which openImportPicker causes itself, needs no answer.
    connect(&root, &RootTabView::showRootProjectImportPickerChanged, this, [this](bool shown) {
        if (shown)
            openImportPicker();
    });
    connect(&root, &RootTabView::tabExportRequested, this, &WorkspacePresenter::exportTabDocument);
    connect(&root, &RootTabView::portfolioExportRequested, this, &WorkspacePresenter::exportPortfolioDocument);
    // The interface language: texts of open overlays follow it.
    connect(&store, &AppStore::uiLanguageChanged, this, &WorkspacePresenter::syncPreview);
    // The flag can be set before the connections above exist, and no signal would then announce
    // it.
    syncBackupReminder();
}

// Takes the pointer by reference and clears it here, so that a sync right after this call finds
// nothing open and can build anew. A panel that is already gone is fine: the pointer is null and
// the layer is not asked.
void WorkspacePresenter::dismiss(QPointer<QWidget>& panel)
{
    if (panel)
        m_root.overlayLayer()->dismiss(panel);
    panel = nullptr;
}

// Used where a factory returns null. It gets the same close callback the real piece would have
// had, so its close button clears the state behind the panel and the panel goes by the usual
// route. The page has no parent until the caller hands it to an inset panel.
QWidget* WorkspacePresenter::placeholderPanel(const QString& titleKey, std::function<void()> onClose)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 20, 24);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(uiText(m_store, titleKey), page);
    title->setFont(kitFont(22, QFont::DemiBold));
    setTextRole(title, AppPalette::Role::textPrimary);
    header->addWidget(title, 1);
    auto* close = new IconButton(QStringLiteral("xmark"), 12, 26, page);
    close->setObjectName(QStringLiteral("overlay.panel.close"));
    close->setCircle(AppPalette::Role::surface, AppPalette::Role::border);
    close->setAccessibleName(uiText(m_store, QStringLiteral("common.cancel")));
    // With the page as context the connection ends with it, and the callback is moved since
    // nothing here needs it afterwards.
    QObject::connect(close, &QAbstractButton::clicked, page, std::move(onClose));
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    auto* message = new QLabel(uiText(m_store, QStringLiteral("desktop.screen.placeholder")), page);
    message->setFont(kitFont(15));
    setTextRole(message, AppPalette::Role::textSecondary);
    column->addWidget(message);
    column->addStretch(1);
    return page;
}

// --- Settings panel

void WorkspacePresenter::syncSettingsPanel()
{
    if (!m_root.showSettingsPanel()) {
        dismiss(m_settingsPanel);
        return;
    }
    // A repeated signal keeps the open panel and does not stack a second one.
    if (m_settingsPanel)
        return;
    RootTabView* root = &m_root;
    GlobalMenuDesktopSheetHost host;
    host.showsCloseAction = true;
    host.onClose = [root] { root->closeSettingsPanel(); };
    // The confirmation is passed on as a continuation of closing the panel, so the alert is not
    // asked for straight from inside it. The callbacks capture the root and not this presenter.
    host.onRequestDeleteData = [root] {
        root->closeSettingsPanelThen(
            [root] { root->setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::deleteData); });
    };
    host.onRequestDevReset = [root] {
        root->closeSettingsPanelThen(
            [root] { root->setSettingsDestructiveConfirmation(SettingsDestructiveConfirmation::devReset); });
    };
    host.onRequestImportData = [root] { root->closeSettingsPanelThen([root] { root->presentProjectImportPicker(); }); };
    host.uiLanguages = RootTabView::exportLanguages;
    QWidget* content = createGlobalMenuDesktopSheet(m_store, host, nullptr);
    if (!content)
        content = placeholderPanel(QStringLiteral("settings.desktop.title"), host.onClose);
    // A name the piece gave itself is kept; the fallback is for content without one.
    content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("overlay.settings.content")
                                                           : content->objectName());
    auto* panel = new CatalystInsetPanel(0, 0, 16, content);
    panel->setObjectName(QStringLiteral("overlay.settingsPanel"));
    m_settingsPanel = panel;
    m_root.overlayLayer()->present(panel, settingsPanelZ, QColor(0, 0, 0, 40), {}, fill);
}

// --- PDF preview

void WorkspacePresenter::syncPreview()
{
    if (!m_root.showInspectorPreviewOverlay()) {
        // dismiss() takes a pointer to a plain QWidget and m_preview has its own type, so its two
        // steps are repeated here.
        if (m_preview) {
            m_root.overlayLayer()->dismiss(m_preview);
            m_preview = nullptr;
        }
        return;
    }
    // The overlay is made once per showing and then refilled. Rendering state, new data or a
    // language change come through here again and update the open overlay below, without
    // presenting it a second time.
    if (!m_preview) {
        m_preview = new PdfPreviewOverlay(m_store);
        m_preview->setObjectName(QStringLiteral("overlay.pdfPreview"));
        connect(m_preview, &PdfPreviewOverlay::closeRequested, &m_root, &RootTabView::closePreviewOverlay);
        m_root.overlayLayer()->present(m_preview, previewZ, Qt::transparent, {}, fill);
    }
    m_preview->setTitle(uiText(m_store, m_root.inspectorPreviewTitleKey()));
    m_preview->setRendering(m_store.isPdfRendering());
    m_preview->setPdfData(m_store.pdfPreviewData());
}

// --- Project open dialog

QWidget* WorkspacePresenter::buildProjectOpenList()
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("overlay.projectOpen.list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString current = m_store.project().id;
    const QString language = m_store.currentUILanguage();
    bool any = false;
    for (const ProjectSummary& summary : m_store.projectSummaries()) {
        // The open project is left out, so a library with just that one counts as empty and gets
        // the empty line.
        if (summary.id == current)
            continue;
        any = true;
        // The date falls back step by step: last update, then creation, then the present. A
        // summary with neither date shows today's.
        const Instant when = summary.updatedAt.value_or(summary.createdAt.value_or(m_store.now()));
        auto* row = new RowCard(summary.displayName(), projectDateLine(when, language), list);
        row->setObjectName(QStringLiteral("overlay.projectOpen.row.") + summary.id);
        // The click comes long after this loop, so the lambda holds its own copy of the id and no
        // reference to the summary.
        const QString id = summary.id;
        connect(row, &QAbstractButton::clicked, &m_root, [root = &m_root, id] { root->openProjectFromDialog(id); });
        column->addWidget(row);
    }
    if (!any)
        column->addWidget(emptyLine(m_store, list));
    column->addStretch(1);
    return list;
}

void WorkspacePresenter::syncProjectOpenDialog()
{
    if (!m_root.showProjectOpenDialog()) {
        dismiss(m_projectOpenDialog);
        return;
    }
    // An open dialog stays as it is; fresh rows come through the projectSummariesChanged handler,
    // which dismisses it first.
    if (m_projectOpenDialog)
        return;
    DialogOverlay::Config config;
    config.title = uiText(m_store, QStringLiteral("pro.shell.open_project"));
    config.width = 400;
    // Equal limits fix the height at 400 whatever the number of rows; a longer list scrolls
    // inside.
    config.minHeight = 400;
    config.maxHeight = 400;
    config.scrollableContent = true;
    config.closeButtonTitle = uiText(m_store, QStringLiteral("common.cancel"));
    config.onClose = [root = &m_root] { root->closeProjectOpenDialog(); };
    auto* dialog = new DialogOverlay(config, buildProjectOpenList());
    dialog->setObjectName(QStringLiteral("overlay.projectOpen"));
    m_projectOpenDialog = dialog;
    m_root.overlayLayer()->present(dialog, projectOpenDialogZ, Qt::transparent, {}, fill);
    // Focus moves into the dialog, so that keys go to it and not to the screen beneath.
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
    connect(addNew, &QAbstractButton::clicked, this, [this] {
        m_store.createTextDocument(SaveSection::cv);
        m_store.setCvAddDialogMode(std::nullopt);
    });
    column->addWidget(addNew);
    auto* reuse = new ChoiceButton(uiText(m_store, QStringLiteral("textdoc.add_menu.reuse")), false, content);
    reuse->setObjectName(QStringLiteral("overlay.cvAdd.reuse"));
    // Switches the short form to the reuse form. In the reuse form the mode is already this one,
    // and syncCvAddDialog then leaves the open dialog alone.
    connect(reuse, &QAbstractButton::clicked, this, [this] { m_store.setCvAddDialogMode(CVAddDialogMode::reuse); });
    column->addWidget(reuse);
    if (isReuse) {
        column->addSpacing(2);
        column->addWidget(new Hairline(Qt::Horizontal, AppPalette::Role::border, 1.0, content));
        column->addSpacing(4);
        const QList<ReusableCVAsset> assets = m_store.reusableCVAssets();
        const QString source = uiText(m_store, QStringLiteral("cv.reuse_picker.source"));
        for (const ReusableCVAsset& asset : assets) {
            // A title of nothing but spaces shows as "CV". Trimming serves the test alone, so
            // other titles appear exactly as stored.
            auto* row = new RowCard(asset.title.trimmed().isEmpty() ? QStringLiteral("CV") : asset.title,
                                    source + QStringLiteral(": ") + asset.sourceProjectName, content);
            row->setObjectName(QStringLiteral("overlay.cvAdd.row.") + asset.id);
            // The asset is captured by value, because the list it comes from is local to this
            // method.
            connect(row, &QAbstractButton::clicked, this, [this, asset] {
                m_store.reuseCVAsset(asset);
                m_store.setCvAddDialogMode(std::nullopt);
            });
            column->addWidget(row);
        }
        if (assets.isEmpty())
            column->addWidget(emptyLine(m_store, content));
        column->addStretch(1);
    }
    return content;
}

void WorkspacePresenter::syncCvAddDialog()
{
    // Off the cv tab the mode counts as unset, but the store keeps it. Leaving the tab dismisses
    // the dialog, and coming back with the mode still set builds it again.
    const std::optional<CVAddDialogMode> mode =
        m_root.selectedTab() == TabKey::cv ? m_store.cvAddDialogMode() : std::nullopt;
    // Nothing to do if the mode is unchanged and its dialog is open, or if no dialog is wanted and
    // none was. Going from the choices to reuse differs in mode and rebuilds; the same mode with
    // its dialog gone rebuilds too.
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
    // The two choices alone need no set height. The asset list gets a range of 400 to 460 and
    // scrolls beyond it.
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
    RootTabView* root = &m_root;
    // Portfolio export sheet.
    if (!m_root.showPortfolioExportSheet()) {
        // The three panels are handled one after another and do not depend on each other, so one
        // signal can close one and open another.
        dismiss(m_exportSheet);
    } else if (!m_exportSheet) {
        PortfolioExportSheetHost host;
        host.onClose = [root] { root->setShowPortfolioExportSheet(false); };
        // The flag goes first, so the sheet is on its way out before the export starts. The export
        // itself is run by exportPortfolioDocument, which listens for the signal.
        host.onExport = [root] {
            root->setShowPortfolioExportSheet(false);
            Q_EMIT root->portfolioExportRequested();
        };
        host.onRequestTitleCustomization = [root](SaveSection section) {
            root->setTitleCustomizationSection(section, false);
        };
        host.exportLanguages = RootTabView::exportLanguages;
        QWidget* content = createPortfolioExportSheetView(m_store, host, nullptr);
        if (!content)
            content = placeholderPanel(QStringLiteral("export.menu.portfolio"), host.onClose);
        auto* panel = new CatalystInsetPanel(0, 0, 16, content);
        panel->setObjectName(QStringLiteral("overlay.exportSheet"));
        m_exportSheet = panel;
        m_root.overlayLayer()->present(panel, exportSheetZ, QColor(0, 0, 0, 40), {}, fill);
    }
    // Section titles, above the export sheet.
    const std::optional<SaveSection> section = m_root.titleCustomizationSection();
    // The panel is built for a section and a language choice together, so both form its key. Going
    // from (bio, true) to (bio, false) counts as a change and rebuilds it.
    const std::optional<std::pair<SaveSection, bool>> titleKey =
        section ? std::optional(std::pair(*section, m_root.titleCustomizationShowsExportLanguage())) : std::nullopt;
    // Without a key the panel goes even if the stored key was empty too. With an unchanged key it
    // stays, along with whatever the user has entered in it.
    if (titleKey != m_titlePanelKey || !titleKey)
        dismiss(m_titlePanel);
    m_titlePanelKey = titleKey;
    if (titleKey && !m_titlePanel) {
        TitleCustomizationSheetHost host;
        host.section = titleKey->first;
        host.showsExportLanguage = titleKey->second;
        host.onClose = [root] { root->setTitleCustomizationSection(std::nullopt); };
        host.exportLanguages = RootTabView::exportLanguages;
        QWidget* content = createTextDocumentTitleCustomizationSheet(m_store, host, nullptr);
        if (!content)
            content = placeholderPanel(QStringLiteral("menu.project"), host.onClose);
        auto* panel = new CatalystInsetPanel(760, 0, 32, content);
        panel->setObjectName(QStringLiteral("overlay.titlePanel"));
        m_titlePanel = panel;
        m_root.overlayLayer()->present(panel, titlePanelZ, QColor(0, 0, 0, 40), {}, fill);
    }
    // Artworks of other projects: drawn only while the snapshot holds a document.
    if (!m_root.showVaultArtworkPanel()) {
        dismiss(m_vaultPanel);
    } else if (!m_vaultPanel && !m_isLoadingVault && !m_store.snapshot().documents.isEmpty()) {
        // The library is read once, off the interface thread; the panel comes with its artworks.
        m_isLoadingVault = true;
        // While a read is running, further syncs start no second one. If the panel is closed and
        // asked for again in the meantime, the running read serves the new request.
        m_store.libraryArtworks().then(this, [this](const QList<ReusableArtworkAsset>& assets) {
            m_isLoadingVault = false;
            // The state may have changed during the read, so all conditions are tested again.
            // Without this a panel closed meanwhile would still appear, and presentVaultPanel
            // needs at least one document.
            if (m_root.showVaultArtworkPanel() && !m_vaultPanel && !m_store.snapshot().documents.isEmpty())
                presentVaultPanel(assets);
        });
    }
}

// --- Backup reminder

void WorkspacePresenter::presentVaultPanel(const QList<ReusableArtworkAsset>& assets)
{
    RootTabView* root = &m_root;
    // The list must not be empty, which the caller has checked. The id is fixed now, so artworks
    // go to the document that was first when the panel opened, even if the order changes later.
    const QString documentId = m_store.snapshot().documents.first().id;
    WorksFromQuorvanePickerHost host;
    host.title = uiText(m_store, QStringLiteral("works.quorvane_picker.title"));
    for (const ReusableArtworkAsset& asset : assets)
        host.artworks.append(asset.artwork);
    host.unit = m_store.snapshot().artworks.unit;
    host.addLabel = uiText(m_store, QStringLiteral("works.quorvane_picker.add"));
    host.cancelLabel = uiText(m_store, QStringLiteral("common.cancel"));
    host.emptyLabel = uiText(m_store, QStringLiteral("works.quorvane_picker.empty"));
    host.onCancel = [root] { root->setShowVaultArtworkPanel(false); };
    // The picker reports ids alone, while the store wants the full assets, so the callback keeps
    // its own copy of the list to look them up. The parameter is a reference and would not last
    // until the click.
    host.onAdd = [root, store = &m_store, assets, documentId](const QStringList& ids) {
        QList<ReusableArtworkAsset> chosen;
        // Walking the assets and not the ids keeps the library's order and takes a repeated id
        // once: assets a, b, c with ids c, a, c give a, c. Ids that match nothing are dropped.
        for (const ReusableArtworkAsset& asset : assets) {
            if (ids.contains(asset.artwork.id))
                chosen.append(asset);
        }
        // An empty choice skips the store and counts as 0, which closes the panel without a toast.
        const qint64 added = chosen.isEmpty() ? 0 : store->addArtworksFromLibrary(chosen, documentId);
        root->setShowVaultArtworkPanel(false);
        // The toast reports the number the store says it added, not the number chosen.
        if (added > 0)
            store->showSuccessToast(QStringLiteral("works.quorvane_picker.added"), std::nullopt,
                                    {QString::number(added)});
    };
    QWidget* content = createWorksFromQuorvanePicker(m_store, host, nullptr);
    if (!content)
        content = placeholderPanel(QStringLiteral("works.quorvane_picker.title"), host.onCancel);
    auto* panel = new CatalystInsetPanel(760, 0, 32, content);
    panel->setObjectName(QStringLiteral("overlay.vaultPanel"));
    m_vaultPanel = panel;
    m_root.overlayLayer()->present(panel, vaultPanelZ, QColor(0, 0, 0, 40), {}, fill);
}

void WorkspacePresenter::syncBackupReminder()
{
    if (!m_store.showBackupReminderSheet()) {
        dismiss(m_backupReminder);
        return;
    }
    if (m_backupReminder)
        return;
    BackupReminderSheetHost host;
    // Clearing the flag is what closes the panel, by way of showBackupReminderSheetChanged.
    host.dismiss = [store = &m_store] {
        store->setShowBackupReminderSheet(false);
        store->setActiveBackupReminderLevel(std::nullopt);
    };
    QWidget* content = createBackupReminderSheetView(m_store, host, nullptr);
    if (!content)
        content = placeholderPanel(QStringLiteral("settings.desktop.export_data"), host.dismiss);
    auto* panel = new CatalystInsetPanel(640, 0, 32, content);
    panel->setObjectName(QStringLiteral("overlay.backupReminder"));
    m_backupReminder = panel;
    m_root.overlayLayer()->present(panel, backupReminderZ, QColor(0, 0, 0, 72), {}, fill);
}

// --- Destructive confirmations

void WorkspacePresenter::syncDestructiveAlert()
{
    // An alert still open belongs to an earlier question. The pointer has to be cleared before
    // close(), because closing emits finished, and the handler below takes a box that is no longer
    // m_alert as replaced. In the other order it would clear the confirmation that is now pending.
    if (QMessageBox* shown = m_alert) {
        m_alert = nullptr;  // replaced: its ending answers nothing
        shown->close();
    }
    const std::optional<SettingsDestructiveConfirmation> pending = m_root.settingsDestructiveConfirmation();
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
    // The title as the alert's text: a window title is not shown on every desktop.
    auto* box = new QMessageBox(m_root.window());
    styleAlert(box);
    box->setIcon(QMessageBox::Warning);
    box->setText(title);
    box->setInformativeText(message);
    box->setObjectName(QStringLiteral("alert.") + toRaw(*pending));
    // The box deletes itself once closed; the presenter does not.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = box->addButton(uiText(m_store, QStringLiteral("common.cancel")), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("alert.cancel"));
    QPushButton* confirm = box->addButton(action, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("alert.confirm"));
    // Enter on a freshly opened alert therefore cancels and destroys nothing.
    box->setDefaultButton(cancel);
    // Copied, so the handler acts on the question this alert asked and not on what the root holds
    // by then.
    const SettingsDestructiveConfirmation pendingCase = *pending;
    // However the alert ends (a button, Escape, the window's close button, Alt+F4), the
    // question is answered: only the confirm button confirms.
    connect(box, &QDialog::finished, this, [this, box, confirm, pendingCase] {
        if (m_alert != box)
            return;
        // Cleared before the root is changed: such a change can lead straight back to
        // syncDestructiveAlert, which must not take this finished box for an open one.
        m_alert = nullptr;
        if (box->clickedButton() != confirm) {
            m_root.setSettingsDestructiveConfirmation(std::nullopt);
            return;
        }
        switch (pendingCase) {
        // The first confirmation deletes nothing. It hands over to the root, and data is deleted
        // only by the deleteDataFinal case below.
        case SettingsDestructiveConfirmation::deleteData: m_root.advanceDestructiveConfirmation(pendingCase); break;
        case SettingsDestructiveConfirmation::deleteDataFinal:
            // The question is withdrawn before the data goes, so it is no longer pending while the
            // store changes.
            m_root.setSettingsDestructiveConfirmation(std::nullopt);
            m_store.deleteAllData();
            break;
        case SettingsDestructiveConfirmation::devReset:
            m_root.setSettingsDestructiveConfirmation(std::nullopt);
            m_store.developerReset();
            break;
        }
    });
    m_alert = box;
    // open() returns at once, so the answer arrives through finished and not as a return value.
    box->open();
}

// --- Package importer and exporter

void WorkspacePresenter::openImportPicker()
{
    const QStringList filters = {QStringLiteral("Quorvane (*.quorvane)"), QStringLiteral("JSON (*.json)"),
                                 QStringLiteral("* (*)")};
    // The answer may come after this presenter is gone, so the callback holds a guarded pointer
    // and checks it first.
    QPointer<WorkspacePresenter> self(this);
    FileDialogs::current().chooseOpenFile(m_root.window(), uiText(m_store, QStringLiteral("settings.desktop.import_data")),
                                          filters, [self](std::optional<QString> path) {
                                              if (!self)
                                                  return;
                                              // The request is withdrawn whether a file was chosen
                                              // or not; after a cancel nothing else happens.
                                              self->m_root.setShowRootProjectImportPicker(false);
                                              if (path && !path->isEmpty())
                                                  self->importProjectPackage(*path);
                                          });
}

void WorkspacePresenter::importProjectPackage(const QString& path)
{
    // The store reports a failure itself; the import is recorded (and the studio shown)
    // only when the project was imported.
    AppStore* store = &m_store;
    // The continuation depends on the store alone, so it does not need this presenter to live
    // until the import ends. The time recorded is that of completion, since now() is read inside
    // it.
    store->importProjectPackageFile(path).then(store, [store](bool imported) {
        if (imported)
            store->markProjectDataImported(store->now());
    });
}

// --- PDF exports

void WorkspacePresenter::exportTabDocument(TabKey tab)
{
    // A tab has to set a kind or return, as studio and settings do, because *kind below requires a
    // value.
    std::optional<ExportFileKind> kind;
    switch (tab) {
    case TabKey::cv: kind = ExportFileKind::cv; break;
    case TabKey::bio: kind = ExportFileKind::biography; break;
    case TabKey::statement:
        // One tab serves two statements, and the active section decides which of them is exported.
        kind = m_store.activeStatementSection() == SaveSection::projectStatement ? ExportFileKind::projectStatement
                                                                                 : ExportFileKind::statement;
        break;
    case TabKey::works: kind = ExportFileKind::portfolio; break;
    case TabKey::studio:
    case TabKey::settings: return;
    }
    // Text still held as a draft in the editor is committed first; otherwise the export could miss
    // the latest typing.
    if (tab == TabKey::bio || tab == TabKey::statement)
        m_root.commitTextDocumentDraftIfNeeded(tab);
    AppStore* store = &m_store;
    // The export delivers its payload later, and the save dialog is offered then. As with the
    // import, the store is both context and capture.
    exportDocument(m_store, *kind).then(store, [store](const ExportFilePayload& payload) {
        offerExportForSaving(*store, payload);
    });
}

// The same export the works tab starts, reached here from the portfolio export sheet.
void WorkspacePresenter::exportPortfolioDocument()
{
    AppStore* store = &m_store;
    exportDocument(m_store, ExportFileKind::portfolio).then(store, [store](const ExportFilePayload& payload) {
        offerExportForSaving(*store, payload);
    });
}

void WorkspacePresenter::presentExportSavePanel(const ExportFilePayload& payload)
{
    offerExportForSaving(m_store, payload);
}

void WorkspacePresenter::handleToastAction(ToastAction action)
{
    // Other toast actions have no effect here.
    if (action == ToastAction::showOversizedImages)
        m_store.setShowOversizedImagesHelper(true);
}

}  // namespace quorvane
