#pragma once

// The rows the more-menu is drawn with: the capsule (pill) around a row, in the sheet's
// surface colours or the secondary-button colours, and the rounded card that holds a
// panel. Both follow the appearance.

#include <QAbstractButton>
#include <QColor>
#include <QFrame>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quorvane {

// The sheet's colours in the current appearance.
struct MoreMenuSurfaceColors {
    QColor background;
    QColor fill;
    QColor border;
    static MoreMenuSurfaceColors current();
};

// A full-width capsule (padding 16 by 10, 0.6 px border) whose whole area is the tap
// target; its content goes into `content()`, left to right.
class MenuPill : public QAbstractButton {
    Q_OBJECT

public:
    enum class Colors { surface, secondary };

    explicit MenuPill(Colors colors = Colors::surface, QWidget* parent = nullptr);
    QHBoxLayout* content() const { return m_content; }

    // Appends the symbol (12 px) and the title (15 px) in `color` (textPrimary by default).
    QLabel* addRowLabel(const QString& icon, const QString& title, const QColor& color = {});
    // Appends a stretch and the trailing chevron (12 px semibold, textSecondary).
    void addChevron();
    void addStretch();
    // A trailing check mark (12 px semibold) shown or hidden.
    void setCheckMark(bool shown);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshIcons();

    Colors m_colors;
    QHBoxLayout* m_content;
    QList<std::pair<QLabel*, std::pair<QString, QColor>>> m_icons;  // symbol labels to repaint
    QLabel* m_check = nullptr;
};

// The card of one panel: padding 10, radius 22, the surface fill and a 0.6 px border; an
// optional title (13 px semibold, secondary) above the content, spacing 10.
class PanelCard : public QFrame {
    Q_OBJECT

public:
    explicit PanelCard(const QString& title = {}, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_content;
};

}  // namespace quorvane
