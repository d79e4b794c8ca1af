/*
 * Turns a project read from a package into one that can join the library without clashing with
 * what is stored there. The stored facts are gathered behind the queued saves, and the preparation
 * then weighs each incoming artwork against them: it reuses the stored record, keeps the incoming
 * id or assigns a new one. The resulting id map carries the document links over to the final
 * artworks. The project and its documents get new identities too, and everything is handed back as
 * one prepared result.
 */
#include "store/CopyRemap.h"
#include "store/PackageImports.h"
#include "store/SaveScheduler.h"
#include "store/StoreEditing.h"

#include "storage/FilesMediaStore.h"
#include "storage/LibraryStore.h"
#include "storage/SnapshotRepository.h"
#include "platform/Task.h"
#include "transfer/ArtworkLimitError.h"

#include <QUuid>

namespace quorvane {

namespace {

constexpr qint64 kPortfolioArtworkLimit = 15;
constexpr qsizetype kProjectYearMaxCharacters = 80;

QString freshIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The fields that make two artworks the same record; image fields and position aside.
Artwork comparisonForm(Artwork artwork)
{
    // Images are judged separately in prepareImportedProject and the position is taken from the
    // package, so a difference in these fields alone must not count as a different record.
    artwork.imagePath = std::nullopt;
    artwork.mimeType.clear();
    artwork.imageByteSize = std::nullopt;
    artwork.originalByteSize = std::nullopt;
    artwork.width = std::nullopt;
    artwork.height = std::nullopt;
    artwork.aspect = std::nullopt;
    artwork.nearLimit = false;
    artwork.sortIndex = 0;
    return artwork;
}

QString cleanedImportedYear(const QString& year)
{
    QString text = stripHTML(year);
    // Line breaks and tabs become spaces before the collapse, so that it has only one kind of
    // blank to handle. The cut comes last, so blanks that are removed anyway don't use up the
    // limit of 80.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text = collapseRepeatedOccurrences(QStringLiteral(" "), text).trimmed();
    return truncatedToGraphemes(text, kProjectYearMaxCharacters);
}

QString baseProjectName(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Portfolio") : trimmed;
}

}  // namespace

std::shared_ptr<AtomicProjectImportRepository> PackageImports::sharedSQLiteRepository() const
{
    const std::shared_ptr<SnapshotRepository> snapshots = m_host.repository();
    const std::shared_ptr<LabelOverrideRepository> labelOverrides = m_host.labelOverrides();
    AtomicProjectImportRepository* atomic = snapshots->projectImport();
    if (!atomic || !labelOverrides)
        return nullptr;
    // The very same object must also be the label-override repository.
    if (static_cast<LabelOverrideRepository*>(atomic) != labelOverrides.get())
        return nullptr;
    // The aliasing constructor points at the atomic interface but shares ownership with the
    // snapshot repository, so the object stays alive as long as the returned pointer does.
    return std::shared_ptr<AtomicProjectImportRepository>(snapshots, atomic);
}

QString PackageImports::uniqueImportedProjectName(const QString& name, const QList<ProjectSummary>& projects) const
{
    const QString base = baseProjectName(name);
    QSet<QString> taken;
    for (const ProjectSummary& summary : projects)
        taken.insert(summary.projectName.trimmed().toLower());
    // The open project's name counts as taken whether or not the given list contains it.
    taken.insert(m_host.project().projectName.trimmed().toLower());

    if (!taken.contains(base.toLower()))
        return base;
    // Names are compared trimmed and in lower case, while the result keeps the spelling of the
    // base. With "garden" and "Garden (2)" taken, "Garden" becomes "Garden (3)".
    for (qint64 n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

Task<StoredImportFacts> PackageImports::readStoredImportFacts(const StudioSnapshot& snapshot,
                                                              const PackageMedia& media) const
{
    QSet<QString> ids;
    for (const Artwork& artwork : snapshot.artworks.images)
        ids.insert(artwork.id);
    const Task<StoredImportFacts> read = Task<StoredImportFacts>::pending();
    // Running behind the queued saves lets the facts include what those saves wrote. The work
    // captures its own copies and handles instead of this object, which it therefore doesn't need
    // while it runs.
    m_host.saves().afterQueuedSaves([read, ids, media, repository = m_host.repository(), mediaStore = m_host.media()] {
        StoredImportFacts facts;
        try {
            // Without a library the artworks stay unset, and the preparation compares with the
            // open snapshot instead.
            if (LibraryStore* library = repository->library()) {
                facts.artworks = library->artworks(ids);
                try {
                    facts.projects = library->fetchProjectList().second;
                } catch (...) {
                    // The names are checked against the published list then.
                }
            }
            const QHash<QString, QStringList> files =
                mediaStore ? mediaStore->originalFileURLs(ids) : QHash<QString, QStringList>();
            for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
                if (it->isEmpty())
                    continue;
                StoredImportFacts::Image& image = facts.images[it.key()];
                image.exists = true;
                const std::optional<QByteArray> bytes = FilesMediaStore::readFileData(it->first());
                image.readable = bytes.has_value();
                // The packaged image is read only when its size matches.
                image.sameAsPackaged = bytes && media.contains(it.key()) && media.byteSize(it.key()) == bytes->size()
                                       && *bytes == media.value(it.key());
            }
        } catch (...) {
            // The failure travels inside the facts, so the task still resolves and
            // prepareImportedProject rethrows it to its caller.
            facts.error = std::current_exception();
        }
        runOnMainThread([read, facts] { read.resolve(facts); });
    });
    return read;
}

PreparedImportedProject PackageImports::prepareImportedProject(const Project& project,
                                                                   const StudioSnapshot& snapshot,
                                                                   const PackageMedia& media,
                                                                   const StoredImportFacts& facts)
{
    const QList<Artwork>& incoming = snapshot.artworks.images;
    // Checked before any other work: 15 artworks pass, 16 throw.
    if (project.kind == ProjectKind::portfolio && incoming.size() > kPortfolioArtworkLimit)
        throw ArtworkLimitError(kPortfolioArtworkLimit, incoming.size());
    if (facts.error)
        std::rethrow_exception(facts.error);

    PreparedImportedProject result;
    result.snapshot = snapshot;

    // Artwork identities: keep, reuse the stored artwork, or re-identify.
    QSet<QString> taken;
    // All incoming ids are reserved up front, so a new id can't collide with an artwork that comes
    // later in the package.
    for (const Artwork& artwork : incoming)
        taken.insert(artwork.id);
    QHash<QString, QString> artworkMap;
    QList<Artwork> artworks;
    artworks.reserve(incoming.size());
    for (const Artwork& artwork : incoming) {
        std::optional<Artwork> stored;
        if (facts.artworks) {
            if (const auto found = facts.artworks->constFind(artwork.id); found != facts.artworks->constEnd())
                stored = *found;
        } else {
            for (const Artwork& current : std::as_const(m_host.snapshot().artworks.images)) {
                if (current.id == artwork.id) {
                    stored = current;
                    break;
                }
            }
        }
        const StoredImportFacts::Image storedImage = facts.images.value(artwork.id);
        const bool packaged = media.contains(artwork.id);

        bool reuse = false;
        bool fresh = false;
        // With no stored record the incoming id is kept, unless an image file already exists under
        // it. With a stored record, reuse needs equal fields and matching images. For example,
        // equal fields with two readable images of different bytes give a new id.
        if (!stored) {
            fresh = storedImage.exists;
        } else if (comparisonForm(*stored) != comparisonForm(artwork)) {
            fresh = true;
        } else if (storedImage.readable && packaged) {
            reuse = storedImage.sameAsPackaged;
            fresh = !reuse;
        } else if (!storedImage.readable && !packaged) {
            // Neither side has a readable image here. A stored record that still names an image
            // path is not taken as equal to an artwork packaged without one.
            reuse = !stored->imagePath.has_value();
            fresh = !reuse;
        } else {
            fresh = true;
        }

        QString finalId = artwork.id;
        if (fresh) {
            do {
                finalId = freshIdentifier();
            } while (taken.contains(finalId));
            taken.insert(finalId);
        }
        // Unchanged ids are entered too, mapping to themselves, so the link remapping finds each
        // incoming artwork.
        artworkMap.insert(artwork.id, finalId);

        if (reuse) {
            // The stored record keeps its own image fields and takes only the position from the
            // package; no media is added for it.
            Artwork kept = *stored;
            kept.sortIndex = artwork.sortIndex;
            artworks.append(kept);
        } else {
            Artwork placed = artwork;
            placed.id = finalId;
            artworks.append(placed);
            // The image is filed under the final id but looked up in the package under the
            // original one.
            if (packaged)
                result.mediaByArtworkId.insert(finalId, media, artwork.id);
        }
    }
    result.snapshot.artworks.images = artworks;
    result.snapshot.documentArtworkLinks = remapDocumentArtworkLinks(snapshot.documentArtworkLinks, artworkMap);

    // The project: new identity, a name no other project uses, cleaned settings.
    const Instant nowTime = m_host.now();
    const QString base = baseProjectName(project.projectName);
    Project prepared = project;
    // If the project list couldn't be fetched with the facts, the host's list serves for the name
    // check.
    prepared.projectName = uniqueImportedProjectName(base, facts.projects ? *facts.projects : m_host.loadProjectList());
    prepared.id = freshIdentifier();
    prepared.catalogueKind = project.kind == ProjectKind::catalogue
                                 ? std::optional<CatalogueKind>(project.catalogueKind.value_or(CatalogueKind::price))
                                 : std::nullopt;
    const QString trimmedTitle = project.projectTitle.trimmed();
    // A title that is blank or merely repeats the name follows the new name: name "Garden" and
    // title "garden" both become "Garden (2)" when "Garden" is taken. Other titles stay as they
    // are.
    if (trimmedTitle.isEmpty() || trimmedTitle.toLower() == base.toLower())
        prepared.projectTitle = prepared.projectName;
    prepared.projectYear = cleanedImportedYear(project.projectYear);
    if (project.kind == ProjectKind::portfolio)
        prepared.orientation = DocumentOrientation::portrait;
    prepared.createdAt = nowTime;
    prepared.updatedAt = nowTime;
    result.project = prepared;

    // Documents and their links get fresh identifiers; links of unknown documents go.
    QHash<QString, QString> documentMap;
    // This call fills documentMap, so it has to precede the loop below, which looks up each link's
    // document there.
    result.snapshot.documents = remapDocumentIDs(snapshot.documents, documentMap, prepared.id);
    QList<DocumentArtworkLink> links;
    for (DocumentArtworkLink link : std::as_const(result.snapshot.documentArtworkLinks)) {
        const auto document = documentMap.constFind(link.documentId);
        if (document == documentMap.constEnd())
            continue;
        link.id = freshIdentifier();
        link.documentId = *document;
        links.append(link);
    }
    result.snapshot.documentArtworkLinks = links;
    return result;
}

}  // namespace quorvane
