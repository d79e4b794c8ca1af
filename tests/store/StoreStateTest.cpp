/*
 * Drives an AppStore built on a StoreEnvironment and compares what it holds in memory with what
 * reaches the settings and the database. Most tests seed the environment first, since a store
 * takes in settings when it is made and stored titles at bootstrap, then call setters and read the
 * result back. The probes reach internal state such as the refresh log, the caches and the
 * counters, either to set a premise or to check an effect that has no public reading. Time comes
 * from the environment's clock where thresholds matter, and queued writes are drained before the
 * database is read. The signal test stands apart: it uses no store and changes handlers that
 * belong to the whole process.
 */
#include "common/SnapshotEdits.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/Thumbnails.h"
#include "store/StoreTestSupport.h"
#include "store/TerminationSignals.h"

#include "model/LocalizedStrings.h"
#include "platform/ProcessInfo.h"
#include "store/BackupReminders.h"
#include "store/CurrentProject.h"
#include "store/CopyRemap.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>

namespace quorvane {
namespace {

using test::HeldLabelRepository;
using test::StoreEnvironment;
using test::waitForSavesToSettle;
using test::waitUntil;

using Refreshes = QList<std::pair<SaveSection, QString>>;

// The order cv, bio, statement is part of the expectation, because lists compare element by
// element.
Refreshes threeRefreshes(const QString& reason)
{
    return {{SaveSection::cv, reason}, {SaveSection::bio, reason}, {SaveSection::statement, reason}};
}

// Nothing is seeded and bootstrapWorkspace is not called, so every value here comes from making
// the store alone. A current project already exists in memory at that point, while the list of
// project summaries is still empty.
TEST(StoreInit, FirstStartDefaults)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    EXPECT_EQ(store->themeMode(), ThemeMode::dark);
    EXPECT_EQ(store->exportOptions(), ExportOptions{});
    EXPECT_EQ(store->project().id, QStringLiteral("single"));
    EXPECT_EQ(store->project().projectName, QStringLiteral("Portfolio"));
    EXPECT_TRUE(store->isProjectShellActive());
    EXPECT_TRUE(store->projectSummaries().isEmpty());
    EXPECT_FALSE(store->isOnboardingNavigationRevealed());
    // Stops the test if the document is missing, as the next line reads element 0. The document's
    // id is built around the project's id "single".
    ASSERT_EQ(store->snapshot().documents.size(), 1);
    EXPECT_EQ(store->snapshot().documents[0].id, QStringLiteral("doc:single:default"));
    EXPECT_EQ(store->backupReminderState(), BackupReminderState{});
    // Taking in settings that match the defaults asks for no thumbnail refresh. A restored locale
    // or format that differs does, as RestoresStoredSettings shows.
    EXPECT_TRUE(probe(store->thumbnails()).thumbnailRefreshLog()->documents.isEmpty());
    // The restored options are written back.
    EXPECT_EQ(env.defaults->stringValue(QStringLiteral("quorvane.export.locale")), QStringLiteral("en"));
    EXPECT_EQ(env.defaults->boolValue(QStringLiteral("quorvane.export.includeCV")), true);
}

// Each case writes raw settings, makes a store and checks what it took from them. The refresh log
// is read as well, since restoring a changed export option already counts as a change.
TEST(StoreInit, RestoresStoredSettings)
{
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> stored;
        std::function<void(AppStore&)> check;
    };
    const QList<Case> cases = {
        {"locale trimmed", [](UserDefaults& d) { d.setString("quorvane.export.locale", " fr \n"); },
         [](AppStore& s) {
             // Surrounding blanks and line ends are dropped, so " fr \n" becomes "fr". That
             // differs from the first start's "en", hence the three refreshes expected next.
             EXPECT_EQ(s.exportOptions().exportLocale, QStringLiteral("fr"));
             EXPECT_EQ(probe(s.thumbnails()).thumbnailRefreshLog()->documents, threeRefreshes("export_locale_changed"));
         }},
        {"empty locale takes the UI language",
         [](UserDefaults& d) {
             d.setString("quorvane.export.locale", "");
             d.setString("quorvane.uiLanguage", "de");
         },
         [](AppStore& s) {
             EXPECT_EQ(s.exportOptions().exportLocale, QStringLiteral("de"));
             EXPECT_EQ(s.uiLanguage(), QStringLiteral("de"));
             EXPECT_EQ(s.currentUILanguage(), QStringLiteral("de"));
         }},
        {"only exact letter", [](UserDefaults& d) { d.setString("quorvane.export.format", "Letter"); },
         [](AppStore& s) { EXPECT_EQ(s.exportOptions().format, PdfFormat::a4); }},
        {"letter", [](UserDefaults& d) { d.setString("quorvane.export.format", "letter"); },
         [](AppStore& s) {
             // The stored word is matched with its case: "letter" gives the letter format, while
             // "Letter" in the case before falls back to a4.
             EXPECT_EQ(s.exportOptions().format, PdfFormat::letter);
             EXPECT_EQ(probe(s.thumbnails()).thumbnailRefreshLog()->documents, threeRefreshes("export_format_changed"));
         }},
        {"theme light", [](UserDefaults& d) { d.setString("quorvane.themeMode", "light"); },
         [](AppStore& s) { EXPECT_EQ(s.themeMode(), ThemeMode::light); }},
        {"theme Light", [](UserDefaults& d) { d.setString("quorvane.themeMode", "Light"); },
         [](AppStore& s) { EXPECT_EQ(s.themeMode(), ThemeMode::dark); }},
        {"flag of another type", [](UserDefaults& d) { d.setString("quorvane.export.includeCV", "false"); },
         [](AppStore& s) { EXPECT_TRUE(s.exportOptions().includeCV); }},
        {"edit titles waits for hydration", [](UserDefaults& d) { d.setBool("quorvane.editTitlesEnabled", true); },
         [](AppStore& s) {
             // The stored switch is not applied while the store is being made, and it must not be
             // overwritten either: bootstrapWorkspace reads it later and decides by the stored
             // titles. HydrationSettlesTheSwitchOnce covers that step.
             EXPECT_FALSE(s.isEditTitlesEnabled());
             EXPECT_EQ(s.defaults().boolValue("quorvane.editTitlesEnabled"), true);
         }},
        {"bad reminder state", [](UserDefaults& d) {
             // A state that cannot be decoded is dropped as a whole. Its count of 3 is readable by
             // itself, yet the store starts from 0 and not from a partly filled state.
             d.setData("quorvane.backupReminder.state.v1",
                       R"({"changesSinceLastExport":3,"strongReminderShown":false,"remindersEnabled":true,)"
                       R"("frequency":"weekly","remindBeforeLargeEdits":false,"sessionSignificantChanges":0})");
             // The export date has its own key, so it outlives the rejected state and fills
             // lastExportAt. The half second is exact in binary, which lets the check compare for
             // equality.
             d.setDouble("quorvane.projectData.lastExportAt", 1'700'000'000.5);
         },
         [](AppStore& s) {
             EXPECT_EQ(s.backupReminderState().changesSinceLastExport, 0);
             EXPECT_EQ(s.backupReminderState().lastExportAt, Instant::fromSecondsSince1970(1'700'000'000.5));
         }},
        {"primed sections", [](UserDefaults& d) {
             // The key ends in the project id, here "single", so the sections belong to one
             // project. Unknown names are skipped without losing the rest: "cv", "nonsense", "bio"
             // gives two sections.
             d.setStringList("quorvane.autosaveBadgePrimedSections.v1.single", {"cv", "nonsense", "bio"});
         },
         [](AppStore& s) {
             EXPECT_EQ(s.autosaveBadgePrimedSections(), (QSet<SaveSection>{SaveSection::cv, SaveSection::bio}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each case keeps one case's settings from reaching the next. The
        // settings must be written before makeStore, which is when they are read.
        StoreEnvironment env;
        c.stored(*env.defaults);
        auto store = env.makeStore();
        c.check(*store);
    }
}

// Takes one store through its setters in turn. The refresh log is cleared after each step that
// fills it, so that an expectation sees the refreshes of its own step only.
TEST(StoreSettings, AfterWriteActions)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    auto& d = *env.defaults;

    // An empty language and no language are stored differently: the first keeps the key with an
    // empty value and shows the system language, the second removes the key.
    store->setUiLanguage(QString());
    EXPECT_EQ(d.stringValue("quorvane.uiLanguage"), QString());
    EXPECT_EQ(store->currentUILanguage(), AppStore::systemUILanguage());
    store->setUiLanguage(std::nullopt);
    EXPECT_FALSE(d.contains("quorvane.uiLanguage"));

    // The mode is dark already. Removing the key first makes its return prove that the setter
    // writes even when the value does not change.
    d.remove("quorvane.themeMode");
    store->setThemeMode(ThemeMode::dark);  // unchanged value is still written
    EXPECT_EQ(d.stringValue("quorvane.themeMode"), QStringLiteral("dark"));
    EXPECT_TRUE(probe(store->thumbnails()).thumbnailRefreshLog()->documents.isEmpty());

    // The two directions differ: switching titles on here asks for no refresh, switching them off
    // refreshes all three documents.
    store->setIsEditTitlesEnabled(true);
    EXPECT_TRUE(probe(store->thumbnails()).thumbnailRefreshLog()->documents.isEmpty());
    store->setIsEditTitlesEnabled(false);
    EXPECT_EQ(probe(store->thumbnails()).thumbnailRefreshLog()->documents, threeRefreshes("pdf_labels_changed"));
    EXPECT_EQ(d.boolValue("quorvane.editTitlesEnabled"), false);
    probe(store->thumbnails()).thumbnailRefreshLog()->documents.clear();

    // Locale and format change in the same call, yet one set of three refreshes is expected, under
    // the locale's reason. A second set for the format would render the same documents twice.
    ExportOptions o = store->exportOptions();
    o.exportLocale = "it";
    o.format = PdfFormat::letter;
    o.showBiographyTitle = false;
    store->setExportOptions(o);
    EXPECT_EQ(probe(store->thumbnails()).thumbnailRefreshLog()->documents, threeRefreshes("export_locale_changed"));
    EXPECT_EQ(d.boolValue("quorvane.export.showBiographyTitle"), false);
    probe(store->thumbnails()).thumbnailRefreshLog()->documents.clear();
    // Neither the locale nor the format changes now, so no refresh may be logged although the
    // options are still written.
    o.includeTableOfContents = true;
    // An unset optional removes its key, which keeps "not chosen" apart from the false stored a
    // few lines above.
    o.showBiographyTitle.reset();
    store->setExportOptions(o);
    EXPECT_TRUE(probe(store->thumbnails()).thumbnailRefreshLog()->documents.isEmpty());
    EXPECT_FALSE(d.contains("quorvane.export.showBiographyTitle"));
    EXPECT_EQ(d.boolValue("quorvane.export.includeTableOfContents"), true);

    // The scope "statement" refreshes its own document only, while "cv-asset" refreshes all three.
    // The log therefore holds 1 + 3 = 4 entries, in the order of the calls.
    store->refreshThumbnailsForLabelScope(QStringLiteral("statement"));
    store->refreshThumbnailsForLabelScope(QStringLiteral("cv-asset"));
    Refreshes expected{{SaveSection::statement, "pdf_labels_changed"}};
    expected += threeRefreshes("pdf_labels_changed");
    EXPECT_EQ(probe(store->thumbnails()).thumbnailRefreshLog()->documents, expected);
}

// Error and success toasts share one slot, read through errorToast(), so each new toast replaces
// the one before. Only errors change lastErrorMessage.
TEST(StoreToasts, BuildersLocalizeFormatAndReplace)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    store->setUiLanguage(QStringLiteral("en"));

    // A key without a text is shown as the key itself, so a missing translation gives a visible
    // message and not an empty toast.
    store->showErrorToast(QStringLiteral("no.such.key"));
    // Taken as a copy, because the next toast replaces the one in the store and its id is compared
    // with this one.
    const ToastMessage first = *store->errorToast();
    EXPECT_EQ(first.text.in(QStringLiteral("en")), QStringLiteral("no.such.key"));
    EXPECT_EQ(first.style, ToastStyle::error);
    EXPECT_EQ(first.placement, ToastPlacement::top);
    EXPECT_FALSE(first.title);
    EXPECT_EQ(store->lastErrorMessage(), QStringLiteral("no.such.key"));
    // The same message shown again must get a new id, otherwise a repeated error could not be told
    // from the one already on screen.
    store->showErrorToast(QStringLiteral("no.such.key"));
    EXPECT_NE(store->errorToast()->id, first.id);

    const QString raw = localizedString(QStringLiteral("import.toast.found.cv"), QStringLiteral("en"));
    // The premise of both checks below: without a placeholder in the text, the result with an
    // argument and the one without would be equal and prove nothing.
    ASSERT_TRUE(raw.contains(QStringLiteral("%@")));
    store->showSuccessToast(QStringLiteral("import.toast.found.cv"));
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), raw);  // placeholder kept without arguments
    // The success toast took the shared slot but left the last error as it was.
    EXPECT_EQ(store->lastErrorMessage(), QStringLiteral("no.such.key"));
    // The argument takes the place of "%@", so the text carries "3" there.
    store->showSuccessToast(QStringLiteral("import.toast.found.cv"), ToastAction::openExportView, {3});
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QString(raw).replace(QStringLiteral("%@"), QStringLiteral("3")));
    EXPECT_EQ(store->errorToast()->action, ToastAction::openExportView);

    store->showErrorMessage(InterfaceText::verbatim(QString()));
    EXPECT_EQ(store->lastErrorMessage(), QString());
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), QString());
}

// The limit follows the kind of the current project: 15 for the portfolio the store starts with,
// none for a catalogue.
TEST(StoreLimits, PortfolioHoldsFifteenArtworks)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    struct Case {
        qint64 count;
        bool canAdd;
        qint64 remaining;
    };
    // The remaining slots stop at zero: 15 - 14 = 1, but a count of 20 gives 0 and not -5. Counts
    // above the limit are valid input, since a snapshot can hold more artworks than may be added.
    for (const Case& c : {Case{0, true, 15}, Case{14, true, 1}, Case{15, false, 0}, Case{20, false, 0}}) {
        EXPECT_EQ(store->canAddArtwork(c.count), c.canAdd) << c.count;
        EXPECT_EQ(store->remainingArtworkSlots(c.count), c.remaining) << c.count;
    }
    EXPECT_EQ(store->artworkLimit(), 15);
    probe(*store).publishSnapshot([](StudioSnapshot& s) {  // a picture path the database cannot hold
        for (int i = 0; i < 20; ++i)
            s.artworks.images.append(test::makeArtwork(QString::number(i), QStringLiteral("t")));
        s.artworks.images[0].imagePath = QStringLiteral("x.jpg");
    });
    // 20 artworks against a limit of 15 leave 5 over it. They stay in the snapshot; the limit
    // governs adding.
    EXPECT_EQ(store->artworksOverLimitCount(), 5);
    // Of the 20 artworks only the first was given an image path, and only that one counts as
    // complete.
    EXPECT_EQ(store->completeArtworkCount(), 1);

    Project catalogue = store->project();
    catalogue.kind = ProjectKind::catalogue;
    // Only the project's kind changes; the snapshot still holds its 20 artworks. Without a limit
    // the answers are nullopt, not a large number, and nothing counts as over the limit.
    probe(*store).setProject(catalogue);
    EXPECT_TRUE(store->canAddArtwork(300));
    EXPECT_EQ(store->artworkLimit(), std::nullopt);
    EXPECT_EQ(store->remainingArtworkSlots(300), std::nullopt);
    EXPECT_EQ(store->artworksOverLimitCount(), 0);
}

// Normalisation repairs the project and its snapshot, and the backfill then dates the sections
// that have text. The project starts with a wrong orientation and a blank name, the snapshot
// without documents or links, so each repair has something to do.
TEST(StoreLimits, NormalisationAndBackfill)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    Project p = store->project();
    p.orientation = DocumentOrientation::landscape;
    p.projectName = QStringLiteral("   ");
    probe(*store).setProject(p);
    test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
        // Starts from an empty snapshot, so the default document and its links must be made anew
        // and cannot be left over from the store's start.
        s = StudioSnapshot{};
        s.biography = QStringLiteral("bio");
        s.statement = QStringLiteral("  ");
        s.artworks.images = {test::makeArtwork("A", "a"), test::makeArtwork("B", "b"), test::makeArtwork("C", "c")};
    });
    store->currentProject().normalizeSnapshot();
    store->currentProject().backfillSectionTimestamps();
    EXPECT_EQ(store->project().orientation, DocumentOrientation::portrait);
    ASSERT_EQ(store->snapshot().documents.size(), 1);
    // The project's name is only spaces, so the document takes the title "Portfolio" and not a
    // blank one.
    EXPECT_EQ(store->snapshot().documents[0].title, QStringLiteral("Portfolio"));
    ASSERT_EQ(store->snapshot().documentArtworkLinks.size(), 3);
    // A link's id joins the document's id and the artwork's, so the same pair gives the same id
    // each time. Positions count from 0, which puts the third artwork, C, at 2.
    EXPECT_EQ(store->snapshot().documentArtworkLinks[2].id, QStringLiteral("link:doc:single:default:C"));
    EXPECT_EQ(store->snapshot().documentArtworkLinks[2].position, 2);
    // Text without a date takes the project's creation date. The statement holds only spaces,
    // counts as empty and stays undated.
    EXPECT_EQ(store->snapshot().biographyCreatedAt, store->project().createdAt);
    EXPECT_FALSE(store->snapshot().statementCreatedAt);
    EXPECT_TRUE(store->currentProject().snapshotHasContent());

    // Catalogue documents keep their orientation; portfolio ones turn portrait.
    probe(*store).publishSnapshot([](StudioSnapshot& s) {  // as loaded, before its normalisation
        // A copy of the portfolio document, changed only in id, type and orientation. Both
        // documents are landscape before normalisation, so the different results come from the
        // type alone.
        Document catalogue = s.documents[0];
        catalogue.id = QStringLiteral("cat");
        catalogue.type = DocumentType::catalogue;
        catalogue.orientation = DocumentOrientation::landscape;
        s.documents[0].orientation = DocumentOrientation::landscape;
        s.documents.append(catalogue);
    });
    store->currentProject().normalizeSnapshot();
    EXPECT_EQ(store->snapshot().documents[0].orientation, DocumentOrientation::portrait);
    EXPECT_EQ(store->snapshot().documents[1].orientation, DocumentOrientation::landscape);
}

TEST(StoreLimits, ASingleDocumentLinksEveryArtworkInOrderWhateverLinksWereStored)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    // Gives the store a project kept in the database, which openProject can load again by its id
    // at the end.
    store->bootstrapWorkspace();
    const QString projectId = store->project().id;
    // Stored as a package made elsewhere may bring it: links of only some artworks, out of order.
    ASSERT_TRUE(test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
        s.artworks.images = {test::makeArtwork("A", "a"), test::makeArtwork("B", "b"), test::makeArtwork("C", "c")};
        const QString doc = s.documents.first().id;
        // C comes first, A second and B is not linked at all. Trusting these links would print C,
        // A and lose B.
        s.documentArtworkLinks = {DocumentArtworkLink{QStringLiteral("x"), doc, QStringLiteral("C"), 0},
                                  DocumentArtworkLink{QStringLiteral("y"), doc, QStringLiteral("A"), 1}};
    }));
    // Returns the artworks' order in the links and in the data handed to the renderer. Both are
    // compared, since correct links alone would not show that the print follows them.
    const auto linkedInOrder = [&] {
        QStringList ids;
        for (const DocumentArtworkLink& link : store->snapshot().documentArtworkLinks)
            ids.append(link.artworkId);
        QStringList printed;
        for (const Artwork& a : store->renders().portfolioArtworksData().images)
            printed.append(a.id);
        return std::make_pair(ids, printed);
    };
    // The order of the artworks in the snapshot decides, not the positions the stored links
    // carried.
    const QStringList all{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    EXPECT_EQ(linkedInOrder(), std::make_pair(all, all));
    // Reopened from the store, the same.
    ASSERT_TRUE(store->openProject(projectId));
    EXPECT_EQ(linkedInOrder(), std::make_pair(all, all));
}

// Each case sets a complete reminder state, evaluates it and checks the level, the sheet and what
// was saved. The steps after the table build on each other: too few exports, then the third one, a
// dismissal and finally a recorded export.
TEST(StoreBackup, ReminderThresholdsOnAFixedClock)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    // Read once and used both to place the last export and to evaluate. A second reading could
    // shift an age that lies exactly on a threshold, such as 7 days.
    const Instant now = env.clock->now();
    // Gives the instant that many days before now. Fractions work too: 1.0 / 24 is one hour ago.
    auto days = [&](double d) { return now.addingSeconds(-d * 86400.0); };

    struct Case {
        const char* name;
        BackupReminderFrequency frequency;
        std::optional<double> daysSinceExport;
        qint64 changes;
        qint64 session;
        bool largeEditSwitch;
        std::optional<BackupReminderLevel> expected;
    };
    // Balanced needs both 7 days and 15 changes; 14 changes or 6 days alone show nothing. Strong
    // needs only one reason: 100 days with 29 changes, or 50 changes within an hour. With 20
    // changes in the session the large edit level goes before strong, but only while its switch is
    // on.
    const QList<Case> cases = {
        {"never exported", BackupReminderFrequency::balanced, std::nullopt, 0, 0, false, BackupReminderLevel::soft},
        {"balanced due", BackupReminderFrequency::balanced, 7, 15, 0, false, BackupReminderLevel::soft},
        {"balanced 14 changes", BackupReminderFrequency::balanced, 7, 14, 0, false, std::nullopt},
        {"balanced 6 days", BackupReminderFrequency::balanced, 6, 15, 0, false, std::nullopt},
        {"minimal by days", BackupReminderFrequency::minimal, 100, 29, 0, false, BackupReminderLevel::strong},
        {"many changes", BackupReminderFrequency::frequent, 1.0 / 24, 50, 0, false, BackupReminderLevel::strong},
        {"large edit", BackupReminderFrequency::balanced, 40, 50, 20, true, BackupReminderLevel::largeEdit},
        {"large edit switched off", BackupReminderFrequency::balanced, 40, 50, 20, false, BackupReminderLevel::strong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet and level of the case before are cleared, otherwise a case that expects
        // nothing would find them still set.
        store->setShowBackupReminderSheet(false);
        store->setActiveBackupReminderLevel(std::nullopt);
        BackupReminderState st;
        st.frequency = c.frequency;
        st.lastExportAt = c.daysSinceExport ? std::optional<Instant>(days(*c.daysSinceExport)) : std::nullopt;
        st.changesSinceLastExport = c.changes;
        st.sessionSignificantChanges = c.session;
        st.remindBeforeLargeEdits = c.largeEditSwitch;
        probe(*store).setBackupReminderState(st);
        // The export date is also held outside the reminder state. It is cleared so that the
        // case's own daysSinceExport decides, above all for "never exported".
        probe(*store).setLastProjectDataExportAt(std::nullopt);
        // Three complete portfolio exports are the least at which a reminder may appear, so the
        // count does not hide a result here.
        probe(*store).setCompletePortfolioExportCount(3);
        store->backups().evaluateBackupReminder(now);
        EXPECT_EQ(store->activeBackupReminderLevel(), c.expected);
        EXPECT_EQ(store->showBackupReminderSheet(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(store->backupReminderState().lastReminderAt, now);
            // The flag is set by a strong reminder only; a soft or large edit one leaves it false.
            EXPECT_EQ(store->backupReminderState().strongReminderShown, c.expected == BackupReminderLevel::strong);
            // The evaluation also saves: the settings must decode to the very state in memory, or
            // the next launch would forget that this reminder was shown.
            EXPECT_EQ(BackupReminders::decodeBackupReminderState(env.defaults->dataValue("quorvane.backupReminder.state.v1")),
                      store->backupReminderState());
        }
    }

    // Fewer than three complete exports: nothing.
    store->setShowBackupReminderSheet(false);
    store->setActiveBackupReminderLevel(std::nullopt);
    // A fresh state has no export date and would give a soft reminder, as in the first case of the
    // table. Only the count of 2 holds it back.
    probe(*store).setBackupReminderState(BackupReminderState{});
    probe(*store).setCompletePortfolioExportCount(2);
    store->backups().evaluateBackupReminder(now);
    EXPECT_FALSE(store->showBackupReminderSheet());
    // Raises the count from 2 to 3 and stores it. The same evaluation at the same instant then
    // shows the reminder.
    store->backups().recordCompletePortfolioExport();
    EXPECT_EQ(env.defaults->integerValue("quorvane.completePortfolioExportCount"), 3);
    store->backups().evaluateBackupReminder(now);
    EXPECT_EQ(store->activeBackupReminderLevel(), BackupReminderLevel::soft);

    // Dismissal postpones 7 days; exactly at the end nothing shows, one instant later it does.
    store->backups().dismissBackupReminder();
    const Instant until = *store->backupReminderState().dismissedUntil;
    // The postponement must be in the settings as well, otherwise a restart would bring the
    // reminder back before the 7 days are over.
    EXPECT_EQ(BackupReminders::decodeBackupReminderState(env.defaults->dataValue("quorvane.backupReminder.state.v1"))
                  .dismissedUntil,
              until);
    store->backups().evaluateBackupReminder(until);
    EXPECT_FALSE(store->showBackupReminderSheet());
    store->backups().evaluateBackupReminder(until.addingSeconds(0.001));
    EXPECT_TRUE(store->showBackupReminderSheet());

    // Recording an export clears the counters and keeps lastReminderAt.
    const auto lastReminder = store->backupReminderState().lastReminderAt;
    // Puts changes on the counter first, so that the 0 expected after the export proves a reset.
    store->backups().recordSignificantChanges(4);
    store->backups().markProjectDataExported(now);
    EXPECT_EQ(store->backupReminderState().changesSinceLastExport, 0);
    EXPECT_EQ(store->backupReminderState().lastReminderAt, lastReminder);
    // An export also ends a postponement, and the open sheet closes with it.
    EXPECT_FALSE(store->backupReminderState().dismissedUntil);
    EXPECT_FALSE(store->showBackupReminderSheet());
    EXPECT_EQ(store->errorToast()->style, ToastStyle::success);
    // The export date is read back through its own loader, apart from the reminder state.
    EXPECT_EQ(BackupReminders::loadLastProjectDataExportAt(*env.defaults), now);
}

// Each keystroke counts at once; the count goes to the settings once a second at most, and
// what was counted last is written when the store goes.
TEST(StoreBackup, TheChangeCountIsStoredOnceASecondAndWhenTheStoreGoes)
{
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    // Reads the count from the settings, while counted() reads it from memory. The test is about
    // when the two differ and when they meet again.
    const auto stored = [&] {
        return BackupReminders::decodeBackupReminderState(env.defaults->dataValue("quorvane.backupReminder.state.v1"))
            .changesSinceLastExport;
    };
    const auto counted = [&] { return store->backupReminderState().changesSinceLastExport; };
    // Lets the write due after creating the project happen, so that both counts are equal before
    // the first keystroke.
    env.clock->advanceMs(1000);
    const qint64 before = counted();
    ASSERT_EQ(stored(), before);

    for (const QString& text : {QStringLiteral("B"), QStringLiteral("Bo"), QStringLiteral("Bor")})
        store->setBiography(text);
    EXPECT_EQ(counted(), before + 3);
    // The clock has not moved since the last write, so three more changes are in memory and none
    // of them in the settings.
    EXPECT_EQ(stored(), before);
    env.clock->advanceMs(1000);
    EXPECT_EQ(stored(), counted());

    store->setBiography(QStringLiteral("Born"));
    // Noted before the store goes, as counted() reads through the pointer that is reset below. The
    // settings belong to the environment and can still be read afterwards.
    const qint64 last = counted();
    // Without a change still waiting to be written, the check after the reset would pass even if
    // the store wrote nothing on its way out.
    ASSERT_GT(last, stored());
    store.reset();
    EXPECT_GE(stored(), last);
}

// The store's own JSON is strict, while a package's data is converted with corrections. Both paths
// end in the same BackupReminderState.
TEST(StoreBackup, StateJsonAndPackageConversion)
{
    BackupReminderState s;
    s.lastExportAt = Instant(123.5);
    s.frequency = BackupReminderFrequency::frequent;
    s.changesSinceLastExport = 7;
    EXPECT_EQ(BackupReminderState::decoded(s.encoded()), s);
    // A missing field is an error, not a default. On a start the store answers such data with a
    // fresh state, as the "bad reminder state" case shows.
    EXPECT_THROW(BackupReminderState::decoded(R"({"changesSinceLastExport":1})"), std::runtime_error);

    BackupReminderDataFileV1 file;
    // Values from a package are corrected one by one: a negative count becomes 0, an unknown
    // frequency becomes balanced, and the milliseconds are divided by 1000. One bad value does not
    // cost the others.
    file.changesSinceLastExport = -5;
    file.frequency = QStringLiteral("weekly");
    file.lastExportAtMs = 1'700'000'000'000;
    const BackupReminderState converted = BackupReminderState::fromDataFile(file);
    EXPECT_EQ(converted.changesSinceLastExport, 0);
    EXPECT_EQ(converted.frequency, BackupReminderFrequency::balanced);
    EXPECT_EQ(converted.lastExportAt, Instant::fromSecondsSince1970(1'700'000'000));
    EXPECT_EQ(BackupReminderState::fromDataFile(std::nullopt), BackupReminderState{});
}

// A title is looked up through the candidates for the requested locale, and blank titles count as
// absent. effectiveLabelOverrides also obeys the edit titles switch, while the hasLabelOverride
// checks do not.
TEST(StoreLabels, OverrideResolutionOrder)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    const QString scope = QStringLiteral("portfolio");
    // An ASSERT in a lambda leaves only the lambda, so after a refused write the test goes on and
    // fails at the lookups as well.
    const auto set = [&](const QString& locale, const QString& key, const QString& value) {
        ASSERT_TRUE(store->writeSectionTitle({{scope, key}}, locale, value));
    };
    set("fr", "pdf.cv.title", "Parcours");
    set("en", "pdf.cv.title", "Career");
    set("en", "pdf.bio.title", " \tAbout \n");
    set("fr_ca", "pdf.statement.title", "Démarche");
    set("fr_CA", "pdf.contact.title", "Exact only");
    set("fr", "pdf.blank", "   ");

    EXPECT_TRUE(store->effectiveLabelOverrides(scope, "fr-CA").isEmpty());  // titles switched off
    EXPECT_TRUE(store->hasLabelOverride(scope, "fr-CA", "pdf.cv.title"));

    store->setIsEditTitlesEnabled(true);
    const QMap<QString, QString> merged = store->effectiveLabelOverrides(scope, "fr-CA");
    // Nothing is stored for "fr-CA" itself, so the title of "fr" applies, although an English one
    // exists for the same key.
    EXPECT_EQ(merged.value("pdf.cv.title"), QStringLiteral("Parcours"));
    EXPECT_FALSE(merged.contains("pdf.bio.title"));  // English is not a fallback for French
    EXPECT_EQ(store->effectiveLabelOverrides(scope, "en-GB").value("pdf.bio.title"), QStringLiteral("About"));
    // "fr_ca" is the third candidate for "fr-CA". The title stored under "fr_CA" is not found,
    // because the form with the other separator is tried in lower case only.
    EXPECT_EQ(merged.value("pdf.statement.title"), QStringLiteral("Démarche"));
    EXPECT_FALSE(merged.contains("pdf.contact.title"));
    EXPECT_FALSE(merged.contains("pdf.blank"));
    EXPECT_FALSE(store->hasLabelOverride(scope, "fr", "pdf.blank"));
    EXPECT_TRUE(store->hasLabelOverrideInAnyLanguage(scope, "pdf.bio.title"));
    EXPECT_FALSE(store->hasLabelOverrideInAnyLanguage(scope, "pdf.blank"));
    // The order is the locale as given, in lower case, in lower case with the other separator,
    // then the language alone. The most exact stored title wins.
    EXPECT_EQ(localeCandidates("fr-CA"), (QStringList{"fr-CA", "fr-ca", "fr_ca", "fr"}));
    EXPECT_EQ(localeCandidates("en_GB"), (QStringList{"en_GB", "en_gb", "en-gb", "en"}));
    EXPECT_EQ(localeCandidates(" EN "), (QStringList{"EN", "en", "e"}));
}

// What the screens, renders and title editors read comes from memory: a write that holds
// the database keeps none of them waiting, and the titles reach the database behind it.
TEST(StoreLabels, TitlesAreReadFromMemoryWhileAWriteHoldsTheDatabaseAndStoredBehindIt)
{
    StoreEnvironment env;
    // Stored before the store exists, so this title can reach the screens only by being loaded at
    // bootstrap.
    env.repository->upsertLabelOverride("portfolio", "fr", "pdf.cv.title", "Parcours");
    // Wraps the same repository, so titles still end up in the environment's database. The store
    // gets the wrapper for labels only; its other data goes to the repository directly.
    const auto labels = std::make_shared<HeldLabelRepository>(env.repository);
    AppStore store(env.repository, labels, env.media, QStringLiteral("en"), *env.defaults, env.clock);
    store.bootstrapWorkspace();  // the stored titles come with the first project
    store.setIsEditTitlesEnabled(true);
    EXPECT_EQ(store.effectiveLabelOverrides("portfolio", "fr").value("pdf.cv.title"), QStringLiteral("Parcours"));

    labels->hold();
    // Taken after bootstrap, which may read the database. From here to the check before release()
    // the number must not grow.
    const int before = labels->interfaceCalls;
    // One value goes to two places at once. The portfolio scope must then show only its own key,
    // not the one written for "bio".
    ASSERT_TRUE(store.writeSectionTitle({{"portfolio", "pdf.bio.title"}, {"bio", "pdf.biography.title"}}, "fr", "Vie"));
    EXPECT_EQ(store.effectiveLabelOverrides("portfolio", "fr-CA"),
              (QMap<QString, QString>{{"pdf.cv.title", "Parcours"}, {"pdf.bio.title", "Vie"}}));
    // The keys appear in sorted order, bio before cv, although the cv title was stored first. The
    // signature thus depends on the titles and not on the order of writing.
    EXPECT_EQ(store.renders().pdfLabelSignature("portfolio", "fr"),
              QStringLiteral("enabled|pdf.bio.title=Vie|pdf.cv.title=Parcours"));
    EXPECT_EQ(store.labelOverride("bio", "fr", "pdf.biography.title"), QStringLiteral("Vie"));
    EXPECT_TRUE(store.hasLabelOverride("bio", "fr", "pdf.biography.title"));
    EXPECT_TRUE(store.hasLabelOverrideInAnyLanguage("portfolio", "pdf.bio.title"));
    // Called while the labels are still held, so the flush must return without waiting for the
    // title write.
    store.flushPendingSaves(true);
    EXPECT_EQ(labels->interfaceCalls.load(), before);
    // Has to come before the waits below, which need the held write to finish.
    labels->release();

    ASSERT_TRUE(waitForSavesToSettle(store));
    // Empties the save queue before the repository is reopened, so that no write is still under
    // way when the new connection reads.
    store.saves().drainSaveQueue();
    env.reopenRepository();  // a new connection, as the next launch
    EXPECT_EQ(env.repository->labelOverride("bio", "fr", "pdf.biography.title"), QStringLiteral("Vie"));
    EXPECT_EQ(env.repository->labelOverride("portfolio", "fr", "pdf.bio.title"), QStringLiteral("Vie"));
    EXPECT_EQ(env.repository->labelOverride("portfolio", "fr", "pdf.cv.title"), QStringLiteral("Parcours"));
}

// A write the database refused is shown, stays on screen and goes again with the flush.
TEST(StoreLabels, AFailedTitleWriteIsShownKeptAndWrittenByTheFlush)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    store->bootstrapWorkspace();
    // A second connection adds a trigger that makes every insert into label_overrides fail. The
    // store's write is thus refused by the database itself, with nothing replaced in the store.
    SQLiteDatabase(env.dir.filePath(QStringLiteral("quorvane.sqlite")))
        .exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON label_overrides "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // True means the title was accepted in memory. The write behind it fails only later, in the
    // save queue.
    ASSERT_TRUE(store->writeSectionTitle({{"cv", "pdf.cv.title"}}, "en", "Career"));
    store->saves().drainSaveQueue();
    // Draining the queue ends the attempt, but its failure may be reported afterwards through the
    // event loop, so the toast is waited for.
    EXPECT_TRUE(waitUntil([&] { return store->errorToast() && store->errorToast()->style == ToastStyle::error; }));
    // Memory and database differ on purpose now: the title stays on screen while the table has no
    // row for it.
    EXPECT_EQ(store->labelOverride("cv", "en", "pdf.cv.title"), QStringLiteral("Career"));
    EXPECT_FALSE(env.repository->labelOverride("cv", "en", "pdf.cv.title"));

    SQLiteDatabase(env.dir.filePath(QStringLiteral("quorvane.sqlite"))).exec(QStringLiteral("DROP TRIGGER refuse;"));
    // The title is not entered again, so a row can come only from the store having kept the failed
    // write for the flush.
    store->flushPendingSaves(false);
    store->saves().drainSaveQueue();
    EXPECT_EQ(env.repository->labelOverride("cv", "en", "pdf.cv.title"), QStringLiteral("Career"));
}

// Two launches on the same environment. At bootstrap the stored switch stays on only if a title
// that is not blank exists, and this is decided once for each store.
TEST(StoreLabels, HydrationSettlesTheSwitchOnce)
{
    StoreEnvironment env;
    env.defaults->setBool("quorvane.editTitlesEnabled", true);
    {
        auto store = env.makeStore();
        // A title of blanks does not count, so the switch is turned off and false is saved.
        env.repository->upsertLabelOverride("cv", "en", "pdf.cv.title", "  ");
        store->bootstrapWorkspace();  // stores the first project, which settles the switch
        EXPECT_FALSE(store->isEditTitlesEnabled());
        EXPECT_EQ(env.defaults->boolValue("quorvane.editTitlesEnabled"), false);
    }
    // The first launch saved false, so the switch is set again. The real title written next
    // replaces the blank one under the same scope, locale and key.
    env.defaults->setBool("quorvane.editTitlesEnabled", true);
    env.repository->upsertLabelOverride("cv", "en", "pdf.cv.title", "Career");
    auto store = env.makeStore();
    store->bootstrapWorkspace();  // reopens that project
    EXPECT_TRUE(store->isEditTitlesEnabled());
    // Switched off by hand while a title is stored. The second bootstrap must leave that choice
    // alone.
    store->setIsEditTitlesEnabled(false);
    store->bootstrapWorkspace();  // once per launch
    EXPECT_FALSE(store->isEditTitlesEnabled());
}

// The id maps tie the copied parts together: they take new ids, and the links are then rewritten
// through the same map so that they point at the copies.
TEST(StoreRemap, CopiedContentGetsFreshIdentifiers)
{
    // An id already in the map is used as it is, so A becomes NEW-A. B and C are not in it and get
    // new ids of 36 characters, the length of a UUID without braces.
    QHash<QString, QString> artworkMap{{"A", "NEW-A"}};
    Artwork a = test::makeArtwork("A", "a");
    a.imagePath = QStringLiteral("a.jpg");
    const auto artworks = remapArtworksForCopy({a, test::makeArtwork("B", "b"), test::makeArtwork("C", "c")},
                                                         artworkMap);
    EXPECT_EQ(artworks[0].id, QStringLiteral("NEW-A"));
    EXPECT_EQ(artworks[1].id.size(), 36);
    EXPECT_NE(artworks[1].id, artworks[2].id);
    // The copy does not keep the path, so it never refers to the picture file of the artwork it
    // came from.
    EXPECT_FALSE(artworks[0].imagePath);

    QHash<QString, QString> docMap;
    Document d;
    d.id = QStringLiteral("D");
    // Two documents with the same id still get different new ones. The map holds one entry for
    // "D", and the later document's id stays in it.
    const auto docs = remapDocumentIDs({d, d}, docMap, QStringLiteral("P"));
    EXPECT_NE(docs[0].id, docs[1].id);
    EXPECT_EQ(docMap.value("D"), docs[1].id);
    EXPECT_EQ(docs[0].projectId, QStringLiteral("P"));

    // Only the artwork side is rewritten here. "Z" is not in the map and is kept, and the document
    // id stays "D" because no document map is passed.
    const auto links = remapDocumentArtworkLinks(
        {DocumentArtworkLink{"l1", "D", "A", 0}, DocumentArtworkLink{"l2", "D", "Z", 1}}, artworkMap);
    EXPECT_EQ(links[0].artworkId, QStringLiteral("NEW-A"));
    EXPECT_EQ(links[1].artworkId, QStringLiteral("Z"));
    EXPECT_EQ(links[0].documentId, QStringLiteral("D"));
}

// Covers two reactions to the state of the process, emptying the caches on a memory warning and
// pausing on heat, and between them how pending import work is taken up again.
TEST(StoreObservers, MemoryWarningAndPendingFinalization)
{
    StoreEnvironment env;
    auto store = env.makeStore();
    // Both caches are filled first, so that finding them empty later proves they were cleared.
    store->renders().storePdfRenderResult(PdfRenderResult{}, "portfolio:x");
    store->renders().cacheImageBytes("k", QByteArray("data"));
    ProcessInfo::shared().raiseMemoryWarning();
    // The warning is not assumed to have been handled when the call returns, so its effect is
    // waited for. Once the render cache is empty, the others are expected to be empty too.
    ASSERT_TRUE(waitUntil([&] { return probe(store->renders()).pdfRenderCache().isEmpty(); }));
    EXPECT_EQ(probe(store->renders()).imageDataCache().count(), 0);
    // The order list must be emptied with the cache, or it would name entries that no longer
    // exist.
    EXPECT_TRUE(probe(store->renders()).pdfRenderCacheOrder().isEmpty());

    env.defaults->setStringList("quorvane.importFinalization.pendingArtworkIds", {"a", "b", "c"});
    // The snapshot lacks "a", which is still listed as pending. Only "b" and "c" can become jobs,
    // in the order of the list.
    test::openStoredSnapshot(*store, *env.repository, [](StudioSnapshot& s) {
        s.artworks.images = {test::makeArtwork("b", "b"), test::makeArtwork("c", "c")};
    });
    store->imports().resumePendingImportFinalization();
    ASSERT_EQ(probe(store->imports()).pendingImportFinalizationJobs().size(), 2);
    EXPECT_EQ(probe(store->imports()).pendingImportFinalizationJobs()[0].artworkId, QStringLiteral("b"));
    // Nothing done out of 2: the total counts the jobs that were made, not the three stored ids.
    EXPECT_EQ(store->importFinalizationStatus(), (ImportFinalizationStatus{0, 2, false, std::nullopt}));
    // Resuming does not shorten the stored list, which still holds all three ids at this point.
    EXPECT_EQ(env.defaults->stringListValue("quorvane.importFinalization.pendingArtworkIds")->size(), 3);

    // The state belongs to the whole process. Setting it back to nominal checks that the work goes
    // on, and it also leaves later tests a normal state.
    ProcessInfo::shared().setThermalState(ThermalState::critical);
    ASSERT_TRUE(waitUntil([&] { return store->importFinalizationStatus()->isPaused; }));
    ProcessInfo::shared().setThermalState(ThermalState::nominal);
    ASSERT_TRUE(waitUntil([&] { return !store->importFinalizationStatus()->isPaused; }));
}

TEST(TerminationSignals, SignalBecomesAQuitThroughTheEventLoop)
{
    int quits = 0;
    // Both reactions in this test count in local variables by reference, so neither may stay
    // installed after the test returns.
    installTerminationSignalHandlers([&] { ++quits; });
    // Without a handler SIGTERM would end the test program. The reaction is waited for, as it runs
    // from the event loop and not inside the signal handler.
    std::raise(SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));

    // A second installation replaces the reaction; one signal still gives one call.
    int second = 0;
    installTerminationSignalHandlers([&] { ++second; });
    // Raises the other signal, so the test also shows that SIGINT leads to the same reaction as
    // SIGTERM.
    std::raise(SIGINT);
    EXPECT_TRUE(waitUntil([&] { return second == 1; }));
    QCoreApplication::processEvents();  // a call of the replaced reaction would be delivered by now
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(second, 1);
    installTerminationSignalHandlers([] {});  // forget this test's counters
}

}  // namespace
}  // namespace quorvane
