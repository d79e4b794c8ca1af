#pragma once

// A plain button that is one tinted symbol centred in a fixed square, optionally on a
// filled, outlined circle (the close buttons of banners and overlays). Its accessible
// name is the caller's label: the symbol has no text.

#include "ui/kit/Palette.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace quorvane {

class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    IconButton(const QString& symbol, int symbolSize, int frameSize, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    // The symbol's colour: a palette role (follows the appearance) or a fixed colour.
    void setSymbolRole(AppPalette::Role role);
    void setSymbolColor(const QColor& color);
    // A circle behind the symbol, filled and outlined with these roles.
    void setCircle(AppPalette::Role fill, AppPalette::Role outline);

    QSize sizeHint() const override { return {m_frame, m_frame}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_symbolSize;
    int m_frame;
    std::optional<AppPalette::Role> m_role = AppPalette::Role::textPrimary;
    QColor m_color;
    std::optional<std::pair<AppPalette::Role, AppPalette::Role>> m_circle;
};

}  // namespace quorvane
