#include "store/AppStorePrivate.h"
#include "storage/SnapshotRepository.h"
#include "store/SaveScheduler.h"

#include "store/StoreEditing.h"

#include "model/SnapshotSections.h"

#include "model/Json.h"
#include "model/LocalizedStrings.h"
#include "storage/StorageError.h"
#include "storage/TextAssetStore.h"
#include "storage/WriteStamps.h"

#include <functional>

namespace quorvane {

namespace {

// Texts offered for reuse: the query's rows without the asset the section already uses.
template <class Asset, class Query>
QList<Asset> libraryList(TextAssetStore* assets, const QString& projectId, const QString& type, Query query)
{
    if (!assets)
        return {};
    const std::optional<QString> linked = assets->linkedAssetID(projectId, type);
    QList<Asset> rows = query(*assets, std::optional<QString>(projectId));
    if (linked)
        rows.removeIf([&](const Asset& a) { return a.id == *linked; });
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
            TextAssetStore* assets = repository->textAssets();
            const QString type = toRaw(section);
            ReuseList list;
            try {
                if (section == SaveSection::cv) {
                    list.cvs = libraryList<ReusableCVAsset>(assets, projectId, type,
                                                            std::mem_fn(&TextAssetStore::reusableCVAssets));
                    return list;
                }
                const auto query = section == SaveSection::bio   ? &TextAssetStore::reusableBioAssets
                    : section == SaveSection::statement          ? &TextAssetStore::reusableStatementAssets
                                                                 : &TextAssetStore::reusableProjectStatementAssets;
                list.texts = libraryList<ReusableTextAsset>(assets, projectId, type, std::mem_fn(query));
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

void AppStore::Private::changeLink(SaveSection section, std::function<void()> change,
                                   std::function<void(const std::exception_ptr&)> settle,
                                   std::function<std::optional<QString>(const std::exception_ptr&)> refusal)
{
    m_saves->changeLink(
        section, std::move(change),
        [this, settle = std::move(settle)](const std::exception_ptr& failure) {
            const ChangeBatch batch(q);
            settle(failure);
        },
        std::move(refusal));
}

namespace {

// A section's title and text (or CV), to be put back.
using SectionText = SharedText;

SectionText sectionText(const StudioSnapshot& s, SaveSection section)
{
    const SnapshotSectionDescriptor& desc = describe(section);
    return {s.*desc.title, desc.text ? s.*desc.text : QString(), s.cv};
}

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

// The words of a refused link change after which what was typed on the text `shown` stays in
// the text the section kept: `key`, or its ".busy" form beside another program. None when
// nothing was typed (or another project is open): then nothing was changed.
std::optional<QString> refusalKeepingTyping(const QString& key, SaveSection section, const SectionText& shown,
                                            bool sameProject, const StudioSnapshot& snapshot, const QString& language,
                                            const std::exception_ptr& failure)
{
    if (!sameProject || SaveScheduler::sharedText(section, snapshot) == shown)
        return std::nullopt;
    if (StorageError::isBusyError(failure))
        return localizedString(key + QStringLiteral(".busy"), language);
    return localizedString(key, language) + QLatin1Char(' ') + quorvane::describeError(failure, language);
}

}  // namespace

// The listed title and text are taken at once; the asset's own, read when the link is made,
// replace them when they differ (the list was read before a later write of the asset).
struct AppStore::Private::TextAssetLinks {
    static void reuse(AppStore& store, SaveSection section, const QString& assetId, const QString& ownerProjectId,
                      const SectionText& listed)
    {
        Private& d = *store.d;
        d.announceLinkChange(section);
        const SectionText before = sectionText(d.m_snapshot, section);
        const QString projectId = d.m_project.id;
        const QString owner = trimmedText(ownerProjectId);
        const bool wasShared = d.m_textSharedBySection.value(section, false);
        d.setTextShared(section, !owner.isEmpty() && owner != projectId);
        auto stored = std::make_shared<std::optional<SectionText>>();
        auto storedStamp = std::make_shared<qint64>(0);
        d.changeLink(
            section,
            [repository = d.m_repository, projectId, section, assetId, stored, storedStamp, listed] {
                TextAssetStore* assets = repository->textAssets();
                assets->linkTextAsset(projectId, toRaw(section), assetId);
                const std::optional<TextAssetStore::StoredText> asset = assets->textAsset(assetId);
                if (!asset)
                    return;
                *storedStamp = repository->storedWriteStamp({write_stamps::text(assetId)}).value_or(0);
                SectionText now{trimmedTitleOrDefault(asset->title, listed.title), asset->content, listed.cv};
                if (section == SaveSection::cv && asset->json) {
                    try {
                        now.cv = fromJsonData<CVData>(asset->json->toUtf8());
                    } catch (...) {
                        // The listed CV came from the same row; keep it.
                    }
                }
                *stored = now;
            },
            [&store, section, assetId, before, listed, stored, storedStamp, wasShared](const std::exception_ptr& failure) {
                Private& d = *store.d;
                // What the artist typed while the link was on its way is the newest edit: it
                // stays, in the text linked now (or, refused, in the text that stayed linked).
                const bool typedSince = SaveScheduler::sharedText(section, d.m_snapshot) != shownText(section, listed);
                if (failure) {
                    if (!typedSince) {
                        d.mutateSnapshot([&](StudioSnapshot& s) { putSectionText(s, section, before); });
                        d.publishCVLinkChange(section);
                    }
                    // The link stayed as it was: so does what the section says of it, until a
                    // read behind the saves (which may wait for the lock) knows more.
                    d.setTextShared(section, wasShared);
                    store.isTextSharedFromAnotherProject(section);
                    d.m_saves->scheduleSave(section, typedSince);
                    return;
                }
                if (typedSince)
                    return;
                SectionText now = stored->value_or(listed);
                // The text as it is now: an edit of it another project has not written yet is newer.
                qint64 stamp = *storedStamp;
                if (const auto unwritten = d.m_saves->newestUnwrittenText(assetId, stamp)) {
                    now = unwritten->first;
                    stamp = unwritten->second;
                }
                const bool differs = now != listed;
                // Taken in, not edited: it keeps the age it has.
                d.m_saves->takeIn(stamp, [&] {
                    if (differs) {
                        if (section == SaveSection::projectStatement)
                            d.storeProjectStatement(now.text);
                        d.mutateSnapshot([&](StudioSnapshot& s) { putSectionText(s, section, now); });
                        d.publishCVLinkChange(section);
                    }
                    d.m_saves->scheduleSave(section, true);
                });
            },
            [&store, section, projectId, listed](const std::exception_ptr& failure) {
                const Private& d = *store.d;
                return refusalKeepingTyping(QStringLiteral("text.reuse.refused"), section, shownText(section, listed),
                                            d.m_project.id == projectId, d.m_snapshot, store.currentUILanguage(),
                                            failure);
            });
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
    const SectionText listed{trimmedTitleOrDefault(asset.title, described.defaultTitle()), asset.content,
                             d->m_snapshot.cv};
    Private::TextAssetLinks::reuse(*this, section, asset.id, asset.sourceProjectId, listed);
    d->mutateSnapshot([&](StudioSnapshot& s) { s.*described.title = listed.title; });
    // The text listed is taken in, no edit: it is saved, with its age, once the link is made,
    // and a refused link leaves nothing to save.
    if (listed.text == d->m_snapshot.*described.text)
        return true;
    if (section == SaveSection::projectStatement) {
        d->showProjectStatement(listed.text);
    } else {
        d->mutateSnapshot([&](StudioSnapshot& s) { s.*described.text = listed.text; });
        d->recordSignificantChanges(1);
    }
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
    Private::TextAssetLinks::reuse(*this, SaveSection::cv, asset.id, asset.sourceProjectId, listed);
    d->mutateSnapshot([&](StudioSnapshot& s) { putSectionText(s, SaveSection::cv, listed); });
    d->publishCVLinkChange(SaveSection::cv);
    d->recordSignificantChanges(1);
    return true;
}

bool AppStore::isTextSharedFromAnotherProject(SaveSection section)
{
    if (!hasDocumentThumbnail(section) || !d->m_repository->textAssets())
        return false;
    const QString key = QStringLiteral("shared:") + toRaw(section);
    const qint64 ticket = ++d->m_screenReadTickets[key];
    const qint64 opened = d->m_projectOpenings;
    d->readBehindSaves<std::optional<bool>>(
        [repository = d->m_repository, projectId = d->m_project.id, section]() -> std::optional<bool> {
            try {
                TextAssetStore* assets = repository->textAssets();
                const std::optional<QString> owner = assets->linkedAssetOwnerProjectID(projectId, toRaw(section));
                // Another project's text that no other project uses any more (its owner took
                // a copy of its own) is this project's alone.
                return owner && !trimmedText(*owner).isEmpty() && trimmedText(*owner) != projectId
                    && assets->linkedAssetHasOtherUsers(projectId, toRaw(section));
            } catch (...) {
                return std::nullopt;
            }
        },
        [this, key, ticket, opened, section](const std::optional<bool>& shared) {
            // Unless another project opened, or a later read or link change knows more.
            if (shared && opened == d->m_projectOpenings && ticket == d->m_screenReadTickets.value(key))
                d->setTextShared(section, *shared);
        });
    return d->m_textSharedBySection.value(section, false);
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
    d->createOwnTextAsset(section, asset.title, asset.content, asset.json, [this, section](const std::exception_ptr& failure) {
        if (failure)
            isTextSharedFromAnotherProject(section);  // still shared
        // Edits made meanwhile go into the copy (or, refused, the text still shared).
        d->m_saves->scheduleSave(section, !failure);
    });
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
    // The section is cleared at once; its saves wait for the new asset. A refused one puts
    // the text back, so an empty text never reaches the asset still linked; but what was
    // typed or added since is the newest edit: it stays, in the text that stayed linked.
    d->announceLinkChange(section);
    const SectionText before = sectionText(d->m_snapshot, section);
    SectionText cleared{trimmedTitleOrDefault(before.title, StudioSnapshot{}.*desc.title), QString(), CVData::empty()};
    StudioSnapshot next = d->m_snapshot;
    putSectionText(next, section, cleared);
    const NewTextAsset asset = sectionAsset(next, section, false);
    const SectionText shown = shownText(section, cleared);
    const QString projectId = d->m_project.id;
    d->createOwnTextAsset(
        section, asset.title, asset.content, asset.json,
        [this, section, before, shown](const std::exception_ptr& failure) {
            const bool typedSince = SaveScheduler::sharedText(section, d->m_snapshot) != shown;
            if (failure) {
                if (!typedSince) {
                    d->mutateSnapshot([&](StudioSnapshot& s) { putSectionText(s, section, before); });
                    d->publishCVLinkChange(section);
                }
                isTextSharedFromAnotherProject(section);
                d->m_saves->scheduleSave(section, typedSince);
                return;
            }
            d->m_saves->scheduleSave(section, true);
        },
        [this, section, projectId, shown](const std::exception_ptr& failure) {
            const QString key = section == SaveSection::cv ? QStringLiteral("cv.new.refused")
                                                           : QStringLiteral("text.new.refused");
            return refusalKeepingTyping(key, section, shown, d->m_project.id == projectId, d->m_snapshot,
                                        currentUILanguage(), failure);
        });
    d->mutateSnapshot([&](StudioSnapshot& s) { putSectionText(s, section, cleared); });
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
                                           const std::optional<QString>& json,
                                           std::function<void(const std::exception_ptr&)> settle,
                                           std::function<std::optional<QString>(const std::exception_ptr&)> refusal)
{
    const QString type = toRaw(section);
    const QString id = QStringLiteral("asset:") + type + QLatin1Char(':') + newIdentifier();
    const QString assetTitle = trimmedTitleOrDefault(title, TextAssetStore::defaultTextAssetTitle(type));
    const bool wasShared = m_textSharedBySection.value(section, false);
    setTextShared(section, false);
    changeLink(
        section,
        [repository = m_repository, id, type, owner = m_project.id, assetTitle, content, json,
         time = now().millisecondsSince1970()] {
            repository->textAssets()->insertTextAsset(id, type, owner, assetTitle, content, json, time);
        },
        [this, section, wasShared, settle = std::move(settle)](const std::exception_ptr& failure) {
            // The link stayed as it was: so does what the section says of it, at once; a read
            // behind the saves (which may wait for the lock) confirms it.
            if (failure)
                setTextShared(section, wasShared);
            settle(failure);
        },
        std::move(refusal));
}

}  // namespace quorvane
