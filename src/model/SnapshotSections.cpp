#include "model/SnapshotSections.h"

namespace quorvane {

namespace {

using S = StudioSnapshot;
using O = ExportOptions;
using Page = PortfolioExportSelectablePage;

constexpr SnapshotSectionDescriptor kSections[] = {
    {SaveSection::artworks, "artworks", nullptr, nullptr, &S::artworksCreatedAt, &S::artworksUpdatedAt, nullptr,
     nullptr, nullptr, nullptr, std::nullopt, nullptr, nullptr, false},
    {SaveSection::bio, "bio", &S::biography, &S::biographyTitle, &S::biographyCreatedAt, &S::biographyUpdatedAt,
     "bio:", "bio.title", "pdf.biography.title", "pdf.portfolio.section.biography_title", Page::biography,
     &O::includeBiography, &O::showBiographyTitle, false},
    {SaveSection::statement, "statement", &S::statement, &S::statementTitle, &S::statementCreatedAt,
     &S::statementUpdatedAt, "statement:", "statement.title", "pdf.statement.title",
     "pdf.portfolio.section.statement_title", Page::statement, &O::includeStatement, &O::showStatementTitle, true},
    {SaveSection::cv, "cv", nullptr, &S::cvTitle, &S::cvCreatedAt, &S::cvUpdatedAt, "cv:", nullptr, nullptr, nullptr,
     Page::cv, &O::includeCV, nullptr, false},
    {SaveSection::details, "details", nullptr, nullptr, &S::detailsCreatedAt, &S::detailsUpdatedAt, nullptr, nullptr,
     nullptr, nullptr, std::nullopt, nullptr, nullptr, false},
    {SaveSection::projectStatement, "project_statement", &S::projectStatement, &S::projectStatementTitle,
     &S::projectStatementCreatedAt, &S::projectStatementUpdatedAt, "project_statement:", "statement.project.title",
     "pdf.project_statement.title", "pdf.portfolio.section.project_statement_title", Page::projectStatement,
     &O::includeProjectStatement, &O::showProjectStatementTitle, true},
};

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
    return kSections;
}

const SnapshotSectionDescriptor& describe(SaveSection section)
{
    return kSections[int(section)];
}

const SnapshotSectionDescriptor* describe(PortfolioExportSelectablePage page)
{
    for (const SnapshotSectionDescriptor& d : kSections) {
        if (d.portfolioPage == page)
            return &d;
    }
    return nullptr;
}

bool SnapshotSectionDescriptor::showsPortfolioTitle(const ExportOptions& options) const
{
    if (!showTitleFlag)
        return false;
    const bool bothStatements = options.includeProjectStatement && options.includeStatement;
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
        if (raw == QLatin1String(d.name))
            return d.section;
    }
    return std::nullopt;
}

}  // namespace quorvane
