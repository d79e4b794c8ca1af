#pragma once

// Small helpers every kit widget uses: the interface font, tinted icons, the
// process-wide reduce-motion switch and the interface texts in the store's language.

#include "ui/kit/Palette.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QVariantList>

class QWidget;

namespace quorvane {

class AppStore;

// Inter at `pixelSize` logical pixels and `weight`.
QFont kitFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The icon ":/icons/<name>.svg" painted in `color`, `logicalSize` pixels square, sharp at
// `devicePixelRatio`. A missing icon gives a null pixmap.
QPixmap tintedIcon(const QString& name, const QColor& color, int logicalSize, qreal devicePixelRatio = 1.0);

// Colours a label's text with a palette role (at `opacity`), now and at every change of
// appearance. A style rule, so the application's style sheet cannot reset it.
void setTextRole(QWidget* widget, AppPalette::Role role, double opacity = 1.0);
// The same with a fixed colour (no following of the appearance).
void setTextColor(QWidget* widget, const QColor& color);

// When on, every kit transition is immediate and nothing scales on press.
bool reduceMotion();
void setReduceMotion(bool on);

// The interface text `key` in the store's interface language; with `args`, its
// placeholders filled in that language.
QString uiText(const AppStore& store, const QString& key, const QVariantList& args = {});

}  // namespace quorvane
