#pragma once

// The painted pieces of the artworks tab: the count and selection pills, the legacy
// overflow banner, the empty page and the wide add panel.

#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>

#include <functional>

namespace quorvane {

namespace works_view {

// The warning colours stay those of the light appearance in both appearances.
inline QColor fixedWarning(AppPalette::Role role)
{
    return AppPalette::color(role, Appearance::light);
}

// A capsule with a one-line text: the count pill and the selection pill.
class Pill : public PlainLabel {
public:
    explicit Pill(QWidget* parent) : PlainLabel(parent)
    {
        setFont(kitFont(15, QFont::DemiBold));
        setContentsMargins(10, 6, 10, 6);
        setAlignment(Qt::AlignCenter);
    }
    enum class Look { normal, warning, accent };
    void setLook(Look look)
    {
        if (look == m_look && m_lookSet)
            return;
        m_lookSet = true;
        m_look = look;
        applyTextColor(look == Look::warning ? fixedWarning(AppPalette::Role::warning) : AppPalette::textPrimary());
        update();
    }
    void setPillText(const QString& value)
    {
        setText(value);
        setAccessibleName(value);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill;
        QPen pen;
        switch (m_look) {
        case Look::warning:
            fill = fixedWarning(AppPalette::Role::warningBackground);
            pen = QPen(fixedWarning(AppPalette::Role::warningBorder), 0.5);
            break;
        case Look::accent:
            fill = AppPalette::color(AppPalette::Role::accent, 0.14);
            pen = QPen(AppPalette::color(AppPalette::Role::accent, 0.5), 0.8);
            break;
        case Look::normal:
            fill = AppPalette::surface();
            pen = QPen(AppPalette::border(), 1);
            break;
        }
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        paintRoundedCard(p, r, fill, pen, r.height() / 2);
        p.end();
        if (m_look != Look::warning)
            applyTextColor(AppPalette::textPrimary());
        QLabel::paintEvent(event);
    }

private:
    // A new style sheet repaints the label: set only when the colour changes, or every
    // paint would ask for the next one.
    void applyTextColor(const QColor& color)
    {
        if (color == m_textColor)
            return;
        m_textColor = color;
        setTextColor(this, color);
    }

    Look m_look = Look::normal;
    bool m_lookSet = false;
    QColor m_textColor;
};

// The legacy overflow banner: fixed warning colours in both appearances.
class LegacyBanner : public QWidget {
public:
    explicit LegacyBanner(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = fixedWarning(AppPalette::Role::warningBackground);
        fill.setAlphaF(0.72f);
        paintRoundedCard(p, QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), fill,
                         QPen(fixedWarning(AppPalette::Role::warningBorder), 0.8), 12);
    }
};

// The page without artworks: the add row is clamp(w - 48, 0, 560) wide, w the width inside
// the insets of 20. It follows the page's own width: the page is laid out after the screen
// around it, so a width read from it earlier is its default one.
class EmptyPage : public QWidget {
public:
    explicit EmptyPage(QWidget* parent) : QWidget(parent), rowHost(new QWidget(this)) {}
    QWidget* const rowHost;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        rowHost->setFixedWidth(std::clamp(width() - 40 - 48, 0, 560));
    }
};

}  // namespace works_view

// The wide add panel: the add menu's face (a drop target) and the library button.
class WorksAddPanel : public QAbstractButton {
public:
    WorksAddPanel(const QString& symbol, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setMinimumHeight(74);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setTitle(const QString& title)
    {
        if (title == text())
            return;
        setText(title);
        setAccessibleName(title);
        updateGeometry();
        update();
    }
    bool isDropTarget() const { return m_dropTarget; }
    std::function<bool(const QMimeData*)> onDrop;
    std::function<bool(const QMimeData*)> accepts;

    QSize sizeHint() const override { return QSize(240, 74); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        const QFontMetrics metrics(kitFont(16, QFont::DemiBold));
        const int textWidth = std::max(40, w - 36 - 30);
        const int textHeight = metrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text()).height();
        return std::max(74, textHeight + 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = AppPalette::accent();
        paintRoundedCard(p, QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7),
                         AppPalette::color(AppPalette::Role::accent, m_dropTarget ? 0.24 : 0.14),
                         m_dropTarget ? QPen(accent, 1.4) : QPen(AppPalette::color(AppPalette::Role::accent, 0.45), 1.0), 12);
        const QFont font = kitFont(16, QFont::DemiBold);
        const QFontMetrics metrics(font);
        const int available = std::max(40, width() - 36 - 30);
        const QRect textBox = metrics.boundingRect(QRect(0, 0, available, 1000), Qt::TextWordWrap | Qt::AlignCenter, text());
        const int total = 20 + 10 + textBox.width();
        const int x = (width() - total) / 2;
        const QPixmap icon = tintedIcon(m_symbol, accent, 20, devicePixelRatioF());
        p.drawPixmap(x, (height() - 20) / 2, icon);
        p.setFont(font);
        p.setPen(AppPalette::textPrimary());
        p.drawText(QRect(x + 30, (height() - textBox.height()) / 2, textBox.width() + 1, textBox.height()),
                   Qt::TextWordWrap | Qt::AlignCenter, text());
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!accepts || !accepts(event->mimeData()))
            return event->ignore();
        m_dropTarget = true;
        update();
        event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent* event) override
    {
        m_dropTarget = false;
        update();
        event->accept();
    }
    void dropEvent(QDropEvent* event) override
    {
        m_dropTarget = false;
        update();
        if (onDrop && onDrop(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    QString m_symbol;
    bool m_dropTarget = false;
};

}  // namespace quorvane
