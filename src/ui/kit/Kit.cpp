/*
 * Supplies the fonts, tinted icons, text colours and interface texts that widgets share. Icons are
 * rendered from SVG resources and kept in Qt's pixmap cache, while role colours are written into a
 * widget's style sheet and rewritten when the palette signals a change. The motion switch and the
 * text lookup pass straight on to other modules.
 */
#include "ui/kit/Kit.h"

#include "model/LocalizedStrings.h"
#include "platform/InterfaceTime.h"
#include "store/AppStore.h"

#include <QImage>
#include <QWidget>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace quorvane {

QFont kitFont(int pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QPixmap tintedIcon(const QString& name, const QColor& color, int logicalSize, qreal devicePixelRatio)
{
    // Painted rows ask for their icons on every repaint; parsing and drawing the SVG is
    // done once per name, colour and size.
    const QString key = QStringLiteral("tinted:%1:%2:%3:%4")
                            .arg(name)
                            .arg(color.rgba(), 0, 16)
                            .arg(logicalSize)
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    // Failures return before the insert, so a null pixmap is never cached and the next call tries
    // again.
    if (!renderer.isValid() || logicalSize <= 0)
        return {};
    // Rounded up so that a fractional size is not cut short: 15 logical pixels at a ratio of 1.5
    // need 22.5, so the image is 23 wide.
    const int side = qCeil(logicalSize * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
        // The drawing's shape, in the wanted colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps the alpha already drawn and replaces the colour, so the SVG's own colours
        // do not matter, only its coverage.
        p.fillRect(image.rect(), color);
    }
    pixmap = QPixmap::fromImage(image);
    // Without the ratio, the pixmap would be drawn at its device size, twice too large at 2.0.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// One switch for the whole process, shared with the window's own transitions.
void setTextColor(QWidget* widget, const QColor& color)
{
    widget->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue())
                              .arg(color.alphaF()));
}

void setTextRole(QWidget* widget, AppPalette::Role role, double opacity)
{
    setTextColor(widget, AppPalette::color(role, opacity));
    // Replaces an earlier binding of the same widget.
    QObject::disconnect(&AppPalette::instance(), &AppPalette::appearanceChanged, widget, nullptr);
    // The widget is the connection's context, so the binding ends when the widget is destroyed.
    // The colour is looked up again at each change, with the same role and opacity.
    QObject::connect(&AppPalette::instance(), &AppPalette::appearanceChanged, widget,
                     [widget, role, opacity] { setTextColor(widget, AppPalette::color(role, opacity)); });
}

bool reduceMotion()
{
    return motion::reduceMotion();
}

void setReduceMotion(bool on)
{
    motion::setReduceMotion(on);
}

QString uiText(const AppStore& store, const QString& key, const QVariantList& args)
{
    const QString language = store.currentUILanguage();
    // Without arguments the text comes from a plain lookup and no placeholders are filled.
    return args.isEmpty() ? localizedString(key, language) : localizedFormat(key, language, args);
}

}  // namespace quorvane
