// "Delete all data" killed at varied moments beside a package import leaves no image of the
// erased projects once the next start has run: the wipe either never reached the database,
// and every file left belongs to a stored artwork, or it did, and the media folder is empty.
//
// The child is this test executable run again with the filter of WipeKillChild, the data
// folder in QUORVANE_WIPE_CHILD_DIR and its kill point in QUORVANE_WIPE_CHILD_POINT: the stage
// of a second import at which it deletes all data ("copying" its images, "writing" its
// project, making its "thumbnails"), and when it kills itself once the wipe has begun: at the
// n-th entry created, removed or renamed in the media folder ("change n"), at the n-th image
// file removed from it ("image n"), or as soon as the wipe has returned ("after 0"). It
// reports "W" when the wipe begins and "K" just before the kill.

#include "app/ProgramProcess.h"
#include "platform/ProcessInfo.h"
#include "store/AppBoot.h"
#include "transfer/StorePackageSupport.h"

#include "model/LocalizedStrings.h"
#include "store/PackageImports.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

namespace quorvane {
namespace {

using namespace test;

constexpr const char* kChildDirVariable = "QUORVANE_WIPE_CHILD_DIR";
constexpr const char* kChildPointVariable = "QUORVANE_WIPE_CHILD_POINT";

StorageLocations locationsIn(const QString& folder)
{
    return StorageLocations{folder + QStringLiteral("/Quorvane"), folder + QStringLiteral("/fallback")};
}

void report(const char* line)
{
    std::fprintf(stdout, "%s\n", line);
    std::fflush(stdout);
}

[[noreturn]] void killHere()
{
    report("K");
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

// Kills this process at the `count`-th entry created, removed or renamed in `folder` from now
// on, or with `imagesOnly` at the `count`-th original or web image removed.
void killAtChange(const QString& folder, bool imagesOnly, int count)
{
    const int events = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(::inotify_add_watch(events, QFile::encodeName(folder).constData(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
              0);
    std::thread([events, imagesOnly, count] {
        alignas(inotify_event) char buffer[8192];
        int seen = 0;
        for (;;) {
            const ssize_t got = ::read(events, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = event->len > 0 ? QString::fromUtf8(event->name) : QString();
                const bool image = (event->mask & IN_DELETE)
                    && (name.contains(QStringLiteral("_orig.")) || name.contains(QStringLiteral("_web_v1.")));
                if ((image || !imagesOnly) && ++seen >= count)
                    killHere();
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }).detach();
}

// A project of `count` artworks, each with an image of its own.
QByteArray packageOf(const QString& tag, int count)
{
    SampleProject sample = fullSampleProject();
    sample.project.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const Artwork model = sample.snapshot.artworks.images.first();
    sample.snapshot.artworks.images.clear();
    sample.snapshot.documents.clear();
    sample.snapshot.documentArtworkLinks.clear();
    sample.images.clear();
    for (int i = 0; i < count; ++i) {
        Artwork artwork = model;
        artwork.id = QStringLiteral("%1-%2").arg(tag).arg(i);
        artwork.sortIndex = i;
        sample.snapshot.artworks.images.append(artwork);
        sample.images.insert(artwork.id, makeImage(QStringLiteral("jpeg"), 640, 480));
    }
    return sample.write();
}

// The child: one project imported whole, then a second one, during which all data is deleted.
TEST(WipeKillChild, DeletesAllDataDuringAnImportUntilKilled)
{
    const QString folder = qEnvironmentVariable(kChildDirVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the wipe kill test";
    const QStringList point = qEnvironmentVariable(kChildPointVariable).split(QLatin1Char(' '));
    const QString stage = point.value(0);
    const QString kill = point.value(1);
    const int count = point.value(2).toInt();
    AppLifecycle::shared().setState(AppLifecycle::State::active);
    ProcessInfo::shared().setThermalState(ThermalState::nominal);

    UserDefaults defaults(folder + QStringLiteral("/defaults.ini"));
    BootedAppStore booted = bootAppStore(locationsIn(folder), defaults);
    ASSERT_EQ(booted.storage.outcome, BootedStorage::Outcome::persistent);
    AppStore& store = *booted.store;
    store.bootstrapWorkspace();
    ASSERT_TRUE(awaitTask(store.imports().importProjectPackage(packageOf(QStringLiteral("first"), 6))));
    ASSERT_TRUE(waitUntil([&] { return !store.importFinalizationStatus(); }));
    ASSERT_TRUE(waitForSavesToSettle(store));

    bool wiping = false;
    const auto wipe = [&] {
        if (std::exchange(wiping, true))
            return;
        QTimer::singleShot(0, &store, [&] {
            if (kill != QLatin1String("after"))
                killAtChange(locationsIn(folder).mediaFolder(), kill == QLatin1String("image"), count);
            report("W");
            store.deleteAllData();
            // What the wipe left to the event loop runs first.
            QTimer::singleShot(0, [] { killHere(); });
        });
    };
    const QString step = localizedString(stage == QLatin1String("copying") ? QStringLiteral("import.toast.step.hydrating")
                                                                            : QStringLiteral("import.toast.step.applying"),
                                         store.currentUILanguage());
    QObject::connect(&store, &AppStore::errorToastChanged, &store, [&] {
        const std::optional<ToastMessage> toast = store.errorToast();
        if (stage != QLatin1String("thumbnails") && toast && toast->text.in(QStringLiteral("en")).contains(step))
            wipe();
    });
    QObject::connect(&store, &AppStore::importFinalizationStatusChanged, &store, [&] {
        if (stage == QLatin1String("thumbnails") && store.importFinalizationStatus())
            wipe();
    });
    store.imports().importProjectPackage(packageOf(QStringLiteral("second"), 12));
    QEventLoop().exec();  // until killed
}

// What a start after the kill finds.
void verifyAfterKill(const StorageLocations& locations)
{
    BootedStorage storage = StorageStartup::boot(locations);
    ASSERT_EQ(storage.outcome, BootedStorage::Outcome::persistent);
    const QList<ProjectSummary> projects = storage.repository->fetchProjectList().second;
    QSet<QString> stored;
    for (const ProjectSummary& summary : projects) {
        for (const Artwork& artwork : storage.repository->load(summary.id).second.artworks.images)
            stored.insert(artwork.id);
    }
    const QDir media(storage.mediaStore->directory());
    QDirIterator it(media.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = media.relativeFilePath(it.next());
        const QString name = QFileInfo(file).fileName();
        // Wiped: nothing at all; else no mark and no image of an artwork that is not stored.
        const qsizetype owner = std::max(name.indexOf(QStringLiteral("_orig.")), name.indexOf(QStringLiteral("_web_v1.")));
        EXPECT_TRUE(!projects.isEmpty() && !name.startsWith(QLatin1Char('.'))
                    && (owner < 0 || stored.contains(name.left(owner))))
            << file.toStdString() << " is left, with " << projects.size() << " projects stored";
    }
}

TEST(WipeKills, LeaveNoImageOfTheErasedProjects)
{
    // Before the records go, while the files are removed, and after the wipe.
    const char* const points[] = {
        "copying change 1", "copying image 1", "writing image 8", "writing after 0", "thumbnails image 3", "thumbnails after 0",
    };
    for (const char* point : points) {
        SCOPED_TRACE(point);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildDirVariable), dir.path());
        environment.insert(QString::fromLatin1(kChildPointVariable), QString::fromLatin1(point));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WipeKillChild.DeletesAllDataDuringAnImportUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(kHangCeilingMs));
        // The child ends on its own kill.
        ASSERT_TRUE(child.waitForFinished(kHangCeilingMs));
        const QByteArray reports = child.readAllStandardOutput();
        ASSERT_TRUE(reports.contains("\nW\n") && reports.contains("\nK\n")) << reports.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        verifyAfterKill(locationsIn(dir.path()));
    }
}

}  // namespace
}  // namespace quorvane
