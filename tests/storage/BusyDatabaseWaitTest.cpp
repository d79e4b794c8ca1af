// A start that meets another program holding the database waits for it: it asks the
// window, tries again once asked to, and never sets the file aside or falls back for it.

#include "common/OtherProgram.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "storage/StorageStartup.h"
#include "storage/UnwrittenSaves.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

using namespace quorvane;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class BusyDatabaseWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        BootedStorage booted = StorageStartup::boot(locations);
        ASSERT_EQ(booted.outcome, BootedStorage::Outcome::persistent);
        Project project;
        project.id = QStringLiteral("p1");
        project.projectName = QStringLiteral("Studio");
        project.locale = QStringLiteral("en");
        StudioSnapshot snapshot;
        snapshot.statement = QStringLiteral("kept");
        booted.repository->save(project, snapshot);
    }

    // Starts while the other program holds on, the artist quitting at the `quitAt`-th
    // question: the start ends as the artist chose, having asked that many times.
    void expectTheStartToEndAtTheArtistsQuit(int quitAt)
    {
        int asked = 0;
        try {
            StorageStartup::boot(locations, [&] { return ++asked < quitAt; });
            ADD_FAILURE() << "the start went on after the artist quit";
        } catch (const StorageBootFailure& failure) {
            EXPECT_EQ(failure.kind(), StorageBootFailure::Kind::databaseBusy);
        }
        EXPECT_EQ(asked, quitAt);
    }

    void expectNothingSetAside()
    {
        EXPECT_FALSE(QFileInfo::exists(locations.fallbackMediaFolder));
        EXPECT_FALSE(QFileInfo::exists(locations.supportFolder + QStringLiteral("/Recovery")));
        EXPECT_TRUE(QFileInfo(locations.databasePath()).isFile());
    }

    QTemporaryDir dir;
    const StorageLocations locations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
};

}  // namespace

// The other program writes (or keeps everyone out); the start asks, the other program lets
// go, and the start opens the stored data. With a damage mark, the check waits too.
TEST_F(BusyDatabaseWait, OpensTheStoredDataOnceTheOtherProgramLetsGo)
{
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "with a damage mark" : "without a damage mark");
        const QString mark = databaseDamageMarkerPath(locations.databasePath());
        if (marked)
            QFile(mark).open(QIODevice::WriteOnly);
        test::DatabaseHolder writer(locations.databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();

        int asked = 0;
        BootedStorage booted = StorageStartup::boot(locations, [&] {
            ++asked;
            expectNothingSetAside();
            EXPECT_EQ(QFileInfo::exists(mark), marked);
            EXPECT_TRUE(writer.letGo());
            return true;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(booted.outcome, BootedStorage::Outcome::persistent);
        expectNothingSetAside();
        EXPECT_FALSE(QFileInfo::exists(mark));  // checked once it could be
        ASSERT_TRUE(booted.repository);
        EXPECT_EQ(booted.repository->load(QStringLiteral("p1")).second.statement, QStringLiteral("kept"));
    }
}

// The user stops waiting: the start ends without storage, and the files are as they were.
TEST_F(BusyDatabaseWait, AUserWhoStopsWaitingLeavesEveryFileAsItWas)
{
    const QByteArray before = readFile(locations.databasePath());
    test::DatabaseHolder writer(locations.databasePath(),
                                QStringLiteral("BEGIN EXCLUSIVE; INSERT INTO projects(id, kind, locale, unit) "
                                               "VALUES('other', 'portfolio', 'en', 'cm');"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    expectTheStartToEndAtTheArtistsQuit(3);
    expectNothingSetAside();
    EXPECT_TRUE(writer.letGo());
    EXPECT_EQ(readFile(locations.databasePath()), before);
}

// Changes kept at the last quit wait to be written, and a reader keeps the start from
// committing them: the artist's Quit ends the start, with nothing opened in their place (no
// throw-away storage) and the kept file as it was.
TEST_F(BusyDatabaseWait, QuitWhileKeptChangesWaitEndsTheStartAndKeepsThem)
{
    UnwrittenSave save;
    save.section = SaveSection::bio;
    save.project = SQLiteSnapshotRepository(std::make_shared<SQLiteDatabase>(locations.databasePath()),
                                            locations.mediaFolder())
                       .load(QStringLiteral("p1"))
                       .first;
    save.snapshot.biography = QStringLiteral("kept at the last quit");
    const QString kept = unwrittenSavesPath(locations.mediaFolder());
    replaceUnwrittenSaves(kept, {save});
    const QByteArray keptBefore = readFile(kept);

    test::DatabaseHolder reader(locations.databasePath(), QStringLiteral("BEGIN; SELECT count(*) FROM projects;"));
    ASSERT_TRUE(reader.holds()) << reader.failure().toStdString();
    expectTheStartToEndAtTheArtistsQuit(2);
    expectNothingSetAside();
    EXPECT_EQ(readFile(kept), keptBefore);
    EXPECT_TRUE(reader.letGo());
}

// The window's question whether the start can go on asks for what the start needs: a
// commit is kept out by any other program that reads or writes, a read only by one that
// commits or keeps everyone out.
TEST_F(BusyDatabaseWait, TheCheckAsksForWhatTheStartNeeds)
{
    EXPECT_FALSE(StorageStartup::databaseIsBusy(locations.supportFolder + QStringLiteral("/missing.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(locations.supportFolder + QStringLiteral("/missing.sqlite")));
    struct Case {
        const char* otherProgram;  // none: nobody else
        bool commitBusy;
        bool readBusy;
    };
    for (const Case& c : {Case{nullptr, false, false}, Case{"BEGIN; SELECT count(*) FROM projects;", true, false},
                          Case{"BEGIN IMMEDIATE;", true, false}, Case{"BEGIN EXCLUSIVE;", true, true}}) {
        SCOPED_TRACE(c.otherProgram ? c.otherProgram : "nobody else");
        std::optional<test::DatabaseHolder> other;
        if (c.otherProgram) {
            other.emplace(locations.databasePath(), QString::fromLatin1(c.otherProgram));
            ASSERT_TRUE(other->holds()) << other->failure().toStdString();
        }
        EXPECT_EQ(StorageStartup::databaseIsBusy(locations.databasePath(), true), c.commitBusy);
        EXPECT_EQ(StorageStartup::databaseIsBusy(locations.databasePath(), false), c.readBusy);
        if (other)
            EXPECT_TRUE(other->letGo());
    }
}

// An older file beside a reader: the opening's set-up cannot commit, and the window's check
// (the start's own) says busy until the reader lets go, so the window never tries again by
// itself for a try that would fail.
TEST_F(BusyDatabaseWait, ASetUpThatMustCommitWaitsForAReaderAsTheCheckDoes)
{
    SQLiteDatabase(locations.databasePath()).exec(QStringLiteral("DELETE FROM project_text_asset_links;"));
    test::DatabaseHolder reader(locations.databasePath(), QStringLiteral("BEGIN; SELECT count(*) FROM projects;"));
    ASSERT_TRUE(reader.holds()) << reader.failure().toStdString();
    int asked = 0;
    BootedStorage booted = StorageStartup::boot(locations, [&] {
        ++asked;
        EXPECT_TRUE(StorageStartup::databaseIsBusy(locations.databasePath()));
        EXPECT_TRUE(reader.letGo());
        EXPECT_FALSE(StorageStartup::databaseIsBusy(locations.databasePath()));
        return true;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(booted.outcome, BootedStorage::Outcome::persistent);
    expectNothingSetAside();
    ASSERT_TRUE(booted.repository);
    EXPECT_EQ(booted.repository->load(QStringLiteral("p1")).second.statement, QStringLiteral("kept"));
}
