#pragma once

// The pieces every card of the settings page is drawn with: the titled section card,
// the row frame (symbol, one-line title, trailing control, optional caption, bottom
// divider), the switch, and the settings' own buttons (destructive, busy spinner).

#include "ui/kit/KitButton.h"
#include "ui/kit/Palette.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointF>
#include <QWidget>

#include <optional>

class QPainter;
class QVBoxLayout;
class QVariantAnimation;

namespace quorvane {

// A label that stays on one line and elides its end when narrow.
class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The section title (12 px semibold, upper case, tracking 0.5) above a rounded card
// (radius 14, surface fill, border at 0.75) whose rows stack without spacing.
class SettingsSectionCard : public QWidget {
    Q_OBJECT

public:
    explicit SettingsSectionCard(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QLabel* titleLabel() const { return m_title; }
    QWidget* card() const { return m_card; }
    void addRow(QWidget* row);

private:
    QLabel* m_title;
    QWidget* m_card;
    QVBoxLayout* m_rows;
};

// One row: [symbol in an 18 px frame] title (15 px semibold, one line) >=8 trailing, then
// an optional caption (13 px, secondary, inset 28, wrapping). Padded 14/12; a hairline
// divider inset 14 lies over the bottom edge of every row, the last included. Without a
// symbol the row is the title, the spacer and the trailing view alone.
class SettingsRow : public QWidget {
    Q_OBJECT

public:
    SettingsRow(const QString& symbol, QWidget* trailing, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Empty hides the caption.
    void setCaption(const QString& caption);
    ElidingLabel* titleLabel() const { return m_title; }
    QLabel* captionLabel() const { return m_caption; }
    QWidget* trailing() const { return m_trailing; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshSymbol();

    QString m_symbol;
    QLabel* m_icon = nullptr;
    ElidingLabel* m_title;
    QLabel* m_caption;
    QWidget* m_trailing;
};

// An on/off switch, 51 by 31, accent when on; no text of its own (the row titles it).
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {51, 31}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The small busy indicator of a button (13 px): it turns while busy (still under reduce
// motion) and, once a fraction is known, a ring around it fills clockwise from the top.
// Its owner paints it and is repainted as it turns.
class BusyIndicator : public QObject {
    Q_OBJECT

public:
    explicit BusyIndicator(QWidget* owner);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // None until the work reports; cleared when the indicator stops.
    void setProgress(std::optional<double> fraction);
    std::optional<double> progress() const { return m_progress; }
    void paint(QPainter& painter, QPointF centre, const QColor& ink) const;

    static constexpr int size = 13;

private:
    QWidget* m_owner;
    bool m_busy = false;
    int m_angle = 0;
    std::optional<double> m_progress;
    QVariantAnimation* m_spin;
};

// A widget that only shows a busy indicator, for rows that lay out their pieces.
class BusyIndicatorView : public QWidget {
    Q_OBJECT

public:
    BusyIndicatorView(AppPalette::Role ink, QWidget* parent = nullptr);
    BusyIndicator* indicator() const { return m_indicator; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppPalette::Role m_ink;
    BusyIndicator* m_indicator;
};

// A kit button that shows a small busy indicator before its title while busy.
class BusyKitButton : public KitButton {
    Q_OBJECT

public:
    BusyKitButton(const QString& title, Style style, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_indicator->isBusy(); }
    BusyIndicator* indicator() const { return m_indicator; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_prominent;
    BusyIndicator* m_indicator;
};

// A plain text button in the accent colour, 16 px semibold (the sheets' Close).
class AccentTextButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit AccentTextButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The bordered destructive button: red label on a faint red fill.
class DestructiveKitButton : public KitButton {
    Q_OBJECT

public:
    explicit DestructiveKitButton(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvane
