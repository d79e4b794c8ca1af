#pragma once

// Small helpers every kit widget uses: the interface font, tinted icons, the
// process-wide reduce-motion switch and the interface texts in the store's language.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QVariantList>

namespace quorvane {

class AppStore;

// Inter at `pixelSize` logical pixels (a Part's "N points") and `weight`.
QFont kitFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The icon ":/icons/<name>.svg" painted in `color`, `logicalSize` pixels square, sharp at
// `devicePixelRatio`. A missing icon gives a null pixmap.
QPixmap tintedIcon(const QString& name, const QColor& color, int logicalSize, qreal devicePixelRatio = 1.0);

// When on, every kit transition is immediate and nothing scales on press.
bool reduceMotion();
void setReduceMotion(bool on);

// The interface text `key` in the store's interface language; with `args`, its
// placeholders filled in that language.
QString uiText(const AppStore& store, const QString& key, const QVariantList& args = {});

}  // namespace quorvane
