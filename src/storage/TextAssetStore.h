#pragma once

#include "model/Project.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

// Texts and CVs stored once and linked into projects by type ("bio", "statement",
// "project_statement", "cv"). Every call runs on the repository's queue and blocks its
// caller; errors are StorageError.
class TextAssetStore {
public:
    virtual ~TextAssetStore() = default;

    // --- Naming rules
    // "bio", "statement", "project_statement", "cv" stay; anything else is "bio".
    static QString normalizedTextAssetType(const QString& type);
    // "asset:" + normalized type + ":" + project id.
    static QString textAssetID(const QString& type, const QString& projectId);
    // "Biography", "Artist statement", "Project Statement", "CV" (after normalization).
    static QString defaultTextAssetTitle(const QString& type);

    // The linked asset and its owner project; none when there is no link or the read fails.
    // The type is normalized.
    virtual std::optional<QString> linkedAssetID(const QString& projectId, const QString& type) = 0;
    virtual std::optional<QString> linkedAssetOwnerProjectID(const QString& projectId, const QString& type) = 0;
    // The asset the project links, its owner and the other projects, not deleted, that link it
    // too; none when there is no link. A read that fails throws. The type is normalized.
    struct Link {
        QString assetId;
        QString ownerProjectId;
        QStringList otherUsers;
    };
    virtual std::optional<Link> linkedAsset(const QString& projectId, const QString& type) = 0;
    // Links the project to the asset (its own one for a blank id), creating a missing asset.
    virtual void linkTextAsset(const QString& projectId, const QString& type, const QString& assetId) = 0;
    // What an asset holds now (title, text, CV JSON); none when no row has the id.
    struct StoredText {
        QString title;
        QString content;
        std::optional<QString> json;
    };
    virtual std::optional<StoredText> textAsset(const QString& id) = 0;
    // Inserts the asset (an existing id keeps its row) and links its owner project to it.
    virtual void insertTextAsset(const QString& id, const QString& type, const QString& ownerProjectId,
                                 const QString& title, const QString& content, const std::optional<QString>& json,
                                 qint64 now) = 0;

    // Texts offered for reuse: live assets of the type with non-blank content, not owned by
    // the excluded project, most recently changed first.
    virtual QList<ReusableTextAsset> reusableBioAssets(const std::optional<QString>& excludingProjectId) = 0;
    virtual QList<ReusableTextAsset> reusableStatementAssets(const std::optional<QString>& excludingProjectId) = 0;
    virtual QList<ReusableTextAsset> reusableProjectStatementAssets(
        const std::optional<QString>& excludingProjectId) = 0;
    // CV assets offered for reuse (whatever their content); undecodable ones are left out.
    virtual QList<ReusableCVAsset> reusableCVAssets(const std::optional<QString>& excludingProjectId) = 0;
};

}  // namespace quorvane
