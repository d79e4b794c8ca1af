/*
 * Gathers what one portfolio shows from a studio snapshot: of() copies the parts and collects the
 * text pages, and text() finds one again by its section.
 */
#include "pdf/PortfolioContent.h"

#include "model/SnapshotSections.h"

namespace quorvane {

PortfolioContent PortfolioContent::of(const StudioSnapshot& snapshot, const ExportOptions& options,
                                      ArtworksData artworks, std::optional<QString> coverTitle)
{
    PortfolioContent content{snapshot.details, std::move(coverTitle), options, {}, snapshot.cv, std::move(artworks)};
    for (PortfolioExportSelectablePage page : allCases<PortfolioExportSelectablePage>()) {
        // Pages without a text member are passed over. Pages switched off in the options still go
        // in; the renderer checks their flags.
        const SnapshotSectionDescriptor* section = describe(page);
        if (section && section->text)
            content.textPages.append({section->section, snapshot.*section->text});
    }
    return content;
}

QString PortfolioContent::text(SaveSection section) const
{
    for (const TextPage& page : textPages) {
        if (page.section == section)
            return page.text;
    }
    return QString();
}

}  // namespace quorvane
