#pragma once

// A rendered PDF in a large card over a dimmed backdrop that fills the parent (the
// window's overlay layer). While the bytes are absent the card shows a spinner. The
// overlay never closes itself: the close button and Escape emit closeRequested, and the
// presenter removes it. Every new document opens at its first page.

#include <QByteArray>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace quorvane {

class AppStore;
class IconButton;
class PdfPreviewView;

class PdfPreviewOverlay : public QWidget {
    Q_OBJECT

public:
    // The preview's page state; it starts at the first page and is reset whenever the bytes change.
    struct PageState {
        int currentPageIndex = 0;
        int pageCount = 0;
        std::optional<int> requestedPageIndex = 0;  // a new overlay opens at the first page
        qint64 pdfDataFingerprint = 0;
    };

    explicit PdfPreviewOverlay(AppStore& store, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The bytes, or none while the presenter renders.
    void setPdfData(const std::optional<QByteArray>& data);
    // The presenter's flag; the spinner shows exactly while the bytes are absent.
    void setRendering(bool rendering) { m_rendering = rendering; }

    const PageState& pageState() const { return m_state; }
    bool isShowingPlaceholder() const;
    PdfPreviewView* preview() const { return m_preview; }
    QLabel* titleLabel() const { return m_title; }
    IconButton* closeButton() const { return m_close; }

    // The card for an offered size: max(W - 32, 320) by max(H - 32, 320), centred.
    static QRect cardRect(const QSize& offered);

Q_SIGNALS:
    void closeRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resetPageState();
    void refreshContent(bool animated);
    void layoutCard();
    void retranslate();

    AppStore& m_store;
    QString m_titleText;
    std::optional<QByteArray> m_data;
    bool m_rendering = false;
    PageState m_state;
    QWidget* m_card;
    QLabel* m_title;
    IconButton* m_close;
    QStackedWidget* m_content;
    PdfPreviewView* m_preview;
    QWidget* m_placeholder;
    QLabel* m_placeholderText;
};

}  // namespace quorvane
