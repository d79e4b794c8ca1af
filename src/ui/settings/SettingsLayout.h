#pragma once

// The pieces every card of the settings page is drawn with: the titled section card,
// the row frame (symbol, one-line title, trailing control, optional caption, bottom
// divider), the switch, and the settings' own buttons (destructive, accent text).

#include "ui/kit/KitButton.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

class QVBoxLayout;

namespace quorvane {

// A label that stays on one line and elides its end when narrow.
class ElidingLabel : public PlainLabel {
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
