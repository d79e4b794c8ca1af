/*
 * Fills the store with a sample project for the pictures. Names and texts go in first, then the
 * artwork images are imported, and only when that import reports back do the artworks get their
 * titles and facts. The image bytes are also kept in a static list for later readers.
 */
#include "SeedProject.h"

#include "pdf/SampleProject.h"
#include "common/SnapshotEdits.h"
#include "store/AppStore.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "storage/StorageStartup.h"
#include "store/SaveScheduler.h"

namespace quorvane {

namespace {
QList<QByteArray>& imageData()
{
    static QList<QByteArray> images;
    return images;
}
}  // namespace

const QList<QByteArray>& seededImageData()
{
    return imageData();
}

// Uses the standard storage locations, so these must already point to the run's own database and
// media folder.
void openStoredProject(AppStore& store, const std::function<void(StudioSnapshot&)>& change)
{
    const StorageLocations at = StorageLocations::standard();
    SQLiteSnapshotRepository repository(std::make_shared<SQLiteDatabase>(at.databasePath()), at.mediaFolder());
    test::openStoredSnapshot(store, repository, change);
}

void seedSampleProject(AppStore& store, std::function<void()> done)
{
    const test::SampleProject sample = test::makeSampleProject(15, 1600);
    store.setUiLanguage(QStringLiteral("en"));
    store.renameProject(QStringLiteral("Tidal Rooms"));
    store.setProjectTitle(sample.title);
    openStoredProject(store, [&](StudioSnapshot& s) {
        s.details = sample.details;
        s.cv = sample.cv;
        s.statement = sample.statement;
        s.biography = sample.biography;
        s.projectStatement = sample.projectStatement;
    });

    QList<QByteArray> images;
    QList<Artwork> records = sample.artworks.images;
    // An id without an image adds empty bytes, so `images` and `records` stay aligned by index.
    for (const Artwork& a : records)
        images.append(sample.images.value(a.id));
    imageData() = images;
    // `records` and `done` are held by value because the callback may outlive this function;
    // `store` is held by reference and must still exist then.
    store.addArtworkImageData(images, [&store, records, done = std::move(done)] {
        // The imported artworks take the sample's titles and facts, in order.
        const QList<Artwork> imported = store.snapshot().artworks.images;
        // Matches by position from the first artwork, so the project must hold none beforehand.
        // The shorter list sets the end.
        for (int i = 0; i < imported.size() && i < records.size(); ++i) {
            const Artwork& from = records[i];
            store.updateArtwork(imported[i].id, [&](Artwork& a) {
                a.title = from.title;
                a.year = from.year;
                a.medium = from.medium;
                a.artworkWidth = from.artworkWidth;
                a.artworkHeight = from.artworkHeight;
                a.artworkDepth = from.artworkDepth;
                a.artworkText = from.artworkText;
            });
        }
        // Saves are flushed before `done`, so the caller starts with no edits waiting.
        store.flushPendingSaves(true);
        done();
    });
}

}  // namespace quorvane
