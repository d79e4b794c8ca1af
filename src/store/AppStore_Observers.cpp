#include "store/AppStore.h"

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
                                   s.evaluateImportFinalizationRunState();
                               }));
    thermalObserver = connect(&ProcessInfo::shared(), &ProcessInfo::thermalStateChanged, this,
                              spawnFinalizationObserverTask(this, [](AppStore& s) {
                                  s.evaluateImportFinalizationRunState();
                              }));
    didBecomeActiveObserver = connect(&AppLifecycle::shared(), &AppLifecycle::didBecomeActive, this,
                                      spawnFinalizationObserverTask(this, [](AppStore& s) {
                                          s.isAppActiveForFinalization = true;
                                          s.evaluateImportFinalizationRunState();
                                      }));
    willResignActiveObserver = connect(&AppLifecycle::shared(), &AppLifecycle::willResignActive, this,
                                       spawnFinalizationObserverTask(this, [](AppStore& s) {
                                           s.isAppActiveForFinalization = false;
                                           s.latestPreviewRequestID += 1;
                                           s.setIsPdfRendering(false);
                                           for (const auto& task : std::as_const(s.inFlightPdfRenders))
                                               task.cancel();
                                           s.inFlightPdfRenders.clear();
                                           s.evaluateImportFinalizationRunState();
                                       }));
    // A program here can quit without going inactive first (window closed, Ctrl+Q, logout,
    // SIGTERM): pending saves are written then too. Direct: the event loop is ending.
    if (auto* app = QCoreApplication::instance())
        willTerminateObserver = connect(app, &QCoreApplication::aboutToQuit, this,
                                        [this] { handleApplicationWillTerminate(); });
}

void AppStore::handleApplicationWillTerminate()
{
    flushPendingSaves(false);
    // Writes that were queued before the flush must reach the database before exit.
    drainSaveQueue();
}

void AppStore::handleLocaleChange()
{
    if (!m_uiLanguage)
        emitChanged(&AppStore::uiLanguageChanged);  // the views read currentUILanguage() again
}

void AppStore::handleMemoryWarning()
{
    imageDataCache.clear();
    imageDataCacheKeys.clear();
    clearPdfRenderCache();
}

void AppStore::resumePendingImportFinalization()
{
    const QStringList ids = userDefaults.stringListValue(settings_keys::importFinalizationPendingIDs).value_or(QStringList());
    if (ids.isEmpty())
        return;
    QSet<QString> present;
    for (const Artwork& a : m_snapshot.artworks.images)
        present.insert(a.id);
    QList<ImportFinalizationJob> kept;
    for (const QString& id : ids) {
        if (present.contains(id))
            kept.append(ImportFinalizationJob{id});
    }
    if (kept.isEmpty()) {
        userDefaults.remove(settings_keys::importFinalizationPendingIDs);
        return;
    }
    pendingImportFinalizationJobs = kept;
    setImportFinalizationStatus(ImportFinalizationStatus{0, qint64(kept.size()), false, std::nullopt});
    evaluateImportFinalizationRunState();
}

}  // namespace quorvane
