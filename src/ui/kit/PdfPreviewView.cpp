#include "ui/kit/PdfPreviewView.h"

#include "platform/SeededHasher.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quorvane {

namespace {

constexpr double kNoZoomStep = 0.999;
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
const QMargins kPageBreakMargins(16, 0, 16, 0);

}  // namespace

PdfPreviewView::PdfPreviewView(QWidget* parent) : PdfPreviewView(Options{}, parent) {}

PdfPreviewView::PdfPreviewView(const Options& options, QWidget* parent)
    : QWidget(parent), m_options(options), m_view(new QPdfView(this)), m_document(new QPdfDocument(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // Clear background: QPdfView paints its gaps with the Dark role.
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Dark, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    m_view->setPalette(palette);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    // Registered once; it reports the pages the user turns to. Connected by name: the
    // navigator's meta-object would be the one symbol tying this view to QtPdf at load.
    connect(m_view->pageNavigator(), SIGNAL(currentPageChanged(int)), this, SLOT(reportCurrentPage()));
    applyDisplaySettings();
}

PdfPreviewView::~PdfPreviewView()
{
    m_view->setDocument(nullptr);
    m_document->close();
}

qint64 PdfPreviewView::dataFingerprint(const QByteArray& data)
{
    SeededHasher hasher;
    const qint64 n = data.size();
    hasher.combine(std::int64_t(n));
    if (n > 0) {
        hasher.combine(std::int64_t(quint8(data.front())));
        hasher.combine(std::int64_t(quint8(data.back())));
    }
    if (n >= 3) {
        const qint64 k = qMin<qint64>(n, 16);
        const qint64 step = qMax<qint64>(1, n / k);
        qint64 fed = 0;
        for (qint64 offset = 0; offset < n && fed < k; offset += step, ++fed)
            hasher.combine(std::int64_t(quint8(data[offset])));
    }
    return hasher.finalize();
}

void PdfPreviewView::applyDisplaySettings()
{
    // No horizontal strip in QPdfView: a horizontal direction turns pages one at a time.
    const bool continuous = m_options.displayMode == DisplayMode::singlePageContinuous
                            && m_options.displayDirection == Direction::vertical;
    m_view->setPageMode(continuous ? QPdfView::PageMode::MultiPage : QPdfView::PageMode::SinglePage);
    // Pages one at a time keep the top margin that centres them (see applyZoomStep).
    QMargins margins = kPageBreakMargins;
    if (!continuous)
        margins.setTop(m_view->documentMargins().top());
    m_view->setDocumentMargins(margins);
    m_view->setPageSpacing(continuous ? 12 : 0);
}

void PdfPreviewView::present(const QByteArray& data, std::optional<int> requestedPageIndex)
{
    applyDisplaySettings();
    const qint64 fingerprint = dataFingerprint(data);
    // The sampled fingerprint alone can miss a re-render of the same length: unchanged
    // means the same fingerprint and the same bytes.
    if (m_lastFingerprint == fingerprint && data == m_lastData) {
        if (requestedPageIndex && hasDocument() && *requestedPageIndex >= 0
            && *requestedPageIndex < documentPageCount() && currentPageIndex() != *requestedPageIndex)
            goToPage(*requestedPageIndex);
        return;
    }

    load(data);
    m_lastFingerprint = fingerprint;
    m_lastData = data;
    m_zoomStep.reset();
    if (!hasDocument())
        return;
    const int count = documentPageCount();
    QMetaObject::invokeMethod(this, [this, count] { Q_EMIT pageCountChanged(count); }, Qt::QueuedConnection);
    if (count > 0)
        goToPage(qBound(0, requestedPageIndex.value_or(0), count - 1));
    // Fitted first; the zoom step, when there is one, follows after this update.
    m_view->setZoomMode(m_view->pageMode() == QPdfView::PageMode::MultiPage ? QPdfView::ZoomMode::FitToWidth
                                                                             : QPdfView::ZoomMode::FitInView);
    if (m_options.zoomOutFactor < kNoZoomStep)
        m_zoomStep = m_options.zoomOutFactor;
    QMetaObject::invokeMethod(this, [this] { applyZoomStep(); }, Qt::QueuedConnection);
    reportCurrentPage();
}

void PdfPreviewView::load(const QByteArray& data)
{
    m_view->setDocument(nullptr);
    m_document->close();
    m_buffer.close();
    m_buffer.setData(data);
    m_buffer.open(QIODevice::ReadOnly);
    m_document->load(&m_buffer);
    ++m_loadCount;
    if (hasDocument())
        m_view->setDocument(m_document);
}

bool PdfPreviewView::hasDocument() const
{
    return m_document->status() == QPdfDocument::Status::Ready;
}

int PdfPreviewView::documentPageCount() const
{
    return hasDocument() ? m_document->pageCount() : 0;
}

int PdfPreviewView::currentPageIndex() const
{
    return m_view->pageNavigator()->currentPage();
}

void PdfPreviewView::goToPage(int index)
{
    m_view->pageNavigator()->jump(index, QPointF(), 0);
}

void PdfPreviewView::reportCurrentPage()
{
    if (!hasDocument())
        return;
    const int index = currentPageIndex();
    QMetaObject::invokeMethod(this, [this, index] { Q_EMIT currentPageIndexChanged(index); }, Qt::QueuedConnection);
}

void PdfPreviewView::applyZoomStep()
{
    if (!hasDocument() || documentPageCount() == 0)
        return;
    // The fitted scale of the current page, as QPdfView's FitInView computes it.
    const QSizeF points = m_document->pagePointSize(qMax(0, currentPageIndex()));
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double pixelsPerPoint = (screen ? screen->logicalDotsPerInch() : 72.0) / 72.0;
    const QSize viewport = m_view->viewport()->size();
    const double width = viewport.width() - kPageBreakMargins.left() - kPageBreakMargins.right();
    const double height = viewport.height() - m_view->pageSpacing();
    if (points.isEmpty() || width <= 0 || height <= 0)
        return;  // not laid out yet: the first resize applies it
    const bool single = m_view->pageMode() == QPdfView::PageMode::SinglePage;
    double fit = width / (points.width() * pixelsPerPoint);
    if (single)
        fit = qMin(fit, height / (points.height() * pixelsPerPoint));
    double scale = fit;
    if (m_zoomStep) {
        scale = qBound(kMinZoom, fit * *m_zoomStep, kMaxZoom);
        m_view->setZoomMode(QPdfView::ZoomMode::Custom);
        m_view->setZoomFactor(scale);
    }
    // A page shown on its own sits in the middle of the view, as it would on paper.
    QMargins margins = kPageBreakMargins;
    if (single)
        margins.setTop(qMax(0, qRound((viewport.height() - points.height() * pixelsPerPoint * scale) / 2)));
    m_view->setDocumentMargins(margins);
}

void PdfPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The step stays relative to the fitted size as the view is resized.
    applyZoomStep();
}

bool PdfPreviewView::eventFilter(QObject* watched, QEvent* event)
{
    // Page turning where pages are shown one at a time: wheel, arrows, page keys.
    if (m_view->pageMode() == QPdfView::PageMode::SinglePage && hasDocument()) {
        const int last = documentPageCount() - 1;
        if (event->type() == QEvent::Wheel && watched == m_view->viewport()) {
            const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
            m_wheelAccumulator += qAbs(delta.x()) > qAbs(delta.y()) ? delta.x() : delta.y();
            if (qAbs(m_wheelAccumulator) >= 120) {
                const int next = currentPageIndex() + (m_wheelAccumulator < 0 ? 1 : -1);
                m_wheelAccumulator = 0;
                goToPage(qBound(0, next, last));
            }
            return true;
        }
        if (event->type() == QEvent::KeyPress && watched == m_view) {
            std::optional<int> next;
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Right:
            case Qt::Key_Down:
            case Qt::Key_PageDown:
            case Qt::Key_Space:
                next = currentPageIndex() + 1;
                break;
            case Qt::Key_Left:
            case Qt::Key_Up:
            case Qt::Key_PageUp:
                next = currentPageIndex() - 1;
                break;
            case Qt::Key_Home:
                next = 0;
                break;
            case Qt::Key_End:
                next = last;
                break;
            default:
                break;
            }
            if (next) {
                goToPage(qBound(0, *next, last));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvane
