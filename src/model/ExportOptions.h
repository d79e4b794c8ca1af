#pragma once

#include "model/RecordEquality.h"

#include "model/RawValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

enum class PdfFormat { a4, letter };
// Raw values "web" and "print", the same strings as ImageDerivativeKind's.
enum class ExportImageQuality { webOptimized, printQuality };
enum class ImageDerivativeKind { web, print };
// Raw values equal the case names.
enum class PortfolioExportSelectablePage { tableOfContents, projectStatement, statement, biography, cv };
// charactersWithoutFont: characters no installed font has were drawn as boxes.
enum class PdfWarning { cvTruncated, cvLongerThanTwoPages, charactersWithoutFont };

QString toRaw(PdfFormat value);
QString toRaw(ExportImageQuality value);
QString toRaw(ImageDerivativeKind value);
QString toRaw(PortfolioExportSelectablePage value);
QString toRaw(PdfWarning value);

template <> std::optional<PdfFormat> fromRaw<PdfFormat>(const QString& raw);
template <> std::optional<ExportImageQuality> fromRaw<ExportImageQuality>(const QString& raw);
template <> std::optional<ImageDerivativeKind> fromRaw<ImageDerivativeKind>(const QString& raw);
template <> std::optional<PortfolioExportSelectablePage> fromRaw<PortfolioExportSelectablePage>(const QString& raw);
template <> std::optional<PdfWarning> fromRaw<PdfWarning>(const QString& raw);

template <> QList<PdfFormat> allCases<PdfFormat>();
template <> QList<ExportImageQuality> allCases<ExportImageQuality>();
template <> QList<ImageDerivativeKind> allCases<ImageDerivativeKind>();
template <> QList<PortfolioExportSelectablePage> allCases<PortfolioExportSelectablePage>();
template <> QList<PdfWarning> allCases<PdfWarning>();

// The user's choice for PDF export. Member initializers are the store's declared
// default.
struct ExportOptions {
    bool includeCV = true;
    bool includeBiography = true;
    bool includeStatement = true;
    bool includeProjectStatement = false;
    bool includeTableOfContents = false;
    // Absent until the user chooses.
    std::optional<bool> showBiographyTitle;
    std::optional<bool> showStatementTitle;
    std::optional<bool> showProjectStatementTitle;
    PdfFormat format = PdfFormat::a4;
    QString exportLocale = QStringLiteral("en");
    ExportImageQuality imageQuality = ExportImageQuality::webOptimized;

    // The optional portfolio pages whose include flag is on, in case order
    // (table of contents, project statement, statement, biography, CV).
    QList<PortfolioExportSelectablePage> selectedPages() const;
    // The include flag of an optional page.
    bool includes(PortfolioExportSelectablePage page) const;
    bool& includeFlag(PortfolioExportSelectablePage page);

    // Every field, in declared order.
    auto fields() const { return std::tie(includeCV, includeBiography, includeStatement, includeProjectStatement, includeTableOfContents, showBiographyTitle, showStatementTitle, showProjectStatementTitle, format, exportLocale, imageQuality); }
    bool operator==(const ExportOptions& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// What a render returns: the PDF bytes and the warnings in the order raised.
struct PdfRenderResult {
    QByteArray data;
    QList<PdfWarning> warnings;
    // With charactersWithoutFont: those characters, each once, in the order drawn.
    QString charactersWithoutFont;
};

}  // namespace quorvane
