// A store killed with SIGKILL at varied moments while it edits and adds images keeps a
// sound database, every edit older than three seconds, an image for every artwork, and
// no import leftovers after the next start.
//
// The child is this test executable run again with the filter of CrashChild and the data
// folder in QUORVANE_CRASH_CHILD_DIR; it reports each edit on its standard output once the
// store holds it ("E <project> <seq> <ms>", "A <project> <artwork> <ms>", "P <project>"), and
// each time its save queue kept a probe waiting ("Q <from ms> <to ms>": a write was under
// way), with the time on the monotonic clock. An edit's age at the kill is counted from its
// own report, less the time a write was under way: the wait on the disk that the program
// makes off its interface thread, and that a busy disk may make as long as it likes.

#include "ProgramProcess.h"
#include "store/AppBoot.h"
#include "store/EditingTestSupport.h"
#include "store/SaveScheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane {
namespace {

constexpr const char* kChildDirVariable = "QUORVANE_CRASH_CHILD_DIR";
constexpr const char* kChildSeqVariable = "QUORVANE_CRASH_CHILD_SEQ";
constexpr qint64 kKeptAfterMs = 3000;

StorageLocations locationsIn(const QString& folder)
{
    return StorageLocations{folder + QStringLiteral("/Quorvane"), folder + QStringLiteral("/fallback")};
}

void report(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The child: edits the biography every 40 ms and adds images one after the other; a
// project with five artworks makes way for a new one.
TEST(CrashChild, EditsAndAddsImagesUntilKilled)
{
    const QString folder = qEnvironmentVariable(kChildDirVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the crash test";
    qint64 seq = qEnvironmentVariableIntValue(kChildSeqVariable);

    UserDefaults defaults(folder + QStringLiteral("/defaults.ini"));
    BootedAppStore booted = bootAppStore(locationsIn(folder), defaults);
    ASSERT_EQ(booted.storage.outcome, BootedStorage::Outcome::persistent);
    AppStore& store = *booted.store;
    store.bootstrapWorkspace();
    const QByteArray image = FilesMediaStore::readFileData(folder + QStringLiteral("/image.jpg")).value_or(QByteArray());
    report(QStringLiteral("P ") + store.project().id);
    report(QStringLiteral("R"));

    // Beside the store, probes of its save queue: each waits behind the writes queued before
    // it, so a probe that waited reports a time in which a write was under way ("B" when it
    // begins, for the one a kill cuts short).
    std::jthread probes([&store](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const qint64 from = test::monotonicMs();
            report(QStringLiteral("B %1").arg(from));
            store.saves().drainSaveQueue();
            const qint64 to = test::monotonicMs();
            if (to - from >= 5)
                report(QStringLiteral("Q %1 %2").arg(from).arg(to));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        ++seq;
        store.setBiography(QStringLiteral("bio %1").arg(seq));
        report(QStringLiteral("E %1 %2 %3").arg(store.project().id).arg(seq).arg(test::monotonicMs()));
    });
    typing.start(40);

    std::function<void()> addNext = [&] {
        if (store.snapshot().artworks.images.size() >= 5) {
            ASSERT_TRUE(store.createProject(QStringLiteral("Project %1").arg(seq)));
            report(QStringLiteral("P ") + store.project().id);
        }
        const qsizetype before = store.snapshot().artworks.images.size();
        const QString projectId = store.project().id;
        store.addArtworkImageData({image}, [&, before, projectId] {
            if (store.project().id == projectId && store.snapshot().artworks.images.size() > before)
                report(QStringLiteral("A %1 %2 %3")
                           .arg(projectId, store.snapshot().artworks.images.last().id)
                           .arg(test::monotonicMs()));
            QTimer::singleShot(0, addNext);
        });
    };
    addNext();
    QEventLoop().exec();  // until killed
}

// When the child's writes were under way, from its reports: the probes that waited, and the
// one the kill cut short.
class WriteTimes {
public:
    WriteTimes(const QList<QByteArray>& reports, qint64 killedAt)
    {
        qint64 lastBegun = -1;
        for (const QByteArray& report : reports) {
            const QList<QByteArray> parts = report.split(' ');
            if (parts.value(0) == "B" && parts.size() == 2) {
                lastBegun = parts[1].toLongLong();
            } else if (parts.value(0) == "Q" && parts.size() == 3) {
                m_spans.push_back({parts[1].toLongLong(), parts[2].toLongLong()});
                if (m_spans.back().first == lastBegun)
                    lastBegun = -1;
            }
        }
        if (lastBegun >= 0)
            m_spans.push_back({lastBegun, killedAt});
        std::sort(m_spans.begin(), m_spans.end());
    }

    // The time from `at` to `end` in which no write was under way.
    qint64 ageAt(qint64 at, qint64 end) const
    {
        qint64 age = 0;
        qint64 from = at;
        for (const auto& [start, stop] : m_spans) {
            if (stop <= from)
                continue;
            if (start >= end)
                break;
            age += std::max<qint64>(0, start - from);
            from = std::max(from, stop);
        }
        return age + std::max<qint64>(0, end - from);
    }

private:
    std::vector<std::pair<qint64, qint64>> m_spans;
};

// What the parent learned from the child's reports.
struct Expectations {
    QHash<QString, qint64> biographySeq;      // project -> seq that must be stored
    QHash<QString, QSet<QString>> artworks;   // project -> artworks that must be stored
    qint64 lastSeq = 0;
};

QString queryText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    QString text = QStringLiteral("<error>");
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return text;
}

QSet<QString> storedArtworkIds(sqlite3* db)
{
    QSet<QString> ids;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id FROM artworks", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            ids.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    }
    sqlite3_finalize(statement);
    return ids;
}

// The checks after one kill; the boot in here is the next start.
void verifyAfterKill(const StorageLocations& locations, const Expectations& expected)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(locations.databasePath()).constData(), &db), SQLITE_OK);
    EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), QStringLiteral("ok"));
    sqlite3_close(db);

    BootedStorage storage = StorageStartup::boot(locations);
    ASSERT_EQ(storage.outcome, BootedStorage::Outcome::persistent);
    // The records of the originals as the start left them: its replay of what was kept writes some.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(locations.databasePath()).constData(), &db), SQLITE_OK);
    const QSet<QString> storedIds = storedArtworkIds(db);
    sqlite3_close(db);
    auto repository = storage.repository;
    const FilesMediaStore& media = *storage.mediaStore;

    for (auto it = expected.biographySeq.cbegin(); it != expected.biographySeq.cend(); ++it) {
        const QString biography = repository->load(it.key()).second.biography;
        EXPECT_GE(biography.section(QLatin1Char(' '), 1).toLongLong(), it.value())
            << "project " << it.key().toStdString() << " holds \"" << biography.toStdString() << '"';
    }
    for (auto it = expected.artworks.cbegin(); it != expected.artworks.cend(); ++it) {
        QSet<QString> stored;
        for (const Artwork& artwork : repository->load(it.key()).second.artworks.images)
            stored.insert(artwork.id);
        for (const QString& id : it.value())
            EXPECT_TRUE(stored.contains(id)) << "artwork " << id.toStdString() << " of " << it.key().toStdString();
    }
    for (const ProjectSummary& summary : repository->fetchProjectList().second) {
        for (const Artwork& artwork : repository->load(summary.id).second.artworks.images) {
            EXPECT_FALSE(media.originalFileURL(artwork.id).isEmpty()) << "no original for " << artwork.id.toStdString();
            const bool hasImage = artwork.imagePath
                && (artwork.imagePath->startsWith(SQLiteSnapshotRepository::kMediaScheme)
                        ? repository->mediaBlob(artwork.id).has_value()
                        : QFileInfo::exists(*artwork.imagePath));
            EXPECT_TRUE(hasImage) << "no image for " << artwork.id.toStdString();
        }
    }
    for (const QString& name : QDir(media.directory()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << "leftover " << name.toStdString();
        const qsizetype orig = name.indexOf(QStringLiteral("_orig."));
        if (orig > 0)
            EXPECT_TRUE(storedIds.contains(name.left(orig))) << "original without a record: " << name.toStdString();
    }
}

// Milliseconds from the child's report of being ready to its kill: mostly short, to hit saves
// and imports in every phase, now and then long enough for the three-second rule (with room
// for a paused process and for the time writes were under way). Each child's start dominates
// the run, so the delays are split over three tests that ctest runs side by side, and each
// delay is tried once.
class CrashKills : public ::testing::TestWithParam<std::vector<int>> {};

INSTANTIATE_TEST_SUITE_P(CrashTest, CrashKills,
                         ::testing::Values(std::vector<int>{50, 300, 15, 700, 6500},
                                           std::vector<int>{120, 30, 450, 6500, 5},
                                           std::vector<int>{900, 200, 80, 250}));

TEST_P(CrashKills, EditsOlderThanThreeSecondsSurviveKills)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const StorageLocations locations = locationsIn(dir.path());
    writeFileAtomically(dir.filePath(QStringLiteral("image.jpg")), test::makeImage(800, 600, ".jpg"));
    const std::vector<int>& delays = GetParam();
    const int kills = qEnvironmentVariableIsSet("QUORVANE_CRASH_KILLS")
        ? qEnvironmentVariableIntValue("QUORVANE_CRASH_KILLS")
        : int(delays.size());

    Expectations expected;

    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildDirVariable), dir.path());
        environment.insert(QString::fromLatin1(kChildSeqVariable), QString::number(expected.lastSeq + 1));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CrashChild.EditsAndAddsImagesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(test::kHangCeilingMs));

        QList<QByteArray> reports;
        QByteArray buffer;
        bool ready = false;
        const auto readLines = [&] {
            buffer += child.readAllStandardOutput();
            qsizetype end;
            while ((end = buffer.indexOf('\n')) >= 0) {
                const QByteArray line = buffer.left(end);
                buffer.remove(0, end + 1);
                if (line == "R")
                    ready = true;
                else
                    reports.append(line);
            }
        };
        const qint64 startedAt = test::monotonicMs();
        while (!ready && child.state() == QProcess::Running && test::monotonicMs() - startedAt < test::kHangCeilingMs) {
            child.waitForReadyRead(100);
            readLines();
        }
        ASSERT_TRUE(ready) << "the child did not get ready";
        const qint64 killAt = test::monotonicMs() + delays[size_t(kill) % delays.size()];
        while (test::monotonicMs() < killAt && child.state() == QProcess::Running) {
            child.waitForReadyRead(int(std::max<qint64>(1, killAt - test::monotonicMs())));
            readLines();
        }
        ASSERT_EQ(child.state(), QProcess::Running) << "the child ended on its own";
        const qint64 killedAt = test::monotonicMs();
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(test::kHangCeilingMs));
        readLines();

        const WriteTimes writes(reports, killedAt);
        for (const QByteArray& report : std::as_const(reports)) {
            const QList<QByteArray> parts = report.split(' ');
            const bool old = parts.size() == 4
                && writes.ageAt(parts[3].toLongLong(), killedAt) >= kKeptAfterMs + test::kSchedulerPauseMs;
            if (parts.value(0) == "E" && parts.size() == 4) {
                const qint64 seq = parts[2].toLongLong();
                expected.lastSeq = std::max(expected.lastSeq, seq);
                if (old)
                    expected.biographySeq[QString::fromUtf8(parts[1])] = seq;
            } else if (parts.value(0) == "A" && parts.size() == 4 && old) {
                expected.artworks[QString::fromUtf8(parts[1])].insert(QString::fromUtf8(parts[2]));
            }
        }
        verifyAfterKill(locations, expected);
        if (HasFailure())
            break;
    }
}

}  // namespace
}  // namespace quorvane
