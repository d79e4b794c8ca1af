#include "store/AppStore.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"

#include "platform/ProcessInfo.h"
#include "store/SettingsKeys.h"

#include <QCoreApplication>
#include <QPointer>

namespace quorvane {

namespace {

// Each reaction runs later on the main thread and only while the store exists.
std::function<void()> spawnFinalizationObserverTask(AppStore* store, std::function<void(AppStore&)> reaction)
{
    QPointer<AppStore> weak(store);
    return [weak, reaction = std::move(reaction)] {
        runOnMainThread([weak, reaction] {
            if (weak)
                reaction(*weak);
        });
    };
}

}  // namespace

void AppStore::registerLocaleAndMemoryObservers()
{
    localeDidChangeObserver = connect(&AppLifecycle::shared(), &AppLifecycle::localeChanged, this,
                                      spawnFinalizationObserverTask(this, [](AppStore& s) { s.handleLocaleChange(); }));
    memoryWarningObserver = connect(&ProcessInfo::shared(), &ProcessInfo::memoryWarning, this,
                                    spawnFinalizationObserverTask(this, [](AppStore& s) { s.handleMemoryWarning(); }));
}

void AppStore::registerAppStateObservers()
{
    lowPowerObserver = connect(&ProcessInfo::shared(), &ProcessInfo::powerStateChanged, this,
                               spawnFinalizationObserverTask(this, [](AppStore& s) {
                                   s.m_imports->evaluateImportFinalizationRunState();
                               }));
    thermalObserver = connect(&ProcessInfo::shared(), &ProcessInfo::thermalStateChanged, this,
                              spawnFinalizationObserverTask(this, [](AppStore& s) {
                                  s.m_imports->evaluateImportFinalizationRunState();
                              }));
    didBecomeActiveObserver = connect(&AppLifecycle::shared(), &AppLifecycle::didBecomeActive, this,
                                      spawnFinalizationObserverTask(this, [](AppStore& s) {
                                          s.m_imports->isAppActiveForFinalization = true;
                                          s.m_imports->evaluateImportFinalizationRunState();
                                      }));
    willResignActiveObserver = connect(&AppLifecycle::shared(), &AppLifecycle::willResignActive, this,
                                       spawnFinalizationObserverTask(this, [](AppStore& s) {
                                           s.m_imports->isAppActiveForFinalization = false;
                                           s.m_renders->latestPreviewRequestID += 1;
                                           s.setIsPdfRendering(false);
                                           for (const auto& task : std::as_const(s.m_renders->inFlightPdfRenders))
                                               task.cancel();
                                           s.m_renders->inFlightPdfRenders.clear();
                                           s.m_imports->evaluateImportFinalizationRunState();
                                       }));
    // A program here can quit without going inactive first (window closed, Ctrl+Q, logout,
    // SIGTERM): pending saves are written then too. Direct: the event loop is ending.
    if (auto* app = QCoreApplication::instance())
        willTerminateObserver = connect(app, &QCoreApplication::aboutToQuit, this,
                                        [this] { handleApplicationWillTerminate(); });
}

void AppStore::handleApplicationWillTerminate()
{
    m_saves->flushPendingSaves(false);
    // Writes that were queued before the flush must reach the database before exit.
    m_saves->drainSaveQueue();
}

void AppStore::handleLocaleChange()
{
    if (!m_uiLanguage)
        emitChanged(&AppStore::uiLanguageChanged);  // the views read currentUILanguage() again
}

void AppStore::handleMemoryWarning()
{
    m_renders->imageDataCache.clear();
    m_renders->imageDataCacheKeys.clear();
    m_renders->clearPdfRenderCache();
}

}  // namespace quorvane
