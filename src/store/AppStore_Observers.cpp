/*
 * Connects the store to system and application events: locale, memory, power, heat, activation and
 * quitting. Except for quitting, each signal posts its reaction to the main thread through one
 * helper, and the reaction then works on the store's private parts. Power, heat and activation
 * changes all lead to the same question, whether import finalization may run now. Quitting is
 * handled within the signal itself.
 */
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
    // The weak pointer is tested when the posted reaction runs, not when the signal arrives, since
    // the store can be destroyed between the two.
    QPointer<AppStore> weak(store);
    return [weak, reaction = std::move(reaction)] {
        runOnMainThread([weak, reaction] {
            if (weak)
                reaction(*weak);
        });
    };
}

}  // namespace

void AppStore::Private::registerLocaleAndMemoryObservers()
{
    // `q` is the connection's context object, so Qt drops the connection when the store is
    // destroyed.
    localeDidChangeObserver = QObject::connect(
        &AppLifecycle::shared(), &AppLifecycle::localeChanged, &q,
        spawnFinalizationObserverTask(&q, [](AppStore& s) { s.d->handleLocaleChange(); }));
    memoryWarningObserver = QObject::connect(
        &ProcessInfo::shared(), &ProcessInfo::memoryWarning, &q,
        spawnFinalizationObserverTask(&q, [](AppStore& s) { s.d->handleMemoryWarning(); }));
}

void AppStore::Private::registerAppStateObservers()
{
    // Neither power nor thermal reactions carry a value: the evaluation is simply asked to run
    // again after the change.
    lowPowerObserver = QObject::connect(&ProcessInfo::shared(), &ProcessInfo::powerStateChanged, &q,
                                        spawnFinalizationObserverTask(&q, [](AppStore& s) {
                                            s.d->m_imports->evaluateImportFinalizationRunState();
                                        }));
    thermalObserver = QObject::connect(&ProcessInfo::shared(), &ProcessInfo::thermalStateChanged, &q,
                                       spawnFinalizationObserverTask(&q, [](AppStore& s) {
                                           s.d->m_imports->evaluateImportFinalizationRunState();
                                       }));
    didBecomeActiveObserver = QObject::connect(&AppLifecycle::shared(), &AppLifecycle::didBecomeActive, &q,
                                               spawnFinalizationObserverTask(&q, [](AppStore& s) {
                                                   // The active flag is set before the evaluation, so
                                                   // that the evaluation follows the new state and not
                                                   // the previous one.
                                                   s.d->m_imports->setAppActive(true);
                                                   s.d->m_imports->evaluateImportFinalizationRunState();
                                               }));
    willResignActiveObserver = QObject::connect(&AppLifecycle::shared(), &AppLifecycle::willResignActive, &q,
                                                spawnFinalizationObserverTask(&q, [](AppStore& s) {
                                                    // Going inactive also gives up PDF renders, between
                                                    // recording the new state and evaluating the imports
                                                    // again.
                                                    s.d->m_imports->setAppActive(false);
                                                    s.d->m_renders->abandonPdfRendersOnResignActive();
                                                    s.d->m_imports->evaluateImportFinalizationRunState();
                                                }));
    // A program here can quit without going inactive first (window closed, Ctrl+Q, logout,
    // SIGTERM): pending saves are written then too. Direct: the event loop is ending.
    if (auto* app = QCoreApplication::instance())
        willTerminateObserver = QObject::connect(app, &QCoreApplication::aboutToQuit, &q,
                                        [this] { handleApplicationWillTerminate(); });
}

void AppStore::Private::handleApplicationWillTerminate()
{
    m_saves->flushOnExit();
}

void AppStore::Private::handleLocaleChange()
{
    // A language set in `m_uiLanguage` takes precedence over the system's, so a locale change is
    // announced only when none is set.
    if (!m_uiLanguage)
        emitChanged(&AppStore::uiLanguageChanged);  // the views read currentUILanguage() again
}

void AppStore::Private::handleMemoryWarning()
{
    m_renders->clearCaches();
}

}  // namespace quorvane
