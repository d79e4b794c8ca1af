#pragma once

// Small painted controls: a switch row, a segmented control, a spinner, hairlines and
// rounded cards. Texts are shown as given.

#include "ui/kit/Palette.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;

namespace quorvane {

// A switch with its title (and an optional status line under it) on the leading side;
// the whole row toggles. The accessible name is the title, the description the status.
class SwitchRow : public QAbstractButton {
    Q_OBJECT

public:
    SwitchRow(const QFont& titleFont, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setStatus(const QString& status);  // empty: no status line
    void setLeadingSymbol(const QString& symbol);
    // Switch drawn smaller (the sub-rows).
    void setCompact(bool compact);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF trackSize() const;
    int textWidth(int width) const;
    int textLeft() const;

    QString m_status;
    QString m_symbol;
    bool m_compact = false;
};

// Segments of equal width in a rounded track; exactly one is selected. A radio group to
// screen readers and the keyboard (name it with setAccessibleName).
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    // One segment per title, in order.
    void setTitles(const QStringList& titles);
    void setSegmentNames(const QStringList& objectNames);
    void setCurrentIndex(int index);
    int currentIndex() const;
    QAbstractButton* segment(int index) const;

Q_SIGNALS:
    // The user chose a segment (also the selected one).
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
    QList<QAbstractButton*> m_segments;
    QStringList m_names;
};

// A spinning arc in a colour role (still under reduce motion).
class Spinner : public QWidget {
    Q_OBJECT

public:
    Spinner(int size, AppPalette::Role role, QWidget* parent = nullptr);
    // A fixed colour instead of the role's (the label colour of a filled button).
    void setColor(const QColor& color);
    // Once the work reports its share, the ring fills clockwise from the top while the
    // arc inside keeps turning; none goes back to the plain spinner.
    void setProgress(std::optional<double> fraction);
    std::optional<double> progress() const { return m_progress; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    AppPalette::Role m_role;
    QColor m_color;
    qreal m_angle = 0;
    std::optional<double> m_progress;
    QVariantAnimation* m_spin;
};

// A one-pixel line in a colour role at an opacity.
class Hairline : public QWidget {
public:
    Hairline(Qt::Orientation orientation, AppPalette::Role role, double opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppPalette::Role m_role;
    double m_opacity;
};

// A rounded rectangle behind its children: fill and 1-point stroke.
class RoundedCard : public QWidget {
public:
    RoundedCard(int radius, AppPalette::Role fill, AppPalette::Role stroke, double strokeOpacity = 1.0,
                QWidget* parent = nullptr);
    // Fixed colours instead of the roles (a highlighted card); none goes back.
    void setOverrideColors(std::optional<std::pair<QColor, QColor>> colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    AppPalette::Role m_fill;
    AppPalette::Role m_stroke;
    double m_strokeOpacity;
    std::optional<std::pair<QColor, QColor>> m_override;
};

// A plain text label in a font and colour role.
QLabel* makeTextLabel(const QFont& font, AppPalette::Role role, QWidget* parent, bool wrap = false);

}  // namespace quorvane
