/*
 * Gives each kit test its own store and the same starting state, and supplies PDFs and widget
 * images to work on. Reduced motion, manual time and the appearance are set through free or static
 * functions and live outside the fixture, so TearDown sets them again for whatever test runs next.
 * A test may therefore switch the appearance without restoring it.
 */
#pragma once

#include "store/StoreTestSupport.h"

#include <gtest/gtest.h>
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"

#include "pdf/PdfRenders.h"
#include "pdf/SampleProject.h"
#include "platform/InterfaceTime.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QWidget>

namespace quorvane::test {

// A real store on a temporary data folder, light palette, motion reduced.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        // From here the interface clock moves only when a test advances it.
        interfaceTime::setManual(true);
        AppPalette::setAppearance(Appearance::light);
        store = env.makeStore();
    }
    void TearDown() override
    {
        setReduceMotion(true);
        interfaceTime::setManual(false);
        AppPalette::setAppearance(Appearance::light);
    }

    // Declared before the store so that it is destroyed after it, since members go in reverse
    // order and the store was made from this environment.
    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
};

// A PDF of `pages` pages, each showing its number.
inline QByteArray pagesPdf(int pages, const QString& marker = QStringLiteral("Page"))
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("Preview test"));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // QPdfWriter starts with its first page open, so 3 pages need only 2 calls.
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(200, 400), QStringLiteral("%1 %2").arg(marker).arg(i + 1));
    }
    // Finishes the document into the buffer; without it, the returned bytes would lack the end of
    // the PDF.
    painter.end();
    return bytes;
}

// A portfolio PDF of a small sample project, drawn by the real renderer (made once).
inline const QByteArray& samplePortfolioPdf()
{
    static const QByteArray pdf = [] {
        const SampleProject p = makeSampleProject(3, 500);
        PortfolioPdfRenderer renderer;
        renderer.labels.locale = QStringLiteral("en");
        renderer.labels.scope = QStringLiteral("portfolio");
        // The function keeps its own copy of the images and so does not depend on p. An artwork
        // without an image gives nullopt, not an empty array.
        renderer.imageDataForArtwork = [images = p.images](const Artwork& a) -> std::optional<QByteArray> {
            if (!images.contains(a.id))
                return std::nullopt;
            return images.value(a.id);
        };
        ExportOptions options;
        options.includeCV = true;
        options.includeBiography = true;
        options.includeStatement = true;
        return renderPortfolioPdf(renderer, true,
                                  PortfolioContent{p.details, p.title, options,
                                                   {{SaveSection::projectStatement, p.projectStatement}, {SaveSection::statement, p.statement}, {SaveSection::bio, p.biography}}, p.cv,
                                                   p.artworks})
            .data;
    }();
    return pdf;
}

// The widget as painted, one device pixel per logical pixel.
inline QImage render(QWidget& widget)
{
    // The fixed format makes alpha opaque, so pixels read from two renders differ in colour only.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace quorvane::test
