#include "ui/shell/UiAssembly.h"

#include <QApplication>

namespace quorvane {

namespace {

QString css(const QColor& c)
{
    return c.name(c.alpha() < 255 ? QColor::HexArgb : QColor::HexRgb);
}

// Menus and the menu bar drawn in the palette: a card with a hairline border, rounded
// rows, the accent on the highlighted row.
void applyMenuStyle(const WorkspaceColors& c)
{
    QColor hover = c.accent;
    const QString sheet = QStringLiteral(
        "QMenuBar { background: %1; color: %2; border-bottom: 1px solid %3; padding: 2px 6px; }"
        "QMenuBar::item { background: transparent; padding: 4px 10px; border-radius: 6px; }"
        "QMenuBar::item:selected { background: %4; }"
        "QMenu { background: %5; color: %2; border: 1px solid %3; border-radius: 8px; padding: 6px; }"
        "QMenu::item { padding: 6px 28px 6px 12px; border-radius: 6px; }"
        "QMenu::item:selected { background: %6; color: #ffffff; }"
        "QMenu::item:disabled { color: %7; }"
        "QMenu::separator { height: 1px; background: %3; margin: 5px 8px; }"
        "QToolTip { background: %5; color: %2; border: 1px solid %3; padding: 4px 8px; }")
                              .arg(css(c.surface), css(c.textPrimary), css(c.border), css(c.selection),
                                   css(c.cardBackground), css(hover), css(c.textSecondary));
    qApp->setStyleSheet(sheet);
}

}  // namespace

QWidget* UiAssembly::createTabScreen(TabKey, AppStore&, QWidget*)
{
    return nullptr;
}

QWidget* UiAssembly::createProjectShell(AppStore&, QWidget*)
{
    return nullptr;
}

void UiAssembly::applyTheme(ThemeMode mode, bool systemIsDark)
{
    const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && systemIsDark);
    QPalette p;
    const QColor bg = dark ? QColor(0x16, 0x17, 0x19) : QColor(0xfa, 0xfa, 0xf9);
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::Base, dark ? QColor(0x1e, 0x1f, 0x22) : QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::AlternateBase, dark ? QColor(0x1b, 0x1c, 0x1f) : QColor(0xf2, 0xf2, 0xf0));
    p.setColor(QPalette::WindowText, dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1c, 0x1c, 0x1e));
    p.setColor(QPalette::Text, p.color(QPalette::WindowText));
    p.setColor(QPalette::PlaceholderText, dark ? QColor(0x9a, 0x9a, 0xa0) : QColor(0x6b, 0x6b, 0x70));
    p.setColor(QPalette::Mid, dark ? QColor(0x3a, 0x3b, 0x40) : QColor(0xdc, 0xdc, 0xd8));
    p.setColor(QPalette::Highlight, QColor(0x3b, 0x6c, 0xe0));
    p.setColor(QPalette::Button, dark ? QColor(0x2a, 0x2b, 0x30) : QColor(0xe8, 0xe8, 0xe5));
    p.setColor(QPalette::ButtonText, p.color(QPalette::WindowText));
    QApplication::setPalette(p);
    applyMenuStyle(colors());
}

WorkspaceColors UiAssembly::colors() const
{
    return WorkspaceColors::fromPalette(QApplication::palette());
}

}  // namespace quorvane
