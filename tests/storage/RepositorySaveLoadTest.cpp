/*
 * These tests save a project with its studio snapshot and check that loading gives the same values
 * back, for whole saves and for saves of a single section. Helpers build one richly filled project
 * and snapshot, then adjust the differences a save is expected to make, namely image references
 * and save times, before comparing. Later tests make writes fail through triggers to show that a
 * save is all or nothing, and remove rows to see what a load puts back. The last one links a text
 * of one project into another and follows edits into the asset of its owner.
 */
#include "RepositoryTestSupport.h"

#include "model/Json.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quorvane;
using namespace quorvane::storagetest;

namespace {

// A catalogue with its optional fields filled in, so that a column lost on the way shows up as a
// difference. The id "p1" is repeated in the SQL and in the asset ids of the tests below.
Project sampleProject()
{
    Project p;
    p.id = QStringLiteral("p1");
    p.kind = ProjectKind::catalogue;
    p.catalogueKind = CatalogueKind::exhibition;
    p.projectName = QStringLiteral("Spring Show");
    p.projectTitle = QStringLiteral("Works 2024");
    p.projectYear = QStringLiteral("2024");
    p.locale = QStringLiteral("fr");
    p.currency = QStringLiteral("EUR");
    // Has to match the unit of the artworks in sampleSnapshot: a save takes the project's unit
    // from the artworks, so differing values would make the project comparison fail.
    p.unit = UnitSystem::in;
    p.orientation = DocumentOrientation::landscape;
    p.createdAt = at(1700000000);
    p.updatedAt = at(1700000100);
    return p;
}

// The tests pass the list position as sortIndex, because a loaded artwork carries its position
// there.
Artwork sampleArtwork(const QString& id, qint64 sortIndex)
{
    Artwork a;
    a.id = id;
    a.title = QStringLiteral("Title ") + id;
    a.medium = QStringLiteral("Oil on canvas");
    a.year = QStringLiteral("2023");
    a.artworkWidth = QStringLiteral("40");
    // Sizes are free text, so a decimal comma has to come back exactly as typed.
    a.artworkHeight = QStringLiteral("50,5");
    a.artworkDepth = QString();
    a.artworkText = QStringLiteral("About ") + id;
    a.mimeType = QStringLiteral("image/png");
    // 64-bit values survive: sizes and prices beyond 32 bits.
    a.imageByteSize = 5000000000LL;
    a.originalByteSize = 6000000000LL;
    a.width = 4000;
    a.height = 3000;
    a.aspect = 4.0 / 3.0;
    a.sizeWarning = QStringLiteral("small");
    a.sizeWarningDismissed = true;
    a.sortIndex = sortIndex;
    a.status = ArtworkStatus::inProgress;
    a.priceCents = 3000000000000LL;
    a.priceCurrency = QStringLiteral("EUR");
    return a;
}

// Needs the fixture because it also writes the two image files that the artworks point to, so each
// call puts them on disk again.
StudioSnapshot sampleSnapshot(const RepositoryFixture& f)
{
    StudioSnapshot s;
    s.details.firstName = QStringLiteral("Ada");
    s.details.lastName = QStringLiteral("Lovelace");
    s.details.email = QStringLiteral("ada@example.org");
    s.details.nameDisplayMode = QStringLiteral("both");
    s.detailsCreatedAt = at(1700000001);
    s.detailsUpdatedAt = at(1700000002);
    s.cv.education.append(CVEntry{{QStringLiteral("year"), QStringLiteral("2010")},
                                  {QStringLiteral("title"), QStringLiteral("MFA")}});
    s.cv.press.append(CVEntry{{QStringLiteral("title"), QStringLiteral("Review")}});
    s.cvCreatedAt = at(1700000003);
    s.cvUpdatedAt = at(1700000004);
    s.cvTitle = QStringLiteral("Curriculum");
    s.statement = QStringLiteral("I paint light.");
    s.statementTitle = QStringLiteral("Statement");
    // The statement gets only a creation time and the project statement below only an update time,
    // so both mixtures of set and unset times go through the round trip.
    s.statementCreatedAt = at(1700000005);
    s.projectStatement = QStringLiteral("This show is about spring.");
    s.projectStatementUpdatedAt = at(1700000006);
    s.biography = QStringLiteral("Born in London.");
    s.biographyTitle = QStringLiteral("Bio");
    s.biographyCreatedAt = at(1700000007);
    s.biographyUpdatedAt = at(1700000008);
    s.artworks.unit = UnitSystem::in;
    s.artworks.layoutMode = ArtworkLayoutMode::artworkText;
    Artwork a1 = sampleArtwork(QStringLiteral("a1"), 0);
    // The bytes are plain text of known length, which lets a later query recognise the stored
    // blobs by their size.
    a1.imagePath = f.writeMedia(QStringLiteral("a1_orig.png"), QByteArray("first image bytes"));
    Artwork a2 = sampleArtwork(QStringLiteral("a2"), 1);
    a2.imagePath = f.writeMedia(QStringLiteral("a2_orig.png"), QByteArray("second image bytes"));
    // The second artwork clears its optional fields, so that unset values are stored and read back
    // as unset next to the filled ones of the first.
    a2.status.reset();
    a2.priceCents.reset();
    a2.priceCurrency.reset();
    a2.aspect.reset();
    s.artworks.images = {a1, a2};
    s.artworksCreatedAt = at(1700000009);
    s.artworksUpdatedAt = at(1700000010);
    Document d;
    d.id = QStringLiteral("d1");
    d.projectId = QStringLiteral("p1");
    d.type = DocumentType::catalogue;
    d.title = QStringLiteral("Catalogue 2024");
    d.orientation = DocumentOrientation::landscape;
    d.createdAt = at(1700000011);
    d.updatedAt = at(1700000011);
    s.documents = {d};
    // The links name a2 before a1, the reverse of the image list, so a load that ordered them by
    // artwork would be noticed. Their positions already run from 0 without gaps, so saving doesn't
    // renumber them.
    s.documentArtworkLinks = {DocumentArtworkLink{QStringLiteral("l1"), QStringLiteral("d1"), QStringLiteral("a2"), 0},
                              DocumentArtworkLink{QStringLiteral("l2"), QStringLiteral("d1"), QStringLiteral("a1"), 1}};
    return s;
}

// What a load gives back for a saved snapshot: images are referenced in the media table.
StudioSnapshot asStored(StudioSnapshot s)
{
    // The snapshot is taken by value, so the caller's copy keeps its file paths. An artwork
    // without an image stays without one.
    for (Artwork& a : s.artworks.images) {
        if (a.imagePath)
            a.imagePath = SQLiteSnapshotRepository::kMediaScheme + a.id;
    }
    return s;
}

// The save stamps its own time on the project and on documents; copy those over before comparing.
void expectLoadedEquals(std::pair<Project, StudioSnapshot> loaded, const Project& project,
                        const StudioSnapshot& expected)
{
    // Works on a copy of the loaded pair, so the caller can still save what it loaded.
    loaded.first.updatedAt = project.updatedAt;
    // Guards the indexing in the loop below. In a helper this ends only the helper, and the
    // calling test goes on.
    ASSERT_EQ(loaded.second.documents.size(), expected.documents.size());
    for (qsizetype i = 0; i < expected.documents.size(); ++i)
        loaded.second.documents[i].updatedAt = expected.documents[i].updatedAt;
    EXPECT_EQ(loaded.first, project);
    // The parts are compared one by one so that a failure names the part that differs; the
    // comparison of whole snapshots at the end also covers the texts, titles and times not listed
    // here.
    EXPECT_EQ(loaded.second.details, expected.details);
    EXPECT_EQ(loaded.second.cv, expected.cv);
    EXPECT_EQ(loaded.second.artworks, expected.artworks);
    EXPECT_EQ(loaded.second.documents, expected.documents);
    EXPECT_EQ(loaded.second.documentArtworkLinks, expected.documentArtworkLinks);
    EXPECT_EQ(loaded.second, expected);
}

}  // namespace

TEST(RepositorySaveLoad, WholeSaveThenLoadGivesTheSnapshotBack)
{
    RepositoryFixture f;
    const Project project = sampleProject();
    const StudioSnapshot snapshot = sampleSnapshot(f);
    f.repo->save(project, snapshot);
    expectLoadedEquals(f.repo->load(project.id), project, asStored(snapshot));

    // Through a fresh connection too, and a second save of the loaded value changes nothing.
    f.reopen();
    auto loaded = f.repo->load(project.id);
    expectLoadedEquals(loaded, project, asStored(snapshot));
    // The loaded artworks now refer to the media table instead of files, so this save has no file
    // to read and must keep the stored blobs.
    f.repo->save(loaded.first, loaded.second);
    expectLoadedEquals(f.repo->load(project.id), project, asStored(snapshot));
    // 17 is the length of "first image bytes" and 18 that of "second image bytes", so neither blob
    // was emptied or swapped by the second save.
    EXPECT_EQ(f.text(QStringLiteral("SELECT group_concat(id || '=' || length(blob), ',') FROM (SELECT * FROM media ORDER BY id)")),
              QStringLiteral("a1=17,a2=18"));
    // One asset each for biography, statement, project statement and CV; saving twice must not add
    // further rows.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM text_assets WHERE ownerProjectId='p1'")), 4);
    // A CV is kept in the json column with an empty content. Ten characters reach past the bar,
    // the brace and the quote to the first seven letters of the first key.
    EXPECT_EQ(f.text(QStringLiteral("SELECT content || '|' || json FROM text_assets WHERE id='asset:cv:p1'")).left(10),
              QStringLiteral("|{\"artFair"));
    EXPECT_EQ(f.text(QStringLiteral("SELECT priceCents FROM artworks WHERE id='a1'")), QStringLiteral("3000000000000"));
}

TEST(RepositorySaveLoad, PortfolioDropsItsCatalogueKindAndTheUnitFollowsTheArtworks)
{
    RepositoryFixture f;
    Project project = sampleProject();
    // sampleProject sets an exhibition as its catalogue kind, which has no meaning for a portfolio
    // and must not be stored.
    project.kind = ProjectKind::portfolio;
    // Set against the inches of the artworks below; the load returns inches, so the unit of the
    // project loses.
    project.unit = UnitSystem::cm;
    StudioSnapshot snapshot;
    snapshot.artworks.unit = UnitSystem::in;
    f.repo->save(project, snapshot);
    // The fixture's text query spells an SQL NULL as "NULL", which later tests also use to mean
    // that there were no rows.
    EXPECT_EQ(f.text(QStringLiteral("SELECT catalogueKind FROM projects WHERE id='p1'")), QStringLiteral("NULL"));
    const auto [loaded, loadedSnapshot] = f.repo->load(project.id);
    EXPECT_EQ(loaded.catalogueKind, std::nullopt);
    EXPECT_EQ(loaded.unit, UnitSystem::in);
    // A portfolio's default document is portrait whatever the project says.
    ASSERT_EQ(loadedSnapshot.documents.size(), 1);
    EXPECT_EQ(loadedSnapshot.documents[0].id, QStringLiteral("doc:p1:default"));
    EXPECT_EQ(loadedSnapshot.documents[0].orientation, DocumentOrientation::portrait);
}

TEST(RepositorySaveLoad, EachSectionSaveWritesItsSectionAndLoadsBack)
{
    struct Case {
        std::optional<SaveSection> section;  // none: the whole save
        std::function<void(StudioSnapshot&)> edit;
    };
    // Besides new texts, some edits set or clear a time, so a cleared value has to overwrite the
    // stored one rather than be skipped. The last case has no section and removes an artwork
    // through a whole save.
    const QList<Case> cases = {
        {SaveSection::details, [](StudioSnapshot& s) { s.details.artistName = QStringLiteral("A.L."); s.detailsUpdatedAt = at(1800000000); }},
        {SaveSection::bio, [](StudioSnapshot& s) { s.biography = QStringLiteral("New bio"); s.biographyTitle = QStringLiteral("About"); }},
        {SaveSection::statement, [](StudioSnapshot& s) { s.statement = QStringLiteral("New statement"); s.statementCreatedAt.reset(); }},
        {SaveSection::projectStatement, [](StudioSnapshot& s) { s.projectStatement = QStringLiteral("New PS"); s.projectStatementUpdatedAt.reset(); }},
        {SaveSection::cv, [](StudioSnapshot& s) { s.cv.residencies.append(CVEntry{{QStringLiteral("title"), QStringLiteral("Villa")}}); s.cvTitle = QStringLiteral("CV 2"); }},
        {SaveSection::artworks, [](StudioSnapshot& s) {
             s.artworks.images[0].title = QStringLiteral("Renamed");
             // The rename comes before the swap, so the renamed artwork is a1, which then stands
             // second.
             s.artworks.images.swapItemsAt(0, 1);
             s.artworks.layoutMode = ArtworkLayoutMode::artwork;
         }},
        {std::nullopt, [](StudioSnapshot& s) { s.details.phone = QStringLiteral("123"); s.biography = QStringLiteral("All"); s.artworks.images.removeLast(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section ? toRaw(*c.section).toStdString() : "everything");
        RepositoryFixture f;
        const Project project = sampleProject();
        StudioSnapshot snapshot = sampleSnapshot(f);
        f.repo->save(project, snapshot);
        // Starts from the loaded form, in which images are already media references and titles
        // have their stored values, so the result can be compared without asStored.
        snapshot = f.repo->load(project.id).second;
        c.edit(snapshot);
        // Links that point at a removed artwork are not stored.
        QList<DocumentArtworkLink> expectedLinks;
        for (const DocumentArtworkLink& link : snapshot.documentArtworkLinks) {
            // Only the last case removes an artwork: a2 goes and takes link l1 with it. Link l2 is
            // expected to keep position 1 and not move up to 0.
            const bool present = std::any_of(snapshot.artworks.images.begin(), snapshot.artworks.images.end(),
                                             [&](const Artwork& a) { return a.id == link.artworkId; });
            if (present)
                expectedLinks.append(link);
        }
        if (c.section)
            f.repo->saveSection(*c.section, project, snapshot);
        else
            f.repo->save(project, snapshot);
        StudioSnapshot expected = snapshot;
        expected.documentArtworkLinks = expectedLinks;
        // After the swap the artworks still carry their old sortIndex, while a load numbers them
        // by position: a2 moves from 1 to 0 and a1 from 0 to 1.
        for (qsizetype i = 0; i < expected.artworks.images.size(); ++i)
            expected.artworks.images[i].sortIndex = i;
        expectLoadedEquals(f.repo->load(project.id), project, expected);
    }
}

// A section save stores the database's own section and text-type names, and only its own.
TEST(RepositorySaveLoad, ASectionSaveStoresTheDatabasesNames)
{
    // Ties each enumerator to the literal names found in the tables. They are spelled out rather
    // than computed because existing databases depend on them: projectStatement, for example, is
    // stored as "project_statement".
    struct Case {
        SaveSection section;
        const char* storedSection;
        const char* textType;  // "NULL": writes no text asset
    };
    const Case cases[] = {
        {SaveSection::details, "details", "NULL"},
        {SaveSection::bio, "bio", "bio"},
        {SaveSection::statement, "statement", "statement"},
        {SaveSection::projectStatement, "project_statement", "project_statement"},
        {SaveSection::cv, "cv", "cv"},
        {SaveSection::artworks, "artworks", "NULL"},
    };
    StudioSnapshot snapshot;
    // An update time is set for all six sections, so a section save that also recorded the time of
    // another section would add a second name to the list checked below.
    for (std::optional<Instant>* time : {&snapshot.detailsUpdatedAt, &snapshot.biographyUpdatedAt,
                                         &snapshot.statementUpdatedAt, &snapshot.projectStatementUpdatedAt,
                                         &snapshot.cvUpdatedAt, &snapshot.artworksUpdatedAt})
        *time = at(1700000000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedSection);
        RepositoryFixture f;
        // No whole save comes first, so this also shows that a section save works on an empty
        // database.
        f.repo->saveSection(c.section, sampleProject(), snapshot);
        // A second row would turn up as a second name after a comma, so equality means exactly one
        // row.
        EXPECT_EQ(f.text(QStringLiteral("SELECT group_concat(section) FROM section_timestamps")),
                  QLatin1String(c.storedSection));
        EXPECT_EQ(f.text(QStringLiteral("SELECT group_concat(type) FROM text_assets")), QLatin1String(c.textType));
        EXPECT_EQ(f.text(QStringLiteral("SELECT group_concat(type) FROM project_text_asset_links")),
                  QLatin1String(c.textType));
    }
}

TEST(RepositorySaveLoad, ASectionSaveLeavesOtherSectionsAlone)
{
    RepositoryFixture f;
    const Project project = sampleProject();
    StudioSnapshot snapshot = sampleSnapshot(f);
    f.repo->save(project, snapshot);
    // Three sections are edited but only the details are handed over for saving, so the other two
    // edits must get lost.
    StudioSnapshot edited = f.repo->load(project.id).second;
    edited.details.firstName = QStringLiteral("Grace");
    edited.biography = QStringLiteral("not saved");
    edited.artworks.images[0].title = QStringLiteral("not saved");
    f.repo->saveSection(SaveSection::details, project, edited);
    const StudioSnapshot loaded = f.repo->load(project.id).second;
    EXPECT_EQ(loaded.details.firstName, QStringLiteral("Grace"));
    EXPECT_EQ(loaded.biography, snapshot.biography);
    EXPECT_EQ(loaded.artworks.images[0].title, snapshot.artworks.images[0].title);
}

// Each case blocks a different write with a trigger, so the save breaks off at a different point,
// some of them after other tables may already have changed. Comparing full dumps shows that
// nothing of it remains.
TEST(RepositorySaveLoad, AFailingWriteLeavesTheDatabaseAsItWasAndReportsTheError)
{
    struct Case {
        const char* name;
        const char* trigger;
        std::optional<SaveSection> section;  // none: whole save
    };
    // The triggers fire on UPDATE, so the first save, made before the trigger exists, has to
    // create the rows. The document case shows that saving the artworks section also updates the
    // documents.
    const Case cases[] = {
        {"artwork row", "BEFORE UPDATE ON artworks", std::nullopt},
        {"document time", "BEFORE UPDATE ON documents", SaveSection::artworks},
        {"section time", "BEFORE UPDATE ON section_timestamps", SaveSection::bio},
        {"details", "BEFORE UPDATE ON details", SaveSection::details},
        {"media", "BEFORE UPDATE ON media", SaveSection::artworks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RepositoryFixture f;
        const Project project = sampleProject();
        StudioSnapshot snapshot = sampleSnapshot(f);
        f.repo->save(project, snapshot);
        f.exec(QStringLiteral("CREATE TRIGGER forced_failure %1 BEGIN SELECT RAISE(ABORT, 'forced'); END;")
                   .arg(QLatin1String(c.trigger)));
        // Taken before the load below, so the comparison also shows that loading a complete
        // project writes nothing.
        const QStringList before = f.dump();

        StudioSnapshot edited = f.repo->load(project.id).second;
        edited.details.firstName = QStringLiteral("Changed");
        edited.biography = QStringLiteral("Changed");
        // A new time makes sure the bio case has a changed value to write to section_timestamps,
        // where its trigger waits.
        edited.biographyUpdatedAt = at(1900000000);
        edited.artworks.images[0].title = QStringLiteral("Changed");
        // Writes new bytes under the same file name and points the artwork at the file again
        // instead of the media reference it was loaded with, so the save has to replace the blob,
        // and the media trigger is reached.
        edited.artworks.images[1].imagePath = f.writeMedia(QStringLiteral("a2_orig.png"), QByteArray("replaced bytes"));
        // The project row changes too, so a rollback that forgot it would leave the new name in
        // the dump.
        Project renamed = project;
        renamed.projectName = QStringLiteral("Changed");
        try {
            if (c.section)
                f.repo->saveSection(*c.section, renamed, edited);
            else
                f.repo->save(renamed, edited);
            // Without this, a save that swallowed the error would skip the catch block and its
            // checks unnoticed.
            ADD_FAILURE() << "the save reported success";
        } catch (const StorageError& error) {
            EXPECT_EQ(error.domain(), QStringLiteral("SQLiteSnapshotRepository"));
            EXPECT_EQ(error.code(), 19);  // SQLITE_CONSTRAINT from RAISE(ABORT)
        }
        EXPECT_EQ(f.dump(), before);

        // Once the obstacle is gone the same save goes through, with the new image bytes.
        f.exec(QStringLiteral("DROP TRIGGER forced_failure;"));
        // A whole save even in the section cases, which also shows that the failed attempt left no
        // open transaction in the way.
        f.repo->save(renamed, edited);
        EXPECT_EQ(f.text(QStringLiteral("SELECT CAST(blob AS TEXT) FROM media WHERE id='a2'")),
                  QStringLiteral("replaced bytes"));
    }
}

TEST(RepositorySaveLoad, LoadWithoutAProjectRowGivesTheStandByProject)
{
    RepositoryFixture f;
    const auto [project, snapshot] = f.repo->load(QStringLiteral("ghost"));
    // The id asked for is not adopted: the stand-by project is always "single", and its default
    // document is named after that id.
    EXPECT_EQ(project.id, QStringLiteral("single"));
    EXPECT_EQ(project.projectName, QStringLiteral("Portfolio"));
    EXPECT_EQ(project.projectTitle, QStringLiteral("Portfolio"));
    ASSERT_EQ(snapshot.documents.size(), 1);
    EXPECT_EQ(snapshot.documents[0].id, QStringLiteral("doc:single:default"));
    // An unsaved CV loads as the empty CV value, not as an error.
    EXPECT_EQ(snapshot.cv, CVData::empty());
    // Nothing could be stored for a project that does not exist.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM text_assets")), 0);
}

TEST(RepositorySaveLoad, RelinkingAMissingTextNeverEmptiesStoredContent)
{
    RepositoryFixture f;
    const Project project = sampleProject();
    f.repo->save(project, sampleSnapshot(f));
    // The link is gone (for instance a shared asset was removed), but the own asset still has its text.
    f.exec(QStringLiteral("DELETE FROM project_text_asset_links WHERE projectId='p1' AND type IN ('bio', 'cv');"
                          "UPDATE text_assets SET archivedAt = 5 WHERE id = 'asset:statement:p1';"));
    // This load repairs as it reads: it links the project's own asset again where the link row is
    // gone, and the queries below find the link in the database.
    const StudioSnapshot loaded = f.repo->load(project.id).second;
    EXPECT_EQ(loaded.biography, QStringLiteral("Born in London."));
    EXPECT_EQ(loaded.biographyTitle, QStringLiteral("Bio"));
    // The helper is called again just for its CV; writing the image files a second time has no
    // effect on the result.
    EXPECT_EQ(loaded.cv, sampleSnapshot(f).cv);
    // The archived linked asset is brought back rather than replaced by an empty one.
    EXPECT_EQ(loaded.statement, QStringLiteral("I paint light."));
    EXPECT_EQ(f.text(QStringLiteral("SELECT assetId FROM project_text_asset_links WHERE projectId='p1' AND type='bio'")),
              QStringLiteral("asset:bio:p1"));
    // Reading alone can't show this: the row itself must still hold the text, since linking again
    // might otherwise have stored an empty one over it.
    EXPECT_EQ(f.text(QStringLiteral("SELECT content FROM text_assets WHERE id='asset:bio:p1'")),
              QStringLiteral("Born in London."));

    // An own asset that does not exist at all is created empty with its default title.
    f.exec(QStringLiteral("DELETE FROM text_assets WHERE id='asset:project_statement:p1';"));
    // Here nothing is left to link to, so the load inserts a new row, which the count at the end
    // confirms.
    const StudioSnapshot again = f.repo->load(project.id).second;
    EXPECT_EQ(again.projectStatement, QString());
    EXPECT_EQ(again.projectStatementTitle, QStringLiteral("Project Statement"));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM text_assets WHERE id='asset:project_statement:p1'")), 1);
}

// A linked text has one row, held by its owner. Edits made by either project go into that row, and
// the owner stays the same whoever saves.
TEST(RepositorySaveLoad, SharedTextIsWrittenIntoTheOwnersAsset)
{
    RepositoryFixture f;
    Project owner = sampleProject();
    owner.id = QStringLiteral("owner");
    StudioSnapshot ownerSnapshot;
    ownerSnapshot.biography = QStringLiteral("Original");
    f.repo->save(owner, ownerSnapshot);

    Project user = sampleProject();
    user.id = QStringLiteral("user");
    // Saved with an empty snapshot, so the user's own biography is empty; the last load relies on
    // that.
    f.repo->save(user, StudioSnapshot{});
    // The asset id is trimmed before it is stored, and the type is normalised on lookup, which is
    // why "Bio" finds it below.
    f.repo->linkTextAsset(user.id, QStringLiteral("bio"), QStringLiteral(" asset:bio:owner "));
    EXPECT_EQ(f.repo->linkedAssetID(user.id, QStringLiteral("Bio")), QStringLiteral("asset:bio:owner"));
    EXPECT_EQ(f.repo->linkedAssetOwnerProjectID(user.id, QStringLiteral("bio")), QStringLiteral("owner"));

    StudioSnapshot userSnapshot = f.repo->load(user.id).second;
    EXPECT_EQ(userSnapshot.biography, QStringLiteral("Original"));
    // Pushed far into the past so that a new time is certain to be greater, however fast the test
    // runs.
    f.exec(QStringLiteral("UPDATE projects SET updatedAt = 1 WHERE id = 'owner'"));
    userSnapshot.biography = QStringLiteral("Edited by user");
    f.repo->saveSection(SaveSection::bio, user, userSnapshot);
    EXPECT_EQ(f.repo->load(owner.id).second.biography, QStringLiteral("Edited by user"));
    EXPECT_EQ(f.text(QStringLiteral("SELECT ownerProjectId FROM text_assets WHERE id='asset:bio:owner'")), QStringLiteral("owner"));
    // Editing a shared text counts as a change to the owner's project, so its time moves even
    // though the user did the saving. A NULL would convert to 0 and fail here.
    EXPECT_GT(f.text(QStringLiteral("SELECT updatedAt FROM projects WHERE id='owner'")).toLongLong(), 1);

    // Written once the user links its own text again, an edit made while shared still goes
    // into the owner's asset, and the link stays as it is now.
    f.repo->linkTextAsset(user.id, QStringLiteral("bio"), QString());
    userSnapshot.biography = QStringLiteral("Made while shared");
    // The target asset is named outright, so the write doesn't follow the link, which by now
    // points to the user's own text.
    f.repo->saveTextSectionInto(QStringLiteral("asset:bio:owner"), SaveSection::bio, user, userSnapshot);
    EXPECT_EQ(f.repo->load(owner.id).second.biography, QStringLiteral("Made while shared"));
    // An empty asset id in the linking call above means going back to the project's own asset.
    EXPECT_EQ(f.repo->linkedAssetID(user.id, QStringLiteral("bio")), QStringLiteral("asset:bio:user"));
    // None of the edits reached the user's own asset: one followed the link and the other named
    // its target, so the biography is still empty.
    EXPECT_EQ(f.repo->load(user.id).second.biography, QString());
    EXPECT_EQ(f.text(QStringLiteral("SELECT ownerProjectId FROM text_assets WHERE id='asset:bio:owner'")), QStringLiteral("owner"));
}
