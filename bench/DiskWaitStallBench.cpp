// How long the interface thread stays away from its event loop on the roads that reach the
// storage, beside a disk load: writer threads that rewrite and sync files on the same disk
// as the store's folder (QUORVANE_DISK_WRITERS of them, by default 24, 0 for an idle disk;
// each writes QUORVANE_DISK_BLOCK_KIB, by default 16384, before each sync). Each road
// reports "stall_ms", the longest gap between two ticks of a 1 ms timer on the main thread
// from the call until what it started has settled (goal: under 100), "stall_cpu_ms", the
// most processor time the thread spent between two ticks (work, not waiting), and "wait_ms", how
// long the call itself took (the waits the user asked for, creating a project and quitting,
// keep the event loop running). BM_DiskProbe reports the time of a 4 KiB write and
// fdatasync beside the same load ("fdatasync_ms"). BM_QuitBesideALock runs beside another
// program too: this executable started again, which holds the database.

#include "BenchSupport.h"
#include "StallMeter.h"
#include "app/ProgramProcess.h"
#include "common/OtherProgram.h"
#include "store/PackageExports.h"
#include "store/SaveScheduler.h"
#include "plugin/updater/UpdaterTestSupport.h"
#include "plugin/updater/framework/StandardUpdaterController.h"
#include "plugin/updater/framework/UpdaterTypes.h"
#include "store/PackageImports.h"
#include "ui/cv/WebCVBackgroundPlanning.h"
#include "webcv/WebCVImportSession.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <fcntl.h>
#include <limits>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace quorvane;

namespace {

using bench::StallMeter;
using bench::waitFor;
using bench::waitUntil;

int blockKiB();

// Threads that each rewrite a file of their own and sync it, over and over.
class DiskLoad {
public:
    DiskLoad(const QString& folder, int writers)
    {
        for (int i = 0; i < writers; ++i) {
            const QByteArray path = QDir(folder).filePath(QStringLiteral("load-%1.bin").arg(i)).toLocal8Bit();
            m_threads.emplace_back([this, path, i] {
                const QByteArray block = bench::randomBytes(qsizetype(blockKiB()) * 1024, quint32(i + 1));
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
                if (fd < 0)
                    return;
                off_t offset = 0;
                while (!m_stop.load()) {
                    if (::pwrite(fd, block.constData(), size_t(block.size()), offset) < 0)
                        break;
                    offset = (offset + block.size()) % (4 * block.size());
                    ::fsync(fd);
                }
                ::close(fd);
                ::unlink(path.constData());
            });
        }
    }
    ~DiskLoad()
    {
        m_stop.store(true);
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

int writerCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUORVANE_DISK_WRITERS", &ok);
    return ok ? n : 24;
}

// What each writer writes before each sync.
int blockKiB()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUORVANE_DISK_BLOCK_KIB", &ok);
    return ok && n > 0 ? n : 16384;
}

// A photo-like PNG of about 3 MiB (noise does not compress).
QByteArray noisePhoto(int seed)
{
    QImage image(1024, 768, QImage::Format_RGB32);
    QRandomGenerator generator{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (generator.generate() & 0xffffffu);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The store's site and the disk load beside it, for the whole run.
struct Scene {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/quorvane-diskwait-XXXXXX")};
    std::unique_ptr<bench::StoreSite> site;
    std::unique_ptr<DiskLoad> load;
    AppStore* store = nullptr;
    QString alpha;
    QString beta;
    int edits = 0;

    Scene()
    {
        site = std::make_unique<bench::StoreSite>(dir.filePath(QStringLiteral("site")));
        store = site->store.get();
        store->bootstrapWorkspace();
        store->createProject(QStringLiteral("Alpha"));
        alpha = store->project().id;
        store->setBiography(QStringLiteral("Alpha biography"));
        store->createProject(QStringLiteral("Beta"));
        beta = store->project().id;
        bool added = false;
        store->addArtworkImageData({noisePhoto(1), noisePhoto(2)}, [&] { added = true; });
        waitUntil([&] { return added; });
        settle();
        load = std::make_unique<DiskLoad>(dir.path(), writerCount());
        waitFor(1000);  // the load reaches its pace
    }
    // Until every save has run.
    void settle()
    {
        waitUntil([&] { return !store->isSaving() && !store->isSaveWaiting(); }, 120'000);
    }
    void edit() { store->setBiography(QStringLiteral("Edit %1").arg(++edits)); }
};

Scene& scene()
{
    static Scene* s = new Scene;
    return *s;
}

// Runs `road` under the meter, then the event loop until `settled` (at most 30 s) and a
// further 300 ms, where late work of the road (a settings write, a read's answer) lands.
void measure(benchmark::State& state, const std::function<void()>& road,
             const std::function<bool()>& settled = [] { return true; })
{
    double longest = 0;
    double longestCpu = 0;
    double longestWait = 0;
    for (auto _ : state) {
        StallMeter meter;
        meter.start();
        QElapsedTimer call;
        call.start();
        road();
        longestWait = std::max(longestWait, call.nsecsElapsed() / 1e6);
        waitUntil(settled, 30'000);
        waitFor(300);
        meter.stop();
        longest = std::max(longest, meter.longestMs());
        longestCpu = std::max(longestCpu, meter.longestCpuMs());
    }
    state.counters["stall_ms"] = longest;
    state.counters["stall_cpu_ms"] = longestCpu;
    state.counters["wait_ms"] = longestWait;
}

void BM_DiskProbe(benchmark::State& state)
{
    Scene& s = scene();
    const QByteArray path = s.dir.filePath(QStringLiteral("probe.bin")).toLocal8Bit();
    const QByteArray block(4096, 'p');
    double longest = 0;
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
        QElapsedTimer t;
        t.start();
        if (::pwrite(fd, block.constData(), size_t(block.size()), 0) > 0)
            ::fdatasync(fd);
        longest = std::max(longest, t.nsecsElapsed() / 1e6);
        ::close(fd);
    }
    state.counters["fdatasync_ms"] = longest;
}

// Images added (their job ends with a settings write and an artworks save), then a project
// created at once: the creation waits behind that save. "add_stall_ms" is the longest stall
// from the add until the creation starts, "stall_ms" that of the creation and 300 ms after.
void BM_AddImagesThenCreateProject(benchmark::State& state)
{
    Scene& s = scene();
    int n = 0;
    double createWait = 0;
    double longest = 0;
    double longestCpu = 0;
    double longestAdd = 0;
    for (auto _ : state) {
        s.store->openProject(s.beta);
        s.settle();
        StallMeter adding;
        adding.start();
        bool added = false;
        s.store->addArtworkImageData({noisePhoto(100 + n)}, [&] { added = true; });
        waitUntil([&] { return added; });
        adding.stop();
        longestAdd = std::max(longestAdd, adding.longestMs());
        StallMeter meter;
        meter.start();
        QElapsedTimer call;
        call.start();
        s.store->createProject(QStringLiteral("Created %1").arg(++n));
        createWait = std::max(createWait, call.nsecsElapsed() / 1e6);
        waitFor(300);
        meter.stop();
        longest = std::max(longest, meter.longestMs());
        longestCpu = std::max(longestCpu, meter.longestCpuMs());
        s.settle();
    }
    state.counters["add_stall_ms"] = longestAdd;
    state.counters["stall_ms"] = longest;
    state.counters["stall_cpu_ms"] = longestCpu;
    state.counters["wait_ms"] = createWait;
}

// Photos dropped onto the works screen of a program just started (a process of its own, on a
// data folder beside the load), half the state argument's milliseconds after its window
// shows and half once those show their cards: the first derivative starts the image
// library, which loads its modules on a worker, and a second and a half after the first
// frame the program loads its other libraries there.
// "stall_ms" is the longest stall of the runs from the drop until the cards show their
// pictures, "stall_min_ms" the shortest, "stall_cpu_ms" the most processor time between two
// ticks, "threads" the most threads the interface thread started.
void BM_AddImagesToAProgramJustStarted(benchmark::State& state)
{
    Scene& s = scene();
    QStringList photos;
    for (int i = 0; i < 6; ++i) {
        photos.append(s.dir.filePath(QStringLiteral("drop-%1.png").arg(i)));
        QFile file(photos.last());
        if (!file.open(QIODevice::WriteOnly) || file.write(noisePhoto(500 + i)) <= 0) {
            state.SkipWithError("the photos could not be written");
            return;
        }
    }
    double longest = 0;
    double shortest = std::numeric_limits<double>::max();
    double longestCpu = 0;
    int threads = 0;
    for (auto _ : state) {
        QTemporaryDir home(s.dir.filePath(QStringLiteral("program-XXXXXX")));
        QProcess program;
        program.setProcessEnvironment(test::programEnvironment(home));
        program.start(QString::fromLatin1(QUORVANE_ADD_IMAGES_HELPER),
                      QStringList{QString::number(state.range(0))} + photos);
        if (!program.waitForFinished(300'000)) {
            program.kill();
            program.waitForFinished();
            state.SkipWithError("the program did not end");
            return;
        }
        const QByteArray output = program.readAllStandardOutput();
        const QList<QByteArray> words = output.mid(output.indexOf("added ")).trimmed().split(' ');
        if (words.size() < 8 || words[1].toInt() != photos.size()) {
            state.SkipWithError(("the photos were not added: " + output).constData());
            return;
        }
        threads = std::max(threads, words[3].toInt());
        longest = std::max(longest, words[5].toDouble());
        shortest = std::min(shortest, words[5].toDouble());
        longestCpu = std::max(longestCpu, words[7].toDouble());
    }
    state.counters["stall_ms"] = longest;
    state.counters["stall_min_ms"] = shortest;
    state.counters["stall_cpu_ms"] = longestCpu;
    state.counters["threads"] = threads;
}

// An edit pending, then the other project opened.
void BM_OpenProject(benchmark::State& state)
{
    Scene& s = scene();
    measure(state, [&] {
        s.edit();
        s.store->openProject(s.store->project().id == s.alpha ? s.beta : s.alpha);
    });
    s.settle();
}

// The window loses the focus (or closes) with an edit pending: the whole project is written.
void BM_FlushOnFocusLoss(benchmark::State& state)
{
    Scene& s = scene();
    measure(
        state,
        [&] {
            s.edit();
            s.store->flushPendingSaves(false);
        },
        [&] { return !s.store->isSaving() && !s.store->isSaveWaiting(); });
}

// The studio's details commit: the details changed, then a forced flush.
void BM_StudioDetailsCommit(benchmark::State& state)
{
    Scene& s = scene();
    measure(
        state,
        [&] {
            s.store->updateArtistDetails({{QStringLiteral("firstName"), QStringLiteral("Ada %1").arg(++s.edits)}});
            s.store->flushPendingSaves(true);
        },
        [&] { return !s.store->isSaving() && !s.store->isSaveWaiting(); });
}

// One settings write (the theme), as every setting and every add-images job makes one.
void BM_SettingsWrite(benchmark::State& state)
{
    Scene& s = scene();
    measure(state, [&] {
        s.store->setThemeMode(s.store->themeMode() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    });
}

// What the CV and text screens and the studio read on every project change, while an edit
// is being written.
void BM_ScreenReads(benchmark::State& state)
{
    Scene& s = scene();
    measure(state, [&] {
        s.edit();
        waitUntil([&] { return s.store->isSaving(); });
        s.store->isTextSharedFromAnotherProject(SaveSection::bio);
        s.store->isTextSharedFromAnotherProject(SaveSection::cv);
        s.store->libraryStatistics();
    });
    s.settle();
}

// A project with images duplicated, until its toast says it is stored.
void BM_DuplicateProject(benchmark::State& state)
{
    Scene& s = scene();
    s.store->openProject(s.beta);
    s.settle();
    measure(
        state,
        [&] {
            s.store->setErrorToast(std::nullopt);
            s.store->duplicateCurrentProject();
        },
        [&] { return s.store->errorToast().has_value(); });
    s.settle();
}

// Quitting with an edit pending: everything is written before the process may end.
void BM_QuitFlush(benchmark::State& state)
{
    Scene& s = scene();
    measure(state, [&] {
        s.edit();
        s.store->saves().flushOnExit();
    });
    s.settle();
}

// Quitting with an edit pending while another program holds the database: the edit is kept
// for the next start before anything is written, then the quit says that it waits for the
// other program, which lets go at once. "window_ms" is the time from the call to that window,
// "stall_ms" the longest stall until then.
void BM_QuitBesideALock(benchmark::State& state)
{
    Scene& s = scene();
    double longest = 0;
    double longestCpu = 0;
    double longestWindow = 0;
    for (auto _ : state) {
        s.edit();
        test::DatabaseHolder writer(s.dir.filePath(QStringLiteral("site/quorvane.sqlite")), QStringLiteral("BEGIN EXCLUSIVE;"));
        if (!writer.holds()) {
            state.SkipWithError("the other program could not take the database");
            break;
        }
        StallMeter meter;
        meter.start();
        QElapsedTimer call;
        call.start();
        bool shown = false;
        const QMetaObject::Connection said =
            QObject::connect(s.store, &AppStore::isWaitingForOtherProgramChanged, s.store, [&] {
                if (!s.store->isWaitingForOtherProgram() || std::exchange(shown, true))
                    return;
                longestWindow = std::max(longestWindow, call.nsecsElapsed() / 1e6);
                meter.stop();
                writer.letGo();
            });
        s.store->saves().flushOnExit();
        QObject::disconnect(said);
        if (!shown)
            meter.stop();
        longest = std::max(longest, meter.longestMs());
        longestCpu = std::max(longestCpu, meter.longestCpuMs());
        s.settle();
    }
    state.counters["stall_ms"] = longest;
    state.counters["stall_cpu_ms"] = longestCpu;
    state.counters["window_ms"] = longestWindow;
}

// The CV screen's refresh after each change of the snapshot: the title of each of its twelve
// sections, with the user's custom title when there is one (what the section tiles ask).
class CVScreenReads {
public:
    explicit CVScreenReads(AppStore& store)
    {
        m_connection = QObject::connect(&store, &AppStore::snapshotChanged, &store, [&store] {
            QTimer::singleShot(0, &store, [&store] {
                static const char* const kSections[] = {
                    "education",    "solo_exhibitions", "group_exhibitions", "art_fairs",
                    "residencies",  "grants_awards",    "commissions",       "collections",
                    "representation", "bibliography",   "press",             "work_experience"};
                const QString locale = store.exportOptions().exportLocale;
                for (const char* section : kSections) {
                    const QString key = QStringLiteral("pdf.cv.section.") + QLatin1String(section);
                    if (const std::optional<QString> stored = store.labelOverride(QStringLiteral("cv"), locale, key);
                        stored && !stored->isEmpty())
                        benchmark::DoNotOptimize(store.effectiveLabelOverrides(QStringLiteral("cv"), locale).value(key));
                }
            });
        });
    }
    ~CVScreenReads() { QObject::disconnect(m_connection); }
    CVScreenReads(const CVScreenReads&) = delete;
    CVScreenReads& operator=(const CVScreenReads&) = delete;

private:
    QMetaObject::Connection m_connection;
};

// A keystroke in the biography with the CV screen built, while the previous keystroke's
// save commits.
void BM_KeystrokeWithCVScreen(benchmark::State& state)
{
    Scene& s = scene();
    s.store->setIsEditTitlesEnabled(true);
    s.store->writeSectionTitle({{QStringLiteral("cv"), QStringLiteral("pdf.cv.section.press")}},
                               s.store->exportOptions().exportLocale, QStringLiteral("Reviews"));
    s.settle();
    const CVScreenReads screen(*s.store);
    measure(state, [&] {
        s.edit();
        s.store->flushPendingSaves(false);
        waitUntil([&] { return s.store->isSaving(); });
        s.edit();
    });
    s.settle();
}

// A section title edited while an edit is being written.
void BM_SectionTitleEdit(benchmark::State& state)
{
    Scene& s = scene();
    int n = 0;
    measure(state, [&] {
        s.edit();
        s.store->flushPendingSaves(false);
        waitUntil([&] { return s.store->isSaving(); });
        s.store->writeSectionTitle({{QStringLiteral("bio"), QStringLiteral("pdf.biography.title")},
                                    {QStringLiteral("portfolio"), QStringLiteral("pdf.portfolio.section.biography_title")}},
                                   s.store->exportOptions().exportLocale, QStringLiteral("Life %1").arg(++n));
    });
    s.settle();
}

// A backup started from the settings page while the photos just added are being saved,
// until its file is written.
void BM_BackupWhileSaving(benchmark::State& state)
{
    Scene& s = scene();
    int n = 0;
    double longest = 0;
    double longestCpu = 0;
    double longestWait = 0;
    for (auto _ : state) {
        bool added = false;
        n += 4;
        s.store->addArtworkImageData({noisePhoto(200 + n), noisePhoto(201 + n), noisePhoto(202 + n), noisePhoto(203 + n)},
                                     [&] { added = true; });
        waitUntil([&] { return added; });
        s.store->flushPendingSaves(false);
        waitUntil([&] { return s.store->isSaving(); });
        StallMeter meter;
        meter.start();
        QElapsedTimer call;
        call.start();
        const Task<PackageWriteOutcome> backup = s.store->exports().exportProjectPackageToFile(
            s.dir.filePath(QStringLiteral("backup-%1.quorvane").arg(n)), {}, CancellationFlag{});
        longestWait = std::max(longestWait, call.nsecsElapsed() / 1e6);
        waitUntil([&] { return backup.isFinished(); }, 120'000);
        waitFor(300);
        meter.stop();
        longest = std::max(longest, meter.longestMs());
        longestCpu = std::max(longestCpu, meter.longestCpuMs());
        s.settle();
    }
    state.counters["stall_ms"] = longest;
    state.counters["stall_cpu_ms"] = longestCpu;
    state.counters["wait_ms"] = longestWait;
}

// The project list asked for (the project shell or the open-project dialog shown) while an
// edit is being written, after a save marked the list stale. The call must not hold the
// input ("wait_ms") until the saves ahead have run.
void BM_ProjectListWhileSaving(benchmark::State& state)
{
    Scene& s = scene();
    measure(state, [&] {
        s.edit();
        s.store->flushPendingSaves(false);
        waitUntil([&] { return s.store->isSaving(); });
        s.store->refreshProjectSummaries(false);
    });
    s.settle();
}

// The update plug-in's preferences in the program's settings file: those it sets at its start
// (automatic checks on, automatic downloads off) and the time of a check.
void BM_UpdaterPreferences(benchmark::State& state)
{
    Scene& s = scene();
    UserDefaults& settings = *s.site->defaults;
    updater::UpdaterConfiguration c;
    c.hostVersion = QStringLiteral("1.0");
    c.preferences = std::make_shared<test::LentPreferences>(settings);
    c.defaultsFilePath = settings.filePath();
    c.downloadsDirectory = s.dir.path();
    c.temporaryDirectory = s.dir.path();
    std::unique_ptr<updater::StandardUpdaterController> controller;
    measure(
        state,
        [&] {
            settings.setBool(updater::automaticChecksKey, false);
            settings.setBool(updater::automaticUpdateKey, true);
            controller = std::make_unique<updater::StandardUpdaterController>(
                c, nullptr, nullptr, std::make_unique<test::ScriptedUserDriver>());
            updater::Updater& u = controller->updater();
            if (!u.automaticallyChecksForUpdates())
                u.setAutomaticallyChecksForUpdates(true);
            if (u.automaticallyDownloadsUpdates())
                u.setAutomaticallyDownloadsUpdates(false);
            controller->startUpdater();
            u.checkForUpdates();
        },
        [&] { return !controller->updater().sessionInProgress(); });
    controller.reset();
}

// --- The text assets of the open project, each while an edit of it is being written.

// Until the edit and everything queued behind it (the road's own work) has run.
bool savesSettled()
{
    return !scene().store->isSaving() && !scene().store->isSaveWaiting();
}

// An edit of the open project's biography, on its way to the database.
void editBeingWritten()
{
    Scene& s = scene();
    s.edit();
    waitUntil([&] { return s.store->isSaving(); });
}

// Alpha's biography as the reuse list offers it (its stored text is read by the reuse).
ReusableTextAsset alphaBiography()
{
    Scene& s = scene();
    ReusableTextAsset asset;
    asset.id = QStringLiteral("asset:bio:") + s.alpha;
    asset.sourceProjectId = s.alpha;
    asset.sourceProjectName = QStringLiteral("Alpha");
    asset.title = QStringLiteral("Biography");
    asset.content = QStringLiteral("Alpha biography");
    return asset;
}

// Runs `prepare` outside the meter before each measured `road`.
void measureEach(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& road)
{
    double longest = 0;
    double longestCpu = 0;
    double longestWait = 0;
    for (auto _ : state) {
        prepare();
        StallMeter meter;
        meter.start();
        QElapsedTimer call;
        call.start();
        road();
        longestWait = std::max(longestWait, call.nsecsElapsed() / 1e6);
        waitUntil(savesSettled, 30'000);
        waitFor(300);
        meter.stop();
        longest = std::max(longest, meter.longestMs());
        longestCpu = std::max(longestCpu, meter.longestCpuMs());
    }
    state.counters["stall_ms"] = longest;
    state.counters["stall_cpu_ms"] = longestCpu;
    state.counters["wait_ms"] = longestWait;
}

// The four reuse lists asked for (the pickers' road), until their answers have arrived.
void BM_ReuseLists(benchmark::State& state)
{
    Scene& s = scene();
    s.store->openProject(s.beta);
    s.settle();
    measureEach(state, editBeingWritten, [&] {
        s.store->reusableBiographyAssets();
        s.store->reusableStatementAssets();
        s.store->reusableProjectStatementAssets();
        s.store->reusableCVAssets();
    });
    s.settle();
}

// Another project's biography reused.
void BM_ReuseText(benchmark::State& state)
{
    Scene& s = scene();
    s.store->openProject(s.beta);
    s.settle();
    measureEach(state, editBeingWritten, [&] { s.store->reuseTextAsset(SaveSection::bio, alphaBiography()); });
    s.settle();
}

// A reused biography detached into a copy of the project's own.
void BM_DetachText(benchmark::State& state)
{
    Scene& s = scene();
    s.store->openProject(s.beta);
    s.settle();
    measureEach(
        state,
        [&] {
            s.store->reuseTextAsset(SaveSection::bio, alphaBiography());
            s.settle();
            editBeingWritten();
        },
        [&] { s.store->detachSharedText(SaveSection::bio); });
    s.settle();
}

// A new empty biography started.
void BM_NewText(benchmark::State& state)
{
    Scene& s = scene();
    s.store->openProject(s.beta);
    s.settle();
    measureEach(state, editBeingWritten, [&] { s.store->createTextDocument(SaveSection::bio); });
    s.settle();
}

// Runs `prepare` outside the meter, then `road` under it as `measure` does.
void measurePrepared(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& road,
                     const std::function<bool()>& settled = [] { return true; })
{
    double longest = 0;
    double longestCpu = 0;
    double longestWait = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        StallMeter meter;
        meter.start();
        QElapsedTimer call;
        call.start();
        road();
        longestWait = std::max(longestWait, call.nsecsElapsed() / 1e6);
        waitUntil(settled, 60'000);
        waitFor(300);
        meter.stop();
        longest = std::max(longest, meter.longestMs());
        longestCpu = std::max(longestCpu, meter.longestCpuMs());
    }
    state.counters["stall_ms"] = longest;
    state.counters["stall_cpu_ms"] = longestCpu;
    state.counters["wait_ms"] = longestWait;
}

// A project with images and an edit being written is deleted (the confirmed deletion).
void BM_DeleteProject(benchmark::State& state)
{
    Scene& s = scene();
    int n = 0;
    measurePrepared(
        state,
        [&] {
            s.store->createProject(QStringLiteral("Doomed %1").arg(++n));
            bool added = false;
            s.store->addArtworkImageData({noisePhoto(300 + n)}, [&] { added = true; });
            waitUntil([&] { return added; });
            s.settle();
            s.edit();
            s.store->flushPendingSaves(false);
        },
        [&] { s.store->deleteCurrentProject(); });
    s.settle();
    s.store->openProject(s.beta);
    s.settle();
}

// One artwork's image replaced while an edit is written, until the new files are in place.
void BM_ReplaceArtworkImage(benchmark::State& state)
{
    Scene& s = scene();
    s.store->openProject(s.beta);
    s.settle();
    int n = 0;
    bool replaced = false;
    QByteArray photo;
    measurePrepared(
        state,
        [&] {
            replaced = false;
            photo = noisePhoto(400 + ++n);
        },
        [&] {
            s.edit();
            s.store->flushPendingSaves(false);
            s.store->replaceArtworkImage(s.store->snapshot().artworks.images.first().id, photo, [&] { replaced = true; });
        },
        [&] { return replaced; });
    s.settle();
}

// A backup of a project still stored is imported while an edit is written: every
// packaged image is compared with the stored original.
void BM_ImportBackupOfStoredProject(benchmark::State& state)
{
    Scene& s = scene();
    s.store->openProject(s.beta);
    s.settle();
    const std::optional<QByteArray> package = s.store->exports().exportProjectPackage();
    bool imported = false;
    measurePrepared(
        state,
        [&] {
            s.store->openProject(s.beta);
            s.settle();
            imported = false;
        },
        [&] {
            s.edit();
            s.store->flushPendingSaves(false);
            if (package)
                s.store->imports().importProjectPackage(*package).then(s.store, [&](bool) { imported = true; });
        },
        [&] { return imported || !package; });
    s.settle();
    s.store->openProject(s.beta);
    s.settle();
}

// A web CV file picked while an edit is written: read and planned off the main thread,
// with the project's storage context, until the plan is shown.
void BM_WebCVFileContext(benchmark::State& state)
{
    Scene& s = scene();
    const QString path = s.dir.filePath(QStringLiteral("cv.json"));
    QStringList sections;
    for (const char* key : {"soloExhibitions", "groupExhibitions", "artFairs", "commissions", "residencies", "education",
                            "workExperiences", "collections", "grantsAwards", "press", "bibliography",
                            "representationEntries"})
        sections.append(QStringLiteral("\"%1\":[]").arg(QLatin1String(key)));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("{\"kind\":\"quorvane.cv-session\",\"schemaVersion\":1,\"details\":{\"firstName\":\"Ada\"},"
                              "\"cv\":{%1}}")
                   .arg(sections.join(QLatin1Char(',')))
                   .toUtf8());
    file.close();
    WebCVBackgroundPlanning planning(*s.store);
    WebCVImportSession session(planning, planning.planningReader());
    measure(
        state,
        [&] {
            s.edit();
            s.store->flushPendingSaves(false);
            planning.captureCurrentData();
            session.load(QUrl::fromLocalFile(path), s.store->project().id);
        },
        [&] { return !session.isLoading(); });
    s.settle();
}

// Every project, image and setting deleted while an edit is written; the scene's two
// projects are made again afterwards, outside the meter.
void BM_DeleteAllData(benchmark::State& state)
{
    Scene& s = scene();
    measurePrepared(
        state,
        [&] {
            s.store->openProject(s.beta);
            s.settle();
        },
        [&] {
            s.edit();
            s.store->flushPendingSaves(false);
            s.store->deleteAllData();
        });
    s.store->createProject(QStringLiteral("Alpha"));
    s.alpha = s.store->project().id;
    s.store->setBiography(QStringLiteral("Alpha biography"));
    s.store->createProject(QStringLiteral("Beta"));
    s.beta = s.store->project().id;
    bool added = false;
    s.store->addArtworkImageData({noisePhoto(1), noisePhoto(2)}, [&] { added = true; });
    waitUntil([&] { return added; });
    s.settle();
}

BENCHMARK(BM_DiskProbe)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_AddImagesThenCreateProject)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AddImagesToAProgramJustStarted)
    ->Arg(0)
    ->Arg(1400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_FlushOnFocusLoss)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StudioDetailsCommit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ScreenReads)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DuplicateProject)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_QuitFlush)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_QuitBesideALock)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_KeystrokeWithCVScreen)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(BM_SectionTitleEdit)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();
BENCHMARK(BM_BackupWhileSaving)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ProjectListWhileSaving)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_UpdaterPreferences)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ReuseLists)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ReuseText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DetachText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_NewText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DeleteProject)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReplaceArtworkImage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportBackupOfStoredProject)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_WebCVFileContext)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DeleteAllData)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Started again as the other program that holds the database.
    if (const int code = quorvane::test::runDatabaseHolderIfAsked(); code >= 0)
        return code;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete &scene();  // stops the load; the store writes what is left
    benchmark::Shutdown();
    return 0;
}
