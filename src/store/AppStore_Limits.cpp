#include "store/AppStore.h"

namespace quorvane {

namespace {
constexpr qint64 kPortfolioArtworkLimit = 15;
}

bool AppStore::canAddArtwork(qint64 count) const
{
    return m_project.kind == ProjectKind::catalogue || count < kPortfolioArtworkLimit;
}

std::optional<qint64> AppStore::artworkLimit() const
{
    if (m_project.kind == ProjectKind::catalogue)
        return std::nullopt;
    return kPortfolioArtworkLimit;
}

std::optional<qint64> AppStore::remainingArtworkSlots(qint64 count) const
{
    if (m_project.kind == ProjectKind::catalogue)
        return std::nullopt;
    return std::max<qint64>(0, kPortfolioArtworkLimit - count);
}

qint64 AppStore::artworksOverLimitCount() const
{
    if (m_project.kind == ProjectKind::catalogue)
        return 0;
    return std::max<qint64>(m_snapshot.artworks.images.size(), kPortfolioArtworkLimit) - kPortfolioArtworkLimit;
}

qint64 AppStore::completeArtworkCount() const
{
    qint64 n = 0;
    for (const Artwork& a : m_snapshot.artworks.images) {
        if (validationPolicy.isComplete(a))
            ++n;
    }
    return n;
}

Document AppStore::defaultDocument(const Project& project, Instant now)
{
    Document d;
    d.id = QStringLiteral("doc:") + project.id + QStringLiteral(":default");
    d.projectId = project.id;
    d.type = project.kind == ProjectKind::catalogue ? DocumentType::catalogue : DocumentType::portfolio;
    d.title = isBlank(project.projectName) ? QStringLiteral("Portfolio") : project.projectName;
    d.orientation = project.orientation;
    d.createdAt = now;
    d.updatedAt = now;
    return d;
}

void AppStore::normalizeSnapshot()
{
    Project project = m_project;
    if (project.kind == ProjectKind::portfolio)
        project.orientation = DocumentOrientation::portrait;
    setProject(project);  // always written back, so its change handling runs
    if (m_snapshot.documents.isEmpty()) {
        const Document d = defaultDocument(m_project, now());
        mutateSnapshot([&](StudioSnapshot& s) { s.documents = {d}; });
    }
    normalizeDocumentOrientations();
    if (m_snapshot.documentArtworkLinks.isEmpty())
        rebuildDocumentArtworkLinks();
}

void AppStore::backfillSectionTimestamps()
{
    const Instant created = m_project.createdAt;
    const Instant updated = m_project.updatedAt;
    mutateSnapshot([&](StudioSnapshot& s) {
        auto fill = [&](bool hasContent, std::optional<Instant>& c, std::optional<Instant>& u) {
            if (!hasContent)
                return;
            if (!c)
                c = created;
            if (!u)
                u = updated;
        };
        fill(hasArtistIdentityContent(s.details), s.detailsCreatedAt, s.detailsUpdatedAt);
        fill(cvHasEntries(s.cv), s.cvCreatedAt, s.cvUpdatedAt);
        fill(!isBlank(s.biography), s.biographyCreatedAt, s.biographyUpdatedAt);
        fill(!isBlank(s.statement), s.statementCreatedAt, s.statementUpdatedAt);
        fill(!isBlank(s.projectStatement), s.projectStatementCreatedAt, s.projectStatementUpdatedAt);
        fill(!s.artworks.images.isEmpty(), s.artworksCreatedAt, s.artworksUpdatedAt);
    });
}

bool AppStore::snapshotHasContent() const
{
    const StudioSnapshot& s = m_snapshot;
    return hasArtistIdentityContent(s.details) || cvHasEntries(s.cv) || !isBlank(s.biography) || !isBlank(s.statement)
        || !isBlank(s.projectStatement) || !s.artworks.images.isEmpty();
}

}  // namespace quorvane
