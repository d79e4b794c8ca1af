/*
 * Renders one generated project into a directory of PDFs, once per locale and page format. Each
 * pass writes a full portfolio, an artworks-only portfolio, a CV, a biography and a statement, so
 * the four passes leave 20 files. Only creating the directory and opening the files are asserted;
 * the look of the pages is left to the reader.
 */
#include "SampleProject.h"

#include "pdf/PdfRenders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quorvane;

// Writes sample PDFs for a person to look at; runs only when QUORVANE_SAMPLE_PDF_DIR is
// set (scripts/sample-pdfs).
TEST(SamplePdfs, WritesSamplesForReview)
{
    const QString dir = qEnvironmentVariable("QUORVANE_SAMPLE_PDF_DIR");
    // An unset variable reads as an empty string, so unset and empty both skip the test.
    if (dir.isEmpty())
        GTEST_SKIP() << "QUORVANE_SAMPLE_PDF_DIR not set";
    ASSERT_TRUE(QDir().mkpath(dir));
    const test::SampleProject p = test::makeSampleProject(15, 1600);
    // The assertion returns from this lambda only: a file that can't be opened fails the test, but
    // the later files are still written. Opening with WriteOnly truncates, so a new run replaces
    // old samples.
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile f(QDir(dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    for (const char* locale : {"en", "fr", "de"}) {
        PdfStrings labels;
        labels.locale = QString::fromLatin1(locale);
        labels.scope = QStringLiteral("portfolio");
        for (auto format : {PdfFormat::a4, PdfFormat::letter}) {
            // Letter is rendered for English alone; French and German get A4 only.
            if (format == PdfFormat::letter && QString::fromLatin1(locale) != QStringLiteral("en"))
                continue;
            const QString suffix = QString::fromLatin1(locale) + (format == PdfFormat::a4 ? "-a4" : "-letter");
            PortfolioPdfRenderer renderer;
            // Copies the labels while their scope is still "portfolio"; the switch to "cv" further
            // down does not reach this renderer.
            renderer.labels = labels;
            renderer.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::web();
            renderer.imageDataForArtwork = [&](const Artwork& a) -> std::optional<QByteArray> {
                if (!p.images.contains(a.id))
                    return std::nullopt;
                return p.images.value(a.id);
            };
            ExportOptions options;
            options.includeProjectStatement = true;
            options.includeTableOfContents = true;
            options.format = format;
            options.exportLocale = labels.locale;
            // A copy, because the layout mode is changed below for the artworks-only file while
            // the project is shared by every pass.
            ArtworksData artworks = p.artworks;
            write(QStringLiteral("portfolio-%1.pdf").arg(suffix),
                  renderPortfolioPdf(renderer, true,
                                     PortfolioContent{p.details, p.title, options,
                                                      {{SaveSection::projectStatement, p.projectStatement}, {SaveSection::statement, p.statement}, {SaveSection::bio, p.biography}},
                                                      p.cv, artworks})
                      .data);
            artworks.layoutMode = ArtworkLayoutMode::artwork;
            write(QStringLiteral("artworks-only-%1.pdf").arg(suffix),
                  renderPortfolioPdf(renderer, false,
                                     PortfolioContent{p.details, std::nullopt,
                                                      ExportOptions{false, false, false, false, false, {}, {}, {},
                                                                    format, labels.locale, {}},
                                                      {}, {}, artworks})
                      .data);
            labels.scope = QStringLiteral("cv");
            write(QStringLiteral("cv-%1.pdf").arg(suffix),
                  renderCvPdf(CvPdfRenderer{PDFStyle{}, labels}, format, p.details, p.cv).data);
            write(QStringLiteral("biography-%1.pdf").arg(suffix),
                  renderBiographyPdf(PDFStyle{}, labels, format, p.biography).data);
            write(QStringLiteral("statement-%1.pdf").arg(suffix),
                  renderStatementPdf(PDFStyle{}, labels, format, QStringLiteral("pdf.statement.title"), p.statement)
                      .data);
            // The labels outlive this pass, so without the reset the English letter portfolio
            // would start with the "cv" scope.
            labels.scope = QStringLiteral("portfolio");
        }
    }
}
