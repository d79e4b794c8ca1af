#include "store/AppStorePrivate.h"
#include "storage/SnapshotRepository.h"
#include "store/SaveScheduler.h"

#include "store/StoreEditing.h"

#include "model/SnapshotSections.h"

#include "model/Json.h"
#include "storage/TextAssetStore.h"
#include "storage/WriteStamps.h"

#include <functional>

namespace quorvane {

namespace {

// Texts offered for reuse: the query's rows without the asset the section already uses, each
// with the stamp stored with it, which a reuse weighs the unwritten edits of the text against.
template <class Asset, class Query>
QList<Asset> libraryList(SnapshotRepository& repository, const QString& projectId, const QString& type, Query query)
{
    TextAssetStore* assets = repository.textAssets();
    if (!assets)
        return {};
    const std::optional<QString> linked = assets->linkedAssetID(projectId, type);
    QList<Asset> rows = query(*assets, std::optional<QString>(projectId));
    if (linked)
        rows.removeIf([&](const Asset& a) { return a.id == *linked; });
    QStringList subjects;
    for (const Asset& row : std::as_const(rows))
        subjects.append(write_stamps::text(row.id));
    const QHash<QString, qint64> stamps = repository.storedWriteStamps(subjects);
    for (Asset& row : rows)
        row.stamp = stamps.value(write_stamps::text(row.id));
    return rows;
}

QString cvJsonText(const CVData& cv)
{
    try {
        return QString::fromStdString(toJson(cv).dump());
    } catch (...) {
        return QStringLiteral("{}");
    }
}

}  // namespace

// --- Typed texts: cut, compared, counted once and saved with stamping

bool AppStore::Private::storeLongText(const QString& typed, SaveSection section, QString StudioSnapshot::*field)
{
    const CleanedLongText cleaned = longTextAsStored(typed);
    if (m_snapshot.*field == cleaned.text)
        return cleaned.wasCut;
    const ChangeBatch edit(q);
    mutateSnapshot([&](StudioSnapshot& s) { s.*field = cleaned.text; });
    recordSignificantChanges(1);
    m_saves->scheduleSave(section, true);
    return cleaned.wasCut;
}

bool AppStore::setBiography(const QString& typed)
{
    return d->storeLongText(typed, SaveSection::bio, &StudioSnapshot::biography);
}

bool AppStore::setArtistStatement(const QString& typed)
{
    return d->storeLongText(typed, SaveSection::statement, &StudioSnapshot::statement);
}

bool AppStore::updateProjectStatement(const QString& typed)
{
    const CleanedLongText cleaned = longTextAsStored(typed);
    d->storeProjectStatement(cleaned.text);
    return cleaned.wasCut;
}

void AppStore::Private::storeProjectStatement(const QString& text)
{
    const ChangeBatch batch(q);
    if (text == m_snapshot.projectStatement)
        return;
    showProjectStatement(text);
    m_saves->scheduleSave(SaveSection::projectStatement, true);
}

void AppStore::Private::showProjectStatement(const QString& text)
{
    const bool isFirst = !m_snapshot.projectStatementCreatedAt && isBlank(m_snapshot.projectStatement) && !isBlank(text);
    mutateSnapshot([&](StudioSnapshot& s) { s.projectStatement = text; });
    if (isFirst) {
        ExportOptions options = m_exportOptions;
        options.includeProjectStatement = true;
        q.setExportOptions(options);
    }
    recordSignificantChanges(1);
}

// --- Reads and link changes of the texts: on the save queue, behind every write the store
// accepted before, so that what they read or replace includes the latest edits.

template <class T>
void AppStore::Private::readBehindSaves(std::function<T()> read, std::function<void(const T&)> arrive)
{
    std::weak_ptr<int> alive = lifetime;
    m_saves->afterQueuedSaves([alive, read = std::move(read), arrive = std::move(arrive)] {
        runOnMainThread([alive, value = read(), arrive] {
            if (!alive.expired())
                arrive(value);
        });
    });
}

namespace {

struct ReuseList {
    QList<ReusableTextAsset> texts;
    QList<ReusableCVAsset> cvs;
    // A list that could not be read is no empty list.
    std::exception_ptr error;
};

}  // namespace

void AppStore::Private::readReuseList(SaveSection section)
{
    if (!m_repository->textAssets())
        return;
    int& reads = m_reuseListReads[section];
    if (reads > 0) {
        reads = 2;
        return;
    }
    reads = 1;
    const qint64 opened = m_projectOpenings;
    readBehindSaves<ReuseList>(
        [repository = m_repository, projectId = m_project.id, section] {
            const QString type = toRaw(section);
            ReuseList list;
            try {
                if (section == SaveSection::cv) {
                    list.cvs = libraryList<ReusableCVAsset>(*repository, projectId, type,
                                                            std::mem_fn(&TextAssetStore::reusableCVAssets));
                    return list;
                }
                const auto query = section == SaveSection::bio   ? &TextAssetStore::reusableBioAssets
                    : section == SaveSection::statement          ? &TextAssetStore::reusableStatementAssets
                                                                 : &TextAssetStore::reusableProjectStatementAssets;
                list.texts = libraryList<ReusableTextAsset>(*repository, projectId, type, std::mem_fn(query));
            } catch (...) {
                list.error = std::current_exception();
            }
            return list;
        },
        [this, section, opened](const ReuseList& list) {
            const bool again = std::exchange(m_reuseListReads[section], 0) == 2;
            if (list.error) {
                showErrorMessage(describeRefusal(list.error));  // the list known so far stays
            } else if (opened == m_projectOpenings) {
                if (section == SaveSection::cv)
                    m_reusableCVs = list.cvs;
                else
                    m_reusableTexts.insert(section, list.texts);
                Q_EMIT q.reusableAssetsChanged(section);
            }
            if (again)
                readReuseList(section);
        });
}

QList<ReusableTextAsset> AppStore::reusableBiographyAssets()
{
    d->readReuseList(SaveSection::bio);
    return knownReusableTextAssets(SaveSection::bio);
}

QList<ReusableTextAsset> AppStore::reusableStatementAssets()
{
    d->readReuseList(SaveSection::statement);
    return knownReusableTextAssets(SaveSection::statement);
}

QList<ReusableTextAsset> AppStore::reusableProjectStatementAssets()
{
    d->readReuseList(SaveSection::projectStatement);
    return knownReusableTextAssets(SaveSection::projectStatement);
}

QList<ReusableCVAsset> AppStore::reusableCVAssets()
{
    d->readReuseList(SaveSection::cv);
    return d->m_reusableCVs;
}

QList<ReusableTextAsset> AppStore::knownReusableTextAssets(SaveSection section) const
{
    return d->m_reusableTexts.value(section);
}

QList<ReusableCVAsset> AppStore::knownReusableCVAssets() const
{
    return d->m_reusableCVs;
}

void AppStore::Private::announceLinkChange(SaveSection section)
{
    if (section == SaveSection::cv)
        Q_EMIT q.linkedCVWillChange();
}

namespace {

// A section's title and text (or CV).
using SectionText = SharedText;

void putSectionText(StudioSnapshot& s, SaveSection section, const SectionText& text)
{
    SaveScheduler::putSharedText(section, text, s);
}

// The part of `text` the section shows.
SectionText shownText(SaveSection section, const SectionText& text)
{
    StudioSnapshot s;
    putSectionText(s, section, text);
    return SaveScheduler::sharedText(section, s);
}

}  // namespace

// A reuse shows, at the click, the text's newest accepted words: the listed row, or what a write
// of it stored since the list was read, or an edit of it still waiting, whichever project made
// it. They are taken in, no edit: saved behind the link with the age they have, and what is typed
// next is written on them. The link's landing writes nothing more (it only shows a text another
// program stored since, while nothing was typed).
struct AppStore::Private::TextAssetLinks {
    static void reuse(AppStore& store, SaveSection section, const QString& assetId, const QString& ownerProjectId,
                      const QStringList& users, const SectionText& listed, qint64 listedStamp)
    {
        Private& d = *store.d;
        d.announceLinkChange(section);
        std::pair<SectionText, qint64> newest{listed, listedStamp};
        if (const auto accepted = d.m_saves->newestAcceptedText(assetId, listedStamp))
            newest = *accepted;
        const auto& [text, stamp] = newest;
        const bool changes = section == SaveSection::cv || SaveScheduler::sharedText(section, d.m_snapshot).text != text.text;
        LinkChange link;
        link.section = section;
        link.assetId = assetId;
        link.shownStamp = stamp;
        link.owner = trimmedText(ownerProjectId);
        link.users = users;
        d.m_saves->changeLink(link);
        d.m_saves->takeIn(stamp, [&] {
            if (section == SaveSection::projectStatement && changes)
                d.showProjectStatement(text.text);  // counts the change itself
            else if (changes)
                d.recordSignificantChanges(1);
            d.mutateSnapshot([&](StudioSnapshot& s) { putSectionText(s, section, text); });
            d.publishCVLinkChange(section);
            d.m_saves->scheduleSave(section, true);
        }, d.now());
        // Said once the link waits: a read of the store until it lands knows less.
        d.setTextShared(section, d.m_saves->sharesText(d.m_project.id, section));
    }
};

bool AppStore::reuseTextAsset(SaveSection section, const ReusableTextAsset& asset)
{
    if (!d->afterImportWrite())
        return false;
    const SnapshotSectionDescriptor& described = describe(section);
    if (!described.text || !d->m_repository->textAssets())
        return false;
    const ChangeBatch batch(*this);
    // A reused text is taken as stored: cleaning it again would change it.
    const SectionText listed{trimmedTitleOrDefault(asset.title, described.defaultTitle()), asset.content, {}};
    Private::TextAssetLinks::reuse(*this, section, asset.id, asset.sourceProjectId, asset.users, listed, asset.stamp);
    return true;
}

bool AppStore::reuseCVAsset(const ReusableCVAsset& asset)
{
    if (!d->afterImportWrite())
        return false;
    if (!d->m_repository->textAssets())
        return false;
    const ChangeBatch batch(*this);
    const SectionText listed{trimmedTitleOrDefault(asset.title, StudioSnapshot::defaultCVTitle()), QString(), asset.cv};
    Private::TextAssetLinks::reuse(*this, SaveSection::cv, asset.id, asset.sourceProjectId, asset.users, listed, asset.stamp);
    return true;
}

bool AppStore::isTextSharedFromAnotherProject(SaveSection section)
{
    if (!hasDocumentThumbnail(section) || !d->m_repository->textAssets())
        return false;
    const QString projectId = d->m_project.id;
    // A link change on its way says what the section will be: kept as the answer shown until
    // a read after the landing knows more.
    if (d->m_saves->linkWaits(projectId, section)) {
        const bool shared = d->m_saves->sharesText(projectId, section);
        d->m_textSharedBySection.insert(section, shared);
        return shared;
    }
    const QString key = QStringLiteral("shared:") + toRaw(section);
    const qint64 ticket = ++d->m_screenReadTickets[key];
    const qint64 opened = d->m_projectOpenings;
    d->readBehindSaves<std::optional<TextAssetStore::Link>>(
        [repository = d->m_repository, projectId, section]() -> std::optional<TextAssetStore::Link> {
            try {
                // No link: the project's own text.
                return repository->textAssets()->linkedAsset(projectId, toRaw(section)).value_or(TextAssetStore::Link{});
            } catch (...) {
                return std::nullopt;  // nothing learnt
            }
        },
        [this, key, ticket, opened, projectId, section](const std::optional<TextAssetStore::Link>& link) {
            if (!link)
                return;
            d->m_saves->learnLink(projectId, section, *link);
            // Unless another project opened, or a later read or link change knows more.
            if (opened == d->m_projectOpenings && ticket == d->m_screenReadTickets.value(key))
                d->setTextShared(section, d->m_saves->sharesText(projectId, section));
        });
    // Until then, as the store knows the links: the read waits behind every queued write.
    if (!d->m_textSharedBySection.contains(section))
        d->m_textSharedBySection.insert(section, d->m_saves->sharesText(projectId, section));
    return d->m_textSharedBySection.value(section);
}

void AppStore::Private::publishCVLinkChange(SaveSection section)
{
    if (section == SaveSection::cv)
        emitChanged(&AppStore::linkedCVChanged);
}

QString AppStore::cvLabelScope()
{
    if (TextAssetStore* assets = d->m_repository->textAssets()) {
        const std::optional<QString> id = assets->linkedAssetID(d->m_project.id, QStringLiteral("cv"));
        if (id && !trimmedText(*id).isEmpty())
            return QStringLiteral("cv-asset:") + *id;
    }
    return QStringLiteral("project:") + d->m_project.id;
}

namespace {

struct NewTextAsset {
    QString title;
    QString content;
    std::optional<QString> json;
};

// The section's title and text as a new asset's values.
NewTextAsset sectionAsset(const StudioSnapshot& s, SaveSection section, bool withContent)
{
    const SnapshotSectionDescriptor& desc = describe(section);
    if (!desc.title)
        return {};
    if (!desc.text)
        return {s.*desc.title, QString(), cvJsonText(s.cv)};
    return {s.*desc.title, withContent ? s.*desc.text : QString(), std::nullopt};
}

}  // namespace

bool AppStore::detachSharedText(SaveSection section)
{
    if (!d->afterImportWrite())
        return false;
    const ChangeBatch batch(*this);
    if (!d->m_repository->textAssets() || !hasDocumentThumbnail(section))
        return false;
    d->announceLinkChange(section);
    const NewTextAsset asset = sectionAsset(d->m_snapshot, section, true);
    d->createOwnTextAsset(section, asset.title, asset.content, asset.json, SaveScheduler::sharedText(section, d->m_snapshot));
    // The section as shown, written into the copy once it is made: a change of this project.
    d->m_saves->scheduleSave(section, true);
    d->publishCVLinkChange(section);
    return true;
}

bool AppStore::createTextDocument(SaveSection section)
{
    if (!d->afterImportWrite())
        return false;
    const ChangeBatch batch(*this);
    if (!d->m_repository->textAssets() || !hasDocumentThumbnail(section))
        return false;
    const SnapshotSectionDescriptor& desc = describe(section);
    if (!desc.title)
        return false;
    // The section is cleared at once; what is typed into it from now on goes into the new
    // asset, and the text it leaves keeps what it holds.
    d->announceLinkChange(section);
    const SectionText cleared{trimmedTitleOrDefault(d->m_snapshot.*desc.title, StudioSnapshot{}.*desc.title), QString(),
                              CVData::empty()};
    StudioSnapshot next = d->m_snapshot;
    putSectionText(next, section, cleared);
    const NewTextAsset asset = sectionAsset(next, section, false);
    d->createOwnTextAsset(section, asset.title, asset.content, asset.json, shownText(section, cleared));
    d->mutateSnapshot([&](StudioSnapshot& s) { putSectionText(s, section, cleared); });
    d->m_saves->scheduleSave(section, true);
    d->publishCVLinkChange(section);
    return true;
}

void AppStore::Private::setTextShared(SaveSection section, bool shared)
{
    ++m_screenReadTickets[QStringLiteral("shared:") + toRaw(section)];  // reads under way knew less
    if (m_textSharedBySection.contains(section) && m_textSharedBySection.value(section) == shared)
        return;
    m_textSharedBySection.insert(section, shared);
    Q_EMIT q.textSharingChanged();
}

void AppStore::Private::createOwnTextAsset(SaveSection section, const QString& title, const QString& content,
                                           const std::optional<QString>& json, const SharedText& shown)
{
    const QString type = toRaw(section);
    LinkChange link;
    link.section = section;
    link.assetId = QStringLiteral("asset:") + type + QLatin1Char(':') + newIdentifier();
    link.creates = true;
    link.title = trimmedTitleOrDefault(title, TextAssetStore::defaultTextAssetTitle(type));
    link.content = content;
    link.json = json;
    link.time = now().millisecondsSince1970();
    link.shown = shown;
    m_saves->changeLink(link);
    // Said once the link waits: a read of the store until it lands knows less.
    setTextShared(section, false);
}

}  // namespace quorvane
