/*
 * One constant table ties each SaveSection to the snapshot members, export flags and keys that
 * concern it. Because the rows hold member pointers, comparing snapshots and choosing titles are
 * generic steps that need no switch over the sections. Lookup by section uses the enum value as an
 * index, which relies on the compile-time check of the row order; lookups by page or stored name
 * scan the rows. changedSections() asks each row's differs(), and toRaw() and fromRaw() translate
 * through the same name column.
 */
#include "model/SnapshotSections.h"

namespace quorvane {

namespace {

using S = StudioSnapshot;
using O = ExportOptions;
using Page = PortfolioExportSelectablePage;

// Designated initializers must follow the order in which the struct declares its members. One left
// out keeps its null, empty or false default, and the functions below take that to mean the
// section has no such thing.
constexpr SnapshotSectionDescriptor kSections[] = {
    {.section = SaveSection::artworks,
     .name = "artworks",
     .createdAt = &S::artworksCreatedAt,
     .updatedAt = &S::artworksUpdatedAt,
     .sameContent = [](const S& a, const S& b) {
         // Documents and their links belong to this section, so a changed link alone marks the
         // artworks as changed.
         return a.artworks == b.artworks && a.documents == b.documents
                && a.documentArtworkLinks == b.documentArtworkLinks;
     }},
    {.section = SaveSection::bio,
     .name = "bio",
     .text = &S::biography,
     .title = &S::biographyTitle,
     .defaultTitle = &S::defaultBiographyTitle,
     .createdAt = &S::biographyCreatedAt,
     .updatedAt = &S::biographyUpdatedAt,
     .renderKeyPrefix = "bio:",
     .renderName = "renderBiographyPDF",
     .titleKey = "bio.title",
     .pdfTitleKey = "pdf.biography.title",
     .portfolioTitleKey = "pdf.portfolio.section.biography_title",
     .portfolioPage = Page::biography,
     .includeFlag = &O::includeBiography,
     .showTitleFlag = &O::showBiographyTitle},
    {.section = SaveSection::statement,
     .name = "statement",
     .text = &S::statement,
     .title = &S::statementTitle,
     .defaultTitle = &S::defaultStatementTitle,
     .createdAt = &S::statementCreatedAt,
     .updatedAt = &S::statementUpdatedAt,
     .renderKeyPrefix = "statement:",
     .renderName = "renderStatementPDF",
     .titleKey = "statement.title",
     .pdfTitleKey = "pdf.statement.title",
     .portfolioTitleKey = "pdf.portfolio.section.statement_title",
     .portfolioPage = Page::statement,
     .includeFlag = &O::includeStatement,
     .showTitleFlag = &O::showStatementTitle,
     .titleShownWithBothStatements = true},
    {.section = SaveSection::cv,
     .name = "cv",
     .title = &S::cvTitle,
     .defaultTitle = &S::defaultCVTitle,
     .createdAt = &S::cvCreatedAt,
     .updatedAt = &S::cvUpdatedAt,
     .sameContent = [](const S& a, const S& b) { return a.cv == b.cv; },
     .renderKeyPrefix = "cv:",
     .renderName = "renderCvPDF",
     .portfolioPage = Page::cv,
     .includeFlag = &O::includeCV},
    {.section = SaveSection::details,
     .name = "details",
     .createdAt = &S::detailsCreatedAt,
     .updatedAt = &S::detailsUpdatedAt,
     .sameContent = [](const S& a, const S& b) { return a.details == b.details; }},
    {.section = SaveSection::projectStatement,
     .name = "project_statement",
     .text = &S::projectStatement,
     .title = &S::projectStatementTitle,
     .defaultTitle = &S::defaultProjectStatementTitle,
     .createdAt = &S::projectStatementCreatedAt,
     .updatedAt = &S::projectStatementUpdatedAt,
     .renderKeyPrefix = "project_statement:",
     .renderName = "renderProjectStatementPDF",
     .titleKey = "statement.project.title",
     .pdfTitleKey = "pdf.project_statement.title",
     .portfolioTitleKey = "pdf.portfolio.section.project_statement_title",
     .portfolioPage = Page::projectStatement,
     .includeFlag = &O::includeProjectStatement,
     .showTitleFlag = &O::showProjectStatementTitle,
     .titleShownWithBothStatements = true},
};

// Compares each row's section with its index while compiling: cv has the value 3, so it must be in
// row 3. Moving a row or an enumerator without the other stops the build.
static_assert([] {
    for (int i = 0; i < int(std::size(kSections)); ++i) {
        if (int(kSections[i].section) != i)
            return false;
    }
    return true;
}(), "the table follows the declared order of SaveSection");

}  // namespace

std::span<const SnapshotSectionDescriptor> snapshotSections()
{
    // The table has static storage, so the span and the pointers and references handed out below
    // stay valid for the whole run.
    return kSections;
}

const SnapshotSectionDescriptor& describe(SaveSection section)
{
    // There is no range check: the value must be a declared enumerator with a row of its own.
    return kSections[int(section)];
}

const SnapshotSectionDescriptor* describe(PortfolioExportSelectablePage page)
{
    for (const SnapshotSectionDescriptor& d : kSections) {
        // An empty optional never equals a page, so the artworks and details rows are passed over.
        if (d.portfolioPage == page)
            return &d;
    }
    return nullptr;
}

bool SnapshotSectionDescriptor::differs(const StudioSnapshot& a, const StudioSnapshot& b) const
{
    // The null tests must come first, since reading through a null member pointer is undefined.
    // The two timestamps are read without a test, so each row has to set them. A new timestamp
    // counts as a difference even when the content is the same, and texts are compared by code
    // units, so canonically equivalent spellings differ here.
    return (text && a.*text != b.*text) || (title && a.*title != b.*title) || a.*createdAt != b.*createdAt
           || a.*updatedAt != b.*updatedAt || (sameContent && !sameContent(a, b));
}

QList<SaveSection> changedSections(const StudioSnapshot& a, const StudioSnapshot& b)
{
    QList<SaveSection> sections;
    for (const SnapshotSectionDescriptor& d : kSections) {
        if (d.differs(a, b))
            sections.append(d.section);
    }
    return sections;
}

bool SnapshotSectionDescriptor::showsPortfolioTitle(const ExportOptions& options) const
{
    // Rows without this flag, such as cv, never print a portfolio title through this path.
    if (!showTitleFlag)
        return false;
    const bool bothStatements = options.includeProjectStatement && options.includeStatement;
    // An explicit choice wins over the default. With both statements included and nothing chosen,
    // the statement shows its title and the biography does not; a stored false hides the
    // statement's title as well.
    return (options.*showTitleFlag).value_or(titleShownWithBothStatements && bothStatements);
}

QString toRaw(SaveSection value)
{
    return QString::fromLatin1(describe(value).name);
}

template <> QList<SaveSection> allCases<SaveSection>()
{
    QList<SaveSection> cases;
    for (const SnapshotSectionDescriptor& d : kSections)
        cases.append(d.section);
    return cases;
}

template <> std::optional<SaveSection> fromRaw<SaveSection>(const QString& raw)
{
    for (const SnapshotSectionDescriptor& d : kSections) {
        // The match is exact and case-sensitive: "project_statement" is found, while
        // "projectStatement" gives nullopt.
        if (raw == QLatin1String(d.name))
            return d.section;
    }
    return std::nullopt;
}

}  // namespace quorvane
