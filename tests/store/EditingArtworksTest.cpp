/*
 * Exercises adding, replacing, deleting and reusing artwork images through a live store, and
 * dropping cached PDF renders by key prefix. Image bytes are made in memory, handed to the store's
 * asynchronous calls and waited for through their completions. Results are then compared across
 * places that must agree: the snapshot in memory, the files in the media directory and the project
 * as stored. Saves run later than the edits, so stored data is read after they have settled.
 * Thumbnail refreshes are observed through a log reached with a probe.
 */
#include "common/SnapshotEdits.h"
#include "model/LocalizedStrings.h"
#include "store/RenderService.h"
#include "store/Thumbnails.h"
#include "store/EditingTestSupport.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test::makeImage;
using test::mediaFiles;
using test::runAndWait;
using test::StoreEnvironment;
using test::waitForSavesToSettle;

class ArtworkImages : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so tests may rely on an open project.
    // The id is kept because some tests switch to another project and still need to read this one.
    void SetUp() override
    {
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Works")));
        projectId = store->project().id;
    }
    // Returns once the store has called the completion, which it must do for rejected images too.
    // A failed assertion leaves this helper but not the calling test.
    void add(const QList<QByteArray>& images)
    {
        ASSERT_TRUE(runAndWait([&](auto done) { store->addArtworkImageData(images, done); }));
    }
    void replace(const QString& id, const QByteArray& bytes)
    {
        ASSERT_TRUE(runAndWait([&](auto done) { store->replaceArtworkImage(id, bytes, done); }));
    }
    // Uses EXPECT because ASSERT needs a function returning void. Without the wait, the repository
    // could still hold the state from before the last edit.
    QList<Artwork> storedArtworks()
    {
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return env.stored(projectId).second.artworks.images;
    }

    // Declared before the store, so it is destroyed after it: the store goes away while its
    // environment still exists.
    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    QString projectId;
};

TEST_F(ArtworkImages, AddingJpegWithOrientationPngWithAlphaAndANonImage)
{
    // Orientation 6 is a quarter turn, so 60x40 stored pixels must be recorded as 40x60.
    const QByteArray jpeg = makeImage(60, 40, ".jpg", 6);  // stored landscape, shown portrait
    const QByteArray png = makeImage(30, 20, ".png", 0, true);
    const QByteArray junk("this is not an image");
    // The junk sits between two good images, which shows that a failure neither ends the batch nor
    // leaves a gap: the PNG after it gets sortIndex 1, not 2.
    add({jpeg, junk, png});

    const auto& images = store->snapshot().artworks.images;
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(store->lastErrorMessage(), QStringLiteral("Failed to optimize image."));
    const Artwork& upright = images[0];
    EXPECT_EQ(upright.width, 40);
    EXPECT_EQ(upright.height, 60);
    EXPECT_EQ(upright.mimeType, QStringLiteral("image/jpeg"));
    // The size is that of the bytes handed in, not of the web copy made from them.
    EXPECT_EQ(upright.originalByteSize, jpeg.size());
    EXPECT_TRUE(upright.imagePath->endsWith(upright.id + QStringLiteral("_web_v1.jpg")));
    EXPECT_EQ(images[1].sortIndex, 1);
    // The original keeps its own type while the web copy is a JPEG, even for a PNG with an alpha
    // channel.
    EXPECT_EQ(mediaFiles(*env.media, images[1].id), (QStringList{images[1].id + QStringLiteral("_orig.png"),
                                                                 images[1].id + QStringLiteral("_web_v1.jpg")}));
    // The non-image left nothing behind; no staging file remains either (only the marks of
    // the two placed images until their save).
    EXPECT_EQ(QDir(env.media->directory()).entryList(QDir::Files | QDir::Hidden).size(), 6);
    // These two marks explain the total of 6 above: 2 originals, 2 web copies and 2 marks.
    EXPECT_EQ(env.media->placedOriginalIDs().size(), 2);

    // Links, thumbnail refreshes and the change counter must agree on two placed images; the
    // rejected one adds to none of them.
    EXPECT_EQ(store->snapshot().documentArtworkLinks.size(), 2);
    EXPECT_EQ(probe(store->thumbnails()).thumbnailRefreshLog()->artworks.size(), 2);
    EXPECT_EQ(store->backupReminderState().changesSinceLastExport, 2);

    const QList<Artwork> stored = storedArtworks();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].id, upright.id);
    EXPECT_EQ(stored[0].height, 60);
}

TEST_F(ArtworkImages, PortfolioLimitClampsTheSelection)
{
    test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
        for (int i = 0; i < 13; ++i)
            s.artworks.images.append(test::makeArtwork(QStringLiteral("old%1").arg(i), {}));
    });
    const QByteArray png = makeImage(8, 8, ".png");
    // 13 artworks are already there, so two of these five fit under the limit of 15 and three are
    // left out.
    add({png, png, png, png, png});
    EXPECT_EQ(store->snapshot().artworks.images.size(), 15);
    EXPECT_EQ(store->imageSizeWarning(), QStringLiteral("Limit reached: 15 artworks."));
    // With no room at all the completion still has to run, or this helper would time out.
    add({png});
    EXPECT_EQ(store->snapshot().artworks.images.size(), 15);

    // The library picker respects the same limit.
    ReusableArtworkAsset asset;
    asset.artwork = test::makeArtwork(QStringLiteral("lib"), {});
    // Brings the count from 15 to 14, which leaves one free place and clears the warning.
    store->deleteArtwork(QStringLiteral("old0"));
    EXPECT_EQ(store->imageSizeWarning(), QString());
    ReusableArtworkAsset second = asset;
    second.artwork.id = QStringLiteral("lib2");
    // The two assets have different ids, so it is the limit that refuses the second: 14 + 1 = 15.
    EXPECT_EQ(store->addArtworksFromLibrary({asset, second}), 1);
    EXPECT_EQ(store->snapshot().artworks.images.size(), 15);
    EXPECT_EQ(store->imageSizeWarning(), QStringLiteral("Limit reached: 15 artworks."));
}

TEST_F(ArtworkImages, ALibraryAddThatAddsNothingSaysWhy)
{
    // The artwork is saved in the first project, then another project is opened, so the library
    // has something to offer that the open project does not contain.
    add({makeImage(8, 8, ".png")});
    const QString id = store->snapshot().artworks.images.first().id;
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(store->createProject(QStringLiteral("Other")));
    Task<QList<ReusableArtworkAsset>> library = store->libraryArtworks();
    ASSERT_TRUE(test::waitUntil([&] { return library.isFinished(); }));
    const QList<ReusableArtworkAsset> listed = library.result().value_or(QList<ReusableArtworkAsset>{});
    ASSERT_EQ(listed.size(), 1);
    ASSERT_EQ(listed.first().artwork.id, id);
    // Both helpers look texts up in the store's current language, so the comparison does not
    // depend on which language that is. Without a toast the result is an empty string, which fails
    // the comparison.
    const auto said = [&] {
        return store->errorToast() ? store->errorToast()->text.in(store->currentUILanguage()) : QString();
    };
    const auto text = [&](const char* key) {
        return localizedString(QString::fromLatin1(key), store->currentUILanguage());
    };

    // The same list is added twice: the first call places the artwork, the second finds it in the
    // project and places nothing.
    ASSERT_EQ(store->addArtworksFromLibrary(listed), 1);
    EXPECT_EQ(store->addArtworksFromLibrary(listed), 0);
    EXPECT_EQ(said(), text("works.quorvane_picker.already_added"));

    // Listed before "Delete all data": it went with everything else.
    store->deleteAllData();
    ASSERT_TRUE(store->snapshot().artworks.images.isEmpty());
    // The list was read before the deletion and still names the artwork, so the store has to
    // notice that its source no longer exists.
    EXPECT_EQ(store->addArtworksFromLibrary(listed), 0);
    EXPECT_TRUE(store->snapshot().artworks.images.isEmpty());
    EXPECT_EQ(said(), text("works.quorvane_picker.gone"));
}

TEST_F(ArtworkImages, ReplacementSwapsTheFilesOnlyWhenTheNewImageIsGood)
{
    add({makeImage(50, 50, ".jpg")});
    Artwork original = store->snapshot().artworks.images.first();
    const QString id = original.id;
    // Sets two fields that do not come from the image, so that the replacement below can be seen
    // to keep them.
    store->updateArtwork(id, [](Artwork& a) {
        a.title = QStringLiteral("Kept");
        a.sizeWarningDismissed = true;
    });
    const QStringList filesBefore = mediaFiles(*env.media, id);
    ASSERT_EQ(filesBefore, (QStringList{id + QStringLiteral("_orig.jpg"), id + QStringLiteral("_web_v1.jpg")}));
    QFile orig(env.media->directory() + QLatin1Char('/') + id + QStringLiteral("_orig.jpg"));
    ASSERT_TRUE(orig.open(QIODevice::ReadOnly));
    const QByteArray origBytes = orig.readAll();
    orig.close();

    // A failed replacement leaves record and files exactly as they were.
    const Artwork beforeFailure = store->snapshot().artworks.images.first();
    // Waits for the completion, which must also run when the bytes cannot be decoded.
    replace(id, QByteArray("garbage"));
    EXPECT_EQ(store->snapshot().artworks.images.first(), beforeFailure);
    EXPECT_EQ(mediaFiles(*env.media, id), filesBefore);
    ASSERT_TRUE(orig.open(QIODevice::ReadOnly));
    EXPECT_EQ(orig.readAll(), origBytes);
    orig.close();

    // A good one: exactly one original file, with the new type.
    const qint64 version = store->artworkPdfThumbVersionByID().value(id);
    // Changes the type from JPEG to PNG on purpose: the original gets a new file name, so a
    // leftover _orig.jpg would show up in the file list below.
    replace(id, makeImage(80, 20, ".png"));
    const Artwork& replaced = store->snapshot().artworks.images.first();
    EXPECT_EQ(replaced.title, QStringLiteral("Kept"));
    EXPECT_TRUE(replaced.sizeWarningDismissed);
    EXPECT_EQ(replaced.width, 80);
    EXPECT_EQ(replaced.height, 20);
    EXPECT_EQ(mediaFiles(*env.media, id), (QStringList{id + QStringLiteral("_orig.png"), id + QStringLiteral("_web_v1.jpg")}));
    // The id stays the same across the replacement, so this version number is what tells the new
    // picture's thumbnail from the old one.
    EXPECT_EQ(store->artworkPdfThumbVersionByID().value(id), version + 1);
    EXPECT_EQ(probe(store->thumbnails()).thumbnailRefreshLog()->artworks.last(), std::make_pair(id, QStringLiteral("replace_image")));
    EXPECT_EQ(storedArtworks().first().width, 80);
}

TEST_F(ArtworkImages, ResultsForAProjectNoLongerOpenAreDropped)
{
    add({makeImage(20, 20, ".jpg")});
    ASSERT_EQ(store->snapshot().artworks.images.size(), 1);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const QString id = store->snapshot().artworks.images.first().id;
    const QStringList files = mediaFiles(*env.media, id);

    // Separate flags, because both requests are under way at the same time and may finish in
    // either order.
    bool replaced = false;
    bool added = false;
    store->replaceArtworkImage(id, makeImage(90, 30, ".jpg"), [&] { replaced = true; });
    store->addArtworkImageData({makeImage(10, 10, ".png")}, [&] { added = true; });
    ASSERT_TRUE(store->createProject(QStringLiteral("Other")));  // switches project meanwhile
    const QString other = store->project().id;
    // Completions must run even when their results are dropped; otherwise a caller would wait
    // forever.
    ASSERT_TRUE(test::waitUntil([&] { return replaced && added; }));

    EXPECT_TRUE(store->snapshot().artworks.images.isEmpty());
    EXPECT_EQ(store->project().id, other);
    EXPECT_EQ(mediaFiles(*env.media, id), files);
    // The 2 files are the original and web copy of the first image. The two dropped results must
    // leave neither media files nor staging files.
    EXPECT_EQ(QDir(env.media->directory()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    const QList<Artwork> firstProject = env.stored(projectId).second.artworks.images;
    ASSERT_EQ(firstProject.size(), 1);
    EXPECT_EQ(firstProject.first().width, 20);
}

TEST_F(ArtworkImages, SettingsDeletionAndLinkPositions)
{
    // Of the three artworks, a has a file path, c a database path and b no picture, so a layout
    // change has to refresh a and c but not b.
    Artwork a = test::makeArtwork(QStringLiteral("a"), {});
    a.imagePath = env.media->directory() + QStringLiteral("/a_web_v1.jpg");
    Artwork b = test::makeArtwork(QStringLiteral("b"), {});
    Artwork c = test::makeArtwork(QStringLiteral("c"), {});
    c.imagePath = QStringLiteral("sqlite-media://c");
    // Pictures outside the database, which a stored project cannot hold.
    probe(*store).publishSnapshot([&](StudioSnapshot& s) { s.artworks.images = {a, b, c}; });
    probe(store->thumbnails()).thumbnailRefreshLog()->artworks.clear();
    store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    EXPECT_EQ(probe(store->thumbnails()).thumbnailRefreshLog()->artworks,
              (QList<std::pair<QString, QString>>{{QStringLiteral("a"), QStringLiteral("artworks_layout_mode_changed")},
                                                  {QStringLiteral("c"), QStringLiteral("artworks_layout_mode_changed")}}));
    // Cleared again so that setting the mode already in force can be seen to refresh nothing.
    probe(store->thumbnails()).thumbnailRefreshLog()->artworks.clear();
    store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    EXPECT_TRUE(probe(store->thumbnails()).thumbnailRefreshLog()->artworks.isEmpty());

    // Two documents: links with gaps and equal positions are renumbered.
    test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
        Document second = s.documents.first();
        second.id = QStringLiteral("zz");
        s.documents.append(second);
        const QString d = s.documents.first().id;
        // On the first document the positions are c=7, b=7 and a=3. Once a is deleted, l1 and l2
        // must become 0 and 1, although l2 is listed first here. The link m belongs to the other
        // document and is numbered on its own, from 4 to 0.
        s.documentArtworkLinks = {DocumentArtworkLink{QStringLiteral("l2"), d, QStringLiteral("c"), 7},
                                  DocumentArtworkLink{QStringLiteral("l1"), d, QStringLiteral("b"), 7},
                                  DocumentArtworkLink{QStringLiteral("l0"), d, QStringLiteral("a"), 3},
                                  DocumentArtworkLink{QStringLiteral("m"), QStringLiteral("zz"), QStringLiteral("b"), 4}};
    });
    // Gives b a signature, so that deleting b further down has an entry to remove.
    store->thumbnails().setArtworkGeneratedSignature(QStringLiteral("sig"), QStringLiteral("b"));
    store->deleteArtwork(QStringLiteral("a"));
    const auto& links = store->snapshot().documentArtworkLinks;
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0].id, QStringLiteral("l1"));
    EXPECT_EQ(links[0].position, 0);
    EXPECT_EQ(links[1].id, QStringLiteral("l2"));
    EXPECT_EQ(links[1].position, 1);
    EXPECT_EQ(links[2].position, 0);
    EXPECT_FALSE(store->artworkPdfThumbVersionByID().contains(QStringLiteral("a")));
    store->deleteArtwork(QStringLiteral("b"));
    EXPECT_FALSE(store->artworkPdfThumbGeneratedSignatureByID().contains(QStringLiteral("b")));
    const QList<Artwork> stored = storedArtworks();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().id, QStringLiteral("c"));
}

TEST(RenderCache, DropByPrefixKeepsTheRestInOrder)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    // One key starts with "portfolio_preview_input:", which shares its first letters with the
    // dropped prefix "portfolio:". The colon in the prefix is what keeps that entry in the cache.
    for (const char* key : {"cv:1", "bio:2", "portfolio_preview_input:3", "project_statement:4", "portfolio:5"})
        store->renders().storePdfRenderResult(PdfRenderResult{}, QString::fromLatin1(key));
    store->renders().dropPdfRenders({QStringLiteral("portfolio:"), QStringLiteral("cv:")});
    EXPECT_EQ(probe(store->renders()).pdfRenderCacheOrder(), (QStringList{QStringLiteral("bio:2"), QStringLiteral("portfolio_preview_input:3"),
                                                       QStringLiteral("project_statement:4")}));
    // The cache and its order list are separate containers and must shrink together, here from 5
    // entries to 3.
    EXPECT_EQ(probe(store->renders()).pdfRenderCache().size(), 3);
}

}  // namespace
}  // namespace quorvane
