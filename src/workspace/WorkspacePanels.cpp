/*
 * Describes the panels that float over the workspace as a table whose entries pair a test with a
 * builder. The test returns a value while its panel should show and nothing otherwise; the builder
 * makes the content and hands it to present, in one case only after an asynchronous read. The
 * content's callbacks write to the WorkspaceState or the store, which the tests read, so a panel
 * is closed by changing state and not by deleting it here. Those callbacks hold raw pointers to
 * the root or the store, which must outlive them.
 */
#include "workspace/WorkspacePanels.h"

#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "ui/portfolio/PortfolioExportSheetView.h"
#include "ui/portfolio/TextDocumentTitleCustomizationSheet.h"
#include "ui/settings/BackupReminderSheetView.h"
#include "ui/settings/GlobalMenuDesktopSheet.h"
#include "ui/works/vault/WorksFromQuorvanePicker.h"
#include "workspace/RootTabView.h"
#include "workspace/WorkspaceState.h"

namespace quorvane {

namespace {

using Present = std::function<void(QWidget*)>;

// Shown while the workspace state has `panel` open.
std::function<std::optional<QString>(const RootTabView&)> whileOpen(InsetPanel panel)
{
    return [panel](const RootTabView& root) {
        return root.state().isOpen(panel) ? std::optional<QString>(QStringLiteral("open")) : std::nullopt;
    };
}

void buildSettings(RootTabView& root, const Present& present)
{
    RootTabView* r = &root;
    // Closes settings first and sets the question only after the hand-off delay: a delete request
    // closes the panel, and 180 ms later the deleteData confirmation is set. The callbacks below
    // copy this lambda, since they run after the function has returned.
    const auto thenConfirm = [r](SettingsDestructiveConfirmation confirmation) {
        r->closeSettingsPanelThen([r, confirmation] { r->state().setSettingsDestructiveConfirmation(confirmation); });
    };
    GlobalMenuDesktopSheet::Callbacks callbacks;
    callbacks.showsCloseAction = true;
    callbacks.onClose = [r] { r->state().setOpen(InsetPanel::settings, false); };
    callbacks.onRequestDeleteData = [thenConfirm] { thenConfirm(SettingsDestructiveConfirmation::deleteData); };
    callbacks.onRequestDevReset = [thenConfirm] { thenConfirm(SettingsDestructiveConfirmation::devReset); };
    callbacks.onRequestImportData = [r] { r->closeSettingsPanelThen([r] { r->presentProjectImportPicker(); }); };
    callbacks.uiLanguages = RootTabView::exportLanguages;
    auto* content = new GlobalMenuDesktopSheet(root.store(), std::move(callbacks));
    if (content->objectName().isEmpty())
        content->setObjectName(QStringLiteral("overlay.settings.content"));
    present(content);
}

// Editing section titles leaves this sheet open, while confirming closes it before the export is
// requested.
void buildPortfolioExport(RootTabView& root, const Present& present)
{
    RootTabView* r = &root;
    // The sheet always offers the five export languages.
    present(new PortfolioExportSheetView(
        root.store(),
        {[r] { r->state().setOpen(InsetPanel::portfolioExport, false); },
         [r] {
             r->state().setOpen(InsetPanel::portfolioExport, false);
             r->requestExport(TabKey::works);
         },
         [r](SaveSection section) { r->state().setTitleCustomizationSection(section, false); }}));
}

std::optional<QString> titlesShownFor(const RootTabView& root)
{
    const WorkspaceState& state = root.state();
    if (!state.titleCustomizationSection())
        return std::nullopt;
    // The value tells sections apart as well as open from closed: a change of section or of the
    // language flag gives a different value while the panel stays open.
    return toRaw(*state.titleCustomizationSection())
           + (state.titleCustomizationShowsExportLanguage() ? QStringLiteral("+language") : QString());
}

// Reads the section without testing it, so this may run only while titlesShownFor returns a value.
void buildTitles(RootTabView& root, const Present& present)
{
    RootTabView* r = &root;
    const WorkspaceState& state = root.state();
    present(new TextDocumentTitleCustomizationSheet(
        root.store(),
        {*state.titleCustomizationSection(), state.titleCustomizationShowsExportLanguage(),
         [r] { r->state().setTitleCustomizationSection(std::nullopt); }, RootTabView::exportLanguages}));
}

QWidget* vaultPicker(RootTabView& root, const QList<ReusableArtworkAsset>& assets)
{
    RootTabView* r = &root;
    AppStore& store = root.store();
    // Keeps its own copy of the assets, because it runs after this function has returned. The
    // result follows the order of the assets, not of the ids: ids c, a out of assets a, b, c give
    // a, c.
    const auto onAdd = [r, assets](const QStringList& ids) {
        QList<ReusableArtworkAsset> chosen;
        for (const ReusableArtworkAsset& asset : assets) {
            if (ids.contains(asset.artwork.id))
                chosen.append(asset);
        }
        AppStore& store = r->store();
        // Into the first document of the project open now, which an import may have replaced
        // since the panel opened.
        const qint64 added = chosen.isEmpty() ? 0 : store.addArtworksFromLibrary(chosen);
        // The panel closes whatever the outcome; the toast needs at least one added artwork, so an
        // empty choice just closes.
        r->state().setOpen(InsetPanel::vaultArtworks, false);
        if (added > 0)
            store.showSuccessToast(QStringLiteral("works.quorvane_picker.added"), std::nullopt, {QString::number(added)});
    };
    auto* picker =
        new WorksFromQuorvanePicker(store, {[r] { r->state().setOpen(InsetPanel::vaultArtworks, false); }, onAdd});
    WorksFromQuorvanePicker::Content content;
    for (const ReusableArtworkAsset& asset : assets)
        content.artworks.append(asset.artwork);
    content.unit = store.snapshot().artworks.unit;
    picker->setContent(content);
    const auto localize = [picker, store = &store] {
        picker->setTexts(uiText(*store, QStringLiteral("works.quorvane_picker.title")),
                         uiText(*store, QStringLiteral("works.quorvane_picker.add")),
                         uiText(*store, QStringLiteral("common.cancel")),
                         uiText(*store, QStringLiteral("works.quorvane_picker.empty")));
    };
    localize();
    // With the picker as context object the connection ends when the picker is destroyed, so
    // localize is not called on a dead pointer.
    QObject::connect(&store, &AppStore::uiLanguageChanged, picker, localize);
    return picker;
}

void buildVault(RootTabView& root, const Present& present)
{
    // Drawn only while the snapshot holds a document. The library is read off the interface
    // thread; the panel comes with its artworks.
    if (root.store().snapshot().documents.isEmpty()) {
        // Null reports that there is nothing to show, so present is called on this path too.
        present(nullptr);
        return;
    }
    RootTabView* r = &root;
    // The continuation runs in the root's thread and is dropped if the root is destroyed first. It
    // tests the documents again because the snapshot may have changed while the library was read.
    root.store().libraryArtworks().then(r, [r, present](const QList<ReusableArtworkAsset>& assets) {
        present(r->store().snapshot().documents.isEmpty() ? nullptr : vaultPicker(*r, assets));
    });
}

// This flag lives in the store, not in the WorkspaceState that the other tests read.
std::optional<QString> backupReminderShownFor(const RootTabView& root)
{
    return root.store().showBackupReminderSheet() ? std::optional<QString>(QStringLiteral("shown")) : std::nullopt;
}

void buildBackupReminder(RootTabView& root, const Present& present)
{
    AppStore* store = &root.store();
    present(new BackupReminderSheetView(*store, {[store] {
                                            // Closing clears the level along with the flag, so no
                                            // reminder level stays active once the sheet is
                                            // dismissed.
                                            store->setShowBackupReminderSheet(false);
                                            store->setActiveBackupReminderLevel(std::nullopt);
                                        }}));
}

}  // namespace

const QList<InsetPanelSpec>& insetPanels()
{
    // Built once, on the first call, and shared by later ones. The entries receive the root as an
    // argument and store none, so the table is not tied to one window.
    static const QList<InsetPanelSpec> panels = {
        {QStringLiteral("overlay.settingsPanel"), 73, 0, 0, 16, 40, whileOpen(InsetPanel::settings), buildSettings},
        {QStringLiteral("overlay.exportSheet"), 90, 0, 0, 16, 40, whileOpen(InsetPanel::portfolioExport),
         buildPortfolioExport},
        // Section titles, above the export sheet.
        {QStringLiteral("overlay.titlePanel"), 100, 760, 0, 32, 40, titlesShownFor, buildTitles},
        {QStringLiteral("overlay.vaultPanel"), 95, 760, 0, 32, 40, whileOpen(InsetPanel::vaultArtworks), buildVault},
        // A sheet of the window: above everything the workspace shows.
        {QStringLiteral("overlay.backupReminder"), 110, 640, 0, 32, 72, backupReminderShownFor, buildBackupReminder},
    };
    return panels;
}

}  // namespace quorvane
