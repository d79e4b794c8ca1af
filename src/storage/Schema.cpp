/*
 * Brings an SQLite database to the present tables, and tells beforehand whether that would change
 * anything. The migration and the check read the same table text, late-column list, seed list and
 * normalization expressions, so what one would write is what the other looks for. Both go from
 * tables to columns to project rows to texts, because each stage names things the stage before it
 * put in place or proved present.
 */
#include "storage/Schema.h"

#include "storage/SQLiteDatabase.h"

#include <QRegularExpression>

namespace quorvane::schema {

namespace {

// IF NOT EXISTS leaves an older table as it stands, so a column added here to a table already in
// use also needs an ALTER in migrate and a probe in isCurrent. isCurrent reads the table names out
// of this text, which ties it to the exact words "CREATE TABLE IF NOT EXISTS". The version row is
// inserted only into an empty schema_version, so running again adds no second one.
const char* const kTables = R"SQL(
CREATE TABLE IF NOT EXISTS schema_version (
  version INTEGER NOT NULL
);
INSERT INTO schema_version(version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM schema_version);
CREATE TABLE IF NOT EXISTS projects (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  catalogueKind TEXT,
  projectName TEXT,
  projectTitle TEXT,
  projectYear TEXT,
  locale TEXT NOT NULL,
  currency TEXT,
  unit TEXT NOT NULL,
  orientation TEXT,
  artworkLayoutMode TEXT,
  archivedAt INTEGER,
  createdAt INTEGER,
  updatedAt INTEGER
);
CREATE TABLE IF NOT EXISTS details (
  projectId TEXT PRIMARY KEY,
  json TEXT NOT NULL,
  FOREIGN KEY(projectId) REFERENCES projects(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS artworks (
  id TEXT PRIMARY KEY,
  projectId TEXT,
  title TEXT,
  medium TEXT,
  year TEXT,
  width TEXT,
  height TEXT,
  depth TEXT,
  artworkText TEXT,
  imgWidth INTEGER,
  imgHeight INTEGER,
  aspect REAL,
  sortIndex INTEGER,
  status TEXT,
  priceCents INTEGER,
  priceCurrency TEXT,
  sizeWarning TEXT,
  sizeWarningDismissed INTEGER,
  sizeBytes INTEGER,
  originalSizeBytes INTEGER
);
CREATE TABLE IF NOT EXISTS project_artworks (
  projectId TEXT NOT NULL,
  artworkId TEXT NOT NULL,
  sortIndex INTEGER NOT NULL,
  PRIMARY KEY(projectId, artworkId),
  FOREIGN KEY(projectId) REFERENCES projects(id) ON DELETE CASCADE,
  FOREIGN KEY(artworkId) REFERENCES artworks(id) ON DELETE RESTRICT
);
CREATE TABLE IF NOT EXISTS media (
  id TEXT PRIMARY KEY,
  artworkId TEXT NOT NULL,
  mimeType TEXT,
  blob BLOB,
  byteSize INTEGER,
  createdAt INTEGER,
  FOREIGN KEY(artworkId) REFERENCES artworks(id) ON DELETE RESTRICT
);
CREATE TABLE IF NOT EXISTS documents (
  id TEXT PRIMARY KEY,
  projectId TEXT NOT NULL,
  type TEXT NOT NULL,
  title TEXT NOT NULL,
  orientation TEXT NOT NULL DEFAULT 'portrait',
  createdAt INTEGER NOT NULL,
  updatedAt INTEGER NOT NULL,
  FOREIGN KEY(projectId) REFERENCES projects(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS document_artworks (
  id TEXT PRIMARY KEY,
  documentId TEXT NOT NULL,
  artworkId TEXT NOT NULL,
  position INTEGER NOT NULL,
  FOREIGN KEY(documentId) REFERENCES documents(id) ON DELETE CASCADE,
  FOREIGN KEY(artworkId) REFERENCES artworks(id) ON DELETE RESTRICT,
  UNIQUE(documentId, artworkId)
);
CREATE TABLE IF NOT EXISTS label_overrides (
  id TEXT PRIMARY KEY,
  scope TEXT NOT NULL,
  locale TEXT NOT NULL,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  updatedAt INTEGER NOT NULL,
  UNIQUE(scope, locale, key)
);
CREATE TABLE IF NOT EXISTS section_timestamps (
  projectId TEXT NOT NULL,
  section TEXT NOT NULL,
  createdAt INTEGER,
  updatedAt INTEGER,
  PRIMARY KEY(projectId, section),
  FOREIGN KEY(projectId) REFERENCES projects(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS text_assets (
  id TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  ownerProjectId TEXT NOT NULL,
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  json TEXT,
  createdAt INTEGER,
  updatedAt INTEGER,
  archivedAt INTEGER,
  FOREIGN KEY(ownerProjectId) REFERENCES projects(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS project_text_asset_links (
  projectId TEXT NOT NULL,
  type TEXT NOT NULL,
  assetId TEXT NOT NULL,
  updatedAt INTEGER,
  PRIMARY KEY(projectId, type),
  FOREIGN KEY(projectId) REFERENCES projects(id) ON DELETE CASCADE,
  FOREIGN KEY(assetId) REFERENCES text_assets(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS write_stamps (
  subject TEXT PRIMARY KEY,
  stamp INTEGER NOT NULL
);
)SQL";

struct ProjectColumn {
    const char* name;
    const char* ddl;
};

// Columns an older projects table may lack. SQLite's ADD COLUMN has no IF NOT EXISTS, so each is
// probed before its statement runs. None has a default: existing rows get NULL, which the
// normalization then replaces where it covers the column.
const ProjectColumn kLateProjectColumns[] = {
    {"artworkLayoutMode", "ALTER TABLE projects ADD COLUMN artworkLayoutMode TEXT;"},
    {"orientation", "ALTER TABLE projects ADD COLUMN orientation TEXT;"},
    {"catalogueKind", "ALTER TABLE projects ADD COLUMN catalogueKind TEXT;"},
    {"projectName", "ALTER TABLE projects ADD COLUMN projectName TEXT;"},
    {"projectTitle", "ALTER TABLE projects ADD COLUMN projectTitle TEXT;"},
    {"projectYear", "ALTER TABLE projects ADD COLUMN projectYear TEXT;"},
    {"archivedAt", "ALTER TABLE projects ADD COLUMN archivedAt INTEGER;"},
};

struct TextAssetSeed {
    const char* type;
    const char* title;
    // Goes into the statement unquoted: NULL stores a null, '{}' with its quotes stores the text
    // {}. The title, in contrast, is put between quotes by the query, so it must not contain a
    // single quote.
    const char* json;  // SQL literal
};

// The type is also part of the asset id and the key of the link. A new entry here makes isCurrent
// false for a database with projects, and the next migrate back-fills it.
const TextAssetSeed kTextAssetSeeds[] = {
    {"bio", "Biography", "NULL"},
    {"statement", "Artist statement", "NULL"},
    {"project_statement", "Project Statement", "NULL"},
    {"cv", "CV", "'{}'"},
};

bool tableExists(SQLiteDatabase& db, const char* name)
{
    SQLiteStatement probe =
        db.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    probe.bindText(1, QString::fromLatin1(name));
    return probe.next();
}

// The normalized value of each column of a `projects` row, and the rows it changes.
struct ProjectNormalization {
    // These hold SQL expressions over the row's own columns, not values.
    QString name, title, year, catalogueKind, kind;

    // Only older files have a title column in projects; naming it where it is absent would keep
    // the statement from compiling.
    explicit ProjectNormalization(bool hasLegacyTitle)
    {
        const QString legacy = hasLegacyTitle ? QStringLiteral("NULLIF(title, ''), ") : QString();
        // NULLIF turns an empty text into NULL so that COALESCE passes over it: projectName ''
        // with title 'Spring' gives 'Spring', and without a title 'Portfolio'.
        name = QStringLiteral("COALESCE(NULLIF(projectName, ''), %1'Portfolio')").arg(legacy);
        title = QStringLiteral("COALESCE(NULLIF(projectTitle, ''), %1'Portfolio')").arg(legacy);
        // An empty year is valid and stays; only NULL is replaced.
        year = QStringLiteral("COALESCE(projectYear, '')");
        // An unknown kind without a catalogueKind becomes 'raisonne', while its kind becomes
        // 'catalogue'. UPDATE computes every expression from the old row, so this still sees the
        // unknown kind. A second pass finds 'catalogue' with 'raisonne' and keeps both, so the
        // result is stable.
        catalogueKind = QStringLiteral(
            "CASE WHEN kind = 'portfolio' THEN NULL "
            "WHEN kind = 'catalogue' THEN COALESCE(NULLIF(catalogueKind, ''), 'price') "
            "ELSE COALESCE(NULLIF(catalogueKind, ''), 'raisonne') END");
        kind = QStringLiteral("CASE WHEN kind = 'portfolio' THEN 'portfolio' ELSE 'catalogue' END");
    }

    // IS NOT also compares NULL: a projectName of NULL differs from 'Portfolio', where <> would
    // yield NULL and miss the row. The terms are joined by OR without parentheses, so put them in
    // parentheses before adding an AND.
    QString changedRows() const
    {
        return QStringLiteral("projectName IS NOT %1 OR projectTitle IS NOT %2 OR projectYear IS NOT %3 "
                              "OR catalogueKind IS NOT %4 OR kind IS NOT %5")
            .arg(name, title, year, catalogueKind, kind);
    }

    // The condition limits the write to rows that differ, so a repeated run touches none.
    QString update() const
    {
        return QStringLiteral("UPDATE projects SET projectName = %1, projectTitle = %2, projectYear = %3, "
                              "catalogueKind = %4, kind = %5 WHERE %6;")
            .arg(name, title, year, catalogueKind, kind, changedRows());
    }
};

bool hasRow(SQLiteDatabase& db, const QString& sql)
{
    SQLiteStatement query = db.prepare(sql);
    return query.next();
}

}  // namespace

bool columnExists(SQLiteDatabase& db, const QString& table, const QString& column)
{
    // PRAGMA arguments cannot be bound; refuse anything that is not a plain identifier.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(table).hasMatch())
        return false;
    SQLiteStatement probe = db.prepare(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"));
    // table_info gives one row per column, with its name at index 1. An unknown table gives no
    // rows and so answers false instead of failing.
    while (probe.next()) {
        if (!probe.isNull(1) && probe.text(1) == column)
            return true;
    }
    return false;
}

// The order of the checks matters: a query on a missing table or column would throw, so those are
// ruled out before the row checks name them.
bool isCurrent(SQLiteDatabase& db)
{
    static const QRegularExpression created(QStringLiteral("CREATE TABLE IF NOT EXISTS (\\w+)"));
    // Takes each table name from the creation text, so a table added there is checked here without
    // further change.
    for (auto match = created.globalMatch(QString::fromUtf8(kTables)); match.hasNext();) {
        if (!tableExists(db, match.next().captured(1).toLatin1().constData()))
            return false;
    }
    // An empty version table counts as not current, since migrate would insert its row.
    if (!hasRow(db, QStringLiteral("SELECT 1 FROM schema_version LIMIT 1")))
        return false;
    for (const ProjectColumn& column : kLateProjectColumns) {
        if (!columnExists(db, QStringLiteral("projects"), QString::fromLatin1(column.name)))
            return false;
    }
    if (!columnExists(db, QStringLiteral("artworks"), QStringLiteral("artworkText"))
        || !columnExists(db, QStringLiteral("documents"), QStringLiteral("orientation")))
        return false;
    // Safe to compile only now that the late columns are known to exist; the older title column is
    // still optional and is probed for.
    const ProjectNormalization normalization(columnExists(db, QStringLiteral("projects"), QStringLiteral("title")));
    if (hasRow(db, QStringLiteral("SELECT 1 FROM projects WHERE ") + normalization.changedRows()
                       + QStringLiteral(" LIMIT 1")))
        return false;
    // Both halves are needed: a project may link another asset of the type, yet migrate would
    // still create its own missing 'asset:bio:P1'.
    for (const TextAssetSeed& seed : kTextAssetSeeds) {
        if (hasRow(db, QStringLiteral("SELECT 1 FROM projects p WHERE "
                                      "NOT EXISTS (SELECT 1 FROM text_assets WHERE id = 'asset:%1:' || p.id) "
                                      "OR NOT EXISTS (SELECT 1 FROM project_text_asset_links "
                                      "WHERE projectId = p.id AND type = '%1') LIMIT 1")
                               .arg(QString::fromLatin1(seed.type))))
            return false;
    }
    return true;
}

void migrate(SQLiteDatabase& db)
{
    // Must be read before the tables are created; afterwards the answer would be true every time
    // and the memberships would never be copied.
    const bool hadMemberships = tableExists(db, "project_artworks");

    db.exec(QString::fromUtf8(kTables));

    for (const ProjectColumn& column : kLateProjectColumns) {
        if (!columnExists(db, QStringLiteral("projects"), QString::fromLatin1(column.name)))
            db.exec(QString::fromLatin1(column.ddl));
    }

    // Runs after the late columns are added, because its expressions name several of them.
    db.exec(ProjectNormalization(columnExists(db, QStringLiteral("projects"), QStringLiteral("title"))).update());

    if (!columnExists(db, QStringLiteral("artworks"), QStringLiteral("artworkText")))
        db.exec(QStringLiteral("ALTER TABLE artworks ADD COLUMN artworkText TEXT;"));
    // SQLite accepts a NOT NULL column on an existing table only with a non-null default, which
    // the rows already there then take.
    if (!columnExists(db, QStringLiteral("documents"), QStringLiteral("orientation")))
        db.exec(QStringLiteral("ALTER TABLE documents ADD COLUMN orientation TEXT NOT NULL DEFAULT 'portrait';"));

    // Copies the single project an artwork row names into the membership table, once, when that
    // table is new. Doing so on later runs could bring back a membership removed since while the
    // artwork still names the project. A missing sortIndex becomes 0, as the target column refuses
    // NULL.
    if (!hadMemberships) {
        db.exec(QStringLiteral(
            "INSERT OR IGNORE INTO project_artworks(projectId, artworkId, sortIndex) "
            "SELECT projectId, id, COALESCE(sortIndex, 0) FROM artworks WHERE projectId IS NOT NULL;"));
    }

    // Gives project P1 an empty text 'asset:bio:P1', and likewise for the other types. The id is
    // derived, not random, so a second run meets the same key and OR IGNORE keeps the stored text.
    // A missing updatedAt falls back to createdAt, then to 0.
    for (const TextAssetSeed& seed : kTextAssetSeeds) {
        db.exec(QStringLiteral(
                    "INSERT OR IGNORE INTO text_assets"
                    "(id, type, ownerProjectId, title, content, json, createdAt, updatedAt, archivedAt) "
                    "SELECT 'asset:%1:' || p.id, '%1', p.id, '%2', '', %3, COALESCE(p.createdAt, 0), "
                    "COALESCE(p.updatedAt, p.createdAt, 0), NULL FROM projects p;")
                    .arg(QString::fromLatin1(seed.type), QString::fromLatin1(seed.title),
                         QString::fromLatin1(seed.json)));
    }
    // Follows the loop above because a link's assetId refers to a text_assets row. The key is
    // project and type, so a project already linked to another asset keeps that link.
    for (const TextAssetSeed& seed : kTextAssetSeeds) {
        db.exec(QStringLiteral(
                    "INSERT OR IGNORE INTO project_text_asset_links(projectId, type, assetId, updatedAt) "
                    "SELECT p.id, '%1', 'asset:%1:' || p.id, COALESCE(p.updatedAt, p.createdAt, 0) FROM projects p;")
                    .arg(QString::fromLatin1(seed.type)));
    }
}

}  // namespace quorvane::schema
