#pragma once

// A PDF that exists only as bytes, shown page by page. The owner hands the bytes in with
// `present` as often as it likes; the view reloads only when they changed, then shows the
// requested (or first) page, zooms out once by the owner's factor and reports the page
// count and the shown page through its signals (queued, never during `present`).

#include <QBuffer>
#include <QByteArray>
#include <QWidget>

#include <optional>

class QPdfDocument;
class QPdfView;

namespace quorvane {

class PdfPreviewView : public QWidget {
    Q_OBJECT

public:
    enum class DisplayMode { singlePage, singlePageContinuous };
    enum class Direction { vertical, horizontal };
    struct Options {
        // Applied once to the fitted scale of each new document; >= 0.999 means none.
        double zoomOutFactor = 1.0;
        DisplayMode displayMode = DisplayMode::singlePageContinuous;
        Direction displayDirection = Direction::vertical;
    };

    explicit PdfPreviewView(QWidget* parent = nullptr);
    explicit PdfPreviewView(const Options& options, QWidget* parent = nullptr);
    ~PdfPreviewView() override;

    // Mode and direction take effect at the next `present`, the factor at the next reload.
    void setOptions(const Options& options) { m_options = options; }
    const Options& options() const { return m_options; }

    // The bytes to show and the page the owner wants (zero-based).
    void present(const QByteArray& data, std::optional<int> requestedPageIndex = std::nullopt);

    // A cheap fingerprint of PDF bytes: the length, the end bytes and at most 16 evenly
    // spaced bytes, hashed with this run's seed. Equal bytes give equal fingerprints.
    static qint64 dataFingerprint(const QByteArray& data);

    bool hasDocument() const;
    int documentPageCount() const;
    int currentPageIndex() const;
    // How many documents were loaded so far (a reload counts).
    int loadCount() const { return m_loadCount; }
    QPdfView* pdfView() const { return m_view; }

Q_SIGNALS:
    void pageCountChanged(int pageCount);
    void currentPageIndexChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyDisplaySettings();
    void load(const QByteArray& data);
    void goToPage(int index);
    void applyZoomStep();

private Q_SLOTS:
    void reportCurrentPage();

private:
    Options m_options;
    QPdfView* m_view;
    QPdfDocument* m_document;
    QBuffer m_buffer;  // outlives the document's use of it
    std::optional<qint64> m_lastFingerprint;
    QByteArray m_lastData;
    std::optional<double> m_zoomStep;  // the factor applied to the loaded document
    int m_loadCount = 0;
    int m_wheelAccumulator = 0;
};

}  // namespace quorvane
