#pragma once

// Small painted pieces several screens share: labels coloured by a palette role, a symbol
// beside a text, a rounded card, a busy indicator and a painted text button. They follow
// the appearance when it changes.

#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>

class QBrush;
class QPen;
class QVariantAnimation;

namespace quorvane {

// A label in one font and palette role, optionally translucent. Screen readers read its text,
// whatever it is changed to (no name is given that would outlive it).
class RoleLabel : public PlainLabel {
    Q_OBJECT

public:
    RoleLabel(const QString& text, const QFont& font, AppPalette::Role role, QWidget* parent = nullptr,
              qreal opacity = 1.0);
    void setRole(AppPalette::Role role, qreal opacity = 1.0);

private:
    void applyColor();
    AppPalette::Role m_role;
    qreal m_opacity;
};

// A tinted symbol and a text on one line (or wrapping when `wraps`).
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(const QString& symbol, int symbolSize, const QString& text, const QFont& font, AppPalette::Role role,
                QWidget* parent = nullptr, bool wraps = false, int spacing = 6);
    RoleLabel* textLabel() const { return m_text; }

private:
    void applyIcon();
    QLabel* m_icon;
    RoleLabel* m_text;
    QString m_symbol;
    int m_symbolSize;
    AppPalette::Role m_role;
};

// A rounded rectangle filled and stroked with palette roles, behind its children.
class CardFrame : public QWidget {
    Q_OBJECT

public:
    struct Look {
        AppPalette::Role fill = AppPalette::Role::cardBackground;
        qreal fillOpacity = 1.0;
        AppPalette::Role stroke = AppPalette::Role::cardBorder;
        qreal strokeOpacity = 1.0;
        qreal radius = 10;
        qreal strokeWidth = 1;
        bool capsule = false;
    };
    explicit CardFrame(Look look, QWidget* parent = nullptr);
    void setLook(const Look& look);
    const Look& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// A plain clickable painted content: the caller's paint function draws it; pointing hand,
// press bounce, keyboard focus by Tab only (a click never takes the focus from a field).
class PaintedButton : public QAbstractButton {
    Q_OBJECT

public:
    using Painter = std::function<void(QPainter&, const PaintedButton&)>;
    PaintedButton(Painter painter, QSize hint, QWidget* parent = nullptr, bool bounce = true);
    void setHint(QSize hint);
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return {0, m_hint.height()}; }
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Painter m_painter;
    QSize m_hint;
    bool m_hovered = false;
};

// The rounded card the screens draw behind their content: `fill` with a `border` line
// (Qt::NoPen for none) on a rounded rectangle, antialiased. `rect` is where the border's
// centre runs: a widget's own rect inset by half the border's width, so that it falls inside.
void paintRoundedCard(QPainter& painter, const QRectF& rect, const QBrush& fill, const QPen& border, qreal radius);

// Paints the keyboard focus ring inside `rect`: an accent line with a line of the
// background inside it, so that it shows on any fill, the accent's own included.
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius);

}  // namespace quorvane
