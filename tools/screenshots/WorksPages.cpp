// The works tab: empty, 3 and 15 artworks, a 200-artwork catalogue, selection mode, the
// limit and overflow banners with a warning, import and finalization progress, the hover
// card, a reorder drag with its insertion bar, the delete confirmation, the add menu and
// the picker of artworks from other projects.

#include "common/ServiceProbes.h"
#include "Screenshots.h"
#include "SeedProject.h"

#include "platform/RegularFile.h"
#include "store/AppStore.h"
#include "ui/works/WorksView.h"
#include "ui/works/grid/WorksDesktopGrid.h"
#include "ui/works/import/ImageFileReading.h"
#include "ui/works/import/WorksImportQueue.h"
#include "ui/works/vault/WorksFromQuorvanePicker.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"
#include "workspace/WorkspacePanels.h"
#include "workspace/WorkspaceState.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSemaphore>

#include <algorithm>

namespace quorvane {

namespace {

// Project ids, empty until makeProjects has run. A filled seeded id is also the sign that it has.
struct Projects {
    QString seeded, empty, three, catalogue;
};

// One instance for the whole run. The accessors below return references into it, so they may be
// taken before the ids are known.
Projects& projects()
{
    static Projects p;
    return p;
}

void spinUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Also switches to the works tab, so each call brings the view up. Callers use the result
// unchecked, so the view must exist once the tab is selected.
WorksView* worksView(ShotContext& c)
{
    c.root.selectTab(TabKey::works);
    return c.window.findChild<WorksView*>();
}

// Makes the extra projects once: empty, three artworks, and a 200-artwork catalogue whose
// artworks share the seeded pictures.
void makeProjects(ShotContext& c)
{
    Projects& p = projects();
    // Each page comes through here in every pass, and only the first call does the work. That call
    // must find the seeded project open, because its id is taken from the current one.
    if (!p.seeded.isEmpty())
        return;
    AppStore& store = c.store;
    p.seeded = store.project().id;
    // Copied now, because the snapshot belongs to another project after the next line. The list
    // must not be empty, as the catalogue takes its remainder by this size.
    const QList<Artwork> seeded = store.snapshot().artworks.images;
    const QList<QByteArray>& images = seededImageData();

    store.createProject(QStringLiteral("Sketches"));
    p.empty = store.project().id;

    store.createProject(QStringLiteral("Studio selection"));
    p.three = store.project().id;
    store.addArtworkImageData(images.mid(0, 3));
    // The artworks are waited for before they are edited by position. At least three seeded
    // pictures are needed, or the count is not reached and the loop below has too few to edit.
    spinUntil([&] { return store.snapshot().artworks.images.size() == 3; });
    const QStringList titles = {QStringLiteral("Harbour at dusk"), QStringLiteral("Field study"), QString()};
    for (int i = 0; i < 3; ++i) {
        const QString id = store.snapshot().artworks.images.at(i).id;
        store.updateArtwork(id, [&](Artwork& a) {
            a.title = titles.at(i);
            // The third artwork gets no title and no year but keeps its medium and size, so one
            // card shows the incomplete case.
            a.year = i == 2 ? QString() : QStringLiteral("2024");
            a.medium = QStringLiteral("Oil on linen");
            a.artworkHeight = QStringLiteral("60");
            a.artworkWidth = QStringLiteral("45");
        });
    }

    store.createProject(QStringLiteral("Collection catalogue"));
    p.catalogue = store.project().id;
    Project project = store.project();
    project.kind = ProjectKind::catalogue;
    // The new project is turned into a catalogue before the artworks are put in. They then go
    // straight into the stored snapshot and not through the import, so no picture is read 200
    // times.
    probe(store).setProject(project);
    openStoredProject(store, [&](StudioSnapshot& s) {
        for (int i = 0; i < 200; ++i) {
            // Cycles through the seeded artworks. With 15 of them, i = 17 copies the one at
            // position 2 as catalogue-17, titled Catalogue work 18. The id must be new for each
            // copy, since artworks are looked up by id.
            Artwork a = seeded.at(i % seeded.size());
            a.id = QStringLiteral("catalogue-%1").arg(i);
            a.title = QStringLiteral("Catalogue work %1").arg(i + 1);
            a.sortIndex = i;
            s.artworks.images.append(a);
        }
    });
    // Saves the catalogue's pending changes before another project becomes the current one.
    store.flushPendingSaves(true);
    store.openProject(p.seeded);
}

void open(ShotContext& c, const QString& id)
{
    // On the first page the id is still empty when this is called. It is a reference into
    // projects(), so it holds the real id after this line. Passing it by value would open a
    // project with no id.
    makeProjects(c);
    if (c.store.project().id != id)
        c.store.openProject(id);
    WorksView* view = worksView(c);
    // The view outlives the page, and the selection page has no finish step, so its selection is
    // ended here.
    view->cancelSelectionMode();
    view->refreshNow();
    // The cards show page thumbnails once these are made: the first cards (those the
    // screen prefetches) have theirs before the picture is taken, not some of them.
    const QList<Artwork> artworks = c.store.snapshot().artworks.images.mid(0, 12);
    spinUntil(
        [&] {
            return std::all_of(artworks.begin(), artworks.end(), [&](const Artwork& a) {
                // An artwork without a picture counts as ready, as no thumbnail will come for it.
                // Version 0 stands for not made yet. An empty project passes at once, because
                // there is nothing to check.
                return !a.imagePath || c.store.artworkPdfThumbVersionByID().value(a.id, 0) > 0;
            });
        },
        90000);
}

ShotPage page(const QString& name, const QString& (*project)(), std::function<void(ShotContext&, WorksView*)> extra = {},
              std::function<void(ShotContext&, WorksView*)> finish = {})
{
    return ShotPage{QStringLiteral("works-") + name,
                    [project, extra](ShotContext& c) {
                        // The extra step runs after the project is open and its first thumbnails
                        // are made, so it can rely on the artworks being there.
                        open(c, project());
                        if (extra)
                            extra(c, worksView(c));
                    },
                    {},
                    [finish](ShotContext& c) {
                        if (finish)
                            finish(c, worksView(c));
                    }};
}

const QString& seeded() { return projects().seeded; }
const QString& empty() { return projects().empty; }
const QString& three() { return projects().three; }
const QString& catalogue() { return projects().catalogue; }

// A popup page: the widget returned is painted over the window, centred.
ShotPage popupPage(const QString& name, const QString& (*project)(),
                   std::function<QWidget*(ShotContext&, WorksView*)> make)
{
    // Shared by the popup and finish steps. The inner pointer turns null if the widget is
    // destroyed in between, so the finish step does not touch a dead one.
    auto shown = std::make_shared<QPointer<QWidget>>();
    return ShotPage{QStringLiteral("works-") + name, [project](ShotContext& c) { open(c, project()); },
                    [make, shown](ShotContext& c, QPoint& topLeft) -> QWidget* {
                        QWidget* w = make(c, worksView(c));
                        *shown = w;
                        // Lets the popup finish its layout, so the size used for centring is the
                        // final one.
                        QCoreApplication::processEvents();
                        topLeft = QPoint((c.window.width() - w->width()) / 2, (c.window.height() - w->height()) / 2);
                        return w;
                    },
                    [shown](ShotContext&) {
                        if (*shown)
                            (*shown)->close();
                        // Tested again because closing may already have destroyed the widget.
                        if (*shown)
                            (*shown)->deleteLater();
                    }};
}

QList<ShotPage> worksPages()
{
    QList<ShotPage> pages;
    pages.append(page(QStringLiteral("empty"), &empty));
    pages.append(page(QStringLiteral("3-artworks"), &three));
    pages.append(page(QStringLiteral("15-artworks"), &seeded));
    pages.append(page(QStringLiteral("catalogue-200"), &catalogue));
    pages.append(page(QStringLiteral("selection-mode"), &seeded, [](ShotContext& c, WorksView* view) {
        view->enterSelectionMode();
        const auto& images = c.store.snapshot().artworks.images;
        // These positions need at least six artworks in the seeded project.
        for (int i : {1, 4, 5})
            view->selectArtwork(images.at(i));
        view->refreshNow();
    }));
    pages.append(page(
        QStringLiteral("overflow-banner"), &seeded,
        [](ShotContext& c, WorksView* view) {
            openStoredProject(c.store, [](StudioSnapshot& s) {
                for (int i = 0; i < 2; ++i) {
                    Artwork a = s.artworks.images.at(i);
                    a.id = QStringLiteral("overflow-%1").arg(i);
                    // Takes the length before the append, so the copies go to the end: with 15
                    // artworks they get 15 and 16.
                    a.sortIndex = s.artworks.images.size();
                    s.artworks.images.append(a);
                }
            });
            probe(c.store).setImageSizeWarning(QStringLiteral("This image is quite large (18.4 MB). Very big images can make "
                                                       "PDF export slower."));
            view->refreshNow();
        },
        [](ShotContext& c, WorksView*) {
            // The copies were stored in the seeded project, which other pages and later passes
            // use. Left in place they would spoil those pictures, and the next pass would add the
            // same ids again.
            openStoredProject(c.store, [](StudioSnapshot& s) {
                s.artworks.images.removeIf([](const Artwork& a) { return a.id.startsWith(QStringLiteral("overflow-")); });
            });
            probe(c.store).setImageSizeWarning(QString());
        }));
    auto gate = std::make_shared<QSemaphore>(0);
    pages.append(page(
        QStringLiteral("progress"), &three,
        [gate](ShotContext& c, WorksView* view) {
            auto& queue = WorksViewModel::forStore(c.store).importQueue();
            // The reader blocks until the gate opens, which holds the import in progress while the
            // picture is taken. The queue must therefore call it off the interface thread. It
            // returns nothing, so no artwork is added to the project.
            queue.setReader([gate](const QString&) -> std::optional<QByteArray> {
                gate->acquire();
                return std::nullopt;
            });
            view->processFinderImagePaths({QStringLiteral("/nonexistent/a.jpg"), QStringLiteral("/nonexistent/b.jpg"),
                                           QStringLiteral("/nonexistent/c.jpg")});
            // A made-up state, 3 of 10 and paused, so the bar stands still and looks the same in
            // each run.
            ImportFinalizationStatus status;
            status.done = 3;
            status.total = 10;
            status.isPaused = true;
            status.message = QStringLiteral("Optimization paused while app is inactive.");
            probe(c.store).setImportFinalizationStatus(status);
            view->refreshNow();
        },
        [gate](ShotContext& c, WorksView*) {
            auto& queue = WorksViewModel::forStore(c.store).importQueue();
            // One permit for each of the three paths queued above, which brings the gate back to
            // zero for the next pass. The real reader returns only after the wait for the queue to
            // go idle, so the held files are not passed to it.
            gate->release(3);
            spinUntil([&] { return !queue.isBusy(); });
            queue.setReader([](const QString& path) { return readRegularFile(path, works::kImageFileLimit); });
            probe(c.store).setImportFinalizationStatus(std::nullopt);
        }));
    pages.append(page(
        QStringLiteral("hover-card"), &seeded,
        [](ShotContext& c, WorksView* view) {
            // Reports the hover directly, as there is no mouse to move. The finish step reports
            // the same card as left.
            view->grid()->handleCardHover(c.store.snapshot().artworks.images.at(1).id, true);
        },
        [](ShotContext& c, WorksView* view) {
            view->grid()->handleCardHover(c.store.snapshot().artworks.images.at(1).id, false);
        }));
    pages.append(page(
        QStringLiteral("drag-insertion"), &seeded,
        [](ShotContext& c, WorksView* view) {
            WorksDesktopGrid* grid = view->grid();
            const auto& images = c.store.snapshot().artworks.images;
            // No real drag is run, since that would block until the mouse is released. The grid is
            // put in its dragging state and given an enter event made by hand.
            QMimeData* mime = grid->beginReorderDrag(images.at(0).id);
            const QRect target = grid->card(images.at(2).id)->geometry();
            // A quarter of the way into the card, clear of its middle. A card starting at 600 and
            // 200 wide gives 650.
            const QPoint pos(target.left() + target.width() / 4, target.center().y());
            QDragEnterEvent enter(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(grid, &enter);
            // The data belongs to this function. The event is handled before sendEvent returns, so
            // the data can go now; no drop follows, and the finish step ends the drag.
            delete mime;
        },
        [](ShotContext&, WorksView* view) { view->grid()->endReorderDrag(); }));
    pages.append(popupPage(QStringLiteral("delete-confirm"), &seeded, [](ShotContext& c, WorksView* view) -> QWidget* {
        // Only asks the question. Nothing confirms it, so the artwork stays. The box is looked up
        // at once, so the request must create it before returning.
        view->requestDeleteArtwork(c.store.snapshot().artworks.images.at(2));
        auto* box = view->findChild<QMessageBox*>(QStringLiteral("works.deleteConfirm"));
        box->adjustSize();
        return box;
    }));
    pages.append(ShotPage{QStringLiteral("works-add-menu"), [](ShotContext& c) { open(c, three()); },
                          [](ShotContext& c, QPoint& topLeft) -> QWidget* {
                              WorksView* view = worksView(c);
                              QMenu* menu = view->openAddMenu();
                              QCoreApplication::processEvents();
                              QWidget* panel = view->findChild<QWidget*>(QStringLiteral("works.add"));
                              menu->adjustSize();
                              topLeft = panel->mapTo(&c.window, QPoint(0, panel->height() + 4));
                              // Flips the menu above the button when it would pass the bottom
                              // edge. In a window 800 high, with the button at 660 and 40 high, a
                              // menu of 150 would run from 704 to 854, so it starts at 506
                              // instead.
                              if (topLeft.y() + menu->height() > c.window.height())
                                  topLeft = panel->mapTo(&c.window, QPoint(0, -menu->height() - 4));
                              return menu;
                          },
                          [](ShotContext& c) {
                              if (auto* menu = c.window.findChild<QMenu*>(QStringLiteral("works.addMenu")))
                                  menu->close();
                          }});
    // The workspace's panel of artworks from the other projects, a few of them ticked.
    pages.append(page(
        QStringLiteral("vault-picker"), &seeded,
        [](ShotContext& c, WorksView*) {
            c.root.state().setOpen(InsetPanel::vaultArtworks, true);
            // The panel may be built only after events are handled, so the picker is waited for.
            spinUntil([&] { return c.window.findChild<WorksFromQuorvanePicker*>() != nullptr; });
            if (auto* picker = c.window.findChild<WorksFromQuorvanePicker*>()) {
                const QList<Artwork> artworks = picker->content().artworks;
                // Ticks every third artwork, so both states show: of seven, the first, fourth and
                // seventh. The list is a copy, so toggling cannot disturb the loop.
                for (qsizetype i = 0; i < artworks.size(); i += 3)
                    picker->toggleSelection(artworks.at(i).id);
            }
        },
        [](ShotContext& c, WorksView*) { c.root.state().setOpen(InsetPanel::vaultArtworks, false); }));
    return pages;
}

}  // namespace

QUORVANE_SCREENSHOT_PAGES(35, worksPages);

}  // namespace quorvane
