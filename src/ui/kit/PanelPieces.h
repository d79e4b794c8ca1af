#pragma once

// Small pieces several screens share: a plain text button with an optional leading
// symbol, slim scroll bars, and presenting a panel in the window's overlay layer.

#include "ui/kit/Palette.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QColor>
#include <QFont>

#include <functional>
#include <optional>

namespace quorvane {

// A borderless text button: optional symbol, 4 points, the title; pointing hand and
// press bounce. Its accessible name is its title.
class PlainTextButton : public QAbstractButton {
    Q_OBJECT

public:
    PlainTextButton(const QString& title, int pixelSize, QFont::Weight weight, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    // A palette role (follows the appearance) or a fixed colour.
    void setColorRole(AppPalette::Role role);
    void setFixedColor(const QColor& color);
    void setTrailingPadding(int padding);
    void setTitle(const QString& title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor ink() const;

    QString m_symbol;
    int m_pixelSize;
    std::optional<AppPalette::Role> m_role = AppPalette::Role::textSecondary;
    QColor m_color;
    int m_trailingPadding = 0;
};

// Thin rounded scroll bars without arrows, in the current appearance's colours (call
// again when the appearance changes).
void applySlimScrollBars(QAbstractScrollArea* area);
// A frameless vertical scroll area that fits its content's width, lets the panel behind
// show through and has slim scroll bars.
QScrollArea* makeTransparentScrollArea(QWidget* parent);

// Shows `panel` in the overlay layer of `anchor`'s window (one is made when the window
// has none), over a dimmed backdrop, placed by `placed` on every resize. Returns a
// function that removes it again.
std::function<void()> presentInWindowOverlay(QWidget* anchor, QWidget* panel, int z,
                                             std::function<QRect(QSize)> placed,
                                             std::function<void()> onBackdropClick = {});

}  // namespace quorvane
