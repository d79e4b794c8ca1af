/*
 * Watches the store's CV and details and keeps a flag telling whether the rendered CV is longer
 * than two pages. A change of either emits changed() at once and restarts a debounce delay, after
 * which the PDF is rendered through the store's render cache. Each scheduled check has its own
 * cancel flag and generation number, so only the latest one may change the flag.
 */
#include "ui/cv/CVEditorViewModel.h"

#include "store/AppStore.h"
#include "store/RenderService.h"
#include "ui/kit/Delay.h"

namespace quorvane {

CVEditorViewModel::CVEditorViewModel(AppStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_lastCV(store.snapshot().cv)
    , m_lastDetails(store.snapshot().details)
    , m_delay(new Delay(this))
{
    // Each subscription hears the current value once when it is made.
    handleChange();
    handleChange();
    connect(&m_store, &AppStore::snapshotChanged, this, [this] {
        const StudioSnapshot& snapshot = m_store.snapshot();
        // Comparing with the last copies filters out snapshot changes that touch neither part. If
        // both changed, the second delay replaces the first.
        if (snapshot.cv != m_lastCV) {
            m_lastCV = snapshot.cv;
            handleChange();
        }
        if (snapshot.details != m_lastDetails) {
            m_lastDetails = snapshot.details;
            handleChange();
        }
    });
    scheduleLongPdfWarningCheck(0);
}

CVEditorViewModel::~CVEditorViewModel()
{
    // The flag is shared with the check, so it outlives this object.
    if (m_cancelled)
        *m_cancelled = true;
}

void CVEditorViewModel::handleChange()
{
    Q_EMIT changed();
    scheduleLongPdfWarningCheck(kDebounceMs);
}

void CVEditorViewModel::scheduleLongPdfWarningCheck(int delayMs)
{
    if (m_cancelled)
        *m_cancelled = true;
    const qint64 generation = ++m_generation;
    auto cancelled = std::make_shared<bool>(false);
    m_cancelled = cancelled;
    // A check still sleeping is simply replaced; one already rendering is dropped on return.
    m_delay->start(delayMs, [this, generation, cancelled] { runCheck(generation, cancelled); });
}

void CVEditorViewModel::runCheck(qint64 generation, const std::shared_ptr<bool>& cancelled)
{
    if (*cancelled)
        return;
    AppStore* store = &m_store;
    const QString key = store->renders().documentRenderKey(SaveSection::cv);
    store->renders().cachedPdfRender(key, [store] { return store->renders().renderDocumentPDF(SaveSection::cv); })
        .then(this, [this, generation, cancelled](const PdfRenderResult& result) {
            if (*cancelled || generation != m_generation)
                return;
            const bool found = result.warnings.contains(PdfWarning::cvLongerThanTwoPages);
            // An unchanged answer emits nothing, which spares listeners a refresh.
            if (found == m_hasLongPdfWarning)
                return;
            m_hasLongPdfWarning = found;
            Q_EMIT changed();
        });
}

}  // namespace quorvane
