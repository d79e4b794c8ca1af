#pragma once

// The screenshot driver's pages. Each screen registers its pages from a source file of
// its own with QUORVANE_SCREENSHOT_PAGES; the driver shows every page in light and dark at
// each window size and writes one PNG per picture.

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

namespace quorvane {

class AppStore;
class MainWindow;
class RootTabView;

struct ShotContext {
    MainWindow& window;
    AppStore& store;
    RootTabView& root;
};

struct ShotPage {
    QString name;  // the file name's stem, e.g. "workspace-cv"
    // Brings the window to the page's state (from any earlier page's state).
    std::function<void(ShotContext&)> prepare;
    // A popup to paint over the window (an open menu), with its top-left corner in
    // window coordinates; none for most pages.
    std::function<QWidget*(ShotContext&, QPoint& topLeft)> popup;
    // Undoes what only this page shows (closes its popup).
    std::function<void(ShotContext&)> finish;
    // Shows work in progress on purpose: the driver does not wait for thumbnails and previews.
    bool showsLoading = false;
};

using PageProvider = std::function<QList<ShotPage>()>;
bool registerScreenshotPages(int order, PageProvider provider);
QList<ShotPage> allScreenshotPages();
// The page in `language` (its name ends in "-<language>"); the language before comes back after.
ShotPage inLanguage(ShotPage page, const QString& language);

}  // namespace quorvane

#define QUORVANE_SCREENSHOT_CONCAT2(a, b) a##b
#define QUORVANE_SCREENSHOT_CONCAT(a, b) QUORVANE_SCREENSHOT_CONCAT2(a, b)
// Registers `provider` (a function returning QList<ShotPage>); `order` sorts the groups.
#define QUORVANE_SCREENSHOT_PAGES(order, provider)                                   \
    static const bool QUORVANE_SCREENSHOT_CONCAT(quorvaneShotPages, __LINE__) = \
        ::quorvane::registerScreenshotPages(order, provider)
