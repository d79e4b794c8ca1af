// The artworks tab's actions: selection, moves, deletion and its confirmations, the image
// picker, the add menu and the drop road.

#include "ui/works/WorksView.h"

#include "platform/NotificationCenter.h"
#include "store/AppStore.h"
#include "store/SettingsKeys.h"
#include "store/Thumbnails.h"
#include "ui/kit/Confirmations.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/works/import/ImageFileReading.h"
#include "ui/works/WorksViewPieces.h"
#include "ui/works/import/WorksImportQueue.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>

namespace quorvane {

namespace {

// A deletion question of the tab: `name` names the box and, with a suffix, its buttons; the
// title is set off in bold and the message given room.
Confirmation deletionQuestion(QWidget* parent, const QString& name, const QString& title, const QString& message,
                              const QString& cancel, const QString& action)
{
    // For the name works.deleteConfirm the buttons become works.deleteConfirm.cancel and
    // works.deleteConfirm.delete. The style sheet finds its labels by the object names Qt gives
    // the parts of a QMessageBox, so it has no effect if those names don't match.
    return makeConfirmation(parent, {name, title, message, cancel, name + QStringLiteral(".cancel"), action,
                                     name + QStringLiteral(".delete"), ConfirmationSpec::Icon::warning,
                                     QStringLiteral("QLabel#qt_msgbox_label { font-weight: 600; }"
                                                    "QLabel#qt_msgbox_informativelabel { min-width: 300px; }")});
}

}  // namespace

// A click means one of two things: in selection mode it toggles the artwork in the selection,
// otherwise it puts the artwork in the inspector.
void WorksView::selectArtwork(const Artwork& artwork)
{
    const auto& images = m_store.snapshot().artworks.images;
    // The artwork handed in may no longer be in the store; without this check its id could enter
    // the selection or the inspector.
    if (std::none_of(images.begin(), images.end(), [&](const Artwork& a) { return a.id == artwork.id; }))
        return;
    if (m_selectionMode) {
        // The change is made on a copy and handed over whole, so setSelectedIDs() gets the
        // complete new set rather than a single toggle.
        QSet<QString> ids = m_selectedIDs;
        if (ids.contains(artwork.id))
            ids.remove(artwork.id);
        else
            ids.insert(artwork.id);
        setSelectedIDs(ids);
        m_store.setWorksInspectorArtworkID(std::nullopt);
        return;
    }
    m_store.setWorksInspectorArtworkID(artwork.id);
}

void WorksView::moveArtworks(const QList<int>& sources, int destination)
{
    m_store.moveArtworks(sources, destination);
}

// The target id is kept twice. The picker's answer uses the copy inside the request, so clearing
// m_replaceID doesn't lose the target.
void WorksView::requestReplaceArtwork(const Artwork& artwork)
{
    m_replaceID = artwork.id;
    m_pickerRequest = CatalystImagePickerRequest{QUuid::createUuid(), artwork.id};
    showPicker();
}

void WorksView::requestDeleteArtwork(const Artwork& artwork)
{
    m_deleteID = artwork.id;
    showDeleteConfirm();
}

// Each entry starts with nothing selected and the inspector empty; the single refresh() at the end
// then shows all of it together.
void WorksView::enterSelectionMode()
{
    m_selectionMode = true;
    m_selectedIDs.clear();
    m_store.setWorksInspectorArtworkID(std::nullopt);
    refresh();
}

void WorksView::cancelSelectionMode()
{
    m_selectionMode = false;
    m_selectedIDs.clear();
    refresh();
}

void WorksView::selectAllArtworks()
{
    // Outside selection mode there is no selection to fill, so the call does nothing.
    if (!m_selectionMode)
        return;
    QSet<QString> ids;
    for (const Artwork& a : m_store.snapshot().artworks.images)
        ids.insert(a.id);
    setSelectedIDs(ids);
    m_store.setWorksInspectorArtworkID(std::nullopt);
}

void WorksView::requestDeleteSelection()
{
    if (m_selectedIDs.isEmpty())
        return;
    m_showDeleteSelectionConfirm = true;
    showDeleteSelectionConfirm();
}

void WorksView::regenerateThumbnails()
{
    // One run at a time: a second call while the first is under way is dropped.
    if (m_isRegenerating)
        return;
    m_isRegenerating = true;
    // The flag is set before this refresh and cleared before the one in the continuation, so the
    // toolbar is redrawn with the current value both times.
    refreshToolbar();
    // The ids are gathered up front; an artwork added during the run is not part of it.
    QStringList ids;
    for (const Artwork& a : m_store.snapshot().artworks.images)
        ids.append(a.id);
    m_store.thumbnails().regenerateArtworkThumbnails(ids, QStringLiteral("manual_regenerate_thumbnails"))
        .then(this, [this](const bool& worked) {
            m_isRegenerating = false;
            // The marker is stored only when the run worked, while the flag is cleared either way,
            // so a failed run can be started again.
            if (worked)
                m_store.defaults().setString(settings_keys::thumbnailsRegenImportMarker, thumbnailsImportMarker());
            refreshToolbar();
        });
}

void WorksView::selectFromVault()
{
    // Drops a replace target left by an earlier request, since this choice adds artworks.
    m_replaceID.reset();
    NotificationCenter::defaultCenter().post(notification::openVaultArtworkPanel);
}

void WorksView::createNewArtworks()
{
    m_replaceID.reset();
    // The empty replace id is what makes showPicker() allow several files and treat the answer as
    // an addition.
    m_pickerRequest = CatalystImagePickerRequest{QUuid::createUuid(), std::nullopt};
    showPicker();
}

void WorksView::addFromLibrary()
{
    if (!m_store.snapshot().documents.isEmpty())
        NotificationCenter::defaultCenter().post(notification::openVaultArtworkPanel);
}

QMenu* WorksView::openAddMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("works.addMenu"));
    // popup() returns at once and the menu deletes itself on closing, so a caller must not keep
    // the returned pointer beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The vault entry is offered only when there are documents, the same condition
    // addFromLibrary() checks before it posts.
    if (!m_store.snapshot().documents.isEmpty()) {
        QAction* vault = menu->addAction(tintedIcon(QStringLiteral("rectangle.stack"), AppPalette::textPrimary(), 16),
                                         text(QStringLiteral("works.add_choice.vault")));
        vault->setObjectName(QStringLiteral("works.add_choice.vault"));
        connect(vault, &QAction::triggered, this, &WorksView::selectFromVault);
    }
    QAction* create = menu->addAction(tintedIcon(QStringLiteral("plus"), AppPalette::textPrimary(), 16),
                                      text(QStringLiteral("works.add_choice.create")));
    create->setObjectName(QStringLiteral("works.add_choice.create"));
    connect(create, &QAction::triggered, this, &WorksView::createNewArtworks);
    // Places the menu's top left corner 4 pixels below the panel's lower left corner.
    menu->popup(m_addPanel->mapToGlobal(QPoint(0, m_addPanel->height() + 4)));
    return menu;
}

void WorksView::showPicker()
{
    if (!m_pickerRequest)
        return;
    // A copy, because the member may be cleared or replaced by a newer request before the answer
    // arrives; the id comparison below then leaves the newer one in place.
    const CatalystImagePickerRequest request = *m_pickerRequest;
    const bool multiple = !request.replaceArtworkID;
    const QString title = multiple ? text(QStringLiteral("works.add_images"))
                                   : text(QStringLiteral("works.edit.menu.replace_artwork"));
    const QString filter = text(QStringLiteral("works.picker.images_filter"),
                                {QStringLiteral("*.jpg *.jpeg *.png *.webp *.tif *.tiff *.gif *.heic *.heif *.avif")});
    // The view may be destroyed while the dialog is open; the callback checks this pointer before
    // it touches any member.
    QPointer<WorksView> self(this);
    FileDialogs::current().chooseOpenFiles(
        window(), title, {filter}, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), multiple,
        [self, request](const QStringList& paths) {
            if (!self)
                return;
            // Whatever the answer, the request and a pending replace id end here.
            if (self->m_pickerRequest && self->m_pickerRequest->id == request.id)
                self->m_pickerRequest.reset();
            self->m_replaceID.reset();
            // An empty list means nothing was chosen. The check comes after the clean-up, so a
            // cancelled dialog leaves no request behind.
            if (paths.isEmpty())
                return;
            if (request.replaceArtworkID)
                self->m_viewModel.importQueue().enqueueReplacement(*request.replaceArtworkID, paths.first());
            else
                self->processFinderImagePaths(paths);
        });
}

void WorksView::processFinderImagePaths(const QStringList& paths, const QSet<QString>& temporary)
{
    m_viewModel.importQueue().enqueueFiles(paths, temporary);
}

// Local files come first; raw image data is looked at only when no usable file was found. True
// means the drop was taken, not that an import has succeeded.
bool WorksView::performAddDrop(const QMimeData* mime)
{
    if (!mime)
        return false;
    QStringList paths;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        // Only regular files: a FIFO or a device is refused here, before any read.
        const QFileInfo info(url.toLocalFile());
        if (info.isFile())
            paths.append(info.absoluteFilePath());
    }
    QByteArray imageData;
    if (paths.isEmpty()) {
        // Takes the first image format that really holds bytes: if image/png comes back empty and
        // image/jpeg does not, the JPEG data are used.
        for (const QString& format : mime->formats()) {
            if (format.startsWith(QStringLiteral("image/"))) {
                imageData = mime->data(format);
                if (!imageData.isEmpty())
                    break;
            }
        }
        if (imageData.isEmpty())
            return false;
    }
    // Here exactly one of the two is filled: paths, or image data when there were no paths.
    if (imageData.isEmpty()) {
        processFinderImagePaths(paths);
        return true;
    }
    // A full portfolio takes nothing: no file is written for it.
    if (!m_store.canAddArtwork(m_store.snapshot().artworks.images.size()) || imageData.size() > works::kImageFileLimit)
        return true;
    // Up to the file limit of bytes: written off the interface thread.
    Task<std::optional<QString>>::run(TaskPriority::userInitiated, [imageData](const CancellationFlag&) {
        // The task works on its own captured copy of the bytes and touches no member of the view.
        return works::writeDropFile(imageData, 0);
    }).then(this, [this](const std::optional<QString>& path) {
        // The written file is passed both as the path to import and as temporary, so the queue can
        // tell it from a user's own file. Without a path nothing is queued.
        if (path)
            processFinderImagePaths({*path}, {*path});
    });
    return true;
}

// --- Confirmations

void WorksView::showDeleteConfirm()
{
    if (m_deleteBox)
        m_deleteBox->close();
    const auto [box, cancel, remove] = deletionQuestion(
        this, QStringLiteral("works.deleteConfirm"), text(QStringLiteral("works.edit.delete.confirm_title")),
        text(QStringLiteral("works.edit.delete.confirm_message")), text(QStringLiteral("common.cancel")),
        text(QStringLiteral("works.edit.menu.delete_artwork")));
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        if (box->clickedButton() == remove && m_deleteID)
            m_store.deleteArtwork(*m_deleteID);
        m_deleteID.reset();
    });
    m_deleteBox = box;
    // open() does not wait for an answer, so the outcome is handled in the finished handler,
    // connected beforehand.
    box->open();
}

void WorksView::showDeleteSelectionConfirm()
{
    if (m_deleteSelectionBox)
        m_deleteSelectionBox->close();
    const auto [box, cancel, remove] = deletionQuestion(
        this, QStringLiteral("works.deleteSelectionConfirm"), text(QStringLiteral("works.delete_selection.confirm_title")),
        text(QStringLiteral("works.delete_selection.confirm_message")), text(QStringLiteral("common.cancel")),
        text(QStringLiteral("works.delete_selection")));
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        m_showDeleteSelectionConfirm = false;
        // Any ending other than the delete button, such as Escape, stops here and leaves the
        // selection and its mode as they were.
        if (box->clickedButton() != remove || m_selectedIDs.isEmpty())
            return;
        m_store.setWorksInspectorArtworkID(std::nullopt);
        // The list and the selection are both copied before the loop, so it doesn't depend on what
        // each deletion does to the store's list or to m_selectedIDs.
        const QList<Artwork> artworks = m_store.snapshot().artworks.images;
        const QSet<QString> selected = m_selectedIDs;
        for (const Artwork& a : artworks) {
            if (selected.contains(a.id))
                m_store.deleteArtwork(a.id);
        }
        // Once the deletions are done the ids are of no more use, so the tab leaves selection mode
        // and redraws once.
        m_selectedIDs.clear();
        m_selectionMode = false;
        refresh();
    });
    m_deleteSelectionBox = box;
    box->open();
}

}  // namespace quorvane
