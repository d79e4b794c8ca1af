#pragma once

#include "model/RecordEquality.h"

#include "model/ArtistDetails.h"
#include "model/Artwork.h"
#include "model/RawValue.h"
#include "platform/Instant.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvane {

enum class ProjectKind { portfolio, catalogue };
enum class CatalogueKind { price, exhibition, raisonne };

QString toRaw(ProjectKind value);
QString toRaw(CatalogueKind value);

template <> std::optional<ProjectKind> fromRaw<ProjectKind>(const QString& raw);
template <> std::optional<CatalogueKind> fromRaw<CatalogueKind>(const QString& raw);

template <> QList<ProjectKind> allCases<ProjectKind>();
template <> QList<CatalogueKind> allCases<CatalogueKind>();

// One project's identity and settings.
struct Project {
    QString id;
    ProjectKind kind = ProjectKind::portfolio;
    std::optional<CatalogueKind> catalogueKind;
    QString projectName;
    QString projectTitle;
    QString projectYear;
    QString locale;
    std::optional<QString> currency;
    UnitSystem unit = UnitSystem::cm;
    DocumentOrientation orientation = DocumentOrientation::portrait;
    Instant createdAt;
    Instant updatedAt;

    // Every field, in declared order.
    auto fields() const { return std::tie(id, kind, catalogueKind, projectName, projectTitle, projectYear, locale, currency, unit, orientation, createdAt, updatedAt); }
    bool operator==(const Project& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// A row of the project list.
struct ProjectSummary {
    QString id;
    QString projectName;
    QString projectTitle;
    std::optional<Instant> createdAt;
    std::optional<Instant> updatedAt;

    // Trimmed name, else trimmed title, else "Portfolio".
    QString displayName() const;

    // Every field, in declared order.
    auto fields() const { return std::tie(id, projectName, projectTitle, createdAt, updatedAt); }
    bool operator==(const ProjectSummary& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// The whole content of one project. A default-constructed snapshot is the default
// (empty) snapshot.
struct StudioSnapshot {
    // Default section titles; the loaders restore a blank title to these.
    static QString defaultCVTitle() { return QStringLiteral("CV"); }
    static QString defaultStatementTitle() { return QStringLiteral("Artist statement"); }
    static QString defaultProjectStatementTitle() { return QStringLiteral("Project Statement"); }
    static QString defaultBiographyTitle() { return QStringLiteral("Biography"); }

    ArtistDetails details;
    std::optional<Instant> detailsCreatedAt;
    std::optional<Instant> detailsUpdatedAt;
    CVData cv = CVData::empty();
    std::optional<Instant> cvCreatedAt;
    std::optional<Instant> cvUpdatedAt;
    QString cvTitle = defaultCVTitle();
    QString statement;
    std::optional<Instant> statementCreatedAt;
    std::optional<Instant> statementUpdatedAt;
    QString statementTitle = defaultStatementTitle();
    QString projectStatement;
    std::optional<Instant> projectStatementCreatedAt;
    std::optional<Instant> projectStatementUpdatedAt;
    QString projectStatementTitle = defaultProjectStatementTitle();
    QString biography;
    std::optional<Instant> biographyCreatedAt;
    std::optional<Instant> biographyUpdatedAt;
    QString biographyTitle = defaultBiographyTitle();
    ArtworksData artworks;
    std::optional<Instant> artworksCreatedAt;
    std::optional<Instant> artworksUpdatedAt;
    QList<Document> documents;
    QList<DocumentArtworkLink> documentArtworkLinks;

    // Every field, in declared order.
    auto fields() const { return std::tie(details, detailsCreatedAt, detailsUpdatedAt, cv, cvCreatedAt, cvUpdatedAt, cvTitle, statement, statementCreatedAt, statementUpdatedAt, statementTitle, projectStatement, projectStatementCreatedAt, projectStatementUpdatedAt, projectStatementTitle, biography, biographyCreatedAt, biographyUpdatedAt, biographyTitle, artworks, artworksCreatedAt, artworksUpdatedAt, documents, documentArtworkLinks); }
    bool operator==(const StudioSnapshot& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// Content of other projects offered for reuse.
struct ReusableTextAsset {
    QString id;
    QString sourceProjectId;
    QString sourceProjectName;
    QString title;
    QString content;
    // The write stamp stored with the text when the list was read: how old it is (0: unknown).
    qint64 stamp = 0;
    // The projects, not deleted, that linked it when the list was read.
    QStringList users;

    // Every field, in declared order.
    auto fields() const { return std::tie(id, sourceProjectId, sourceProjectName, title, content, stamp, users); }
    bool operator==(const ReusableTextAsset& other) const { return detail::recordEquals(fields(), other.fields()); }
};

struct ReusableCVAsset {
    QString id;
    QString sourceProjectId;
    QString sourceProjectName;
    QString title;
    CVData cv;
    qint64 stamp = 0;     // as a text's
    QStringList users;  // as a text's

    // Every field, in declared order.
    auto fields() const { return std::tie(id, sourceProjectId, sourceProjectName, title, cv, stamp, users); }
    bool operator==(const ReusableCVAsset& other) const { return detail::recordEquals(fields(), other.fields()); }
};

struct ReusableArtworkAsset {
    QString id;
    QString sourceProjectId;
    QString sourceProjectName;
    Artwork artwork;

    // Every field, in declared order.
    auto fields() const { return std::tie(id, sourceProjectId, sourceProjectName, artwork); }
    bool operator==(const ReusableArtworkAsset& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// The text trimmed of white space and line breaks when something remains, else the
// fallback unchanged.
QString trimmedTitleOrDefault(const QString& text, const QString& fallback);

}  // namespace quorvane
