#pragma once

// The sheet in which the artist prepares the portfolio PDF: paper format, export
// language, the optional pages and their section titles on the left (or on top when
// narrow), a live preview of exactly the PDF the export will write on the right, and
// Save PDF in the footer. The preview re-renders whenever its signature (the portfolio's
// inputs plus a retry counter) changes; a result that arrives for an older signature is
// dropped. The sheet reports back only through its three callbacks.

#include "model/ExportOptions.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace quorvane {

class AppStore;
class ExportLanguagePopoverSelector;
class PdfPreviewView;
class SegmentedControl;
class SwitchRow;

class PortfolioExportSheetView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onClose;
        std::function<void()> onExport;
        std::function<void(SaveSection)> onRequestTitleCustomization;
    };

    // Wide (two columns) from this sheet width up.
    static constexpr int kWideLayoutMinWidth = 860;
    struct BodyLayout {
        bool wide = true;
        double optionsExtent = 0;  // the options column's width (wide) or height (narrow)
        bool operator==(const BodyLayout&) const = default;
    };
    static BodyLayout bodyLayout(double width, double height);

    PortfolioExportSheetView(AppStore& store, Callbacks callbacks, QWidget* parent = nullptr);
    ~PortfolioExportSheetView() override;

    // The languages offered, in menu order (by display name).
    QStringList exportLanguageOptions() const;

    // --- Preview
    QString previewSignature() const;
    void retryPreview();
    const std::optional<QByteArray>& previewData() const { return m_previewData; }
    qint64 previewPageIndex() const { return m_previewPageIndex; }
    qint64 previewPageCount() const { return m_previewPageCount; }
    std::optional<qint64> requestedPreviewPageIndex() const { return m_requestedPreviewPageIndex; }
    bool isPreviewRendering() const { return m_isPreviewRendering; }
    bool previewFailed() const { return m_previewFailed; }
    qint64 previewRetryToken() const { return m_previewRetryToken; }
    // Runs started so far (one per signature seen).
    int previewRunCount() const { return m_runCount; }
    PdfPreviewView* previewView() const { return m_pdfView; }

    // --- Page navigation
    void showPreviousPreviewPage();
    void showNextPreviewPage();
    void requestPreviewPage(qint64 index);
    bool canShowPreviousPage() const;
    bool canShowNextPage() const;

    // --- Pages, titles and export
    void selectAllPages();
    void deselectAllPages();
    void setPageIncluded(PortfolioExportSelectablePage page, bool included);
    QString pageTitle(PortfolioExportSelectablePage page) const;
    bool hasExportableContent(SaveSection section) const;
    QString pageStatusText(PortfolioExportSelectablePage page, bool isIncluded) const;
    bool showSectionTitle(PortfolioExportSelectablePage page) const;
    void setShowSectionTitle(PortfolioExportSelectablePage page, bool show);
    QString effectiveSectionTitle(PortfolioExportSelectablePage page) const;
    void requestTitleCustomization(SaveSection section);
    void performExport();
    bool isExportActionPending() const { return m_isExportActionPending; }

    // Re-reads the store now (changes are otherwise taken once per event-loop pass).
    void refreshNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct PageRow {
        PortfolioExportSelectablePage page;
        SwitchRow* toggle = nullptr;
        QWidget* titleRow = nullptr;
        SwitchRow* showTitle = nullptr;
        QAbstractButton* editTitle = nullptr;
    };

    void build();
    QWidget* buildOptions();
    QWidget* buildPreviewColumn();
    QWidget* buildPagesSection(QWidget* parent);
    void scheduleRefresh();
    void refresh();
    void retranslate();
    void applyLayout();
    void changeOptions(const std::function<void(ExportOptions&)>& change);

    void startPreviewIfStale();
    void renderPreview(const QString& signature);
    void setPreviewPageCount(qint64 count);
    void viewReportedPage(int index);
    void showPreviewState();
    QString text(const QString& key, const QVariantList& args = {}) const;

    AppStore& m_store;
    Callbacks m_callbacks;
    QStringList m_exportLanguages;

    std::optional<QByteArray> m_previewData;
    qint64 m_previewPageIndex = 0;
    qint64 m_previewPageCount = 0;
    std::optional<qint64> m_requestedPreviewPageIndex = 0;
    bool m_isPreviewRendering = true;
    bool m_previewFailed = false;
    qint64 m_previewRetryToken = 0;
    bool m_isExportActionPending = false;
    std::optional<QString> m_taskSignature;  // the signature the current run started with
    quint64 m_runGeneration = 0;              // a run publishes only while it is the latest
    int m_runCount = 0;
    bool m_refreshQueued = false;

    QLabel* m_title = nullptr;
    QAbstractButton* m_close = nullptr;
    QBoxLayout* m_body = nullptr;
    QScrollArea* m_options = nullptr;
    QWidget* m_bodyDivider = nullptr;
    QWidget* m_previewColumn = nullptr;
    QLabel* m_formatCaption = nullptr;
    SegmentedControl* m_format = nullptr;
    QLabel* m_languageCaption = nullptr;
    ExportLanguagePopoverSelector* m_language = nullptr;
    QLabel* m_pagesCaption = nullptr;
    QLabel* m_pagesCount = nullptr;
    QAbstractButton* m_selectAll = nullptr;
    QAbstractButton* m_deselectAll = nullptr;
    QList<PageRow> m_rows;
    QLabel* m_previewTitle = nullptr;
    QStackedWidget* m_previewStates = nullptr;
    QWidget* m_loadingState = nullptr;
    QLabel* m_loadingText = nullptr;
    QWidget* m_errorState = nullptr;
    QLabel* m_errorText = nullptr;
    QAbstractButton* m_retry = nullptr;
    PdfPreviewView* m_pdfView = nullptr;
    QAbstractButton* m_previous = nullptr;
    QLabel* m_pageCounter = nullptr;
    QLabel* m_charactersWithoutFont = nullptr;
    QAbstractButton* m_next = nullptr;
    QAbstractButton* m_export = nullptr;
};

}  // namespace quorvane
