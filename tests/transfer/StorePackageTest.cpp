#include "common/OtherProgram.h"
#include "common/SnapshotEdits.h"
#include "store/PackageExports.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"
#include "transfer/StorePackageSupport.h"

#include "model/Json.h"
#include "model/LocalizedStrings.h"
#include "platform/ProcessInfo.h"
#include "storage/SQLiteDatabase.h"
#include "transfer/PackageReader.h"
#include "common/ServiceProbes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace quorvane {
namespace {

using namespace test;

// Identifiers of documents and links are new on every import: compare by position.
StudioSnapshot withoutDocumentIdentifiers(StudioSnapshot s)
{
    QHash<QString, QString> documentIndex;
    for (int i = 0; i < s.documents.size(); ++i) {
        documentIndex.insert(s.documents[i].id, QString::number(i));
        s.documents[i].id = QString::number(i);
        s.documents[i].projectId.clear();
        s.documents[i].updatedAt = Instant();  // every database write stamps it
    }
    for (DocumentArtworkLink& link : s.documentArtworkLinks) {
        link.id.clear();
        link.documentId = documentIndex.value(link.documentId, QStringLiteral("?"));
    }
    return s;
}

Project withoutIdentity(Project p)
{
    p.id.clear();
    p.projectName = p.projectName.trimmed();
    p.createdAt = Instant();
    p.updatedAt = Instant();
    return p;
}

QList<LabelOverrideEntry> sortedOverrides(QList<LabelOverrideEntry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const LabelOverrideEntry& x, const LabelOverrideEntry& y) {
        return std::tie(x.scope, x.locale, x.key) < std::tie(y.scope, y.locale, y.key);
    });
    return entries;
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void setAppActive(bool active)
{
    AppLifecycle::shared().setState(active ? AppLifecycle::State::active : AppLifecycle::State::inactive);
}

TEST(StorePackageRoundTrip, AProjectWithEveryFieldComesBackWholeInAnotherStore)
{
    StoreEnvironment envA;
    auto a = envA.makeStore();
    SampleProject sample = fullSampleProject();
    seedProject(envA, *a, sample);
    // artwork-3 (TIFF) now lives only as bytes in the database.
    const QStringList tiffFiles = envA.media->originalFileURL(QStringLiteral("artwork-3"));
    ASSERT_EQ(tiffFiles.size(), 1);
    ASSERT_TRUE(QFile::remove(tiffFiles.first()));
    ASSERT_TRUE(a->openProject(sample.project.id));
    ASSERT_TRUE(a->snapshot().artworks.images[3].imagePath->startsWith(QStringLiteral("sqlite-media://")));
    probe(*a).setLastProjectDataExportAt(sample.lastExport);
    probe(*a).setLastProjectDataImportAt(sample.lastImport);
    probe(*a).setBackupReminderState(BackupReminderState::fromDataFile(sample.backupReminder));

    const std::optional<QByteArray> package = a->exports().exportProjectPackage();
    ASSERT_TRUE(package.has_value());
    const auto [projectA, snapshotA] = envA.stored(sample.project.id);

    StoreEnvironment envB;
    auto b = envB.makeStore();
    // The web derivatives wait until the comparison of what the import itself wrote is done.
    setAppActive(false);
    ASSERT_TRUE(waitUntil([&] { return !b->imports().isAppActive(); }));
    ToastLog log(*b);
    ASSERT_TRUE(awaitTask(b->imports().importProjectPackage(*package)));
    EXPECT_EQ(log.count(ToastStyle::error), 0);
    ASSERT_FALSE(log.toasts.isEmpty());
    EXPECT_EQ(log.toasts.last().style, ToastStyle::success);
    EXPECT_FALSE(b->isImportingProjectPackage());

    const QString newId = b->project().id;
    EXPECT_NE(newId, sample.project.id);
    const auto [projectB, snapshotB] = envB.stored(newId);
    EXPECT_EQ(withoutIdentity(projectB), withoutIdentity(projectA));
    EXPECT_EQ(projectB.projectName, QStringLiteral("Spring show"));
    // Compared as JSON lines so that a difference names its field.
    const auto lines = [](const StudioSnapshot& s) {
        return QString::fromStdString(toJson(withoutDocumentIdentifiers(s)).dump(1)).split(QLatin1Char('\n'));
    };
    // The one document of the package links two of its five artworks: the imported project
    // links them all, in the order Works shows them.
    StudioSnapshot expected = snapshotA;
    expected.documentArtworkLinks.clear();
    for (const Artwork& a : expected.artworks.images)
        expected.documentArtworkLinks.append({QString(), expected.documents.first().id, a.id,
                                              qint64(expected.documentArtworkLinks.size())});
    const QStringList linesA = lines(expected);
    const QStringList linesB = lines(snapshotB);
    EXPECT_EQ(linesB.size(), linesA.size());
    for (qsizetype i = 0; i < std::min(linesA.size(), linesB.size()); ++i)
        EXPECT_EQ(linesB[i], linesA[i]) << "line " << i;
    EXPECT_EQ(withoutDocumentIdentifiers(snapshotB), withoutDocumentIdentifiers(expected));
    for (const Document& d : snapshotB.documents)
        EXPECT_EQ(d.projectId, newId);
    EXPECT_EQ(sortedOverrides(envB.repository->allLabelOverrides()),
              sortedOverrides(envA.repository->allLabelOverrides()));

    // Images: byte for byte, as stored originals and in the database.
    for (auto it = sample.images.cbegin(); it != sample.images.cend(); ++it) {
        const QStringList originals = envB.media->originalFileURL(it.key());
        ASSERT_EQ(originals.size(), 1) << it.key().toStdString();
        EXPECT_EQ(readFile(originals.first()), std::optional<QByteArray>(it.value())) << it.key().toStdString();
        auto repo = envB.repository;
        EXPECT_EQ(repo->mediaBlob(it.key()), std::optional<QByteArray>(it.value()));
    }

    // Listed, current, and the package's backup bookkeeping taken over.
    bool listed = false;
    ASSERT_TRUE(refreshProjectList(*b, false));
    for (const ProjectSummary& s : b->projectSummaries())
        listed = listed || (s.id == newId && s.projectName == QStringLiteral("Spring show"));
    EXPECT_TRUE(listed);
    EXPECT_FALSE(b->isProjectShellActive());
    EXPECT_EQ(envB.defaults->stringValue(QStringLiteral("quorvane.currentProjectId")), newId);
    EXPECT_EQ(b->lastProjectDataExportAt(), a->lastProjectDataExportAt());
    EXPECT_EQ(b->lastProjectDataImportAt(), a->lastProjectDataImportAt());
    EXPECT_EQ(b->backupReminderState(), a->backupReminderState());

    // Paused web derivatives, then made once the application is active again.
    ASSERT_TRUE(b->importFinalizationStatus().has_value());
    EXPECT_TRUE(b->importFinalizationStatus()->isPaused);
    EXPECT_EQ(b->importFinalizationStatus()->total, 4);
    setAppActive(true);
    ASSERT_TRUE(waitUntil([&] { return !b->importFinalizationStatus().has_value(); }));
    for (auto it = sample.images.cbegin(); it != sample.images.cend(); ++it)
        EXPECT_TRUE(QFile::exists(b->imports().importWebDerivativePath(it.key())));
    ASSERT_TRUE(waitForSavesToSettle(*b));

    // The package written by the second store carries the very same images.
    const std::optional<QByteArray> again = b->exports().exportProjectPackage();
    ASSERT_TRUE(again.has_value());
    const QuorvaneTransferService service;
    EXPECT_EQ(service.importProject(*again).mediaByArtworkId, service.importProject(*package).mediaByArtworkId);
    EXPECT_EQ(service.importProject(*package).mediaByArtworkId, sample.images);
}

TEST(StorePackageRoundTrip, ImportingItsOwnExportReusesTheStoredArtworks)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    SampleProject sample = fullSampleProject();
    seedProject(env, *store, sample);
    const QStringList tiffFiles = env.media->originalFileURL(QStringLiteral("artwork-3"));
    ASSERT_TRUE(QFile::remove(tiffFiles.first()));  // stored record, but no stored original
    ASSERT_TRUE(store->openProject(sample.project.id));
    const auto package = store->exports().exportProjectPackage();
    ASSERT_TRUE(package);

    ToastLog log(*store);
    ASSERT_TRUE(awaitTask(store->imports().importProjectPackage(*package)));
    const QList<Artwork>& images = store->snapshot().artworks.images;
    ASSERT_EQ(images.size(), 5);
    for (int i : {0, 1, 2, 4})
        EXPECT_EQ(images[i].id, QStringLiteral("artwork-%1").arg(i));
    // Only one side has bytes: a new identity, and its image placed under it.
    EXPECT_NE(images[3].id, QStringLiteral("artwork-3"));
    EXPECT_EQ(env.media->originalFileURL(images[3].id).size(), 1);
    EXPECT_EQ(store->project().projectName, QStringLiteral("Spring show (2)"));
    EXPECT_EQ(log.toasts.last().text.in(QStringLiteral("en")), QStringLiteral("1 CV imported\n1 biography imported\n1 artworks imported\nImport complete."));
    EXPECT_EQ(storedProjectNames(env).size(), 2);
    setAppActive(true);
    ASSERT_TRUE(waitUntil([&] { return !store->importFinalizationStatus().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
}

TEST(StorePackageImport, APackageWhoseOnlyDocumentLinksSomeArtworksLinksThemAllInOrder)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    store->bootstrapWorkspace();
    // The sample's one document links artwork-0 and artwork-2 of its five.
    SampleProject sample = fullSampleProject();
    ASSERT_EQ(sample.snapshot.documentArtworkLinks.size(), 2);
    ASSERT_TRUE(awaitTask(store->imports().importProjectPackage(sample.write())));
    const QString imported = store->project().id;
    const auto shown = [&] {
        QStringList works;
        for (const Artwork& a : store->snapshot().artworks.images)
            works.append(a.id);
        QStringList linked;
        for (const DocumentArtworkLink& link : store->snapshot().documentArtworkLinks)
            linked.append(link.artworkId);
        QStringList printed;
        for (const Artwork& a : store->renders().portfolioArtworksData().images)
            printed.append(a.id);
        EXPECT_EQ(works.size(), 5);
        EXPECT_EQ(linked, works);
        EXPECT_EQ(printed, works);
    };
    shown();
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(store->createProject(QStringLiteral("Other")));
    ASSERT_TRUE(store->openProject(imported));
    shown();
    setAppActive(true);
    ASSERT_TRUE(waitUntil([&] { return !store->importFinalizationStatus().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
}

// A package with CV entries, a blank biography and three artworks, two with images.
QByteArray summaryPackage()
{
    SampleProject sample = fullSampleProject();
    sample.snapshot.biography = QStringLiteral("   ");
    QList<Artwork> kept;
    for (const Artwork& a : sample.snapshot.artworks.images) {
        if (a.id == QStringLiteral("artwork-0") || a.id == QStringLiteral("artwork-1") || a.id == QStringLiteral("artwork-4"))
            kept.append(a);
    }
    for (int i = 0; i < kept.size(); ++i)
        kept[i].sortIndex = i;
    sample.snapshot.artworks.images = kept;
    sample.images.remove(QStringLiteral("artwork-2"));
    sample.images.remove(QStringLiteral("artwork-3"));
    sample.snapshot.documentArtworkLinks.removeLast();  // it names artwork-2
    return sample.write();
}

TEST(StorePackageImport, ToastsFollowTheStagesWithFoundAndImportedCounts)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    ToastLog log(*store);
    ASSERT_TRUE(awaitTask(store->imports().importProjectPackage(summaryPackage())));
    ASSERT_GE(log.toasts.size(), 4);
    const ToastMessage& parsing = log.toasts[0];
    ASSERT_TRUE(parsing.title.has_value());
    EXPECT_EQ(parsing.title->in(QStringLiteral("en")), QStringLiteral("Import in progress"));
    EXPECT_EQ(parsing.text.in(QStringLiteral("en")), QStringLiteral("Reading package..."));
    EXPECT_EQ(parsing.style, ToastStyle::info);
    EXPECT_EQ(log.toasts[1].text.in(QStringLiteral("en")), QStringLiteral("1 CV found\n3 artworks found\nImporting artworks in progress..."));
    EXPECT_EQ(log.toasts[2].text.in(QStringLiteral("en")), QStringLiteral("1 CV found\n3 artworks found\nImporting CV/Bio in progress..."));
    const ToastMessage& done = log.toasts.last();
    ASSERT_TRUE(done.title.has_value());
    EXPECT_EQ(done.title->in(QStringLiteral("en")), QStringLiteral("Done"));
    EXPECT_EQ(done.text.in(QStringLiteral("en")), QStringLiteral("1 CV imported\n2 artworks imported\nImport complete."));
    EXPECT_EQ(done.placement, ToastPlacement::center);
    EXPECT_EQ(log.count(ToastStyle::error), 0);
    EXPECT_FALSE(store->lastErrorMessage().has_value());
    ASSERT_TRUE(waitUntil([&] { return !store->importFinalizationStatus().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
}

TEST(StorePackageImport, DotsInsideAnIdentifierAreNoPathStep)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    ToastLog log(*store);
    const QString id = QStringLiteral("a..b");
    ASSERT_TRUE(awaitTask(store->imports().importProjectPackage(packageWithArtworkId(id))));
    EXPECT_EQ(log.count(ToastStyle::error), 0);
    EXPECT_EQ(env.media->originalFileURL(id).size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !store->importFinalizationStatus().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
}

// The joiners of an emoji sequence and of a Persian word come in with the package as
// they went out, also through the year, which the import cleans.
TEST(StorePackageImport, JoinersInNamesAndFieldsComeInWhole)
{
    const QString womanArtist = QString::fromUcs4(U"\U0001F469\U0001F3FD\u200D\U0001F3A8");
    const QString persian = QString::fromUcs4(U"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645");
    const QString text = womanArtist + QStringLiteral(" ") + persian;
    SampleProject sample = fullSampleProject();
    sample.project.projectName = text;
    sample.project.projectTitle = text;
    sample.project.projectYear = persian + QStringLiteral(" 1402");
    sample.snapshot.artworks.images[0].title = text;
    sample.snapshot.cv.soloExhibitions = {{{QStringLiteral("title"), text}}};
    sample.snapshot.details.artistName = womanArtist;
    sample.snapshot.biography = text;

    StoreEnvironment env;
    auto store = env.makeStore();
    ToastLog log(*store);
    ASSERT_TRUE(awaitTask(store->imports().importProjectPackage(sample.write())));
    EXPECT_EQ(log.count(ToastStyle::error), 0);
    ASSERT_TRUE(waitUntil([&] { return !store->importFinalizationStatus().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const auto [project, snapshot] = env.stored(store->project().id);
    for (const Project& p : {store->project(), project}) {
        EXPECT_EQ(p.projectName, text);
        EXPECT_EQ(p.projectTitle, text);
        EXPECT_EQ(p.projectYear, persian + QStringLiteral(" 1402"));
    }
    const StudioSnapshot reopened = env.reloadedSnapshot(store->project().id);
    EXPECT_EQ(reopened.artworks.images[0].title, text);
    ASSERT_EQ(reopened.cv.soloExhibitions.size(), 1);
    EXPECT_EQ(reopened.cv.soloExhibitions[0].value(QStringLiteral("title")), text);
    EXPECT_EQ(reopened.details.artistName, womanArtist);
    EXPECT_EQ(reopened.biography, text);
}

TEST(StorePackageImport, TheSameBytesImportedTwiceAtOnceShareOneParseAndMakeTwoProjects)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    const QByteArray package = fullSampleProject().write();
    const Task<bool> first = store->imports().importProjectPackage(package);
    const Task<bool> second = store->imports().importProjectPackage(package);
    EXPECT_EQ(probe(store->imports()).inFlightImportPackages().size(), 1);
    ASSERT_TRUE(awaitTask(first));
    ASSERT_TRUE(awaitTask(second));
    EXPECT_TRUE(*first.result());
    EXPECT_TRUE(*second.result());
    EXPECT_TRUE(probe(store->imports()).inFlightImportPackages().isEmpty());
    EXPECT_TRUE(probe(store->imports()).inFlightImportPackageData().isEmpty());
    QStringList names;
    ASSERT_TRUE(refreshProjectList(*store, false));
    for (const ProjectSummary& s : store->projectSummaries())
        names.append(s.projectName);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Spring show"), QStringLiteral("Spring show (2)")}));
    ASSERT_TRUE(waitUntil([&] { return !store->importFinalizationStatus().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
}

// Two imports of one package the process ends during their shared parse hold nothing once
// the parse's queued result is dropped with the event loop and the store has gone.
TEST(StorePackageImport, ImportsTheProcessEndsDuringTheirParseHoldNothing)
{
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "needs the leak checker of the sanitizer build";
#else
    StoreEnvironment env;
    auto store = env.makeStore();
    const QByteArray package = fullSampleProject().write();
    store->imports().importProjectPackage(package);
    store->imports().importProjectPackage(package);
    ASSERT_EQ(probe(store->imports()).inFlightImportPackages().size(), 1);

    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);  // as an ending process drops them
    store.reset();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// --- Refused imports: one error toast, nothing changed --------------------------------

struct RefusalCase {
    const char* name;
    std::function<QByteArray()> package;
    const char* expectedText;  // start of the error toast's text
};

QByteArray withEntries(const std::function<void(QList<ZipEntry>&)>& change)
{
    QList<ZipEntry> entries = unpackZip(fullSampleProject().write());
    change(entries);
    return makeZip(entries);
}

QByteArray sixteenArtworkPortfolio()
{
    SampleProject sample = fullSampleProject();
    sample.project.kind = ProjectKind::portfolio;
    sample.project.catalogueKind.reset();
    sample.images.clear();
    QList<Artwork> artworks;
    for (int i = 0; i < 16; ++i) {
        Artwork a = sample.snapshot.artworks.images[4];
        a.id = QStringLiteral("many-%1").arg(i);
        a.sortIndex = i;
        artworks.append(a);
    }
    sample.snapshot.artworks.images = artworks;
    sample.snapshot.documentArtworkLinks.clear();
    return sample.write();
}

// The project open before an import: the full sample under ids of its own, so that the
// imported package's artworks are new to the store.
SampleProject currentProjectWithOwnIds()
{
    SampleProject current = fullSampleProject();
    current.project.id = QStringLiteral("current-project");
    current.project.projectName = QStringLiteral("Current");
    for (Artwork& a : current.snapshot.artworks.images)
        a.id.prepend(QStringLiteral("c-"));
    QHash<QString, QByteArray> images;
    for (auto it = current.images.cbegin(); it != current.images.cend(); ++it)
        images.insert(QStringLiteral("c-") + it.key(), it.value());
    current.images = images;
    current.snapshot.documentArtworkLinks.clear();
    return current;
}

class RefusedImport : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedImport, EndsInOneErrorToastWithDatabaseAndMediaUnchanged)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    SampleProject current = currentProjectWithOwnIds();
    seedProject(env, *store, current);

    const auto mediaBefore = folderListing(env.media->directory());
    const QStringList projectsBefore = storedProjectNames(env);
    const StudioSnapshot snapshotBefore = store->snapshot();
    const Project projectBefore = store->project();
    const auto overridesBefore = sortedOverrides(env.repository->allLabelOverrides());

    ToastLog log(*store);
    const Task<bool> road = store->imports().importProjectPackage(GetParam().package());
    ASSERT_TRUE(awaitTask(road));
    EXPECT_FALSE(*road.result());
    EXPECT_EQ(log.count(ToastStyle::error), 1);
    ASSERT_FALSE(log.toasts.isEmpty());
    EXPECT_EQ(log.toasts.last().style, ToastStyle::error);
    EXPECT_TRUE(log.toasts.last().text.in(QStringLiteral("en")).startsWith(QString::fromUtf8(GetParam().expectedText)))
        << log.toasts.last().text.in(QStringLiteral("en")).toStdString();
    EXPECT_FALSE(store->isImportingProjectPackage());
    EXPECT_TRUE(probe(store->imports()).inFlightImportPackages().isEmpty());

    EXPECT_EQ(folderListing(env.media->directory()), mediaBefore);
    EXPECT_EQ(storedProjectNames(env), projectsBefore);
    EXPECT_EQ(sortedOverrides(env.repository->allLabelOverrides()), overridesBefore);
    EXPECT_EQ(store->project(), projectBefore);
    EXPECT_EQ(store->snapshot(), snapshotBefore);
    EXPECT_EQ(env.defaults->stringValue(QStringLiteral("quorvane.currentProjectId")), projectBefore.id);
    EXPECT_FALSE(store->importFinalizationStatus().has_value());
}

const char* kInvalid = "This file could not be imported. Please make sure it is a valid .quorvane file exported from Quorvane.\n";

INSTANTIATE_TEST_SUITE_P(
    Packages, RefusedImport,
    ::testing::Values(
        RefusalCase{"NotAPackage", [] { return QByteArray("this is not a package at all"); }, kInvalid},
        RefusalCase{"ImageMissing",
                    [] {
                        return withEntries([](QList<ZipEntry>& e) {
                            setEntry(e, QStringLiteral("media/original/artwork-1.jpg"), std::nullopt);
                        });
                    },
                    kInvalid},
        RefusalCase{"ImageNotAnImage",
                    [] {
                        return withEntries([](QList<ZipEntry>& e) {
                            setEntry(e, QStringLiteral("media/original/artwork-1.jpg"), QByteArray("#!/bin/sh\n"));
                        });
                    },
                    kInvalid},
        RefusalCase{"EscapingImageName",
                    [] {
                        return withEntries([](QList<ZipEntry>& e) {
                            e.append(ZipEntry{QStringLiteral("media/original/../../../escape.jpg"),
                                              makeImage(QStringLiteral("jpeg"), 8, 8), true, std::nullopt});
                        });
                    },
                    kInvalid},
        RefusalCase{"ManifestNotJson",
                    [] {
                        return withEntries([](QList<ZipEntry>& e) {
                            setEntry(e, QStringLiteral("manifest.json"), QByteArray("{\"format\": "));
                        });
                    },
                    kInvalid},
        // 100 three-byte letters: a valid identifier whose media file name the file
        // system refuses.
        RefusalCase{"IdentifierTooLongForAFileName",
                    [] { return packageWithArtworkId(QString(100, QChar(0x5B57))); },
                    "This file could not be imported. Please make sure it is a valid .quorvane file exported from "
                    "Quorvane.\nThe file name is not valid."},
        RefusalCase{"PortfolioOverTheLimit", [] { return sixteenArtworkPortfolio(); }, "Limit reached: 15 artworks."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A good package that cannot be imported here is not called invalid: the toast names the
// cause, and nothing changes.
struct ImportCause {
    const char* name;
    bool otherProgramHoldsTheData;
    // Puts the media folder on a small disk made full or read-only; false when this machine
    // cannot mount one.
    std::function<bool(StoreEnvironment&, std::optional<SmallFileSystem>&)> mediaDisk;
    const char* causeKey;
};

class ImportMeetingACause : public ::testing::TestWithParam<ImportCause> {};

TEST_P(ImportMeetingACause, SaysTheCauseAndChangesNothing)
{
    StoreEnvironment env;
    std::optional<SmallFileSystem> disk;
    if (GetParam().mediaDisk && !GetParam().mediaDisk(env, disk))
        GTEST_SKIP() << "no small file system can be mounted here";
    auto store = env.makeStore();
    ASSERT_TRUE(waitForSavesToSettle(*store));
    std::optional<DatabaseHolder> otherProgram;
    if (GetParam().otherProgramHoldsTheData) {
        env.repository->limitWaitForOtherPrograms(100);
        otherProgram.emplace(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(otherProgram->holds()) << otherProgram->failure().toStdString();
    }
    const auto mediaBefore = folderListing(env.media->directory());

    ToastLog log(*store);
    const Task<bool> road = store->imports().importProjectPackage(fullSampleProject().write());
    ASSERT_TRUE(awaitTask(road));
    EXPECT_FALSE(*road.result());
    ASSERT_EQ(log.count(ToastStyle::error), 1);
    EXPECT_EQ(log.toasts.last().text.in(QStringLiteral("en")), QStringLiteral("This file could not be imported.\n")
                                          + localizedString(QString::fromLatin1(GetParam().causeKey), QStringLiteral("en")));
    EXPECT_EQ(folderListing(env.media->directory()), mediaBefore);
    if (otherProgram) {
        EXPECT_TRUE(otherProgram->letGo());
    }
    EXPECT_TRUE(storedProjectNames(env).isEmpty());
}

// The media folder on a small disk of its own, laid out as the store makes it.
bool mediaOnASmallDisk(StoreEnvironment& env, std::optional<SmallFileSystem>& disk)
{
    disk.emplace(env.media->directory(), 64 * 1024);
    if (!disk->mounted())
        return false;
    FilesMediaStore layout(env.media->directory());
    return true;
}

INSTANTIATE_TEST_SUITE_P(
    StorePackageImport, ImportMeetingACause,
    ::testing::Values(
        ImportCause{"AnotherProgramHoldsTheData", true, nullptr, "storage.database.busy.refused"},
        ImportCause{"TheDiskIsFull", false,
                    [](StoreEnvironment& env, std::optional<SmallFileSystem>& disk) {
                        return mediaOnASmallDisk(env, disk) && disk->fill();
                    },
                    "storage.write.disk_full"},
        ImportCause{"TheMediaFolderIsReadOnly", false,
                    [](StoreEnvironment& env, std::optional<SmallFileSystem>& disk) {
                        return mediaOnASmallDisk(env, disk) && disk->makeReadOnly();
                    },
                    "storage.write.not_writable"}),
    [](const ::testing::TestParamInfo<ImportCause>& info) { return std::string(info.param.name); });

// Two imports of the same bytes share one read of the package. The first fails once it has
// read it (another program holds the data); the other program then lets go, and the second
// imports the package from its own copy.
TEST(StorePackageImport, TheSecondOfTwoImportsOfTheSameBytesGoesOnWhenTheFirstFails)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    ASSERT_TRUE(waitForSavesToSettle(*store));
    env.repository->limitWaitForOtherPrograms(100);
    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    QObject::connect(store.get(), &AppStore::errorToastChanged, store.get(), [&] {
        if (store->errorToast() && store->errorToast()->style == ToastStyle::error) {
            EXPECT_TRUE(writer.letGo());
        }
    });
    ToastLog log(*store);
    const QByteArray package = fullSampleProject().write();
    const Task<bool> first = store->imports().importProjectPackage(package);
    const Task<bool> second = store->imports().importProjectPackage(package);
    ASSERT_TRUE(awaitTask(first));
    ASSERT_TRUE(awaitTask(second));
    EXPECT_FALSE(*first.result());
    EXPECT_TRUE(*second.result());
    EXPECT_EQ(log.count(ToastStyle::error), 1);
    EXPECT_EQ(log.toasts.last().style, ToastStyle::success);
    ASSERT_TRUE(refreshProjectList(*store, false));
    ASSERT_EQ(store->projectSummaries().size(), 1);
    EXPECT_EQ(store->projectSummaries().first().projectName, QStringLiteral("Spring show"));
    ASSERT_TRUE(waitUntil([&] { return !store->importFinalizationStatus().has_value(); }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
}

TEST(StorePackageImport, AFailedWriteRemovesThePlacedImagesAndRestoresTheCurrentProject)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    SampleProject current = currentProjectWithOwnIds();
    seedProject(env, *store, current);

    // The database refuses any new project: the write fails after the images were placed.
    env.refuseInserts("projects");
    const auto mediaBefore = folderListing(env.media->directory());
    const QStringList projectsBefore = storedProjectNames(env);
    const StudioSnapshot snapshotBefore = store->snapshot();
    const Project projectBefore = store->project();
    const BackupReminderState reminderBefore = store->backupReminderState();

    bool imagesWerePlaced = false;
    QObject::connect(store.get(), &AppStore::errorToastChanged, [&] {
        if (store->errorToast() && store->errorToast()->text.in(QStringLiteral("en")).contains(QStringLiteral("Importing CV/Bio")))
            imagesWerePlaced = !env.media->originalFileURL(QStringLiteral("artwork-0")).isEmpty();
    });
    ToastLog log(*store);
    const Task<bool> road = store->imports().importProjectPackage(fullSampleProject().write());
    ASSERT_TRUE(awaitTask(road));
    EXPECT_FALSE(*road.result());
    EXPECT_TRUE(imagesWerePlaced);
    EXPECT_EQ(log.count(ToastStyle::error), 1);
    EXPECT_EQ(log.count(ToastStyle::success), 0);
    EXPECT_EQ(folderListing(env.media->directory()), mediaBefore);
    EXPECT_EQ(storedProjectNames(env), projectsBefore);
    EXPECT_EQ(store->project(), projectBefore);
    EXPECT_EQ(store->snapshot(), snapshotBefore);
    EXPECT_EQ(store->backupReminderState(), reminderBefore);
    EXPECT_EQ(env.defaults->stringValue(QStringLiteral("quorvane.currentProjectId")), projectBefore.id);
    EXPECT_FALSE(store->importFinalizationStatus().has_value());
}

// An edit of the imported project while its database write runs, and the write fails: the
// project is as if never imported, and nothing edited meanwhile is stored under its name.
TEST(StorePackageImport, EditsDuringAFailingWriteStoreNoProject)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    SampleProject current = currentProjectWithOwnIds();
    seedProject(env, *store, current);
    // Only the import writes label overrides: it fails, a section save would not.
    env.refuseInserts("label_overrides");
    const QStringList projectsBefore = storedProjectNames(env);
    const QString before = store->project().id;

    // The import's write waits behind this until the edit is made.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool writeHeld = false;
    QObject::connect(store.get(), &AppStore::projectChanged, store.get(), [&] {
        if (!writeHeld && store->project().id != before) {
            writeHeld = true;
            env.repository->dbQueue().async([released] { released.wait(); });
        }
    });
    const Task<bool> road = store->imports().importProjectPackage(fullSampleProject().write());
    ASSERT_TRUE(waitUntil([&] { return writeHeld; }));
    ASSERT_TRUE(store->setProjectTitle(QStringLiteral("Typed while the import is written")));
    env.clock->advance(5);  // past every save delay
    QCoreApplication::processEvents();
    release.set_value();

    ASSERT_TRUE(awaitTask(road));
    EXPECT_FALSE(*road.result());
    EXPECT_EQ(store->project().id, before);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    store->flushPendingSaves(true);
    store->saves().drainSaveQueue();
    EXPECT_EQ(storedProjectNames(env), projectsBefore);
}

// An import whose database write waits until released, with the project title typed
// into the imported project meanwhile: the edit is parked until the write ends.
struct HeldImportWrite {
    explicit HeldImportWrite(bool failingWrite)
    {
        current = currentProjectWithOwnIds();
        seedProject(env, *store, current);
        if (failingWrite)
            env.refuseInserts("label_overrides");  // only the import writes them
        projectsBefore = storedProjectNames(env);
        const QString before = store->project().id;
        QObject::connect(store.get(), &AppStore::projectChanged, store.get(), [this, before] {
            if (importedId.isEmpty() && store->project().id != before) {
                importedId = store->project().id;
                env.repository->dbQueue().async([held = released] { held.wait(); });
            }
        });
        road = store->imports().importProjectPackage(fullSampleProject().write());
        EXPECT_TRUE(waitUntil([&] { return !importedId.isEmpty(); }));
        EXPECT_TRUE(store->setProjectTitle(typedTitle));
        env.clock->advance(5);  // past every save delay
        QCoreApplication::processEvents();
    }

    // Runs `operation`, letting the write go from another thread once it has begun: the
    // operation may wait for the write on this thread.
    void releaseDuring(const std::function<void()>& operation)
    {
        std::promise<void> begun;
        std::thread releaser([this, begun = begun.get_future()]() mutable {
            begun.wait();
            release.set_value();
        });
        begun.set_value();
        operation();
        releaser.join();
    }

    const QString typedTitle = QStringLiteral("Typed while the import is written");
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    SampleProject current;
    QStringList projectsBefore;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QString importedId;
    Task<bool> road;
};

// The program quits while the import's write runs: the write is waited for, and what was
// typed into the imported project meanwhile is stored with it.
TEST(StorePackageImport, AQuitDuringTheWriteStoresTheEditsMadeMeanwhile)
{
    HeldImportWrite held(false);
    held.releaseDuring([&] { held.store->saves().flushOnExit(); });
    held.store.reset();  // the program ends: no report of the write comes any more
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(held.env.stored(held.importedId).first.projectTitle, held.typedTitle);
    EXPECT_TRUE(held.env.storedProjectIds().contains(held.importedId));
}

// The program quits while the import still places its images: the quit waits for it, and
// the imported project is stored with them.
TEST(StorePackageImport, AQuitWhileTheImportPlacesItsImagesStoresIt)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    const QString placing = localizedString(QStringLiteral("import.toast.step.hydrating"), store->currentUILanguage());
    const Task<bool> road = store->imports().importProjectPackage(fullSampleProject().write());
    ASSERT_TRUE(waitUntil([&] { return store->errorToast() && store->errorToast()->text.in(QStringLiteral("en")).contains(placing); }));
    EXPECT_EQ(quitAnswering(*store, [] {}), 0);
    store.reset();  // the program ends
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(env.storedProjectIds().size(), 1);
    for (const QString& artwork : fullSampleProject().images.keys())
        EXPECT_FALSE(env.media->originalFileURL(artwork).isEmpty()) << artwork.toStdString();
}

// The program quits while another program reads the database and the import's write waits
// for it: the quit waits as briefly as for any write, and its window says that the import is
// what waits, since quitting anyway drops it. The other program letting go stores it.
TEST(StorePackageImport, AQuitWhileTheImportWaitsForAnotherProgramSaysSoAndWaitsOnlyBriefly)
{
    for (const bool quitAnyway : {false, true}) {
        SCOPED_TRACE(quitAnyway ? "quit anyway" : "the other program lets go");
        StoreEnvironment env;
        auto store = env.makeStore();
        DatabaseHolder reader(env.dir.filePath(QStringLiteral("quorvane.sqlite")),
                              QStringLiteral("BEGIN; SELECT count(*) FROM projects;"));
        ASSERT_TRUE(reader.holds()) << reader.failure().toStdString();
        const QString before = store->project().id;
        const Task<bool> road = store->imports().importProjectPackage(fullSampleProject().write());
        // The apply step shows the imported project and hands its write to the save queue.
        ASSERT_TRUE(waitUntil([&] { return store->project().id != before; }, 30000));
        const QString importedId = store->project().id;
        const int waitsBefore = env.repository->database().lockWaits();

        bool saidTheImportWaits = false;
        int waitsUntilShown = 0;
        EXPECT_EQ(quitAnswering(*store,
                                [&] {
                                    saidTheImportWaits = store->isImportWaitingForOtherProgram();
                                    waitsUntilShown = env.repository->database().lockWaits() - waitsBefore;
                                    if (quitAnyway)
                                        store->quitWithoutWaitingForOtherProgram();
                                    else
                                        EXPECT_TRUE(reader.letGo());
                                }),
                  1);
        EXPECT_TRUE(saidTheImportWaits);
        // Three tries of a second each at most, not of the usual five.
        EXPECT_LE(waitsUntilShown, 3 * 1000 / SQLiteDatabase::kLockWaitStepMs + 30);
        EXPECT_FALSE(store->isWaitingForOtherProgram());
        EXPECT_FALSE(store->isImportWaitingForOtherProgram());
        ASSERT_TRUE(awaitTask(road));
        EXPECT_EQ(*road.result(), !quitAnyway);
        EXPECT_TRUE(reader.letGo());
        EXPECT_EQ(env.storedProjectIds().contains(importedId), !quitAnyway);
        EXPECT_EQ(env.media->originalFileURL(QStringLiteral("artwork-0")).isEmpty(), quitAnyway);
    }
}

// Deleting the imported project, deleting all data or duplicating the project while its
// write runs: the operation waits for the write, and nothing parked meanwhile brings a
// removed project back or stores a project that never was.
struct RemovalDuringImportWrite {
    const char* name;
    bool failingWrite;
    std::function<void(AppStore&)> operation;
    bool keepsProjectsBefore;  // otherwise nothing is left
};

class RemovalDuringImport : public ::testing::TestWithParam<RemovalDuringImportWrite> {};

TEST_P(RemovalDuringImport, LeavesNoProjectOfTheImport)
{
    HeldImportWrite held(GetParam().failingWrite);
    AppStore& store = *held.store;
    held.releaseDuring([&] { GetParam().operation(store); });
    ASSERT_TRUE(awaitTask(held.road));
    ASSERT_TRUE(waitForSavesToSettle(store));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    store.flushPendingSaves(true);
    store.saves().drainSaveQueue();
    EXPECT_FALSE(held.env.storedProjectIds().contains(held.importedId));
    EXPECT_EQ(storedProjectNames(held.env), GetParam().keepsProjectsBefore ? held.projectsBefore : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    StorePackageImport, RemovalDuringImport,
    ::testing::Values(
        RemovalDuringImportWrite{"DeleteTheImportedProject", false,
                                 [](AppStore& s) { EXPECT_TRUE(s.deleteCurrentProject()); }, true},
        RemovalDuringImportWrite{"DeleteAllData", false, [](AppStore& s) { s.deleteAllData(); }, false},
        // The write fails: there is no project to copy once it has ended.
        RemovalDuringImportWrite{"DuplicateWhileTheWriteFails", true,
                                 [](AppStore& s) { EXPECT_FALSE(s.duplicateCurrentProject()); }, true}),
    [](const ::testing::TestParamInfo<RemovalDuringImportWrite>& info) { return std::string(info.param.name); });

// An image of the imported project is replaced while the import's write runs, and the
// write fails. The replacement's files are placed behind the write, before or after the
// import takes its own back: the import removes none of them (also when they have the
// name of its own original), and they stay marked, so the next start removes them since no
// record names them.
struct ReplacementDuringFailingImport {
    const char* name;
    const char* imageType;  // "jpeg" is the type of the package's own original
    bool placedBeforeTheImportTakesItsOwnBack;
};

class ReplacementDuringImport : public ::testing::TestWithParam<ReplacementDuringFailingImport> {};

TEST_P(ReplacementDuringImport, LeavesItsFilesMarkedForTheNextStart)
{
    const ReplacementDuringFailingImport& param = GetParam();
    HeldImportWrite held(true);
    AppStore& store = *held.store;
    const FilesMediaStore& media = *held.env.media;
    const QString id = QStringLiteral("artwork-0");
    const QStringList importedOriginal = media.originalFileURL(id);
    ASSERT_EQ(importedOriginal.size(), 1);
    // Queued behind the import's write: the replacement's files then wait for its report.
    std::optional<HeldSaveQueue> afterTheWrite;
    if (!param.placedBeforeTheImportTakesItsOwnBack)
        afterTheWrite.emplace(store);

    const QByteArray replacement = makeImage(QString::fromLatin1(param.imageType), 40, 30);
    bool replaced = false;
    store.replaceArtworkImage(id, replacement, [&] { replaced = true; });
    ASSERT_TRUE(waitUntil([&] {
        const auto& images = store.snapshot().artworks.images;
        return std::any_of(images.begin(), images.end(), [&](const Artwork& a) {
            return a.id == id && a.originalByteSize == replacement.size();
        });
    }));
    held.release.set_value();
    if (param.placedBeforeTheImportTakesItsOwnBack)
        probe(store.saves()).saveQueue().sync([] {});  // the write fails and the files are placed
    ASSERT_TRUE(awaitTask(held.road));
    EXPECT_FALSE(*held.road.result());
    afterTheWrite.reset();
    ASSERT_TRUE(waitUntil([&] { return replaced; }));
    ASSERT_TRUE(waitForSavesToSettle(store));
    store.saves().drainSaveQueue();

    const QStringList originals = media.originalFileURL(id);
    ASSERT_EQ(originals.size(), 1);
    EXPECT_EQ(originals.first() == importedOriginal.first(), QByteArray(param.imageType) == "jpeg");
    EXPECT_EQ(readFile(originals.first()), replacement);
    const QString web = media.directory() + QLatin1Char('/') + id + QStringLiteral("_web_v1.jpg");
    EXPECT_TRUE(QFileInfo::exists(web));
    EXPECT_TRUE(media.placedOriginalIDs().contains(id));

    auto repository = held.env.repository;
    media.removeImportLeftovers([&](const QString& artworkId) {
        return repository->onQueue([&] {
            return repository->fetchSingleText(QStringLiteral("SELECT id FROM artworks WHERE id = ? LIMIT 1"),
                                               {artworkId});
        }).has_value();
    });
    EXPECT_EQ(QDir(media.directory()).entryList({id + QLatin1Char('*'), QLatin1Char('.') + id + QLatin1Char('*')},
                                                QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_TRUE(media.placedOriginalIDs().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    StorePackageImport, ReplacementDuringImport,
    ::testing::Values(ReplacementDuringFailingImport{"SameNamePlacedFirst", "jpeg", true},
                      ReplacementDuringFailingImport{"OtherNamePlacedFirst", "png", true},
                      ReplacementDuringFailingImport{"SameNamePlacedAfter", "jpeg", false},
                      ReplacementDuringFailingImport{"OtherNamePlacedAfter", "png", false}),
    [](const ::testing::TestParamInfo<ReplacementDuringFailingImport>& info) { return std::string(info.param.name); });

// A backup of a project still stored is imported while another write holds the database:
// comparing the packaged images with the stored ones waits off the interface thread, whose
// event loop runs meanwhile. The hold ends by itself at a ceiling only a blocked interface
// thread reaches.
TEST(StorePackageImport, ThePreparationReadsTheStorageOffTheInterfaceThread)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    SampleProject stored = currentProjectWithOwnIds();
    seedProject(env, *store, stored);
    const std::optional<QByteArray> package = store->exports().exportProjectPackage();
    ASSERT_TRUE(package.has_value());

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto holding = std::make_shared<std::atomic<bool>>(false);
    bool ranWhileHeld = false;
    QObject::connect(store.get(), &AppStore::errorToastChanged, store.get(), [&] {
        if (holding->load() || !store->errorToast() || !store->errorToast()->text.in(QStringLiteral("en")).contains(QStringLiteral("Importing artworks")))
            return;
        // The preparation comes next: the database is held from now on.
        holding->store(true);
        env.repository->dbQueue().async([released, holding] {
            released.wait_for(std::chrono::seconds(15));
            holding->store(false);
        });
        QTimer::singleShot(0, store.get(), [&] {
            ranWhileHeld = holding->load();
            release.set_value();
        });
    });
    const Task<bool> road = store->imports().importProjectPackage(*package);
    ASSERT_TRUE(awaitTask(road, 60000));
    EXPECT_TRUE(*road.result());
    EXPECT_TRUE(ranWhileHeld);
}


// --- Export ---------------------------------------------------------------------------

TEST(StorePackageExport, AFailedExportIsShownAndDoesNotCountAsABackup)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    SampleProject sample = fullSampleProject();
    seedProject(env, *store, sample);
    const BackupReminderState reminderBefore = store->backupReminderState();
    const auto exportedBefore = store->lastProjectDataExportAt();
    probe(*store).publishSnapshot([](StudioSnapshot& s) {  // a picture whose file is gone
        Artwork lost = s.artworks.images[0];
        lost.id = QStringLiteral("lost");
        lost.imagePath = QStringLiteral("/nowhere/lost_orig.jpg");
        s.artworks.images.append(lost);
    });
    ToastLog log(*store);
    EXPECT_FALSE(store->exports().exportProjectPackage().has_value());
    ASSERT_EQ(log.toasts.size(), 1);
    EXPECT_EQ(log.toasts[0].style, ToastStyle::error);
    EXPECT_EQ(log.toasts[0].text.in(QStringLiteral("en")), QStringLiteral("Round-trip failed: could not export package."));
    EXPECT_EQ(store->backupReminderState(), reminderBefore);
    EXPECT_EQ(store->lastProjectDataExportAt(), exportedBefore);
    EXPECT_FALSE(env.defaults->contains(QStringLiteral("quorvane.projectData.lastExportAt")));
}

// A backup started while a write holds the database takes the titles as the user set them,
// the one still waiting to be written included, without a read on the interface thread.
TEST(StorePackageExport, TheBackupTakesTheTitlesFromMemoryWithoutWaitingForAHeldWrite)
{
    StoreEnvironment env;
    const auto labels = std::make_shared<HeldLabelRepository>(env.repository);
    AppStore store(env.repository, labels, env.media, QStringLiteral("en"), *env.defaults, env.clock);
    SampleProject sample = fullSampleProject();
    seedProject(env, store, sample);  // the project's load brings the stored titles

    labels->hold();
    const int before = labels->interfaceCalls.load();
    ASSERT_TRUE(store.writeSectionTitle({{"bio", "pdf.biography.title"}}, "de", "Leben"));
    const QString path = env.dir.filePath(QStringLiteral("backup.quorvane"));
    const Task<PackageWriteOutcome> backup = store.exports().exportProjectPackageToFile(path, {}, CancellationFlag{});
    EXPECT_EQ(labels->interfaceCalls.load(), before);
    ASSERT_TRUE(waitUntil([&] { return backup.isFinished(); }));
    EXPECT_EQ(backup.result().value_or(PackageWriteOutcome::failed), PackageWriteOutcome::written);
    labels->release();

    QList<LabelOverrideEntry> expected = sample.labelOverrides;
    expected.append(LabelOverrideEntry{"bio", "de", "pdf.biography.title", "Leben"});
    EXPECT_EQ(sortedOverrides(QuorvaneTransferService().importProjectFile(path).labelOverrides), sortedOverrides(expected));
    store.saves().drainSaveQueue();
    env.reopenRepository();
    EXPECT_EQ(sortedOverrides(env.repository->allLabelOverrides()), sortedOverrides(expected));
}

TEST(StorePackageExport, TheBackupStreamsIntoItsFileWithProgressAndAnyOtherEndLeavesTheFileAlone)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    SampleProject sample = fullSampleProject();
    seedProject(env, *store, sample);
    // artwork-3 lives only as bytes in the database: the worker reads them there.
    const QStringList tiffFiles = env.media->originalFileURL(QStringLiteral("artwork-3"));
    ASSERT_EQ(tiffFiles.size(), 1);
    ASSERT_TRUE(QFile::remove(tiffFiles.first()));
    ASSERT_TRUE(store->openProject(sample.project.id));
    const BackupReminderState reminderBefore = store->backupReminderState();
    const auto exportedBefore = store->lastProjectDataExportAt();
    const QString path = env.dir.filePath(QStringLiteral("backup.quorvane"));
    const auto write = [&](std::function<void(double)> progress, const CancellationFlag& cancel = {}) {
        const Task<PackageWriteOutcome> task = store->exports().exportProjectPackageToFile(path, std::move(progress), cancel);
        EXPECT_TRUE(waitUntil([&] { return task.isFinished(); }));
        return task.result().value_or(PackageWriteOutcome::failed);
    };
    const auto backupFolder = [&] {
        return QDir(env.dir.path()).entryList({QStringLiteral("backup*")}, QDir::Files | QDir::Hidden);
    };

    // Written whole, with a rising fraction up to 1; the reader finds the package that
    // the in-memory writer gives.
    QList<double> fractions;
    ToastLog log(*store);
    EXPECT_EQ(write([&](double f) { fractions.append(f); }), PackageWriteOutcome::written);
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_NEAR(fractions.last(), 1.0, 1e-9);
    const std::optional<QByteArray> written = readFile(path);
    ASSERT_TRUE(written.has_value());
    const std::optional<QByteArray> inMemory = store->exports().exportProjectPackage();
    ASSERT_TRUE(inMemory.has_value());
    const QuorvaneTransferService reader;
    const ImportedProjectPackage fromFile = reader.importProjectFile(path);
    const ImportedProjectPackage fromBytes = reader.importProject(*inMemory);
    EXPECT_EQ(fromFile.project, fromBytes.project);
    EXPECT_EQ(fromFile.snapshot, fromBytes.snapshot);
    EXPECT_EQ(fromFile.mediaByArtworkId, fromBytes.mediaByArtworkId);
    EXPECT_EQ(fromFile.mediaByArtworkId.value(QStringLiteral("artwork-3")), sample.images.value(QStringLiteral("artwork-3")));
    EXPECT_EQ(log.toasts.size(), 0);

    // Cancelled: the earlier file stays, silently.
    const CancellationFlag cancelled;
    cancelled.cancel();
    EXPECT_EQ(write({}, cancelled), PackageWriteOutcome::cancelled);
    EXPECT_EQ(readFile(path), written);
    EXPECT_EQ(log.toasts.size(), 0);

    // Failed (an image gone): the error toast, the earlier file as it was, no temporary
    // file left beside it, the project untouched.
    probe(*store).publishSnapshot([](StudioSnapshot& s) {  // a picture whose file is gone
        Artwork lost = s.artworks.images[0];
        lost.id = QStringLiteral("lost");
        lost.imagePath = QStringLiteral("/nowhere/lost_orig.jpg");
        s.artworks.images.append(lost);
    });
    const StudioSnapshot snapshotBefore = store->snapshot();
    EXPECT_EQ(write({}), PackageWriteOutcome::failed);
    ASSERT_EQ(log.toasts.size(), 1);
    EXPECT_EQ(log.toasts[0].text.in(QStringLiteral("en")), QStringLiteral("Round-trip failed: could not export package."));
    EXPECT_EQ(readFile(path), written);
    EXPECT_EQ(backupFolder(), QStringList{QStringLiteral("backup.quorvane")});
    EXPECT_EQ(store->snapshot(), snapshotBefore);
    // The store records no backup on any of these roads: its caller records a written one.
    EXPECT_EQ(store->backupReminderState(), reminderBefore);
    EXPECT_EQ(store->lastProjectDataExportAt(), exportedBefore);
}

}  // namespace
}  // namespace quorvane
