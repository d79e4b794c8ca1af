// The project's side of the screen rows of bench/compare-anchors.sh: a process on a data
// folder of its own that shows one screen, does what the artist does there, and ends once
// the result shows. The script times the whole process; the figure printed here
// (seconds=) is the part inside it, from the artist's action to the result.
//
//   picker PHOTOS WORK [keep]   the works screen of an empty portfolio; the add button's file
//                               picker answered with every JPEG of PHOTOS; until every card
//                               shows its page thumbnail (with keep: then saved, for the rows below)
//   originals WORK              the portfolio of WORK with each artwork's stored image its original
//                               again, as after a package import before the background web
//                               derivatives (setup of the cold row)
//   sheet WORK                  the portfolio export sheet opened until its first preview page shows,
//                               in a program that has loaded what it loads after its first frame

#include "storage/FilesMediaStore.h"
#include "common/SnapshotEdits.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppBoot.h"
#include "store/AppStore.h"
#include "store/SaveScheduler.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/PdfPreviewView.h"
#include "ui/portfolio/PortfolioExportSheetView.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/WorksView.h"
#include "ui/works/grid/WorksDesktopGrid.h"
#include "workspace/AppEntry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfPageRenderer>
#include <QPdfView>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace quorvane;

namespace {

[[noreturn]] void fail(const char* message)
{
    std::fprintf(stderr, "anchor screens: %s\n", message);
    std::exit(1);
}

void say(const char* key, double value)
{
    std::printf("%s=%.4f\n", key, value);
    std::fflush(stdout);
}

// What the condition reads changes only in the main thread's events, so the wait sleeps
// until the next one rather than spinning a core the work could use.
void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The program's storage on WORK, its last project open.
struct Site {
    std::unique_ptr<UserDefaults> defaults;
    BootedAppStore booted;

    explicit Site(const QString& work)
    {
        QDir().mkpath(work);
        defaults = std::make_unique<UserDefaults>(QDir(work).filePath(QStringLiteral("defaults.ini")));
        booted = bootAppStore(StorageLocations{QDir(work).filePath(QStringLiteral("data")),
                                               QDir(work).filePath(QStringLiteral("fallback"))},
                              *defaults);
        booted.store->bootstrapWorkspace();
    }
    AppStore& store() { return *booted.store; }

    void save()
    {
        store().flushPendingSaves(true);
        waitUntil([&] { return !store().isSaving() && !store().isSaveWaiting(); });
        if (store().errorToast())
            fail("the save failed");
    }
};

// Each card's picture is loaded for its current key, and that key is the page thumbnail's.
bool everyCardShowsItsThumbnail(AppStore& store, WorksDesktopGrid& grid, qsizetype expected)
{
    if (grid.ids().size() != expected)
        return false;
    for (const QString& id : grid.ids()) {
        CoverThumbSource& thumb = grid.card(id)->thumb();
        if (!store.artworkPdfThumbGeneratedSignatureByID().contains(id) || thumb.loadedKey() != thumb.viewKey()
            || thumb.image().isNull())
            return false;
    }
    return true;
}

int picker(const QString& photos, const QString& work, bool keep)
{
    QStringList paths;
    for (const QString& name : QDir(photos).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        paths << QDir(photos).filePath(name);
    if (paths.isEmpty())
        fail("no photos");
    Site site(work);
    AppStore& store = site.store();
    if (!store.snapshot().artworks.images.isEmpty())
        fail("the portfolio is not empty");
    ScriptedFileDialogs dialogs;
    WorksView view(WorksViewModel::forStore(store));
    // Tall enough that every card is on screen, as each one loads only once seen.
    view.resize(1680, 4000);
    view.show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    view.createNewArtworks();
    if (dialogs.open.isEmpty())
        fail("the add button opened no picker");
    dialogs.answerMany(paths);
    waitUntil([&] { return everyCardShowsItsThumbnail(store, *view.grid(), paths.size()); });
    say("seconds", timer.nsecsElapsed() / 1e9);
    if (keep) {
        site.save();
        return 0;
    }
    std::_Exit(0);
}

int originals(const QString& work)
{
    Site site(work);
    AppStore& store = site.store();
    const auto& media = site.booted.storage.mediaStore;
    test::openStoredSnapshot(store, *site.booted.storage.repository, [&](StudioSnapshot& s) {
        for (Artwork& a : s.artworks.images) {
            const QStringList original = media->originalFileURL(a.id);
            if (original.isEmpty())
                fail("an artwork has no original");
            a.imagePath = original.constFirst();
            a.imageByteSize = QFileInfo(original.constFirst()).size();
        }
    });
    site.save();
    return 0;
}

// Hears the preview renderer's pages. Connected by name: the program binds QtPdf on first
// use, so a pointer to the signal taken here would not be the library's own.
class PageWatch : public QObject {
    Q_OBJECT
public:
    bool firstShown = false;
public Q_SLOTS:
    void pageRendered(int page) { firstShown = firstShown || page == 0; }
};

// The first page counts as shown once the preview's renderer has delivered it and the
// view has painted it.
int sheet(const QString& work)
{
    Site site(work);
    AppStore& store = site.store();
    if (store.snapshot().artworks.images.isEmpty())
        fail("run the picker command with keep first");
    // The program loads these in the background after its first frame: a sheet opened in a
    // program that has been running finds them loaded.
    loadDeferredLibraries();
    QElapsedTimer timer;
    timer.start();
    PortfolioExportSheetView view(store, {});
    view.resize(1400, 900);
    view.show();
    auto* renderer = view.previewView()->pdfView()->findChild<QPdfPageRenderer*>();
    if (!renderer)
        fail("the preview has no page renderer");
    PageWatch watch;
    QObject::connect(renderer, SIGNAL(pageRendered(int,QSize,QImage,QPdfDocumentRenderOptions,quint64)), &watch,
                     SLOT(pageRendered(int)));
    waitUntil([&] { return watch.firstShown || view.previewFailed(); });
    if (view.previewFailed())
        fail("the preview failed");
    QCoreApplication::processEvents();
    say("seconds", timer.nsecsElapsed() / 1e9);
    say("pages", double(view.previewPageCount()));
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    configureAppearance(app);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    const auto arg = [&](int i) {
        if (i >= args.size())
            fail("missing argument (see the top of bench/AnchorScreens.cpp)");
        return args[i];
    };
    if (command == QLatin1String("picker"))
        return picker(arg(1), arg(2), args.value(3) == QLatin1String("keep"));
    if (command == QLatin1String("originals"))
        return originals(arg(1));
    if (command == QLatin1String("sheet"))
        return sheet(arg(1));
    fail("unknown command (see the top of bench/AnchorScreens.cpp)");
}

#include "AnchorScreens.moc"
