#pragma once

// The interface's named colours, light and dark. Every widget takes its colours from here.
//
// One appearance holds for the whole process. `AppPalette::setAppearance` switches it at
// once everywhere: it installs the matching QPalette on the application (every widget gets
// a PaletteChange event and repaints) and emits `appearanceChanged` for the rare widget
// that caches a colour. Painted widgets simply read `AppPalette::accent()` etc. in their
// paintEvent; QPalette roles cover the stock widgets (see `qPalette` for the mapping).

#include <QColor>
#include <QObject>
#include <QPalette>

namespace quorvane {

enum class ThemeMode;  // store/StoreTypes.h

enum class Appearance { light, dark };

class AppPalette : public QObject {
    Q_OBJECT

public:
    // The palette's members. onHighlight and onAccent are the labels on the accent and
    // highlight fills: `labelOn` of the fill in that appearance.
    enum class Role {
        accent,
        background,
        surface,
        surfaceMuted,
        border,
        cardBackground,
        cardBorder,
        textPrimary,
        textSecondary,
        highlight,
        onHighlight,
        secondaryButtonBackground,
        secondaryButtonBorder,
        secondaryButtonText,
        warning,
        warningBackground,
        warningBorder,
        success,
        successBackground,
        successBorder,
        infoAccent,
        danger,
        onAccent,
    };
    static constexpr int kRoleCount = int(Role::onAccent) + 1;

    // The value of `role` in `appearance` (opaque, whatever the current appearance).
    static QColor color(Role role, Appearance appearance);
    // The value of `role` in the current appearance.
    static QColor color(Role role) { return color(role, appearance()); }
    // `color(role)` with the given opacity (0...1), for the screens' translucent fills.
    static QColor color(Role role, qreal opacity);

    // The WCAG contrast ratio of two opaque colours (1...21).
    static double contrastRatio(const QColor& a, const QColor& b);
    // The text colour for a label on the opaque `fill`: white where it reaches 4.5:1,
    // otherwise the darkest text colour (black when even that falls short). Every filled
    // control takes its label from here.
    static QColor labelOn(const QColor& fill);

    // The system red of destructive controls. In light it is darker than the platform's
    // #FF3B30, on which a white label reads at 2.9:1 in a destructive button's fill.
    static QColor systemRed(Appearance appearance);
    static QColor systemRed() { return systemRed(appearance()); }
    // A destructive button's fill: the system red at 0.78 opacity over what lies below. Its
    // label is white, which reads at 4.5:1 or more on it in both appearances.
    static QColor destructiveFill();

    // The QPalette of `appearance`: Window background, Base cardBackground, Text and
    // WindowText textPrimary, PlaceholderText textSecondary, Button and ButtonText the
    // secondary button's, Highlight and Link accent, HighlightedText onAccent, Mid border,
    // Dark cardBorder, AlternateBase surfaceMuted, ToolTip surface/textPrimary; disabled
    // texts textSecondary.
    static QPalette qPalette(Appearance appearance);

    static Appearance appearance();
    // Installs the appearance's QPalette on the application (and, the first time, the
    // kit's keyboard access: Accessibility.h) and emits appearanceChanged when it changed. Main thread. The first call installs the palette even when the
    // appearance is the default (light).
    static void setAppearance(Appearance appearance);
    // The appearance a theme setting stands for; `system` follows the platform palette
    // (dark when its window colour is darker than its text colour).
    static Appearance appearanceFor(ThemeMode mode);

    // The notifier for appearanceChanged.
    static AppPalette& instance();

    static QColor accent() { return color(Role::accent); }
    static QColor background() { return color(Role::background); }
    static QColor surface() { return color(Role::surface); }
    static QColor surfaceMuted() { return color(Role::surfaceMuted); }
    static QColor border() { return color(Role::border); }
    static QColor cardBackground() { return color(Role::cardBackground); }
    static QColor cardBorder() { return color(Role::cardBorder); }
    static QColor textPrimary() { return color(Role::textPrimary); }
    static QColor textSecondary() { return color(Role::textSecondary); }
    static QColor highlight() { return color(Role::highlight); }
    static QColor onHighlight() { return color(Role::onHighlight); }
    static QColor secondaryButtonBackground() { return color(Role::secondaryButtonBackground); }
    static QColor secondaryButtonBorder() { return color(Role::secondaryButtonBorder); }
    static QColor secondaryButtonText() { return color(Role::secondaryButtonText); }
    static QColor warning() { return color(Role::warning); }
    static QColor warningBackground() { return color(Role::warningBackground); }
    static QColor warningBorder() { return color(Role::warningBorder); }
    static QColor success() { return color(Role::success); }
    static QColor successBackground() { return color(Role::successBackground); }
    static QColor successBorder() { return color(Role::successBorder); }
    static QColor infoAccent() { return color(Role::infoAccent); }
    static QColor danger() { return color(Role::danger); }
    static QColor onAccent() { return color(Role::onAccent); }

    // The twins that the platform's second colour type needed: one colour type here, so
    // they are their namesakes.
    static QColor uiAccent() { return accent(); }
    static QColor uiBackground() { return background(); }
    static QColor uiBorder() { return border(); }
    static QColor uiTextPrimary() { return textPrimary(); }
    static QColor uiTextSecondary() { return textSecondary(); }

Q_SIGNALS:
    void appearanceChanged(quorvane::Appearance appearance);

private:
    AppPalette() = default;
};

}  // namespace quorvane
