#pragma once

// The window's in-window containers: the dialog (a card with a heading over a dimmed
// backdrop) and the inset panel (a rounded panel floating over the workspace).

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quorvane {

class IconButton;

// Never closes itself: the backdrop, the close button and Escape call `onClose` (when
// given); the presenter removes the dialog.
class DialogOverlay : public QWidget {
    Q_OBJECT

public:
    struct Config {
        QString title;
        std::optional<QString> message;
        bool isCritical = false;
        int dialogOffsetX = 0;
        int width = 400;
        std::optional<int> minHeight;
        std::optional<int> maxHeight;
        bool scrollableContent = false;
        QMargins contentInsets{16, 16, 16, 16};
        std::optional<QString> closeButtonTitle;
        std::function<void()> onClose;
    };

    // Takes `content` (reparented).
    DialogOverlay(Config config, QWidget* content, QWidget* parent = nullptr);

    // Its title and the close button's name, in a new interface language.
    void setTitles(const QString& title, const QString& closeButtonTitle);
    QWidget* card() const { return m_card; }
    IconButton* closeButton() const { return m_close; }
    QLabel* titleLabel() const { return m_title; }
    // The card's rectangle in a dialog of `size`.
    QRect cardRect(const QSize& size) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Config m_config;
    QWidget* m_card;
    QLabel* m_title;
    IconButton* m_close = nullptr;
    bool m_pressedOnBackdrop = false;
};

// A floating panel: `content` framed to at most maxWidth by maxHeight (0 = unbounded),
// `margin` from the window's edges, on the background with a rounded border.
class CatalystInsetPanel : public QWidget {
    Q_OBJECT

public:
    CatalystInsetPanel(int maxWidth, int maxHeight, int margin, QWidget* content, QWidget* parent = nullptr);

    QRect panelRect(const QSize& size) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_maxWidth;
    int m_maxHeight;
    int m_margin;
    QWidget* m_frame;
    QPointer<QWidget> m_content;
};

}  // namespace quorvane
