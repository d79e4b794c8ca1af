#pragma once

// What the program knows of each section of a snapshot, in one table: the saves, the
// change notices, the reuse of library texts, the render keys, the section titles and the
// portfolio's include flags read it from here.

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
    QString StudioSnapshot::*text = nullptr;
    // Its title and the title a blank one falls back to; null for the sections without a
    // document of their own.
    QString StudioSnapshot::*title = nullptr;
    QString (*defaultTitle)() = nullptr;
    std::optional<Instant> StudioSnapshot::*createdAt = nullptr;
    std::optional<Instant> StudioSnapshot::*updatedAt = nullptr;
    // Whether two snapshots hold the same content of the section beyond its text, title and
    // timestamps (the CV, the details, the artworks with their documents); null for a text.
    bool (*sameContent)(const StudioSnapshot& a, const StudioSnapshot& b) = nullptr;
    // The prefix of its document's render keys; null without a document of its own.
    const char* renderKeyPrefix = nullptr;
    // The name its document's render goes by in the render queue's records.
    const char* renderName = nullptr;
    // Its title in the interface, and the PDF text keys of its title in its own document
    // and in the portfolio; null where it has none.
    const char* titleKey = nullptr;
    const char* pdfTitleKey = nullptr;
    const char* portfolioTitleKey = nullptr;
    // Its optional portfolio page with the page's include and show-title flags.
    std::optional<PortfolioExportSelectablePage> portfolioPage = std::nullopt;
    bool ExportOptions::*includeFlag = nullptr;
    std::optional<bool> ExportOptions::*showTitleFlag = nullptr;
    // The portfolio shows its title by default when both statements are included.
    bool titleShownWithBothStatements = false;

    bool hasDocument() const { return renderKeyPrefix != nullptr; }
    // Whether anything of the section differs between the two snapshots.
    bool differs(const StudioSnapshot& a, const StudioSnapshot& b) const;
    // Whether the portfolio prints the title of its page.
    bool showsPortfolioTitle(const ExportOptions& options) const;
};

// Every section, in the declared order of SaveSection.
std::span<const SnapshotSectionDescriptor> snapshotSections();
const SnapshotSectionDescriptor& describe(SaveSection section);
// The section whose page `page` is; none for the table of contents.
const SnapshotSectionDescriptor* describe(PortfolioExportSelectablePage page);
// The sections in which the two snapshots differ, in the order of the table.
QList<SaveSection> changedSections(const StudioSnapshot& a, const StudioSnapshot& b);

}  // namespace quorvane
