#pragma once

// What the program knows of each section of a snapshot, in one table: the saves, the
// render keys, the section titles and the portfolio's include flags read it from here.

#include "model/ExportOptions.h"
#include "model/Project.h"
#include "model/SaveSection.h"

#include <span>

namespace quorvane {

struct SnapshotSectionDescriptor {
    SaveSection section;
    // Its raw value: the section and text-asset type stored in the database.
    const char* name;
    // Its text (biography, statements); null where the content is not one text.
    QString StudioSnapshot::*text;
    // Its title; null for the sections without a document of their own.
    QString StudioSnapshot::*title;
    std::optional<Instant> StudioSnapshot::*createdAt;
    std::optional<Instant> StudioSnapshot::*updatedAt;
    // The prefix of its document's render keys; null without a document of its own.
    const char* renderKeyPrefix;
    // Its title in the interface, and the PDF text keys of its title in its own document
    // and in the portfolio; null where it has none.
    const char* titleKey;
    const char* pdfTitleKey;
    const char* portfolioTitleKey;
    // Its optional portfolio page with the page's include and show-title flags.
    std::optional<PortfolioExportSelectablePage> portfolioPage;
    bool ExportOptions::*includeFlag;
    std::optional<bool> ExportOptions::*showTitleFlag;
    // The portfolio shows its title by default when both statements are included.
    bool titleShownWithBothStatements;

    bool hasDocument() const { return renderKeyPrefix != nullptr; }
    // Whether the portfolio prints the title of its page.
    bool showsPortfolioTitle(const ExportOptions& options) const;
};

// Every section, in the declared order of SaveSection.
std::span<const SnapshotSectionDescriptor> snapshotSections();
const SnapshotSectionDescriptor& describe(SaveSection section);
// The section whose page `page` is; none for the table of contents.
const SnapshotSectionDescriptor* describe(PortfolioExportSelectablePage page);

}  // namespace quorvane
