#include "store/AppStorePrivate.h"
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
    d->localeDidChangeObserver = connect(&AppLifecycle::shared(), &AppLifecycle::localeChanged, this,
                                      spawnFinalizationObserverTask(this, [](AppStore& s) { s.handleLocaleChange(); }));
    d->memoryWarningObserver = connect(&ProcessInfo::shared(), &ProcessInfo::memoryWarning, this,
                                    spawnFinalizationObserverTask(this, [](AppStore& s) { s.handleMemoryWarning(); }));
}

void AppStore::registerAppStateObservers()
{
    d->lowPowerObserver = connect(&ProcessInfo::shared(), &ProcessInfo::powerStateChanged, this,
                               spawnFinalizationObserverTask(this, [](AppStore& s) {
                                   s.m_imports->evaluateImportFinalizationRunState();
                               }));
    d->thermalObserver = connect(&ProcessInfo::shared(), &ProcessInfo::thermalStateChanged, this,
                              spawnFinalizationObserverTask(this, [](AppStore& s) {
                                  s.m_imports->evaluateImportFinalizationRunState();
                              }));
    d->didBecomeActiveObserver = connect(&AppLifecycle::shared(), &AppLifecycle::didBecomeActive, this,
                                      spawnFinalizationObserverTask(this, [](AppStore& s) {
                                          s.m_imports->isAppActiveForFinalization = true;
                                          s.m_imports->evaluateImportFinalizationRunState();
                                      }));
    d->willResignActiveObserver = connect(&AppLifecycle::shared(), &AppLifecycle::willResignActive, this,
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
        d->willTerminateObserver = connect(app, &QCoreApplication::aboutToQuit, this,
                                        [this] { handleApplicationWillTerminate(); });
}

void AppStore::handleApplicationWillTerminate()
{
    m_saves->flushOnExit();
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
    clearPdfRenderCache();
}

void PackageImports::resumePendingImportFinalization()
{
    const QStringList ids = m_store.userDefaults.stringListValue(settings_keys::importFinalizationPendingIDs).value_or(QStringList());
    if (ids.isEmpty())
        return;
    QSet<QString> present;
    for (const Artwork& a : m_store.m_snapshot.artworks.images)
        present.insert(a.id);
    QList<ImportFinalizationJob> kept;
    for (const QString& id : ids) {
        if (present.contains(id))
            kept.append(ImportFinalizationJob{id});
    }
    if (kept.isEmpty()) {
        m_store.userDefaults.remove(settings_keys::importFinalizationPendingIDs);
        return;
    }
    pendingImportFinalizationJobs = kept;
    m_store.setImportFinalizationStatus(ImportFinalizationStatus{0, qint64(kept.size()), false, std::nullopt});
    evaluateImportFinalizationRunState();
}

}  // namespace quorvane
