// scripts/screenshots: the real application on a temporary data folder with a seeded
// project, walked through every registered page, in light and dark, at each window
// size; one PNG per picture.

#include "Screenshots.h"
#include "SeedProject.h"

#include "platform/InterfaceTime.h"
#include "store/AppStore.h"
#include "ui/kit/PdfPreviewView.h"
#include "ui/portfolio/PortfolioExportSheetView.h"
#include "ui/portfolio/TextDocumentInspectorPreviewSection.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/grid/WorksDesktopGrid.h"
#include "workspace/AppEntry.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace quorvane;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool coverShown(const QWidget& view, const CoverThumbSource& thumb)
{
    if (view.visibleRegion().isEmpty() || !thumb.hasImagePath())
        return true;
    return thumb.loadedKey() == thumb.viewKey() && (thumb.image().isNull() || thumb.imageOpacity() >= 1);
}

// Every artwork card and document thumbnail the window shows has its picture (or its
// placeholder, when there is none to load), and an open export sheet has its preview.
// A card starts loading when first painted.
bool thumbnailsShown(QWidget& window)
{
    for (WorksDesktopGridCard* card : window.findChildren<WorksDesktopGridCard*>()) {
        if (!coverShown(*card, card->thumb()))
            return false;
    }
    for (ArtworkBoardCoverThumb* cover : window.findChildren<ArtworkBoardCoverThumb*>()) {
        if (!coverShown(*cover, cover->source()))
            return false;
    }
    for (const auto* preview : window.findChildren<TextDocumentInspectorThumbPreview*>()) {
        if (!preview->visibleRegion().isEmpty() && preview->showsProgress())
            return false;
    }
    for (const auto* sheet : window.findChildren<PortfolioExportSheetView*>()) {
        if (sheet->isVisible() && !sheet->previewFailed()
            && (sheet->isPreviewRendering() || !sheet->previewView()->hasDocument()))
            return false;
    }
    return true;
}

void waitForThumbnails(QWidget& window, const QString& page)
{
    QElapsedTimer timer;
    timer.start();
    while (!thumbnailsShown(window)) {
        if (timer.elapsed() > 15000) {
            std::fprintf(stderr, "screenshots: %s: thumbnails still loading\n", qPrintable(page));
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

int shoot(MainWindow& window, AppStore& store, const QString& folder)
{
    ShotContext context{window, store, *window.root()};
    // QUORVANE_SCREENSHOT_ONLY=prefix keeps only the pages whose names start with it.
    QList<ShotPage> pages = allScreenshotPages();
    const QString only = qEnvironmentVariable("QUORVANE_SCREENSHOT_ONLY");
    if (!only.isEmpty())
        pages.removeIf([&](const ShotPage& page) { return !page.name.startsWith(only); });
    const QList<QSize> sizes = {QSize(1280, 800), QSize(1680, 1050)};
    int written = 0;
    for (ThemeMode theme : {ThemeMode::light, ThemeMode::dark}) {
        store.setThemeMode(theme);
        for (const QSize& size : sizes) {
            window.resize(size);
            for (const ShotPage& page : pages) {
                page.prepare(context);
                settle();
                if (!page.showsLoading)
                    waitForThumbnails(window, page.name);
                // The popup opens first, so the window shows what opened it (the menu's title).
                QPoint topLeft;
                QWidget* popup = page.popup ? page.popup(context, topLeft) : nullptr;
                if (popup && !page.showsLoading)
                    waitForThumbnails(*popup, page.name);
                settle();
                QPixmap picture = window.grab();
                if (popup) {
                    QPainter p(&picture);
                    p.drawPixmap(topLeft, popup->grab());
                }
                if (page.finish)
                    page.finish(context);
                const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                         .arg(folder, page.name, toRaw(theme))
                                         .arg(size.width())
                                         .arg(size.height());
                if (!picture.save(file)) {
                    std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
                    return -1;
                }
                ++written;
            }
        }
    }
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never the user's own data: a data and settings folder of the run's own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());

    QApplication app(argc, argv);
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots")).absolutePath();
    QDir().mkpath(folder);
    motion::setReduceMotion(true);

    int result = 0;
    const int status = runApplication(app, [&](MainWindow& window, AppStore& store) {
        seedSampleProject(store, [&] {
            const int written = shoot(window, store, folder);
            if (written < 0)
                result = 1;
            else
                std::printf("screenshots: %d pictures in %s\n", written, qPrintable(folder));
            QCoreApplication::quit();
        });
    });
    return status != 0 ? status : result;
}
