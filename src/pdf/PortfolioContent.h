#pragma once

// Everything a portfolio shows, its optional text pages in order: what the renderer draws
// and what the portfolio's render keys cover.

#include "model/ArtistDetails.h"
#include "model/Artwork.h"
#include "model/ExportOptions.h"
#include "model/SaveSection.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

struct StudioSnapshot;

struct PortfolioContent {
    // One optional text page (project statement, statement, biography), included or not.
    struct TextPage {
        SaveSection section;
        QString text;
    };

    ArtistDetails details;
    std::optional<QString> coverTitle;
    ExportOptions options;
    QList<TextPage> textPages;  // in portfolio order
    CVData cv;
    ArtworksData artworks;

    // The snapshot's details, texts and CV with `artworks`.
    static PortfolioContent of(const StudioSnapshot& snapshot, const ExportOptions& options, ArtworksData artworks,
                               std::optional<QString> coverTitle = std::nullopt);
    // The text of a section's page; empty without one.
    QString text(SaveSection section) const;
};

}  // namespace quorvane
