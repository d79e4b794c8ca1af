/*
 * Ties the model's enumerations to the strings that stand for them in stored and exchanged data.
 * One table per enumeration holds value and string pairs, and three templates search or list that
 * table; toRaw, fromRaw and allCases only forward to them. Json.cpp writes enumerations through
 * toRaw and reads them back through fromRaw, so changing a string here makes data written with the
 * old one fail to decode.
 */
#include "model/Artwork.h"
#include "model/ExportFileNaming.h"
#include "model/ExportOptions.h"
#include "model/Project.h"

#include <array>
#include <utility>

namespace quorvane {
namespace {

// Left undefined on purpose of the lookup: an enumeration without a table below fails to compile
// instead of yielding empty strings at run time.
template <class E>
struct Cases;

// The macro is variadic because braces do not shield commas from the preprocessor: a row such as
// {UnitSystem::cm, "cm"} arrives as two arguments, and __VA_ARGS__ joins them again. std::to_array
// takes the length from the rows.
#define QUORVANE_CASES(E, ...)                                                           \
    template <>                                                                          \
    struct Cases<E> {                                                                    \
        static constexpr auto values = std::to_array<std::pair<E, const char*>>({__VA_ARGS__}); \
    };

// Row order is the order allCases returns. A string need be unique only within its own table:
// "portfolio" and "web" each occur in several.
QUORVANE_CASES(ProjectKind, {ProjectKind::portfolio, "portfolio"}, {ProjectKind::catalogue, "catalogue"})
QUORVANE_CASES(CatalogueKind, {CatalogueKind::price, "price"}, {CatalogueKind::exhibition, "exhibition"},
               {CatalogueKind::raisonne, "raisonne"})
QUORVANE_CASES(UnitSystem, {UnitSystem::cm, "cm"}, {UnitSystem::in, "in"})
QUORVANE_CASES(ArtworkLayoutMode, {ArtworkLayoutMode::artwork, "artwork"},
               {ArtworkLayoutMode::artworkText, "artwork_text"})
QUORVANE_CASES(ArtworkStatus, {ArtworkStatus::available, "available"}, {ArtworkStatus::sold, "sold"},
               {ArtworkStatus::inProgress, "in_progress"})
QUORVANE_CASES(DocumentType, {DocumentType::portfolio, "portfolio"}, {DocumentType::catalogue, "catalogue"},
               {DocumentType::raisonne, "raisonne"})
QUORVANE_CASES(DocumentOrientation, {DocumentOrientation::portrait, "portrait"},
               {DocumentOrientation::landscape, "landscape"})
QUORVANE_CASES(PdfFormat, {PdfFormat::a4, "a4"}, {PdfFormat::letter, "letter"})
QUORVANE_CASES(ExportImageQuality, {ExportImageQuality::webOptimized, "web"},
               {ExportImageQuality::printQuality, "print"})
QUORVANE_CASES(ImageDerivativeKind, {ImageDerivativeKind::web, "web"}, {ImageDerivativeKind::print, "print"})
QUORVANE_CASES(PortfolioExportSelectablePage, {PortfolioExportSelectablePage::tableOfContents, "tableOfContents"},
               {PortfolioExportSelectablePage::projectStatement, "projectStatement"},
               {PortfolioExportSelectablePage::statement, "statement"},
               {PortfolioExportSelectablePage::biography, "biography"}, {PortfolioExportSelectablePage::cv, "cv"})
QUORVANE_CASES(PdfWarning, {PdfWarning::cvTruncated, "cv_truncated"},
               {PdfWarning::cvLongerThanTwoPages, "cv_longer_than_two_pages"},
               {PdfWarning::charactersWithoutFont, "characters_without_font"})
QUORVANE_CASES(ExportFileKind, {ExportFileKind::portfolio, "portfolio"}, {ExportFileKind::cv, "cv"},
               {ExportFileKind::biography, "biography"}, {ExportFileKind::statement, "statement"},
               {ExportFileKind::projectStatement, "projectStatement"})

#undef QUORVANE_CASES

template <class E>
QString rawOf(E value)
{
    for (const auto& [c, raw] : Cases<E>::values) {
        if (c == value)
            return QString::fromLatin1(raw);
    }
    // Reached only by a value without a row, so a new enumerator needs its row here as well.
    return {};
}

// The match is exact and case-sensitive: "in_progress" gives ArtworkStatus::inProgress, while
// "inProgress" gives nullopt, which the JSON decoder reports as dataCorrupted.
template <class E>
std::optional<E> parseRaw(const QString& text)
{
    for (const auto& [c, raw] : Cases<E>::values) {
        if (text == QLatin1String(raw))
            return c;
    }
    return std::nullopt;
}

template <class E>
QList<E> listCases()
{
    QList<E> out;
    for (const auto& entry : Cases<E>::values)
        out.append(entry.first);
    return out;
}

}  // namespace

// The header declares these specializations, so a missing line below shows up as a link error
// wherever the function is used.
#define QUORVANE_RAW_VALUES(E)                                                        \
    QString toRaw(E value) { return rawOf(value); }                                   \
    template <>                                                                       \
    std::optional<E> fromRaw<E>(const QString& raw) { return parseRaw<E>(raw); }      \
    template <>                                                                       \
    QList<E> allCases<E>() { return listCases<E>(); }

QUORVANE_RAW_VALUES(ProjectKind)
QUORVANE_RAW_VALUES(CatalogueKind)
QUORVANE_RAW_VALUES(UnitSystem)
QUORVANE_RAW_VALUES(ArtworkLayoutMode)
QUORVANE_RAW_VALUES(ArtworkStatus)
QUORVANE_RAW_VALUES(DocumentType)
QUORVANE_RAW_VALUES(DocumentOrientation)
QUORVANE_RAW_VALUES(PdfFormat)
QUORVANE_RAW_VALUES(ExportImageQuality)
QUORVANE_RAW_VALUES(ImageDerivativeKind)
QUORVANE_RAW_VALUES(PortfolioExportSelectablePage)
QUORVANE_RAW_VALUES(PdfWarning)
QUORVANE_RAW_VALUES(ExportFileKind)

#undef QUORVANE_RAW_VALUES

}  // namespace quorvane
