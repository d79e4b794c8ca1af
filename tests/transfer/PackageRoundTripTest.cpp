/*
 * Exercises the writing and reading of project packages, which are zip archives holding JSON
 * documents and original images. The tests start from sample projects, change one or more values,
 * and export them either to bytes or to a file. The result is then checked in one of three ways:
 * imported again and compared with the source, unpacked so that single entries and JSON fields can
 * be examined, or expected to end in a particular error. The file exports are also checked for
 * what they leave on disk after a refusal or a cancel. The last test pins the artwork JSON down to
 * its exact text, apart from any archive.
 */
#include "PackageTestSupport.h"
#include "common/ArtworkSample.h"

#include "transfer/PackageReader.h"
#include "transfer/PackageWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using namespace quorvane;
using namespace quorvane::test;
using json = nlohmann::json;

namespace {

// Turns a thrown transfer exception into its error code, so that a test can compare it with
// EXPECT_EQ. A call that throws nothing records a failure by itself, and the value returned then
// is a mere filler. A test that expects invalidPackage therefore still fails when nothing was
// thrown. Exceptions of unrelated types are not caught here and end the test.
QuorvaneTransferError errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const QuorvaneTransferException& e) {
        return e.error();
    }
    ADD_FAILURE() << "no QuorvaneTransferException";
    return QuorvaneTransferError::invalidPackage;
}

// Parses one archive entry as JSON. The bytes stay in a local variable because the parser is given
// iterators into them. Text that is not valid JSON throws nlohmann's parse_error, which ends the
// test.
json jsonEntry(const QList<ZipEntry>& entries, const QString& name)
{
    const QByteArray data = entryData(entries, name);
    return json::parse(data.constBegin(), data.constEnd());
}

}  // namespace

TEST(PackageRoundTrip, EveryFieldImagesOverridesAndBookkeepingReadBackEqual)
{
    const SampleProject sample = fullSampleProject();
    const QByteArray bytes = sample.write();
    const ImportedProjectPackage read = QuorvaneTransferService{}.importProject(bytes);

    // Project and snapshot are compared as whole values, so a field covered by their equality
    // operators needs no line of its own here.
    EXPECT_EQ(read.project, sample.project);
    StudioSnapshot expected = sample.snapshot;
    for (Artwork& artwork : expected.artworks.images)
        artwork.imagePath.reset();  // the image travels in the media map
    EXPECT_EQ(read.snapshot, expected);
    // Four images for five artworks, since the last artwork has none. The size is checked first
    // because the loop below looks up the sample's own ids and would not notice an extra entry in
    // the result.
    ASSERT_EQ(read.mediaByArtworkId.size(), 4);
    for (auto it = sample.images.cbegin(); it != sample.images.cend(); ++it)
        EXPECT_EQ(read.mediaByArtworkId.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(read.labelOverrides, sample.labelOverrides);
    EXPECT_EQ(read.lastProjectDataExportAt, sample.lastExport);
    EXPECT_EQ(read.lastProjectDataImportAt, sample.lastImport);
    EXPECT_EQ(read.backupReminder, sample.backupReminder);
}

// Looks at the raw archive instead of importing it, so that a mistake made alike by writer and
// reader cannot cancel itself out.
TEST(PackageRoundTrip, ContainerKeepsTheTreeStoresImagesAndDeflatesJson)
{
    const SampleProject sample = fullSampleProject();
    const QList<ZipEntry> entries = unpackZip(sample.write());
    QStringList names;
    for (const ZipEntry& entry : entries)
        names << entry.name;
    // The list comparison fixes the order as well as the names: the manifest comes first, and each
    // folder has its own entry, ending in a slash, ahead of its contents. There is no
    // artwork-4.jpg because that artwork has no image.
    EXPECT_EQ(names, (QStringList{"manifest.json", "data/", "data/project.json", "data/artworks.json",
                                  "data/project_artworks.json", "data/label_overrides.json", "media/", "media/original/",
                                  "media/original/artwork-0.jpg", "media/original/artwork-1.jpg",
                                  "media/original/artwork-2.jpg", "media/original/artwork-3.jpg"}));
    // The folder entry "media/original/" also matches the prefix, so it too must be uncompressed.
    // The entries "data/" and "media/" match neither condition and are not checked.
    for (const ZipEntry& entry : entries) {
        if (entry.name.endsWith(".json")) {
            EXPECT_TRUE(entry.compress) << entry.name.toStdString();
        }
        if (entry.name.startsWith("media/original/")) {
            EXPECT_FALSE(entry.compress) << entry.name.toStdString();
        }
    }
    // A PNG keeps its bytes under the ".jpg" name, and its record says what it is.
    EXPECT_EQ(entryData(entries, "media/original/artwork-1.jpg"), sample.images.value("artwork-1"));
    const json artworks = jsonEntry(entries, "data/artworks.json");
    EXPECT_EQ(artworks[1]["mimeType"], "image/png");
    EXPECT_EQ(artworks[1]["originalMediaFile"], "media/original/artwork-1.jpg");
    // Absent values leave their key out instead of writing null. The test asks with contains()
    // because operator[] on a const json must not be used with a missing key.
    EXPECT_FALSE(artworks[4].contains("originalMediaFile"));
    EXPECT_FALSE(artworks[4].contains("aspect"));
    EXPECT_FALSE(artworks[0].contains("imagePath"));

    const json manifest = jsonEntry(entries, "manifest.json");
    EXPECT_EQ(manifest["format"], "quorvane");
    EXPECT_EQ(manifest["formatVersion"], 4);
    // The nested braces build a JSON object, as each inner list is a pair that starts with a
    // string. The comparison covers the whole object, so an additional count would fail it too.
    EXPECT_EQ(manifest["counts"], json({{"artworks", 5}, {"media", 4}, {"textBlocks", 7}}));
    EXPECT_EQ(manifest["app"], json({{"name", "Quorvane"}, {"edition", "universal"}, {"platform", "macCatalyst"}}));
    EXPECT_EQ(manifest["project"]["catalogueKind"], "exhibition");
    EXPECT_EQ(manifest["project"]["unit"], "in");
    // The project's creation time is a number of seconds, while exportedAt below is text. The
    // export time changes with each run, so just its form is matched: UTC, whole seconds, ending
    // in Z.
    EXPECT_DOUBLE_EQ(manifest["project"]["createdAt"].get<double>(), sample.project.createdAt.secondsSinceReference());
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(QString::fromStdString(manifest["exportedAt"].get<std::string>()))
                    .hasMatch());
    const json project = jsonEntry(entries, "data/project.json");
    EXPECT_EQ(project["layoutMode"], "artwork_text");
    EXPECT_EQ(project["projectOrientation"], "landscape");
    EXPECT_EQ(project["detailsUpdatedAtMs"], 1600000001500);
    // The fraction .125 is a power of two, so this time has an exact binary form and shows that
    // parts of a second survive.
    EXPECT_DOUBLE_EQ(project["documents"][0]["createdAt"].get<double>(), 700000000.125);
    // One record ties an artwork to its project. Order counts from zero, so the third record
    // carries 2.
    EXPECT_EQ(jsonEntry(entries, "data/project_artworks.json")[2],
              json({{"projectId", sample.project.id.toStdString()}, {"artworkId", "artwork-2"}, {"order", 2}}));
}

// Covers the values the writer chooses by itself: empty lists, the default catalogue kind, which
// unit wins, and where the artwork order comes from.
TEST(PackageWriter, EmptyProjectAndWriterRules)
{
    SampleProject sample;
    sample.project.id = "p1";
    sample.project.kind = ProjectKind::catalogue;  // no catalogue kind: written as "price"
    sample.snapshot.artworks.unit = UnitSystem::in;  // the project's own unit is cm
    const QList<ZipEntry> entries = unpackZip(sample.write());
    // Empty lists are still written as entries holding [], so the package has the same documents
    // with or without artworks.
    EXPECT_EQ(jsonEntry(entries, "data/artworks.json"), json::array());
    EXPECT_EQ(jsonEntry(entries, "data/project_artworks.json"), json::array());
    EXPECT_EQ(jsonEntry(entries, "data/label_overrides.json"), json::array());
    EXPECT_EQ(jsonEntry(entries, "manifest.json")["counts"], json({{"artworks", 0}, {"media", 0}, {"textBlocks", 7}}));
    EXPECT_EQ(jsonEntry(entries, "manifest.json")["project"]["catalogueKind"], "price");
    // The snapshot's unit goes into both the manifest and the project document, overriding the
    // project's own, so the two places agree.
    EXPECT_EQ(jsonEntry(entries, "manifest.json")["project"]["unit"], "in");
    EXPECT_EQ(jsonEntry(entries, "data/project.json")["unit"], "in");
    EXPECT_EQ(jsonEntry(entries, "data/project.json")["documents"], json::array());
    // The folder for originals is present even though no image was written into it.
    bool hasOriginalFolder = false;
    for (const ZipEntry& entry : entries)
        hasOriginalFolder |= entry.name == "media/original/";
    EXPECT_TRUE(hasOriginalFolder);

    // A portfolio carries no catalogue kind, whatever its record holds.
    sample.project.kind = ProjectKind::portfolio;
    sample.project.catalogueKind = CatalogueKind::raisonne;
    EXPECT_FALSE(jsonEntry(unpackZip(sample.write()), "manifest.json")["project"].contains("catalogueKind"));

    // Sort indexes are written as stored; the relationship order is the list position.
    SampleProject ordered = fullSampleProject();
    // The stored indexes 5, 2 and 9 disagree with the list positions 0, 1 and 2, so the checks
    // below can tell which of the two was written.
    ordered.snapshot.artworks.images[0].sortIndex = 5;
    ordered.snapshot.artworks.images[1].sortIndex = 2;
    ordered.snapshot.artworks.images[2].sortIndex = 9;
    const QList<ZipEntry> orderedEntries = unpackZip(ordered.write());
    const json artworks = jsonEntry(orderedEntries, "data/artworks.json");
    const json relations = jsonEntry(orderedEntries, "data/project_artworks.json");
    EXPECT_EQ(artworks[0]["sortIndex"], 5);
    EXPECT_EQ(artworks[2]["sortIndex"], 9);
    EXPECT_EQ(relations[0]["order"], 0);
    EXPECT_EQ(relations[2]["order"], 2);
    // ...and the reader takes the order, not the stored index.
    const auto read = QuorvaneTransferService{}.importProject(ordered.write());
    // Sorting by stored index would put artwork-1 first, as 2 is less than 5. Artwork-0 stays
    // first instead, and the third artwork comes back with index 2, its position, in place of the
    // stored 9.
    EXPECT_EQ(read.snapshot.artworks.images[0].id, "artwork-0");
    EXPECT_EQ(read.snapshot.artworks.images[2].sortIndex, 2);
}

// An image path that is set is a promise that an image exists, so the export refuses an artwork
// whose path is set but whose bytes cannot be found.
TEST(PackageWriter, MissingMediaOnlyForArtworksWithAnImagePath)
{
    SampleProject sample = fullSampleProject();
    sample.images.remove("artwork-2");
    EXPECT_EQ(errorOf([&] { sample.write(); }), QuorvaneTransferError::missingMedia);
    // The optional now holds an empty string. It still has a value, so it counts as a path; just
    // reset() below removes the demand for an image.
    sample.snapshot.artworks.images[2].imagePath = QString();  // present though empty
    EXPECT_EQ(errorOf([&] { sample.write(); }), QuorvaneTransferError::missingMedia);
    sample.snapshot.artworks.images[2].imagePath.reset();
    EXPECT_NO_THROW(sample.write());

    // An artwork without image path whose stored source still exists is packaged with it.
    SampleProject kept = fullSampleProject();
    // The source is asked for an image even when the path is unset; a path decides whether a
    // missing image is an error, not whether a found one is packed.
    kept.snapshot.artworks.images[0].imagePath.reset();
    EXPECT_TRUE(QuorvaneTransferService{}.importProject(kept.write()).mediaByArtworkId.contains("artwork-0"));
}

TEST(PackageWriter, ImageKeptOnlyInTheDatabaseIsExportedFromItsBytes)
{
    SampleProject sample = fullSampleProject();
    Artwork& artwork = sample.snapshot.artworks.images[1];
    artwork.imagePath = "sqlite-media://media-77";
    const QByteArray blob = makeImage("png", 20, 10);
    int blobReads = 0;
    // The first callback lists candidate files for an artwork id and the second loads a blob by
    // media id. Artwork-1 gets no candidates, so its bytes can come from the blob alone. The other
    // artworks get a path that does not exist, so they yield no image.
    const OriginalMediaSource source = packageImageSource(
        [&](const QString& id) { return id == "artwork-1" ? QStringList() : QStringList{"/nonexistent/" + id}; },
        [&](const QString& mediaId) -> std::optional<QByteArray> {
            ++blobReads;
            return mediaId == "media-77" ? std::optional(blob) : std::nullopt;
        });
    // Only artwork-1 has an image; the others have none and no path.
    for (qsizetype i = 0; i < sample.snapshot.artworks.images.size(); ++i) {
        // With their paths left set, these artworks would fail the export with missingMedia before
        // the blob case could be seen.
        if (i != 1)
            sample.snapshot.artworks.images[i].imagePath.reset();
    }
    const QByteArray bytes = QuorvaneTransferService{}.exportProject(sample.project, sample.snapshot, {}, {}, {}, {}, source);
    EXPECT_EQ(blobReads, 2);  // checked first, read again while the archive is written
    const auto read = QuorvaneTransferService{}.importProject(bytes);
    EXPECT_EQ(read.mediaByArtworkId.keys(), QStringList{"artwork-1"});
    EXPECT_EQ(read.mediaByArtworkId.value("artwork-1"), blob);

    // Without a blob the artwork's image is missing, as for a lost file.
    const OriginalMediaSource none = packageImageSource({}, [](const QString&) { return std::nullopt; });
    EXPECT_EQ(errorOf([&] {
                  QuorvaneTransferService{}.exportProject(sample.project, sample.snapshot, {}, {}, {}, {}, none);
              }),
              QuorvaneTransferError::missingMedia);
}

TEST(PackageWriter, StreamsTheSamePackageIntoAFileAndLeavesItAloneOnFailure)
{
    const SampleProject sample = fullSampleProject();
    QHash<QString, QByteArray> images = sample.images;
    // Captures the image map by reference, so removing an image from the map further down changes
    // what this same source returns. The map is a copy because the sample is const.
    const OriginalMediaSource source = [&](const Artwork& a) -> std::optional<QByteArray> {
        if (!images.contains(a.id))
            return std::nullopt;
        return images.value(a.id);
    };
    const QuorvaneTransferService service;
    // The in-memory export serves as the reference for the export to a file that follows.
    const QByteArray bytes = service.exportProject(sample.project, sample.snapshot, {}, {}, {}, {}, source);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.quorvane");
    service.exportProjectToFile(sample.project, sample.snapshot, {}, {}, {}, {}, source, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    // The same entries: only the manifest's export time differs, and its digits may
    // compress a few bytes apart.
    EXPECT_NEAR(double(written.size()), double(bytes.size()), 8);
    const auto fromFile = service.importProject(written);
    const auto fromBytes = service.importProject(bytes);
    EXPECT_EQ(fromFile.project, fromBytes.project);
    EXPECT_EQ(fromFile.snapshot, fromBytes.snapshot);
    EXPECT_EQ(fromFile.mediaByArtworkId, fromBytes.mediaByArtworkId);
    // Hidden files are listed too, so a temporary file with a leading dot would also show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.quorvane"});

    // A refused export, or an image that changes between its check and its writing,
    // leaves the earlier file as it was and no temporary file behind.
    QByteArray grown = images.value("artwork-0") + QByteArray(16, '\0');
    int reads = 0;
    const OriginalMediaSource changing = [&](const Artwork& a) -> std::optional<QByteArray> {
        // The counter rises for artwork-0 alone, because && skips it for other ids. The first read
        // gives 1 > 1, which is false, and returns the original bytes; the second gives 2 > 1 and
        // returns the grown ones.
        if (a.id == "artwork-0" && ++reads > 1)
            return grown;
        return source(a);
    };
    EXPECT_EQ(errorOf([&] { service.exportProjectToFile(sample.project, sample.snapshot, {}, {}, {}, {}, changing, path); }),
              QuorvaneTransferError::invalidPackage);
    // The source sees this removal through its reference, while the artwork keeps its image path,
    // so the next export is refused for missing media.
    images.remove("artwork-1");
    EXPECT_EQ(errorOf([&] { service.exportProjectToFile(sample.project, sample.snapshot, {}, {}, {}, {}, source, path); }),
              QuorvaneTransferError::missingMedia);
    // Both failed exports were aimed at this path, so the file is read afresh and compared with
    // the bytes of the earlier successful export.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), written);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.quorvane"});
}

TEST(PackageWriter, ACancelWhileTheArchiveIsWrittenLeavesTheEarlierFileAndNoTemporaryOne)
{
    const SampleProject sample = fullSampleProject();
    // Images large enough that the archive reports its progress many times on the way.
    const OriginalMediaSource source = [&](const Artwork& a) -> std::optional<QByteArray> {
        if (!sample.images.contains(a.id))
            return std::nullopt;
        // Appends 4 << 20 zero bytes, which is 4 MiB, to each image; the four images together come
        // to more than 16 MiB.
        return sample.images.value(a.id) + QByteArray(4 << 20, '\0');
    };
    const QuorvaneTransferService service;
    QTemporaryDir dir;
    const QString path = dir.filePath("out.quorvane");
    {
        // The inner scope closes the file, which flushes its text to disk before the export
        // starts.
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier backup");
    }
    QList<double> fractions;
    bool cancel = false;
    // The first callback receives the progress as a fraction and the second is asked whether to
    // stop. They share the cancel flag, so the request arises at a known point of the writing and
    // needs no second thread.
    const PackageWriteControl control{[&](double f) {
                                          fractions.append(f);
                                          cancel = f > 0.5;  // half way through the archive
                                      },
                                      [&] { return cancel; }};
    // A cancel is reported by returning false, not by an exception, which sets it apart from a
    // refused export.
    EXPECT_FALSE(service.exportProjectToFile(sample.project, sample.snapshot, {}, {}, {}, {}, source, path, control));
    ASSERT_FALSE(fractions.isEmpty());
    // The last fraction lies above 0.5, so the cancel was really requested, and below 1.0, so the
    // writing stopped before its end.
    EXPECT_GT(fractions.last(), 0.5);
    EXPECT_LT(fractions.last(), 1.0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the earlier backup"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.quorvane"});
}

TEST(PackageWriter, RefusesWhatItsReaderWouldRefuse)
{
    // One way to spoil a valid export: the change may alter the sample's data or lower a limit of
    // the service, and the error is the code the export must then give.
    struct Case {
        const char* name;
        std::function<void(SampleProject&, QuorvaneTransferService&)> change;
        QuorvaneTransferError error;
    };
    // The limits are lowered to just under what the sample needs where its size is known, such as
    // 4 against its five artworks. Data cases spoil a single value, such as giving the fifth
    // artwork the id of the first.
    const QList<Case> cases = {
        {"image over the media limit",
         [](SampleProject&, QuorvaneTransferService& s) { s.maximumMediaBytes = 50; }, QuorvaneTransferError::invalidMedia},
        {"empty image", [](SampleProject& p, QuorvaneTransferService&) { p.images["artwork-0"] = QByteArray(); },
         QuorvaneTransferError::invalidMedia},
        {"bytes that are no image", [](SampleProject& p, QuorvaneTransferService&) { p.images["artwork-0"] = "text"; },
         QuorvaneTransferError::invalidMedia},
        {"too many artworks", [](SampleProject&, QuorvaneTransferService& s) { s.maximumArtworkCount = 4; },
         QuorvaneTransferError::invalidManifestCounts},
        {"project data too large", [](SampleProject&, QuorvaneTransferService& s) { s.maximumProjectDataBytes = 100; },
         QuorvaneTransferError::dataTooLarge},
        {"package too large", [](SampleProject&, QuorvaneTransferService& s) { s.maximumPackageBytes = 4000; },
         QuorvaneTransferError::packageTooLarge},
        {"unsafe project id", [](SampleProject& p, QuorvaneTransferService&) { p.project.id = "../x"; },
         QuorvaneTransferError::unsafeIdentifier},
        {"duplicate artwork id",
         [](SampleProject& p, QuorvaneTransferService&) { p.snapshot.artworks.images[4].id = "artwork-0"; },
         QuorvaneTransferError::duplicateIdentifier},
        {"link to no artwork",
         [](SampleProject& p, QuorvaneTransferService&) { p.snapshot.documentArtworkLinks[0].artworkId = "gone"; },
         QuorvaneTransferError::invalidRelationships},
        {"too many label overrides", [](SampleProject&, QuorvaneTransferService& s) { s.maximumLabelOverrideCount = 1; },
         QuorvaneTransferError::dataTooLarge},
        {"blank label scope", [](SampleProject& p, QuorvaneTransferService&) { p.labelOverrides[0].scope = "  "; },
         QuorvaneTransferError::invalidLabelOverrides},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure in the loop, since all cases share the same assertion
        // line.
        SCOPED_TRACE(c.name);
        // Sample and service are built anew for each case, so a lowered limit or a spoiled value
        // cannot cause the error expected by the next one.
        SampleProject sample = fullSampleProject();
        QuorvaneTransferService service;
        c.change(sample, service);
        EXPECT_EQ(errorOf([&] { sample.write(service); }), c.error);
    }
}

// JSON has no form for NaN or infinity, so the export must throw instead of writing a document
// that cannot be read. The expected type is JsonEncodingError, so errorOf is not used.
TEST(PackageWriter, NonFiniteNumbersFailToEncode)
{
    SampleProject sample = fullSampleProject();
    sample.snapshot.artworks.images[0].aspect = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(sample.write(), JsonEncodingError);
    // A fresh sample is needed, as the NaN left in the old one would make the export throw
    // whatever the next value is.
    sample = fullSampleProject();
    sample.snapshot.documents[0].createdAt = Instant(std::numeric_limits<double>::infinity());
    EXPECT_THROW(sample.write(), JsonEncodingError);
    sample = fullSampleProject();
    // 1e300 is a finite double, so a test for NaN and infinity alone would let it through, yet it
    // lies far beyond the range of a 64-bit integer.
    sample.snapshot.cvCreatedAt = Instant(1e300);
    EXPECT_THROW(sample.write(), JsonEncodingError);
}

// The artworks file's text is the package format: packages written before read the same,
// and a package written now is what it was.
TEST(PackageFormat, ArtworkEntriesKeepTheirText)
{
    Artwork full = test::filledArtwork();
    full.sizeWarningDismissed = true;
    full.nearLimit = true;
    full.sortIndex = 3;
    full.status = ArtworkStatus::inProgress;
    full.priceCurrency = QStringLiteral("EUR");
    Artwork bare;
    bare.id = QStringLiteral("b");

    // Maps an artwork id to the size of its original. The 3400 here becomes originalByteSize,
    // while imageByteSize, 1200, comes from the artwork itself. The second artwork is not in the
    // map, so its entry has neither originalMediaFile nor originalByteSize.
    const QHash<QString, qint64> media{{full.id, 3400}};
    const QByteArray text = packageJsonText(encodeArtworkEntries(
        {QuorvaneTransferService::exportedArtworkEntry(full, media),
         QuorvaneTransferService::exportedArtworkEntry(bare, media)}));
    // Keys are in alphabetical order with an indent of two spaces and no newline at the end. Empty
    // texts are written as "", but unset optional values such as aspect or priceCents are left
    // out. In this raw string, \n is the two-character JSON escape, not a line break.
    const QByteArray expected = R"([
  {
    "artworkDepth": "2",
    "artworkHeight": "30.5",
    "artworkText": "Line\nTwo",
    "artworkWidth": "40",
    "aspect": 1.25,
    "height": 600,
    "id": "a-1",
    "imageByteSize": 1200,
    "medium": "Oil",
    "mimeType": "image/png",
    "nearLimit": true,
    "originalByteSize": 3400,
    "originalMediaFile": "media/original/a-1.jpg",
    "priceCents": 150000,
    "priceCurrency": "EUR",
    "sizeWarning": "big",
    "sizeWarningDismissed": true,
    "sortIndex": 3,
    "status": "in_progress",
    "title": "Tide",
    "width": 800,
    "year": "2021"
  },
  {
    "artworkDepth": "",
    "artworkHeight": "",
    "artworkText": "",
    "artworkWidth": "",
    "id": "b",
    "medium": "",
    "mimeType": "image/jpeg",
    "nearLimit": false,
    "sizeWarning": "",
    "sizeWarningDismissed": false,
    "sortIndex": 0,
    "title": "",
    "year": ""
  }
])";
    EXPECT_EQ(text, expected);

    // Decodes the fixed text above, not the encoder's output, so reading is tested against the
    // format itself even if the encoder changes.
    const QList<PackagedArtwork> read = decodeArtworkEntries(parseJson(expected));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].originalMediaFile, QStringLiteral("media/original/a-1.jpg"));
    full.imagePath.reset();  // the image travels in the media folder
    // The cast compares the artwork part alone; the media file name belongs to the packaged entry
    // and is checked separately above.
    EXPECT_EQ(static_cast<const Artwork&>(read[0]), full);
    EXPECT_EQ(static_cast<const Artwork&>(read[1]), bare);
}
