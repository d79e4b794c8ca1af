#include "store/AppStore.h"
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

bool AppStore::storeLongText(const QString& typed, SaveSection section, QString StudioSnapshot::*field)
{
    const CleanedLongText cleaned = cleanLongText(typed);
    if (m_snapshot.*field == cleaned.text)
        return cleaned.wasCut;
    const ChangeBatch edit(*this);
    mutateSnapshot([&](StudioSnapshot& s) { s.*field = cleaned.text; });
    recordSignificantChanges(1);
    m_saves->scheduleSave(section, true);
    return cleaned.wasCut;
}

bool AppStore::setBiography(const QString& typed)
{
    return storeLongText(typed, SaveSection::bio, &StudioSnapshot::biography);
}

bool AppStore::setArtistStatement(const QString& typed)
{
    return storeLongText(typed, SaveSection::statement, &StudioSnapshot::statement);
}

bool AppStore::updateProjectStatement(const QString& typed)
{
    const ChangeBatch batch(*this);
    const CleanedLongText cleaned = cleanLongText(typed);
    if (cleaned.text == m_snapshot.projectStatement)
        return cleaned.wasCut;
    const bool isFirst =
        !m_snapshot.projectStatementCreatedAt && isBlank(m_snapshot.projectStatement) && !isBlank(cleaned.text);
    mutateSnapshot([&](StudioSnapshot& s) { s.projectStatement = cleaned.text; });
    if (isFirst) {
        ExportOptions options = m_exportOptions;
        options.includeProjectStatement = true;
        setExportOptions(options);
    }
    recordSignificantChanges(1);
    m_saves->scheduleSave(SaveSection::projectStatement, true);
    return cleaned.wasCut;
}

QList<ReusableTextAsset> AppStore::reusableBiographyAssets()
{
    return libraryList<ReusableTextAsset>(snapshotRepository->textAssets(), m_project.id, QStringLiteral("bio"),
                                          [](TextAssetStore& r, const std::optional<QString>& ex) {
                                              return r.reusableBioAssets(ex);
                                          });
}

QList<ReusableTextAsset> AppStore::reusableStatementAssets()
{
    return libraryList<ReusableTextAsset>(snapshotRepository->textAssets(), m_project.id, QStringLiteral("statement"),
                                          [](TextAssetStore& r, const std::optional<QString>& ex) {
                                              return r.reusableStatementAssets(ex);
                                          });
}

QList<ReusableTextAsset> AppStore::reusableProjectStatementAssets()
{
    return libraryList<ReusableTextAsset>(snapshotRepository->textAssets(), m_project.id, QStringLiteral("project_statement"),
                                          [](TextAssetStore& r, const std::optional<QString>& ex) {
                                              return r.reusableProjectStatementAssets(ex);
                                          });
}

QList<ReusableCVAsset> AppStore::reusableCVAssets()
{
    return libraryList<ReusableCVAsset>(snapshotRepository->textAssets(), m_project.id, QStringLiteral("cv"),
                                        [](TextAssetStore& r, const std::optional<QString>& ex) {
                                            return r.reusableCVAssets(ex);
                                        });
}

struct AppStore::TextAssetLinks {
    // Links the section to the asset; false (with the error shown) when the repository refuses.
    static bool linkSection(AppStore& store, const QString& type, const QString& assetId)
    {
        TextAssetStore* assets = store.snapshotRepository->textAssets();
        if (!assets)
            return true;
        try {
            assets->linkTextAsset(store.project().id, type, assetId);
            return true;
        } catch (...) {
            store.showErrorMessage(store.describeError(std::current_exception()));
            return false;
        }
    }
};

bool AppStore::reuseBiographyAsset(const ReusableTextAsset& asset)
{
    const ChangeBatch batch(*this);
    if (!TextAssetLinks::linkSection(*this, QStringLiteral("bio"), asset.id))
        return false;
    const QString title = trimmedTitleOrDefault(asset.title, StudioSnapshot::defaultBiographyTitle());
    mutateSnapshot([&](StudioSnapshot& s) { s.biographyTitle = title; });
    const QString text = normalizeLongText(asset.content);
    if (text != m_snapshot.biography) {
        mutateSnapshot([&](StudioSnapshot& s) { s.biography = text; });
        recordSignificantChanges(1);
        m_saves->scheduleSave(SaveSection::bio, true);
    }
    return true;
}

bool AppStore::reuseStatementAsset(const ReusableTextAsset& asset)
{
    const ChangeBatch batch(*this);
    if (!TextAssetLinks::linkSection(*this, QStringLiteral("statement"), asset.id))
        return false;
    const QString title = trimmedTitleOrDefault(asset.title, StudioSnapshot::defaultStatementTitle());
    mutateSnapshot([&](StudioSnapshot& s) { s.statementTitle = title; });
    const QString text = normalizeLongText(asset.content);
    if (text != m_snapshot.statement) {
        mutateSnapshot([&](StudioSnapshot& s) { s.statement = text; });
        recordSignificantChanges(1);
        m_saves->scheduleSave(SaveSection::statement, true);
    }
    return true;
}

bool AppStore::reuseProjectStatementAsset(const ReusableTextAsset& asset)
{
    const ChangeBatch batch(*this);
    if (!TextAssetLinks::linkSection(*this, QStringLiteral("project_statement"), asset.id))
        return false;
    const QString title = trimmedTitleOrDefault(asset.title, StudioSnapshot::defaultProjectStatementTitle());
    mutateSnapshot([&](StudioSnapshot& s) { s.projectStatementTitle = title; });
    updateProjectStatement(asset.content);
    return true;
}

bool AppStore::reuseCVAsset(const ReusableCVAsset& asset)
{
    const ChangeBatch batch(*this);
    if (!TextAssetLinks::linkSection(*this, QStringLiteral("cv"), asset.id))
        return false;
    const QString title = trimmedTitleOrDefault(asset.title, StudioSnapshot::defaultCVTitle());
    mutateSnapshot([&](StudioSnapshot& s) {
        s.cv = asset.cv;
        s.cvTitle = title;
    });
    recordSignificantChanges(1);
    m_saves->scheduleSave(SaveSection::cv, true);
    return true;
}

bool AppStore::isTextSharedFromAnotherProject(SaveSection section)
{
    if (!hasDocumentThumbnail(section))
        return false;
    TextAssetStore* assets = snapshotRepository->textAssets();
    if (!assets)
        return false;
    const std::optional<QString> owner = assets->linkedAssetOwnerProjectID(m_project.id, toRaw(section));
    if (!owner || trimmedText(*owner).isEmpty())
        return false;
    return trimmedText(*owner) != m_project.id;
}

QString AppStore::cvLabelScope()
{
    if (TextAssetStore* assets = snapshotRepository->textAssets()) {
        const std::optional<QString> id = assets->linkedAssetID(m_project.id, QStringLiteral("cv"));
        if (id && !trimmedText(*id).isEmpty())
            return QStringLiteral("cv-asset:") + *id;
    }
    return QStringLiteral("project:") + m_project.id;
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
    const SnapshotSectionDescriptor& d = describe(section);
    if (!d.title)
        return {};
    if (!d.text)
        return {s.*d.title, QString(), cvJsonText(s.cv)};
    return {s.*d.title, withContent ? s.*d.text : QString(), std::nullopt};
}

}  // namespace

bool AppStore::detachSharedText(SaveSection section)
{
    const ChangeBatch batch(*this);
    if (!snapshotRepository->textAssets() || !hasDocumentThumbnail(section))
        return false;
    const NewTextAsset asset = sectionAsset(m_snapshot, section, true);
    return createOwnTextAsset(section, asset.title, asset.content, asset.json);
}

bool AppStore::createTextDocument(SaveSection section)
{
    const ChangeBatch batch(*this);
    if (!snapshotRepository->textAssets() || !hasDocumentThumbnail(section))
        return false;
    // The cleared section as it will stand: the asset is created and linked first, and
    // the section is cleared only once that succeeded, so a failure cannot leave an
    // empty text that a later save would write into the still-linked shared asset.
    StudioSnapshot cleared = m_snapshot;
    const SnapshotSectionDescriptor& d = describe(section);
    if (!d.title)
        return false;
    if (d.text)
        (cleared.*d.text).clear();
    else
        cleared.cv = CVData::empty();
    cleared.*d.title = trimmedTitleOrDefault(cleared.*d.title, StudioSnapshot{}.*d.title);
    const NewTextAsset asset = sectionAsset(cleared, section, false);
    if (!createOwnTextAsset(section, asset.title, asset.content, asset.json, /*scheduleSectionSave=*/false))
        return false;
    mutateSnapshot([&](StudioSnapshot& s) {
        s.biography = cleared.biography;
        s.biographyTitle = cleared.biographyTitle;
        s.statement = cleared.statement;
        s.statementTitle = cleared.statementTitle;
        s.projectStatement = cleared.projectStatement;
        s.projectStatementTitle = cleared.projectStatementTitle;
        s.cv = cleared.cv;
        s.cvTitle = cleared.cvTitle;
    });
    m_saves->scheduleSave(section, true);
    return true;
}

bool AppStore::createOwnTextAsset(SaveSection section, const QString& title, const QString& content,
                                  const std::optional<QString>& json, bool scheduleSectionSave)
{
    const ChangeBatch batch(*this);
    TextAssetStore* assets = snapshotRepository->textAssets();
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
    if (scheduleSectionSave)
        m_saves->scheduleSave(section, true);
    return true;
}

}  // namespace quorvane
