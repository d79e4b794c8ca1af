/*
 * Plans a web CV import on the thread that reads the file, so that the main thread has little left
 * to do. captureCurrentData stores the details, CV, year and context future; the function from
 * planningReader reads the bytes, plans against that copy and files the result; prepareWebCVImport
 * claims it by comparing bytes, or plans through the store if nothing matches. The calls therefore
 * run in the order capture, read, prepare.
 */
#include "ui/cv/WebCVBackgroundPlanning.h"

#include "store/AppStore.h"
#include "store/WebCVImports.h"
#include "webcv/WebCVFileReading.h"
#include "webcv/WebCVImportPlanning.h"

#include <QDateTime>

#include <mutex>

namespace quorvane {

// Owned jointly by the host and the readers it hands out, so a read still running when the host is
// destroyed has a valid place to write. The mutex guards both next and planned.
struct WebCVBackgroundPlanning::Shared {
    struct Inputs {
        ArtistDetails details;
        CVData cv;
        int year = 0;
        std::shared_future<WebCVPersistenceContext> context;
    };
    struct Planned {
        QByteArray bytes;
        std::optional<WebCVImportPlan> plan;
        std::exception_ptr error;
        std::shared_future<WebCVPersistenceContext> context;  // ready
    };

    std::mutex mutex;
    Inputs next;
    QList<Planned> planned;  // the latest reads, newest last

    // Searches from the newest plan back and removes the match: a plan serves one prepare, and of
    // two reads of the same bytes the later one wins.
    std::optional<Planned> take(const QByteArray& bytes)
    {
        std::lock_guard lock(mutex);
        for (qsizetype i = planned.size() - 1; i >= 0; --i) {
            if (planned[i].bytes == bytes) {
                Planned found = planned.takeAt(i);
                return found;
            }
        }
        return std::nullopt;
    }
};

WebCVBackgroundPlanning::WebCVBackgroundPlanning(AppStore& store, WebCVFileReader reader)
    : m_store(store)
    , m_shared(std::make_shared<Shared>())
{
    m_reader = reader ? std::move(reader) : WebCVFileReader([](const QString& path) { return readWebCVFile(path); });
}

WebCVBackgroundPlanning::~WebCVBackgroundPlanning() = default;

WebCVFileReader WebCVBackgroundPlanning::planningReader() const
{
    // Captures the shared state and the read function by value, not this. An exception from read
    // goes to the caller and stores nothing.
    return [shared = m_shared, read = m_reader](const QString& path) {
        QByteArray bytes = read(path);
        Shared::Inputs inputs;
        {
            std::lock_guard lock(shared->mutex);
            inputs = shared->next;
        }
        Shared::Planned planned{bytes, std::nullopt, nullptr, inputs.context};
        try {
            planned.plan = makeWebCVImportPlan(bytes, inputs.details, inputs.cv, inputs.year);
        } catch (...) {
            // Kept, not thrown: the reader still returns the bytes, and prepareWebCVImport throws
            // the error to its caller.
            planned.error = std::current_exception();
        }
        // The storage context is read behind the queued saves: waited for here, off the
        // main thread.
        if (planned.context.valid())
            planned.context.wait();
        std::lock_guard lock(shared->mutex);
        shared->planned.append(std::move(planned));
        // Bounds the memory, since entries hold file bytes and plans: a third read drops the
        // oldest.
        while (shared->planned.size() > 2)
            shared->planned.removeFirst();
        return bytes;
    };
}

void WebCVBackgroundPlanning::captureCurrentData()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->next.details = m_store.snapshot().details;
    m_shared->next.cv = m_store.snapshot().cv;
    m_shared->next.year = QDateTime::fromMSecsSinceEpoch(m_store.now().millisecondsSince1970()).date().year();
    m_shared->next.context = m_store.webCVImports().readWebCVPersistenceContext();
}

QString WebCVBackgroundPlanning::currentProjectID() const
{
    return m_store.project().id;
}

ArtistDetails WebCVBackgroundPlanning::currentDetails() const
{
    return m_store.snapshot().details;
}

CVData WebCVBackgroundPlanning::currentCV() const
{
    return m_store.snapshot().cv;
}

QString WebCVBackgroundPlanning::currentCVTitle() const
{
    return m_store.snapshot().cvTitle;
}

WebCVPreparedImport WebCVBackgroundPlanning::prepareWebCVImport(const QByteArray& data)
{
    std::optional<Shared::Planned> planned = m_shared->take(data);
    if (!planned || !planned->context.valid())
        return m_store.webCVImports().prepareWebCVImport(data);  // not read through this host: plan here
    // The reader has already waited for this future, so get() doesn't block. If reading the
    // context failed, it throws here, ahead of any planning error.
    WebCVPersistenceContext context = planned->context.get();
    if (planned->error)
        std::rethrow_exception(planned->error);
    WebCVPreparedImport prepared;
    prepared.context = std::move(context);
    prepared.plan = std::move(*planned->plan);
    prepared.project = m_store.project();
    prepared.cvTitle = m_store.snapshot().cvTitle;
    return prepared;
}

void WebCVBackgroundPlanning::applyWebCVImport(const WebCVPreparedImport& prepared, WebCVImportChoice identity,
                                               WebCVImportChoice cv, std::function<void(std::exception_ptr)> completion)
{
    m_store.webCVImports().applyWebCVImport(prepared, identity, cv, std::move(completion));
}

}  // namespace quorvane
