#pragma once

// The artworks tab: the top bar (unit and layout, count pill, selection mode), the empty
// page or the artworks page (banners, grid, add row), the image picker, the drop road, the
// deletion confirmations and the cover-thumbnail prefetch. The view owns only transient
// state; the project's data stay in the store.

#include "model/Artwork.h"
#include "ui/works/WorksLogic.h"
#include "ui/works/WorksViewModel.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QMimeData;
class QProgressBar;
class QScrollArea;
class QMessageBox;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class KitButton;
class PopoverValueSelector;
class WorksDesktopGrid;
class WorksImportQueue;

struct CatalystImagePickerRequest {
    QUuid id;
    std::optional<QString> replaceArtworkID;
};

class WorksAddPanel;

class WorksView : public QWidget {
    Q_OBJECT

public:
    explicit WorksView(WorksViewModel& viewModel, QWidget* parent = nullptr);
    ~WorksView() override;

    // --- State (read by tests)
    bool isSelectionModeActive() const { return m_selectionMode; }
    const QSet<QString>& selectedArtworkIDs() const { return m_selectedIDs; }
    const std::optional<QString>& contextDeleteArtworkID() const { return m_deleteID; }
    const std::optional<QString>& contextReplaceArtworkID() const { return m_replaceID; }
    const std::optional<CatalystImagePickerRequest>& pickerRequest() const { return m_pickerRequest; }
    bool isRegeneratingThumbnails() const { return m_isRegenerating; }
    const std::optional<QString>& lastPrefetchedThumbnailKey() const { return m_lastPrefetchKey; }
    WorksDesktopGrid* grid() const { return m_grid; }
    QString thumbnailsImportMarker() const;

    // --- Actions
    void selectArtwork(const Artwork& artwork);
    void moveArtworks(const QList<int>& sources, int destination);
    void requestReplaceArtwork(const Artwork& artwork);
    void requestDeleteArtwork(const Artwork& artwork);
    void enterSelectionMode();
    void cancelSelectionMode();
    void selectAllArtworks();
    void requestDeleteSelection();
    void regenerateThumbnails();
    void selectFromVault();
    void createNewArtworks();
    void addFromLibrary();
    // The add menu, opened under the add panel.
    QMenu* openAddMenu();
    // Files from the picker or a drop: down the import road.
    void processFinderImagePaths(const QStringList& paths, const QSet<QString>& temporary = {});
    // A drop on the add panel; false when it carries nothing to import.
    bool performAddDrop(const QMimeData* mime);

    // Brings every widget up to the state now (the store's signals do this as they come).
    void refreshNow();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildTopBar(QVBoxLayout* layout);
    void buildPages();
    void onArtworksChanged(const works::ArtworkListDiff& diff, bool settingsChanged);
    void refresh();
    void refreshToolbar();
    void refreshBanners();
    void refreshAddRow();
    void refreshGridSelection();
    void setSelectedIDs(const QSet<QString>& ids);
    void showPicker();
    void showDeleteConfirm();
    void showDeleteSelectionConfirm();
    void prefetchCoverThumbnails();
    QString text(const QString& key, const QVariantList& args = {}) const;

    WorksViewModel& m_viewModel;
    AppStore& m_store;

    // Transient state of the screen.
    std::optional<CatalystImagePickerRequest> m_pickerRequest;
    std::optional<QString> m_deleteID;
    std::optional<QString> m_replaceID;
    QSet<QString> m_selectedIDs;
    bool m_showDeleteSelectionConfirm = false;
    bool m_selectionMode = false;
    std::optional<QString> m_lastPrefetchKey;
    bool m_isRegenerating = false;
    qint64 m_prefetchGeneration = 0;

    // Top bar.
    QWidget* m_settingsRow = nullptr;
    PopoverValueSelector* m_unitSelector = nullptr;
    PopoverValueSelector* m_layoutSelector = nullptr;
    QLabel* m_countPill = nullptr;
    QLabel* m_selectionPill = nullptr;
    KitButton* m_regenerateButton = nullptr;
    KitButton* m_selectButton = nullptr;
    KitButton* m_cancelButton = nullptr;
    KitButton* m_selectAllButton = nullptr;
    KitButton* m_deleteSelectionButton = nullptr;

    // Pages.
    QStackedWidget* m_pages = nullptr;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_emptyRowHost = nullptr;
    QWidget* m_artworksPage = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_legacyBanner = nullptr;
    QLabel* m_legacyMessage = nullptr;
    QLabel* m_legacyTitle = nullptr;
    QLabel* m_warningLine = nullptr;
    QWidget* m_importSection = nullptr;
    QProgressBar* m_importBar = nullptr;
    QLabel* m_importLabel = nullptr;
    QWidget* m_finalizationSection = nullptr;
    QProgressBar* m_finalizationBar = nullptr;
    QLabel* m_finalizationLabel = nullptr;
    QLabel* m_finalizationMessage = nullptr;
    QScrollArea* m_scroll = nullptr;
    WorksDesktopGrid* m_grid = nullptr;
    QWidget* m_addRow = nullptr;
    WorksAddPanel* m_addPanel = nullptr;
    WorksAddPanel* m_libraryButton = nullptr;
    QPointer<QMessageBox> m_deleteBox;
    QPointer<QMessageBox> m_deleteSelectionBox;
};

}  // namespace quorvane
