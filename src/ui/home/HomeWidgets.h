#pragma once
// Small painted pieces the studio screens share: labels in a palette role, symbols,
// filled and outlined boxes, a button that paints its own box and label, and the 40-point
// top bar of the studio sub-screens.

#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <optional>

class QHBoxLayout;

namespace quorvane {

class AppStore;

// A label in `size` px Inter of `weight`, coloured with `role` at `opacity`.
QLabel* makeLabel(const QString& text, int size, QFont::Weight weight, AppPalette::Role role, QWidget* parent = nullptr,
                  double opacity = 1.0);

// A one-line label cut at the tail with an ellipsis when it is too long.
class ElidedLabel : public PlainLabel {
    Q_OBJECT
public:
    using PlainLabel::PlainLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// `makeLabel` for an ElidedLabel.
ElidedLabel* makeElidedLabel(const QString& text, int size, QFont::Weight weight, AppPalette::Role role,
                             QWidget* parent = nullptr, double opacity = 1.0);

// A tinted symbol; the name is kept in the "symbolName" property for tests.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, AppPalette::Role role, int size, QWidget* parent = nullptr, double opacity = 1.0);
    void setSymbol(const QString& symbol, AppPalette::Role role, double opacity = 1.0);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    AppPalette::Role m_role;
    int m_size;
    double m_opacity;
};

struct BoxStyle {
    std::optional<AppPalette::Role> fill;
    double fillOpacity = 1.0;
    std::optional<AppPalette::Role> border;
    double borderOpacity = 1.0;
    double radius = 0;
    bool capsule = false;
    bool bottomRuleOnly = false;  // a 1-point rule along the bottom instead of an outline
    std::optional<QColor> customFill;  // wins over `fill`
};

void paintBox(QPainter& painter, const QRectF& rect, const BoxStyle& style);

// A plain widget painting a box behind its children.
class BoxFrame : public QWidget {
    Q_OBJECT
public:
    explicit BoxFrame(const BoxStyle& style, QWidget* parent = nullptr);
    void setBoxStyle(const BoxStyle& style);
    const BoxStyle& boxStyle() const { return m_style; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BoxStyle m_style;
};

// A button that paints its box and either its own label (text with an optional symbol
// before or after it) or the child widgets of its layout. Pointing hand; press bounce
// when asked.
class HomeButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        BoxStyle box;
        BoxStyle hoverBox;           // used while hovered when it has a fill
        bool hasHoverBox = false;
        AppPalette::Role ink = AppPalette::Role::textPrimary;
        int fontSize = 15;
        QFont::Weight weight = QFont::DemiBold;
        int height = 32;             // fixed height; 0 lets the layout decide
        int minimumHeight = 0;
        int padding = 12;            // left and right
        QString leadingSymbol;
        QString trailingSymbol;
        int symbolSize = 15;
        int spacing = 6;
        bool stretch = false;        // full width with the label centred
        bool alignLeading = false;   // label at the leading edge
        bool bounce = true;
        double disabledOpacity = 0.45;
    };
    HomeButton(const QString& title, const Look& look, QWidget* parent = nullptr);
    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    Look m_look;
    bool m_hovered = false;
    bool m_bounceApplied = false;
};

// The back button's label look (chevron.left + "wizard.back", 15 semibold) and friends.
HomeButton::Look topBarButtonLook(const QString& symbol);
HomeButton* makeTopBarButton(AppStore& store, const QString& symbol, const QString& titleKey,
                             QWidget* parent = nullptr);

// A 40-point row on the background, 12 points in on both sides, at most 1200 wide and
// centred; `row()` takes the leading items.
class StudioTopBar : public QWidget {
    Q_OBJECT
public:
    explicit StudioTopBar(QWidget* parent = nullptr);
    QHBoxLayout* row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* m_inner;
    QHBoxLayout* m_row;
};

// A thin horizontal rule in the border colour.
QWidget* makeDivider(QWidget* parent = nullptr);

}  // namespace quorvane
