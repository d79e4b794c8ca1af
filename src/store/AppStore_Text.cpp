#include "store/AppStorePrivate.h"
#include "storage/SnapshotRepository.h"
#include "store/SaveScheduler.h"

#include "store/StoreEditing.h"

#include "model/SnapshotSections.h"

#include "model/Json.h"
#include "storage/TextAssetStore.h"

namespace quorvane {

namespace {

// Texts offered for reuse: the query's rows without the asset the section already uses.
template <class Asset, class Query>
QList<Asset> libraryList(TextAssetStore* assets, const QString& projectId, const QString& type, Query query)
{
    if (!assets)
        return {};
    const std::optional<QString> linked = assets->linkedAssetID(projectId, type);
    QList<Asset> rows;
    try {
        rows = query(*assets, std::optional<QString>(projectId));
    } catch (...) {
        return {};
    }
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

// --- Typed texts: cleaned, compared, counted once and saved with stamping

bool AppStore::Private::storeLongText(const QString& typed, SaveSection section, QString StudioSnapshot::*field)
{
    const CleanedLongText cleaned = cleanLongText(typed);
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
    const ChangeBatch batch(*this);
    const CleanedLongText cleaned = cleanLongText(typed);
    if (cleaned.text == d->m_snapshot.projectStatement)
        return cleaned.wasCut;
    const bool isFirst =
        !d->m_snapshot.projectStatementCreatedAt && isBlank(d->m_snapshot.projectStatement) && !isBlank(cleaned.text);
    d->mutateSnapshot([&](StudioSnapshot& s) { s.projectStatement = cleaned.text; });
    if (isFirst) {
        ExportOptions options = d->m_exportOptions;
        options.includeProjectStatement = true;
        setExportOptions(options);
    }
    d->recordSignificantChanges(1);
    d->m_saves->scheduleSave(SaveSection::projectStatement, true);
    return cleaned.wasCut;
}

QList<ReusableTextAsset> AppStore::reusableBiographyAssets()
{
    return libraryList<ReusableTextAsset>(d->m_repository->textAssets(), d->m_project.id, QStringLiteral("bio"),
                                          [](TextAssetStore& r, const std::optional<QString>& ex) {
                                              return r.reusableBioAssets(ex);
                                          });
}

QList<ReusableTextAsset> AppStore::reusableStatementAssets()
{
    return libraryList<ReusableTextAsset>(d->m_repository->textAssets(), d->m_project.id, QStringLiteral("statement"),
                                          [](TextAssetStore& r, const std::optional<QString>& ex) {
                                              return r.reusableStatementAssets(ex);
                                          });
}

QList<ReusableTextAsset> AppStore::reusableProjectStatementAssets()
{
    return libraryList<ReusableTextAsset>(d->m_repository->textAssets(), d->m_project.id, QStringLiteral("project_statement"),
                                          [](TextAssetStore& r, const std::optional<QString>& ex) {
                                              return r.reusableProjectStatementAssets(ex);
                                          });
}

QList<ReusableCVAsset> AppStore::reusableCVAssets()
{
    return libraryList<ReusableCVAsset>(d->m_repository->textAssets(), d->m_project.id, QStringLiteral("cv"),
                                        [](TextAssetStore& r, const std::optional<QString>& ex) {
                                            return r.reusableCVAssets(ex);
                                        });
}

struct AppStore::Private::TextAssetLinks {
    // Links the section to the asset of `ownerProjectId`; false (with the error shown) when
    // the repository refuses.
    static bool linkSection(AppStore& store, SaveSection section, const QString& assetId, const QString& ownerProjectId)
    {
        TextAssetStore* assets = store.d->m_repository->textAssets();
        if (!assets)
            return true;
        try {
            assets->linkTextAsset(store.project().id, toRaw(section), assetId);
            store.d->setTextShared(section, !trimmedText(ownerProjectId).isEmpty()
                                                && trimmedText(ownerProjectId) != store.project().id);
            return true;
        } catch (...) {
            store.showErrorMessage(store.describeError(std::current_exception()));
            return false;
        }
    }
};

bool AppStore::reuseTextAsset(SaveSection section, const ReusableTextAsset& asset)
{
    if (!d->afterImportWrite())
        return false;
    const SnapshotSectionDescriptor& described = describe(section);
    if (!described.text)
        return false;
    const ChangeBatch batch(*this);
    d->announceLinkChange(section);
    if (!Private::TextAssetLinks::linkSection(*this, section, asset.id, asset.sourceProjectId))
        return false;
    const QString title = trimmedTitleOrDefault(asset.title, described.defaultTitle());
    d->mutateSnapshot([&](StudioSnapshot& s) { s.*described.title = title; });
    // The project statement's first text also includes it in the export.
    if (section == SaveSection::projectStatement) {
        updateProjectStatement(asset.content);
        return true;
    }
    const QString text = normalizeLongText(asset.content);
    if (text != d->m_snapshot.*described.text) {
        d->mutateSnapshot([&](StudioSnapshot& s) { s.*described.text = text; });
        d->recordSignificantChanges(1);
        d->m_saves->scheduleSave(section, true);
    }
    return true;
}

bool AppStore::reuseCVAsset(const ReusableCVAsset& asset)
{
    if (!d->afterImportWrite())
        return false;
    const ChangeBatch batch(*this);
    d->announceLinkChange(SaveSection::cv);
    if (!Private::TextAssetLinks::linkSection(*this, SaveSection::cv, asset.id, asset.sourceProjectId))
        return false;
    d->publishCVLinkChange(SaveSection::cv);
    const QString title = trimmedTitleOrDefault(asset.title, StudioSnapshot::defaultCVTitle());
    d->mutateSnapshot([&](StudioSnapshot& s) {
        s.cv = asset.cv;
        s.cvTitle = title;
    });
    d->recordSignificantChanges(1);
    d->m_saves->scheduleSave(SaveSection::cv, true);
    return true;
}

bool AppStore::isTextSharedFromAnotherProject(SaveSection section)
{
    if (!hasDocumentThumbnail(section) || !d->m_repository->textAssets())
        return false;
    d->readForScreen<bool>(
        QStringLiteral("shared:") + toRaw(section),
        [repository = d->m_repository, projectId = d->m_project.id, section]() -> std::optional<bool> {
            try {
                const std::optional<QString> owner =
                    repository->textAssets()->linkedAssetOwnerProjectID(projectId, toRaw(section));
                return owner && !trimmedText(*owner).isEmpty() && trimmedText(*owner) != projectId;
            } catch (...) {
                return std::nullopt;
            }
        },
        [this, section](bool shared) { d->setTextShared(section, shared); });
    return d->m_textSharedBySection.value(section, false);
}

void AppStore::Private::announceLinkChange(SaveSection section)
{
    if (section == SaveSection::cv)
        Q_EMIT q.linkedCVWillChange();
    m_saves->writeBeforeRelink(section);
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
    if (!d->createOwnTextAsset(section, asset.title, asset.content, asset.json))
        return false;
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
    d->announceLinkChange(section);
    // The cleared section as it will stand: the asset is created and linked first, and
    // the section is cleared only once that succeeded, so a failure cannot leave an
    // empty text that a later save would write into the still-linked shared asset.
    StudioSnapshot cleared = d->m_snapshot;
    const SnapshotSectionDescriptor& desc = describe(section);
    if (!desc.title)
        return false;
    if (desc.text)
        (cleared.*desc.text).clear();
    else
        cleared.cv = CVData::empty();
    cleared.*desc.title = trimmedTitleOrDefault(cleared.*desc.title, StudioSnapshot{}.*desc.title);
    const NewTextAsset asset = sectionAsset(cleared, section, false);
    if (!d->createOwnTextAsset(section, asset.title, asset.content, asset.json, /*scheduleSectionSave=*/false))
        return false;
    d->mutateSnapshot([&](StudioSnapshot& s) {
        s.biography = cleared.biography;
        s.biographyTitle = cleared.biographyTitle;
        s.statement = cleared.statement;
        s.statementTitle = cleared.statementTitle;
        s.projectStatement = cleared.projectStatement;
        s.projectStatementTitle = cleared.projectStatementTitle;
        s.cv = cleared.cv;
        s.cvTitle = cleared.cvTitle;
    });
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

bool AppStore::Private::createOwnTextAsset(SaveSection section, const QString& title, const QString& content,
                                  const std::optional<QString>& json, bool scheduleSectionSave)
{
    const ChangeBatch batch(q);
    TextAssetStore* assets = m_repository->textAssets();
    if (!assets)
        return false;
    const QString type = toRaw(section);
    const qint64 time = now().millisecondsSince1970();
    const QString id = QStringLiteral("asset:") + type + QLatin1Char(':') + newIdentifier();
    const QString owner = m_project.id;
    const QString assetTitle = trimmedTitleOrDefault(title, TextAssetStore::defaultTextAssetTitle(type));
    try {
        assets->insertTextAsset(id, type, owner, assetTitle, content, json, time);
    } catch (...) {
        showErrorMessage(describeError(std::current_exception()));
        return false;
    }
    setTextShared(section, false);
    if (scheduleSectionSave)
        m_saves->scheduleSave(section, true);
    return true;
}

}  // namespace quorvane
