/*
 * Resolves colour roles to RGB values for the light or dark appearance and switches the whole
 * application between the two. A lookup goes through color() to the kValues table, except for the
 * labels on the accent and highlight fills, which labelOn() works out from contrast.
 * setAppearance() updates the two globals, installs the QPalette built by qPalette() and then
 * signals through instance(). The platform's own preference is read from the palette Qt starts
 * with, so it must be captured before ours is installed; setAppearance() sees to that order.
 */
#include "ui/kit/Palette.h"

#include "store/StoreTypes.h"
#include "ui/kit/Accessibility.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane {

namespace {

struct Pair {
    QRgb light;
    QRgb dark;
};

constexpr QRgb kWhite = 0xFFFFFF;

// Indexed by AppPalette::Role.
constexpr std::array<Pair, AppPalette::kRoleCount> kValues{{
    {0x087EA4, 0x32B7FF},  // accent
    {0xF5F7FA, 0x0B111A},  // background
    {0xFFFFFF, 0x121A27},  // surface
    {0xE8EDF3, 0x1B2636},  // surfaceMuted
    {0xD3DAE3, 0x2B3848},  // border
    {0xFFFFFF, 0x101927},  // cardBackground
    {0xC7D0DB, 0x304154},  // cardBorder
    {0x172033, 0xEAF0F8},  // textPrimary
    {0x5D6A7A, 0x9AA8B9},  // textSecondary
    {0xD86420, 0xFF8A3D},  // highlight
    {kWhite, kWhite},      // onHighlight: labelOn(highlight)
    {0xE6EDF5, 0x243244},  // secondaryButtonBackground
    {0xC3CFDC, 0x3A4A5F},  // secondaryButtonBorder
    {0x243244, 0xD7E0EB},  // secondaryButtonText
    {0x9E611A, 0xE4B985},  // warning
    {0xF2E4CE, 0x4D3B23},  // warningBackground
    {0xD8C2A1, 0x7A6240},  // warningBorder
    {0x2B8A57, 0x94D9AE},  // success
    {0xDDF3E7, 0x254434},  // successBackground
    {0xB7DEC8, 0x3B6B50},  // successBorder
    {0xC58B2D, 0x8A6728},  // infoAccent
    {0xB04A53, 0x7D343B},  // danger
    {kWhite, kWhite},      // onAccent: labelOn(accent)
}};

// The WCAG AA minimum for text of normal size.
constexpr double kMinimumLabelContrast = 4.5;

// WCAG relative luminance, from 0 for black to 1 for white: each sRGB channel is made linear, then
// weighted. Alpha plays no part, so a translucent colour has to be blended with what lies below it
// first.
double relativeLuminance(const QColor& color)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

Appearance g_appearance = Appearance::light;
// Lets the first setAppearance() through even when it asks for light, which g_appearance already
// holds.
bool g_installed = false;

// Qt 6.4 has no colour-scheme hint: the platform theme's palette tells, read once before
// ours replaces it.
bool platformIsDark()
{
    // The static keeps the first answer for the whole run: once our palette is installed, this
    // comparison would only echo our own choice.
    static const bool dark = [] {
        const QPalette p = QGuiApplication::palette();
        return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
    }();
    return dark;
}

}  // namespace

// The two label roles return early, so their table entries are not read here and editing those
// changes nothing. Change the fill and its label follows.
QColor AppPalette::color(Role role, Appearance appearance)
{
    if (role == Role::onAccent)
        return labelOn(color(Role::accent, appearance));
    if (role == Role::onHighlight)
        return labelOn(color(Role::highlight, appearance));
    const Pair& pair = kValues[size_t(role)];
    return QColor::fromRgb(appearance == Appearance::dark ? pair.dark : pair.light);
}

QColor AppPalette::color(Role role, qreal opacity)
{
    QColor c = color(role);
    c.setAlphaF(float(opacity));
    return c;
}

// The order of the arguments does not matter. Black on white gives (1 + 0.05) / (0 + 0.05) = 21;
// the 0.05 also keeps black from dividing by zero.
double AppPalette::contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Tries white, then the light appearance's textPrimary, in both appearances. The light accent
// takes white at about 4.6:1. The dark accent gives white only about 2.2:1 and takes the dark
// text. The light highlight gives white about 3.6:1 and the dark text just under 4.5:1, so it ends
// at black.
QColor AppPalette::labelOn(const QColor& fill)
{
    for (const QRgb label : {kWhite, kValues[size_t(Role::textPrimary)].light}) {
        if (contrastRatio(QColor::fromRgb(label), fill) >= kMinimumLabelContrast)
            return QColor::fromRgb(label);
    }
    // Wherever white falls short, black reaches 4.5:1.
    return QColor(Qt::black);
}

QColor AppPalette::systemRed(Appearance appearance)
{
    return appearance == Appearance::dark ? QColor(0xFF453A) : QColor(0xC4000F);
}

QColor AppPalette::destructiveFill()
{
    QColor fill = systemRed();
    fill.setAlphaF(0.78f);
    return fill;
}

QPalette AppPalette::qPalette(Appearance a)
{
    const auto c = [a](Role r) { return color(r, a); };
    QPalette p;
    // Fills all three groups alike first; the Disabled overrides below must stay after this loop
    // or it would overwrite them.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c(Role::background));
        p.setColor(group, QPalette::WindowText, c(Role::textPrimary));
        p.setColor(group, QPalette::Base, c(Role::cardBackground));
        p.setColor(group, QPalette::AlternateBase, c(Role::surfaceMuted));
        p.setColor(group, QPalette::Text, c(Role::textPrimary));
        p.setColor(group, QPalette::PlaceholderText, c(Role::textSecondary));
        p.setColor(group, QPalette::Button, c(Role::secondaryButtonBackground));
        p.setColor(group, QPalette::ButtonText, c(Role::secondaryButtonText));
        p.setColor(group, QPalette::BrightText, c(Role::onAccent));
        p.setColor(group, QPalette::Highlight, c(Role::accent));
        p.setColor(group, QPalette::HighlightedText, c(Role::onAccent));
        p.setColor(group, QPalette::Link, c(Role::accent));
        p.setColor(group, QPalette::LinkVisited, c(Role::accent));
        p.setColor(group, QPalette::ToolTipBase, c(Role::surface));
        p.setColor(group, QPalette::ToolTipText, c(Role::textPrimary));
        // The bevel roles Fusion draws frames and separators with.
        p.setColor(group, QPalette::Light, c(Role::surface));
        p.setColor(group, QPalette::Midlight, c(Role::surfaceMuted));
        p.setColor(group, QPalette::Mid, c(Role::border));
        p.setColor(group, QPalette::Dark, c(Role::cardBorder));
        p.setColor(group, QPalette::Shadow, c(Role::cardBorder));
    }
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(Role::textSecondary));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c(Role::border));
    return p;
}

Appearance AppPalette::appearance()
{
    return g_appearance;
}

void AppPalette::setAppearance(Appearance a)
{
    const bool changed = a != g_appearance;
    if (!changed && g_installed)
        return;
    // Called for its side effect: it stores the platform's preference before setPalette() below
    // replaces the palette it is read from.
    platformIsDark();
    g_appearance = a;
    g_installed = true;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setPalette(qPalette(a));
        installKeyboardAccess();
    }
    // Emitted last, so that slots already find the new colours and the new application palette. A
    // first call that asks for light installs the palette but emits nothing.
    if (changed)
        Q_EMIT instance().appearanceChanged(a);
}

Appearance AppPalette::appearanceFor(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return Appearance::light;
    case ThemeMode::dark:
        return Appearance::dark;
    case ThemeMode::system:
        break;
    }
    return platformIsDark() ? Appearance::dark : Appearance::light;
}

AppPalette& AppPalette::instance()
{
    // Never deleted, so the notifier stays valid for objects torn down late at exit.
    static AppPalette* notifier = new AppPalette;
    return *notifier;
}

}  // namespace quorvane
