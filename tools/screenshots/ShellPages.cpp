// The workspace chrome: the toolbar in both forms, the sidebar with the update card and
// the statement group, the inspector, the panels, the dialogs, the preview overlay, the
// backup reminder and the confirmations.

#include "common/ServiceProbes.h"
#include "Screenshots.h"

#include "ui/kit/Confirmations.h"
#include "workspace/AppEntry.h"
#include "workspace/CatalystUpdriftAdapter.h"
#include "platform/NotificationCenter.h"
#include "plugin/updater/QuorvaneUpdriftAdapterPlugin.h"
#include "store/AppStore.h"
#include "workspace/DesktopInspectorPanel.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"
#include "workspace/WorkspacePanels.h"
#include "workspace/WorkspacePresenter.h"
#include "workspace/WorkspaceState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>

#include <memory>

namespace quorvane {

// An update that is available, for the sidebar's card.
class ShotUpdatePlugin : public QObject, public QuorvaneUpdriftAdapterPlugin {
    Q_OBJECT
    Q_INTERFACES(quorvane::QuorvaneUpdriftAdapterPlugin)
public:
    // These answers are constants, so the card looks the same each time the page is taken,
    // whatever the real updater would say.
    bool isUpdaterControllerInitialized() const override { return true; }
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return false; }
    bool allowsAutomaticUpdates() const override { return false; }
    qint64 updateAvailability() const override { return 1; }
    bool isUpdateSessionInProgress() const override { return false; }
    std::function<void()> updateStateDidChange() const override { return m_block; }
    // The block is only kept so that the getter can hand it back. This class does not call it,
    // since its answers do not change once it is attached.
    void setUpdateStateDidChange(std::function<void()> block) override { m_block = std::move(block); }
    void checkForUpdates() override {}

private:
    std::function<void()> m_block;
};

namespace {

// Handles events while it waits, because the awaited result may itself arrive as an event on this
// thread. A condition that already holds returns without handling any. Running out of time is
// silent: the caller goes on and the picture is taken with whatever is there.
void spinUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Searches the whole object tree under the root view, so the presenter must already be a
// descendant of it when a confirmation page runs.
WorkspacePresenter* presenter(ShotContext& c)
{
    return c.root.findChild<WorkspacePresenter*>();
}

// The tab, with every overlay of the chrome closed.
void reset(ShotContext& c, TabKey tab)
{
    // The pages share one window, so whatever an earlier page opened would still be there.
    // Clearing it here lets most pages do without a finish step. A page must set its own state
    // after this call, or the call would undo it.
    c.root.state().closePreviewOverlay();
    c.root.state().setOpen(InsetPanel::settings, false);
    c.root.state().setOpen(InsetPanel::portfolioExport, false);
    c.root.state().setTitleCustomizationSection(std::nullopt);
    c.root.state().setOpen(InsetPanel::vaultArtworks, false);
    c.root.state().setShowProjectOpenDialog(false);
    c.root.state().setSettingsDestructiveConfirmation(std::nullopt);
    // These two live in the store and not in the window's state, so closing the panels above would
    // not clear them.
    c.store.setCvAddDialogMode(std::nullopt);
    c.store.setShowBackupReminderSheet(false);
    c.root.state().setDesktopInspectorPresented(true);
    c.root.state().setStatementSidebarExpanded(false);
    c.root.selectTab(tab);
}

ShotPage page(const QString& name, std::function<void(ShotContext&)> prepare,
              std::function<void(ShotContext&)> finish = {})
{
    // The empty third member means no popup: the picture is the window alone. An empty finish is
    // allowed, as the caller tests it before use.
    return {name, std::move(prepare), {}, std::move(finish)};
}

// A confirmation: the window with the alert painted over its centre.
ShotPage alertPage(const QString& name, SettingsDestructiveConfirmation which)
{
    return {name,
            [which](ShotContext& c) {
                // The reset also clears the confirmation, so it has to come before the one wanted
                // here is set.
                reset(c, TabKey::studio);
                c.root.state().setSettingsDestructiveConfirmation(which);
            },
            [](ShotContext& c, QPoint& topLeft) -> QWidget* {
                // The box is the presenter's own, made in answer to the state set above. It is
                // only borrowed for the picture, and the finish step clears the state instead of
                // deleting the box.
                QMessageBox* box = presenter(c)->destructiveAlert();
                // With no box the page falls back to a picture of the plain window.
                if (!box)
                    return nullptr;
                box->adjustSize();
                // Centred across, with a third of the free height above. In a window 800 high, a
                // box of 200 leaves 600 free and starts at 200. The size must be settled first,
                // hence adjustSize before this.
                topLeft = QPoint((c.window.width() - box->width()) / 2, (c.window.height() - box->height()) / 3);
                return box;
            },
            [](ShotContext& c) { c.root.state().setSettingsDestructiveConfirmation(std::nullopt); }};
}

// A window that says the program waits for another program, painted over the window's centre.
ShotPage waitingPage(const QString& name, std::function<WaitingAlert*(ShotContext&)> make)
{
    // One holder serves every page built here, which is why the lambdas use it without capturing
    // it. It owns the alert from the popup step until the finish step, so the raw pointer returned
    // below stays valid while the picture is painted.
    static std::unique_ptr<WaitingAlert> shown;
    return {name, [](ShotContext& c) { reset(c, TabKey::studio); },
            [make](ShotContext& c, QPoint& topLeft) -> QWidget* {
                // The alert is made anew for each picture, so it follows the language and the
                // theme in force at that moment. Any alert still held is destroyed here.
                shown.reset(make(c));
                shown->adjustSize();
                topLeft = QPoint((c.window.width() - shown->width()) / 2, (c.window.height() - shown->height()) / 3);
                return shown.get();
            },
            [](ShotContext&) { shown.reset(); }};
}

// Only describes the pages; the lambdas run later, once for each theme and window size. Pages can
// also be filtered out by name, so each prepares its own state and does not count on the one
// before it.
QList<ShotPage> shellPages()
{
    QList<ShotPage> pages;
    pages.append(page(QStringLiteral("shell-toolbar-regular-bio"), [](ShotContext& c) {
        reset(c, TabKey::bio);
        c.root.state().setDesktopInspectorPresented(false);
    }));
    pages.append(page(QStringLiteral("shell-toolbar-compact-works"), [](ShotContext& c) { reset(c, TabKey::works); }));
    // The narrowest strip in the longest language: the window 1054 wide, the inspector open,
    // the saved badge and the new-document button shown.
    static QSize windowSize;
    // Static, so that the prepare and finish steps share it with the size above. An unset language
    // is remembered as unset and goes back that way.
    static std::optional<QString> language;
    pages.append(page(
        QStringLiteral("shell-toolbar-1054-de"),
        [](ShotContext& c) {
            reset(c, TabKey::bio);
            // Both values are read before they are changed, as the finish step has nothing else to
            // restore them from.
            windowSize = c.window.size();
            language = c.store.uiLanguage();
            c.store.setUiLanguage(QStringLiteral("de"));
            // Adds to a copy of the current set, so sections already primed keep their badge.
            QSet<SaveSection> primed = c.store.autosaveBadgePrimedSections();
            primed.insert(SaveSection::bio);
            probe(c.store).setAutosaveBadgePrimedSections(primed);
            // Only the width changes. The 1280 by 800 pass is taken at 1054 by 800, though its
            // file name still carries 1280x800.
            c.window.resize(1054, windowSize.height());
        },
        [](ShotContext& c) {
            c.store.setUiLanguage(language);
            // The window is resized once per pass, not per page, so without this all later pages
            // of the pass would be 1054 wide.
            c.window.resize(windowSize);
        }));
    pages.append(page(
        QStringLiteral("shell-sidebar-update-card"),
        [](ShotContext& c) {
            reset(c, TabKey::studio);
            // The updates object takes ownership of the plugin. It is detached in the finish step
            // because reset does not touch updates, and the card would otherwise stay in later
            // pictures.
            c.root.updates().attachPlugin(std::make_unique<ShotUpdatePlugin>());
        },
        [](ShotContext& c) { c.root.updates().detachPlugin(QString()); }));
    pages.append(page(QStringLiteral("shell-sidebar-statement-group"), [](ShotContext& c) {
        reset(c, TabKey::statement);
        c.root.state().setStatementSidebarExpanded(true);
        c.store.setActiveStatementSection(SaveSection::projectStatement);
    }));
    for (TabKey tab : {TabKey::studio, TabKey::cv, TabKey::works, TabKey::settings})
        pages.append(page(QStringLiteral("shell-inspector-") + toRaw(tab), [tab](ShotContext& c) { reset(c, tab); }));
    pages.append(page(QStringLiteral("shell-inspector-rename"), [](ShotContext& c) {
        reset(c, TabKey::studio);
        // Editing starts only if it is not already under way, and the finish step cancels it so
        // the project keeps its name.
        if (auto* panel = c.root.findChild<DesktopInspectorPanel*>(); panel && !panel->isEditingProjectName())
            panel->beginProjectNameEdit();
    }, [](ShotContext& c) {
        if (auto* panel = c.root.findChild<DesktopInspectorPanel*>())
            panel->cancelProjectNameEdit();
    }));
    pages.append(page(QStringLiteral("shell-settings-panel"), [](ShotContext& c) {
        reset(c, TabKey::studio);
        c.root.state().setOpen(InsetPanel::settings, true);
    }));
    pages.append(page(QStringLiteral("shell-export-sheet"), [](ShotContext& c) {
        reset(c, TabKey::works);
        // Opened by the notification and not by setting the panel's state, so the picture also
        // depends on the listener being connected. The next reset closes the sheet.
        NotificationCenter::defaultCenter().post(notification::openPortfolioExportSheet);
    }));
    pages.append(page(QStringLiteral("shell-title-panel"), [](ShotContext& c) {
        reset(c, TabKey::bio);
        NotificationCenter::defaultCenter().post(notification::openTitleCustomizationPanel,
                                                 QVariant::fromValue(SaveSection::bio));
    }));
    pages.append(page(QStringLiteral("shell-vault-panel"), [](ShotContext& c) {
        reset(c, TabKey::works);
        NotificationCenter::defaultCenter().post(notification::openVaultArtworkPanel);
    }));
    pages.append(page(QStringLiteral("shell-project-open-dialog"), [](ShotContext& c) {
        reset(c, TabKey::studio);
        // Another project to open.
        const auto stored = c.store.loadProjectShellData(true);
        // The page runs several times in one session, so a project is added only while there are
        // fewer than two. Creating one makes it current, hence the id read beforehand and the
        // reopening afterwards.
        if (stored && stored->projects.size() < 2) {
            const QString current = c.store.project().id;
            c.store.createProject(QStringLiteral("Harbour Studies"));
            c.store.openProject(current);
        }
        c.root.presentProjectShell(ProjectToolbarAction::openProject);
    }));
    pages.append(page(QStringLiteral("shell-cv-add-dialog"), [](ShotContext& c) {
        reset(c, TabKey::cv);
        c.store.setCvAddDialogMode(CVAddDialogMode::choices);
    }));
    pages.append(page(QStringLiteral("shell-cv-add-dialog-reuse"), [](ShotContext& c) {
        reset(c, TabKey::cv);
        c.store.setCvAddDialogMode(CVAddDialogMode::reuse);
    }));
    pages.append(page(QStringLiteral("shell-preview-overlay"), [](ShotContext& c) {
        reset(c, TabKey::bio);
        c.root.openTabPreview(TabKey::bio);
        // Both parts are needed: data alone may be left from an earlier pass, and an idle renderer
        // alone may only mean that rendering has not begun.
        spinUntil([&] { return c.store.pdfPreviewData().has_value() && !c.store.isPdfRendering(); });
        // The pages render on worker threads: give them time to arrive.
        for (int i = 0; i < 40; ++i) {
            // Forty rounds with a 25 ms sleep give the workers at least a second. Events are
            // handled in each round so that finished pages can reach the view.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(25);
        }
    }));
    pages.append(page(QStringLiteral("shell-backup-reminder"), [](ShotContext& c) {
        reset(c, TabKey::studio);
        c.store.setShowBackupReminderSheet(true);
    }, [](ShotContext& c) { c.store.setShowBackupReminderSheet(false); }));
    pages.append(alertPage(QStringLiteral("shell-confirm-delete-first"), SettingsDestructiveConfirmation::deleteData));
    // The second question is set directly, so the first need not be answered and no data is
    // deleted.
    pages.append(
        alertPage(QStringLiteral("shell-confirm-delete-second"), SettingsDestructiveConfirmation::deleteDataFinal));
    pages.append(alertPage(QStringLiteral("shell-confirm-dev-reset"), SettingsDestructiveConfirmation::devReset));
    // The first round has no language and adds the pages as they are; the second wraps the same
    // two in German. This name hides the static one used by the toolbar page.
    for (const std::optional<QString> language : {std::optional<QString>(), std::optional(QStringLiteral("de"))}) {
        ShotPage start = waitingPage(QStringLiteral("shell-waiting-start"),
                                     [](ShotContext& c) { return makeStartBusyAlert(c.store.currentUILanguage()); });
        ShotPage quit = waitingPage(QStringLiteral("shell-waiting-quit"),
                                    [](ShotContext& c) { return c.window.makeSavingWaitsAlert(); });
        pages.append(language ? inLanguage(start, *language) : start);
        pages.append(language ? inLanguage(quit, *language) : quit);
    }
    // Leave the window as the next pages expect it.
    pages.append(page(QStringLiteral("shell-workspace-after"), [](ShotContext& c) { reset(c, TabKey::studio); }));
    return pages;
}

}  // namespace

QUORVANE_SCREENSHOT_PAGES(15, shellPages);

}  // namespace quorvane

#include "ShellPages.moc"
