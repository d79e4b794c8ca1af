// Section saves that stand on their own, live projects, media folders behind links,
// damaged databases and the leftovers of image imports cut short.

#include "RepositoryTestSupport.h"

#include "storage/FilesMediaStore.h"
#include "storage/MediaImportTransaction.h"
#include "storage/StorageStartup.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>

#include <csignal>

#include <sys/resource.h>

using namespace quorvane;
using namespace quorvane::storagetest;

namespace {

Project project(const QString& id)
{
    Project p;
    p.id = id;
    p.projectName = id;
    p.projectTitle = id;
    p.locale = QStringLiteral("en");
    return p;
}

Artwork artwork(const QString& id, const std::optional<QString>& path = std::nullopt)
{
    Artwork a;
    a.id = id;
    a.title = id;
    a.imagePath = path;
    return a;
}

// A portfolio document linking every artwork of the snapshot, as the store keeps it.
StudioSnapshot linkedSnapshot(const QList<Artwork>& artworks)
{
    StudioSnapshot s;
    s.artworks.images = artworks;
    Document d;
    d.id = QStringLiteral("doc-1");
    d.projectId = QStringLiteral("p1");
    d.title = QStringLiteral("Portfolio");
    s.documents = {d};
    for (qsizetype i = 0; i < artworks.size(); ++i)
        s.documentArtworkLinks.append(DocumentArtworkLink{QStringLiteral("link-%1").arg(i), d.id, artworks[i].id, i});
    return s;
}

QByteArray pseudoRandom(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = char(seed >> 24);
    }
    return bytes;
}

}  // namespace

// A section save while an added artwork waits for its own save: the section is written and
// the artwork's links follow with the artworks save.
TEST(SectionSaves, StandOnTheirOwnWhileAnAddedArtworkIsUnsaved)
{
    RepositoryFixture f;
    f.repo->save(project(QStringLiteral("p1")), linkedSnapshot({artwork(QStringLiteral("a1"))}));

    StudioSnapshot edited = linkedSnapshot({artwork(QStringLiteral("a1")), artwork(QStringLiteral("added"))});
    for (SaveSection section : {SaveSection::bio, SaveSection::statement, SaveSection::cv, SaveSection::details,
                                SaveSection::projectStatement}) {
        SCOPED_TRACE(toRaw(section).toStdString());
        edited.biography = QStringLiteral("written with ") + toRaw(section);
        EXPECT_NO_THROW(f.repo->saveSection(section, project(QStringLiteral("p1")), edited));
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM document_artworks WHERE artworkId='a1'")), 1);
    }
    EXPECT_EQ(f.repo->load(QStringLiteral("p1")).second.biography, QStringLiteral("written with bio"));

    f.repo->saveSection(SaveSection::artworks, project(QStringLiteral("p1")), edited);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM document_artworks")), 2);
}

// A project saved again after it was deleted is live again, whichever save writes it.
TEST(SectionSaves, ASavedProjectIsLive)
{
    RepositoryFixture f;
    for (std::optional<SaveSection> section : {std::optional<SaveSection>(), std::optional(SaveSection::bio)}) {
        SCOPED_TRACE(section ? "bio" : "whole");
        f.repo->save(project(QStringLiteral("single")), StudioSnapshot{});
        f.repo->archiveProject(QStringLiteral("single"));
        ASSERT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM projects WHERE archivedAt IS NULL")), 0);
        if (section)
            f.repo->saveSection(*section, project(QStringLiteral("single")), StudioSnapshot{});
        else
            f.repo->save(project(QStringLiteral("single")), StudioSnapshot{});
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM projects WHERE archivedAt IS NULL")), 1);
    }
}

// On a first launch the media folder does not exist yet when the repository is made; a
// data folder reached through a symbolic link must still have its images stored.
TEST(SectionSaves, ImagesAreStoredWhenTheDataFolderIsReachedThroughALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("linked"))));
    StorageLocations locations{dir.filePath(QStringLiteral("linked/Quorvane")), dir.filePath(QStringLiteral("fallback"))};

    BootedStorage booted = StorageStartup::boot(locations);
    ASSERT_EQ(booted.outcome, BootedStorage::Outcome::persistent);
    const QString path = booted.mediaStore->directory() + QStringLiteral("/a1_web_v1.jpg");
    writeFileAtomically(path, QByteArray("image bytes"));
    booted.repository->save(project(QStringLiteral("p1")), linkedSnapshot({artwork(QStringLiteral("a1"), path)}));
    EXPECT_EQ(booted.repository->mediaBlob(QStringLiteral("a1")),
              QByteArray("image bytes"));
}

// Garbage over the middle pages of a database holding image blobs: the failing write says
// the database is damaged, and the next start sets it aside and starts afresh.
TEST(DamagedDatabase, IsReportedAndTakesTheRecoveryRoadAtTheNextStart)
{
    QTemporaryDir dir;
    StorageLocations locations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
    QList<Artwork> artworks;
    {
        BootedStorage booted = StorageStartup::boot(locations);
        for (int i = 0; i < 12; ++i) {
            const QString path = booted.mediaStore->directory() + QStringLiteral("/a%1_web_v1.jpg").arg(i);
            writeFileAtomically(path, pseudoRandom(64 * 1024, quint32(i)));
            artworks.append(artwork(QStringLiteral("a%1").arg(i), path));
        }
        booted.repository->save(project(QStringLiteral("p1")), linkedSnapshot(artworks));
    }
    const QString databasePath = locations.databasePath();
    const qint64 size = QFileInfo(databasePath).size();
    ASSERT_GT(size, 512 * 1024);
    {
        QFile file(databasePath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(size * 2 / 5);
        file.write(pseudoRandom(int(size / 5), 7));
    }

    // It still opens; the write that meets the damage fails and says so.
    BootedStorage damaged = StorageStartup::boot(locations);
    ASSERT_EQ(damaged.outcome, BootedStorage::Outcome::persistent);
    // New images replace every stored one: the old rows' pages are walked to be freed.
    for (const Artwork& a : artworks)
        writeFileAtomically(*a.imagePath, pseudoRandom(32 * 1024, 99));
    bool sawDamage = false;
    try {
        damaged.repository->save(project(QStringLiteral("p1")), linkedSnapshot(artworks));
    } catch (const StorageError& e) {
        sawDamage = e.isDatabaseDamaged();
    }
    EXPECT_TRUE(sawDamage);
    damaged = BootedStorage{};

    BootedStorage next = StorageStartup::boot(locations);
    EXPECT_EQ(next.outcome, BootedStorage::Outcome::persistentRecovered);
    EXPECT_EQ(next.toastKey, StorageStartup::kRecoveryToastKey);
    ASSERT_TRUE(next.recoveryArchivePath);
    EXPECT_TRUE(QFileInfo::exists(*next.recoveryArchivePath + QStringLiteral("/quorvane.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(databaseDamageMarkerPath(databasePath)));
    next = BootedStorage{};

    // The fresh database is healthy: the start after uses it without any check or toast.
    EXPECT_EQ(StorageStartup::boot(locations).outcome, BootedStorage::Outcome::persistent);
}

// A database marked damaged that turns out intact is used as it is.
TEST(DamagedDatabase, AnIntactDatabaseWithAStaleMarkIsKept)
{
    QTemporaryDir dir;
    StorageLocations locations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
    StorageStartup::boot(locations).repository->save(project(QStringLiteral("p1")), StudioSnapshot{});
    writeFileAtomically(databaseDamageMarkerPath(locations.databasePath()), {});

    BootedStorage booted = StorageStartup::boot(locations);
    EXPECT_EQ(booted.outcome, BootedStorage::Outcome::persistent);
    EXPECT_FALSE(QFileInfo::exists(databaseDamageMarkerPath(locations.databasePath())));
    EXPECT_EQ(booted.repository->fetchProjectList().second.size(), 1);
}

// What a crash in the middle of image imports leaves is removed by the next start: staged
// files, and files placed for records that never reached the database. Files of stored
// artworks, and of deleted ones (never marked), stay.
TEST(ImportLeftovers, AreRemovedAtTheNextStart)
{
    QTemporaryDir dir;
    StorageLocations locations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
    QString media;
    {
        BootedStorage booted = StorageStartup::boot(locations);
        media = booted.mediaStore->directory();
        booted.repository->save(project(QStringLiteral("p1")), linkedSnapshot({artwork(QStringLiteral("kept"))}));
        for (const char* name : {".ghost_orig.staging-ABC", ".ghost_web.staging-ABC", "ghost_orig.png",
                                 "ghost_web_v1.jpg", "ghost_print_v1.jpg", "kept_orig.jpg", "kept_web_v1.jpg",
                                 "deleted_orig.jpg", "deleted_web_v1.jpg", "ghost2_orig.jpg",
                                 // of the artworks "ghost_orig.jpg" and "ghost_print_v1.jpg"
                                 "ghost_orig.jpg_web_v1.jpg", "ghost_print_v1.jpg_orig.png"})
            writeFileAtomically(media + QLatin1Char('/') + QLatin1String(name), QByteArray("x"));
        booted.mediaStore->markPlacedOriginal(QStringLiteral("ghost"));
        booted.mediaStore->markPlacedOriginal(QStringLiteral("kept"));  // saved, mark not yet forgotten
    }
    BootedStorage booted = StorageStartup::boot(locations);
    QStringList files = QDir(media).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("deleted_orig.jpg"), QStringLiteral("deleted_web_v1.jpg"),
                                  QStringLiteral("ghost2_orig.jpg"), QStringLiteral("ghost_orig.jpg_web_v1.jpg"),
                                  QStringLiteral("ghost_print_v1.jpg_orig.png"), QStringLiteral("kept_orig.jpg"),
                                  QStringLiteral("kept_web_v1.jpg")}));
    EXPECT_TRUE(booted.mediaStore->placedOriginalIDs().isEmpty());
}

// A package import cut short between placing its originals and storing its records: the
// next start removes the originals no record names and the staging folder, and keeps the
// original of a stored artwork that the import replaced in place.
TEST(ImportLeftovers, APackageImportCutShortBeforeItsRecordsLeavesNothingAtTheNextStart)
{
    QTemporaryDir dir;
    StorageLocations locations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
    QString media;
    {
        BootedStorage booted = StorageStartup::boot(locations);
        media = booted.mediaStore->directory();
        booted.repository->save(project(QStringLiteral("p1")), linkedSnapshot({artwork(QStringLiteral("kept"))}));
        writeFileAtomically(media + QStringLiteral("/kept_orig.jpg"), QByteArray("stored"));
        const auto transaction = OriginalMediaImportTransaction::stage(
            {OriginalMediaImportItem{QStringLiteral("new1"), QByteArray("one"), QStringLiteral("jpg")},
             OriginalMediaImportItem{QStringLiteral("new2"), QByteArray("two"), QStringLiteral("png")},
             OriginalMediaImportItem{QStringLiteral("kept"), QByteArray("imported"), QStringLiteral("jpg")}},
            *booted.mediaStore);
        transaction->commit();
        ASSERT_TRUE(QFileInfo::exists(media + QStringLiteral("/new1_orig.jpg")));
        // The process ends here: no database write, no rollback, no clean-up.
    }
    BootedStorage booted = StorageStartup::boot(locations);
    const QStringList entries = QDir(media).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(entries.filter(QStringLiteral("new")), QStringList());
    EXPECT_EQ(entries.filter(QStringLiteral(".import-staging-")), QStringList());
    EXPECT_TRUE(entries.contains(QStringLiteral("kept_orig.jpg")));
    EXPECT_TRUE(booted.mediaStore->placedOriginalIDs().isEmpty());
}

// A write cut short half way leaves its temporary file beside the file it was to replace:
// the next start removes it, and only names that such a write of the program makes. One
// write is cut short for real: the child making it is ended half way (by the signal of its
// file-size limit, as a kill would end it).
TEST(ImportLeftovers, WhatAWriteCutShortLeftIsRemovedAtTheNextStart)
{
    QTemporaryDir dir;
    StorageLocations locations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
    const QString media = StorageStartup::boot(locations).mediaStore->directory();
    const QString copy = media + QStringLiteral("/c1_orig.jpg");
    writeFileAtomically(copy, QByteArray("stored"));
    const ChildOutcome child = runInChild([&](int) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        rlimit limited{};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = 16 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        writeFileAtomically(copy, pseudoRandom(64 * 1024, 1));
    });
    ASSERT_EQ(child.signal, SIGXFSZ);
    ASSERT_EQ(QDir(media).entryList({QStringLiteral("c1_orig.jpg.*")}, QDir::Files).size(), 1);

    // What other writes cut short leave, and names that only look like it.
    const QStringList cutShort{"a1_web_v1.jpg.0aZ9bY", "a1_print_v2.jpg.Qw12Er", ".unwritten-saves.json.zZ9yY8",
                               "derived_web/pdfthumb/d1_pdfthumb_v1.webp.Ab3dE9"};
    const QStringList others{"notes.txt.Ab3dE9", "c1_orig.jpg.Ab3dE", "c1_orig.jpg.Ab3dE9x", "c1_orig.jpg.Ab-dE9",
                             // the original of the artwork "c1_orig.jpg"
                             "c1_orig.jpg_orig.Ab3dE9", "derived_web/pdfthumb/d1_pdfthumb_v1.webp"};
    for (const QString& name : cutShort + others)
        writeFileAtomically(media + QLatin1Char('/') + name, QByteArray("x"));

    const BootedStorage next = StorageStartup::boot(locations);
    QStringList left;
    for (const QString& folder : {QString(), QStringLiteral("derived_web/pdfthumb/")}) {
        for (const QString& name : QDir(media + QLatin1Char('/') + folder).entryList(QDir::Files | QDir::Hidden))
            left.append(folder + name);
    }
    left.sort();
    QStringList kept = others + QStringList{QStringLiteral("c1_orig.jpg")};
    kept.sort();
    EXPECT_EQ(left, kept);
    EXPECT_EQ(FilesMediaStore::readFileData(copy), QByteArray("stored"));
}

// A database file emptied to no bytes while the media folder still holds the originals
// takes the recovery road, with its message, and the originals stay. On a first start an
// empty file is simply a new database.
TEST(DamagedDatabase, AnEmptiedFileBesideStoredImagesIsSetAsideAndTheImagesStay)
{
    QTemporaryDir dir;
    StorageLocations locations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
    ASSERT_TRUE(QDir().mkpath(locations.supportFolder));
    writeFileAtomically(locations.databasePath(), {});
    EXPECT_EQ(StorageStartup::boot(locations).outcome, BootedStorage::Outcome::persistent);

    const QString original = locations.mediaFolder() + QStringLiteral("/a1_orig.jpg");
    {
        BootedStorage booted = StorageStartup::boot(locations);
        writeFileAtomically(original, QByteArray("image"));
        booted.repository->save(project(QStringLiteral("p1")), linkedSnapshot({artwork(QStringLiteral("a1"), original)}));
    }
    ASSERT_TRUE(QFile::resize(locations.databasePath(), 0));

    BootedStorage booted = StorageStartup::boot(locations);
    EXPECT_EQ(booted.outcome, BootedStorage::Outcome::persistentRecovered);
    EXPECT_EQ(booted.toastKey, StorageStartup::kRecoveryToastKey);
    ASSERT_TRUE(booted.recoveryArchivePath);
    EXPECT_TRUE(QFileInfo::exists(*booted.recoveryArchivePath + QStringLiteral("/quorvane.sqlite")));
    EXPECT_TRUE(QFileInfo::exists(original));
    EXPECT_TRUE(booted.repository->fetchProjectList().second.isEmpty());
}

// The marks of images placed before their records were stored go with a database that is set
// aside: judged against the new, empty one they would delete originals the archive names.
// The original stays through the recovering start and every start after it.
TEST(DamagedDatabase, OriginalsASetAsideDatabaseNamesStayThroughLaterStarts)
{
    for (const bool emptied : {true, false}) {
        SCOPED_TRACE(emptied ? "emptied" : "overwritten");
        QTemporaryDir dir;
        StorageLocations locations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
        const QString original = locations.mediaFolder() + QStringLiteral("/a1_orig.jpg");
        {
            BootedStorage booted = StorageStartup::boot(locations);
            writeFileAtomically(original, QByteArray("image"));
            booted.repository->save(project(QStringLiteral("p1")),
                                    linkedSnapshot({artwork(QStringLiteral("a1"), original)}));
            booted.mediaStore->markPlacedOriginal(QStringLiteral("a1"));  // as an import cut short leaves it
        }
        if (emptied)
            ASSERT_TRUE(QFile::resize(locations.databasePath(), 0));
        else
            writeFileAtomically(locations.databasePath(), pseudoRandom(8192, 7));

        EXPECT_EQ(StorageStartup::boot(locations).outcome, BootedStorage::Outcome::persistentRecovered);
        EXPECT_TRUE(QFileInfo::exists(original));
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(StorageStartup::boot(locations).outcome, BootedStorage::Outcome::persistent);
            EXPECT_TRUE(QFileInfo::exists(original)) << "start " << start;
        }
    }
}
