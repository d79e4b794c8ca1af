#pragma once

// Text buttons of the kit: "bordered" (the secondary button's fill, border and label),
// "prominent" (filled with a tint, the label in the colour that reads on it) and "plain"
// (the label alone, in textPrimary). 15-point semibold, one line, 34 high, pointing hand
// and press bounce.

#include "ui/kit/Palette.h"

#include <QAbstractButton>

#include <optional>

namespace quorvane {

class Spinner;

class KitButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { bordered, prominent, plain };

    KitButton(const QString& title, Style style, QWidget* parent = nullptr);

    // The prominent fill (accent by default).
    void setTint(AppPalette::Role role);
    // A leading symbol, e.g. "chevron.left".
    void setSymbol(const QString& symbol);
    // Shows the symbol alone where a row has no room for the title; the title stays the
    // button's text.
    void setTitleShown(bool shown);
    bool isTitleShown() const { return m_titleShown; }
    // The width the button asks for with its title, and with its symbol alone.
    int titledWidth() const;
    int symbolOnlyWidth() const;
    // While busy a spinner in the label's colour leads the title, in the symbol's place.
    void setBusy(bool busy);
    bool isBusy() const;
    // The share of the work done, shown around the spinner while busy.
    void setProgress(std::optional<double> fraction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor ink() const;
    bool hasLeadingItem() const { return !m_symbol.isEmpty() || isBusy(); }
    bool symbolOnly() const { return !m_titleShown && hasLeadingItem(); }

    Style m_style;
    AppPalette::Role m_tint = AppPalette::Role::accent;
    QString m_symbol;
    bool m_titleShown = true;
    Spinner* m_spinner = nullptr;
};

}  // namespace quorvane
