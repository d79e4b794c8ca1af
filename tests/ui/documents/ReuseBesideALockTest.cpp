// Reuses, detaches and saves beside another program's lock, chosen in the real window: each
// waits like any save and says so, the window shows what was chosen at once, and offers Detach
// only while the text is shared.

#include "BioWorkspace.h"
#include "common/OtherProgram.h"
#include "model/LocalizedStrings.h"
#include "platform/NotificationCenter.h"
#include "store/PackageExports.h"
#include "store/StoreTestSupport.h"
#include "ui/documents/ReusableTextPickerSheet.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PopoverSelectors.h"
#include "workspace/WorkspaceToolbar.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// What the window's toasts say now.
QString toastText(QWidget& root)
{
    QStringList said;
    for (QWidget* message : root.findChildren<QWidget*>(QStringLiteral("toast.message"))) {
        if (!message->isVisibleTo(&root))
            continue;
        for (QLabel* label : message->findChildren<QLabel*>())
            said.append(label->text());
    }
    return said.join(QLatin1Char(' '));
}

QString english(const char* key)
{
    return localizedString(QString::fromLatin1(key), QStringLiteral("en"));
}

// The reuse picker of the text shown, opened through its add menu, once it lists one text.
ReusableTextPickerSheet* openReusePicker(QWidget& root)
{
    NotificationCenter::defaultCenter().post(notification::requestNewTextDocument);
    QCoreApplication::processEvents();
    auto* reuse = root.findChild<QAbstractButton*>(QStringLiteral("textDocument.addMenu.reuse"));
    if (!reuse)
        return nullptr;
    reuse->click();
    QCoreApplication::processEvents();
    auto* picker = root.findChild<ReusableTextPickerSheet*>();
    return picker && waitUntil([&] { return picker->rows().size() == 1; }) ? picker : nullptr;
}

QString textOf(const StudioSnapshot& s, SaveSection section)
{
    return section == SaveSection::bio ? s.biography : s.projectStatement;
}

// Alpha and Beta, each with its own stored text in `section`; Beta open.
std::pair<QString, QString> twoProjects(AppStore& store, SaveSection section)
{
    const auto write = [&](const QString& name, const QString& text) {
        EXPECT_TRUE(store.createProject(name));
        if (section == SaveSection::bio)
            store.setBiography(text);
        else
            store.updateProjectStatement(text);
        EXPECT_TRUE(waitForSavesToSettle(store));
        return store.project().id;
    };
    const QString alpha = write(QStringLiteral("Alpha"), QStringLiteral("Alpha's words"));
    return {alpha, write(QStringLiteral("Beta"), QStringLiteral("Beta's own"))};
}

// The window shows `section`'s editor.
void showSection(BioWorkspace& window, AppStore& store, SaveSection section)
{
    if (section == SaveSection::bio)
        return;
    store.setActiveStatementSection(section);
    window.root.selectTab(TabKey::statement);
    window.editor = window.root.findChild<PlatformTextEditor*>(QStringLiteral("textDocument.editor.project_statement"));
}

// Presses `widget` as the artist does.
void press(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QCoreApplication::processEvents();
}

// Opens the project through the project menu of the toolbar and the list it opens.
void openThroughToolbar(QWidget& root, AppStore& store, const QString& id)
{
    ASSERT_TRUE(refreshProjectList(store));
    QCoreApplication::processEvents();
    auto* toolbar = root.findChild<WorkspaceToolbar*>(QStringLiteral("toolbar.project"));
    ASSERT_NE(toolbar, nullptr);
    const QList<PopoverActionItem> items = toolbar->projectMenuActions();
    ASSERT_GE(items.size(), 2);
    items[1].action();
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(press(root.findChild<QWidget*>(QStringLiteral("overlay.projectOpen.row.") + id)));
    ASSERT_TRUE(waitUntil([&] { return store.project().id == id; }));
}

// Time moves on to each save that comes due (and, `untilWritten`, to each retry); true once
// none runs or waits (and everything is written).
bool settleSaves(StoreEnvironment& env, AppStore& store, bool untilWritten = false)
{
    return waitUntil(
        [&] {
            const auto idle = [&] { return probe(store.saves()).activeSaveOperations() == 0; };
            const auto unwritten = [&] { return untilWritten && !probe(store.saves()).unwrittenChanges().isEmpty(); };
            if (store.isSaveWaiting() || (idle() && unwritten()))
                env.clock->advanceToNext();
            return idle() && !store.isSaveWaiting() && !unwritten();
        },
        60000);
}

// Beta reuses Alpha's biography, chosen in the picker while another program holds the
// database, and types into it: the reuse waits like any save and says so, Beta shows it as
// shared with what was typed, and once the lock goes the two share the text as typed.
TEST(ReuseBesideALock, WaitsAndWhatIsTypedIsTheSharedText)
{
    setReduceMotion(true);
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    const QString alpha = store->project().id;
    store->setBiography(QStringLiteral("Alpha bio"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    store->setBiography(QStringLiteral("Beta's own"));
    ASSERT_TRUE(waitForSavesToSettle(*store));

    BioWorkspace bio(*store);
    ASSERT_TRUE(bio.isReady());
    auto* detach = bio.root.findChild<QAbstractButton*>(QStringLiteral("textDocument.detach.bio"));
    ASSERT_NE(detach, nullptr);
    EXPECT_FALSE(detach->isVisibleTo(&bio.root));
    ReusableTextPickerSheet* picker = openReusePicker(bio.root);
    ASSERT_NE(picker, nullptr);

    // Writes give up soon beside the lock: the link waits for its retry within the test's patience.
    env.repository->limitWaitForOtherPrograms(200);
    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN IMMEDIATE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    picker->rows().first()->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(bio.editor->toPlainText(), QStringLiteral("Alpha bio"));
    EXPECT_TRUE(detach->isVisibleTo(&bio.root)) << "the reuse under way is not shown as shared";
    bio.editor->setFocus();
    bio.editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(bio.editor, QStringLiteral(", typed in Beta"));
    const QString typed = QStringLiteral("Alpha bio, typed in Beta");
    ASSERT_EQ(store->snapshot().biography, typed);

    const QString waits = english("storage.database.busy");
    ASSERT_TRUE(waitUntil([&] { return toastText(bio.root).contains(waits); }, 10000)) << toastText(bio.root).toStdString();
    EXPECT_FALSE(toastText(bio.root).contains(QStringLiteral("Nothing was changed")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(detach->isVisibleTo(&bio.root)) << "the reuse that waits is not shown as shared";
    EXPECT_EQ(bio.editor->toPlainText(), typed);
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, QStringLiteral("Alpha bio"));

    ASSERT_TRUE(writer.letGo());
    ASSERT_TRUE(settleSaves(env, *store, true));
    EXPECT_EQ(env.reloadedSnapshot(beta).biography, typed);
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, typed);
    EXPECT_TRUE(detach->isVisibleTo(&bio.root));
    EXPECT_EQ(bio.editor->toPlainText(), typed);
}

// Beta shares Alpha's biography and types into it while another program holds the database:
// the save waits, and Detach, chosen then, waits behind it. The window offers no Detach from
// the click on; once the lock goes what was typed before the Detach is the shared text's, and
// Beta's copy holds it too.
TEST(ReuseBesideALock, ADetachWaitsBehindTheSaveBeforeIt)
{
    setReduceMotion(true);
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    const auto [alpha, beta] = twoProjects(*store, SaveSection::bio);
    BioWorkspace bio(*store);
    ASSERT_TRUE(bio.isReady());
    ReusableTextPickerSheet* picker = openReusePicker(bio.root);
    ASSERT_NE(picker, nullptr);
    picker->rows().first()->click();
    ASSERT_TRUE(settleSaves(env, *store));
    auto* detach = bio.root.findChild<QAbstractButton*>(QStringLiteral("textDocument.detach.bio"));
    ASSERT_NE(detach, nullptr);
    ASSERT_TRUE(waitUntil([&] { return detach->isVisibleTo(&bio.root); }));

    env.repository->limitWaitForOtherPrograms(1000);
    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN IMMEDIATE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    bio.editor->setFocus();
    bio.editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(bio.editor, QStringLiteral(", typed in Beta"));
    const QString typed = QStringLiteral("Alpha's words, typed in Beta");
    ASSERT_TRUE(settleSaves(env, *store));
    ASSERT_EQ(store->lastErrorMessage(), english("storage.database.busy"));

    QTest::mouseClick(detach, Qt::LeftButton, {}, detach->rect().center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(detach->isVisibleTo(&bio.root)) << "a text detached is still offered Detach";
    EXPECT_EQ(bio.editor->toPlainText(), typed);
    ASSERT_TRUE(settleSaves(env, *store));
    EXPECT_FALSE(toastText(bio.root).contains(QStringLiteral("Nothing was changed"))) << toastText(bio.root).toStdString();
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, QStringLiteral("Alpha's words"));

    ASSERT_TRUE(writer.letGo());
    ASSERT_TRUE(settleSaves(env, *store, true));
    store->saves().drainSaveQueue();
    QCoreApplication::processEvents();
    EXPECT_FALSE(detach->isVisibleTo(&bio.root));
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, typed);  // typed into the text the two shared
    EXPECT_EQ(env.reloadedSnapshot(beta).biography, typed);   // and into Beta's copy
    EXPECT_EQ(bio.editor->toPlainText(), typed);
}

// A reuse beside another program's lock with nothing typed meanwhile: the window shows the
// reused text at once, the wait is said as a wait (never as a change refused), and once the
// lock goes the project links the text it chose, the other project's text unchanged.
class UntypedReuseBesideALock : public ::testing::TestWithParam<SaveSection> {};

TEST_P(UntypedReuseBesideALock, WaitsAndLands)
{
    const SaveSection section = GetParam();
    setReduceMotion(true);
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    const auto [alpha, beta] = twoProjects(*store, section);
    BioWorkspace window(*store);
    ASSERT_TRUE(window.isReady());
    showSection(window, *store, section);
    ASSERT_NE(window.editor, nullptr);
    ASSERT_EQ(window.editor->toPlainText(), QStringLiteral("Beta's own"));
    ReusableTextPickerSheet* picker = openReusePicker(window.root);
    ASSERT_NE(picker, nullptr);

    env.repository->limitWaitForOtherPrograms(200);
    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN IMMEDIATE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    picker->rows().first()->click();
    const QString waits = english("storage.database.busy");
    ASSERT_TRUE(waitUntil([&] { return toastText(window.root).contains(waits); }, 10000))
        << toastText(window.root).toStdString();
    EXPECT_EQ(window.editor->toPlainText(), QStringLiteral("Alpha's words"));
    ASSERT_TRUE(settleSaves(env, *store));
    EXPECT_FALSE(toastText(window.root).contains(QStringLiteral("Nothing was changed")));
    EXPECT_FALSE(probe(store->saves()).unwrittenChanges().isEmpty());
    EXPECT_EQ(textOf(env.reloadedSnapshot(beta), section), QStringLiteral("Beta's own"));

    ASSERT_TRUE(writer.letGo());
    ASSERT_TRUE(settleSaves(env, *store, true));
    EXPECT_EQ(textOf(env.reloadedSnapshot(beta), section), QStringLiteral("Alpha's words"));
    EXPECT_EQ(textOf(env.reloadedSnapshot(alpha), section), QStringLiteral("Alpha's words"));
    EXPECT_EQ(window.editor->toPlainText(), QStringLiteral("Alpha's words"));
}

INSTANTIATE_TEST_SUITE_P(BiographyAndProjectStatement, UntypedReuseBesideALock,
                         ::testing::Values(SaveSection::bio, SaveSection::projectStatement),
                         [](const ::testing::TestParamInfo<SaveSection>& info) {
                             return std::string(info.param == SaveSection::bio ? "Biography" : "ProjectStatement");
                         });

// After Settings > Restore, the import's result stays on screen until closed; a save that
// another program's lock refuses meanwhile is said at once in its place.
TEST(RefusedSave, ASaveRefusedWhileTheImportsResultIsShownIsSaidAtOnce)
{
    setReduceMotion(true);
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    store->setBiography(QStringLiteral("Alpha bio"));
    ASSERT_TRUE(settleSaves(env, *store));
    const std::optional<QByteArray> package = store->exports().exportProjectPackage();
    ASSERT_TRUE(package);
    const QString path = env.dir.filePath(QStringLiteral("alpha.quorvane"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*package) == package->size());
    file.close();

    ScriptedFileDialogs dialogs;
    BioWorkspace window(*store);
    ASSERT_TRUE(window.isReady());
    window.root.selectTab(TabKey::settings);
    QCoreApplication::processEvents();
    auto* restore = window.root.findChild<QAbstractButton*>(QStringLiteral("settings.importData"));
    ASSERT_NE(restore, nullptr);
    QTest::mouseClick(restore, Qt::LeftButton, {}, restore->rect().center());
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }));
    dialogs.answer(path);
    ASSERT_TRUE(waitUntil([&] {
        return store->lastProjectDataImportAt() && !store->isImportingProjectPackage()
            && toastText(window.root).contains(QStringLiteral("imported"));
    }));
    ASSERT_TRUE(settleSaves(env, *store));
    const QString result = toastText(window.root);

    env.repository->limitWaitForOtherPrograms(200);
    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN IMMEDIATE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    window.root.selectTab(TabKey::bio);
    window.editor->setFocus();
    window.editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(window.editor, QStringLiteral(", typed after the restore"));
    const QString waits = english("storage.database.busy");
    ASSERT_TRUE(settleSaves(env, *store));
    ASSERT_EQ(store->lastErrorMessage(), waits);
    EXPECT_TRUE(toastText(window.root).contains(waits))
        << "the refused save waits unseen behind: " << result.toStdString();
    ASSERT_TRUE(writer.letGo());
    ASSERT_TRUE(settleSaves(env, *store, true));
}

// Alpha reuses Beta's biography or CV, chosen in the window while another program holds the
// database, and Detach is offered; then Gamma is opened, and Alpha again, while the reuse still
// waits: Alpha shows Beta's text and still offers Detach, and does after the landing too.
class WaitingReuseAcrossASwitch : public ::testing::TestWithParam<SaveSection> {};

TEST_P(WaitingReuseAcrossASwitch, DetachStaysOfferedWhileTheReuseWaits)
{
    const SaveSection section = GetParam();
    const bool isCV = section == SaveSection::cv;
    setReduceMotion(true);
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    if (isCV)
        store->addCvEntry(CVSectionKey::groupExhibitions, {{"year", "2019"}, {"title", "Group show"}});
    else
        store->setBiography(QStringLiteral("Beta's words"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(store->createProject(QStringLiteral("Gamma")));
    const QString gamma = store->project().id;
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    const QString alpha = store->project().id;
    // A text of its own first: the toolbar offers another then.
    if (isCV)
        store->addCvEntry(CVSectionKey::education, {{"year", "2015"}, {"title", "MFA"}});
    else
        store->setBiography(QStringLiteral("Alpha's words"));
    ASSERT_TRUE(waitForSavesToSettle(*store));

    BioWorkspace window(*store);
    ASSERT_TRUE(window.isReady());
    QWidget& root = window.root;
    const TabKey tab = isCV ? TabKey::cv : TabKey::bio;
    window.root.selectTab(tab);
    QCoreApplication::processEvents();
    const QString detachName = isCV ? QStringLiteral("cv.detach") : QStringLiteral("textDocument.detach.bio");
    const auto offersDetach = [&] {
        QCoreApplication::processEvents();
        const QList<QWidget*> found = root.findChildren<QWidget*>(detachName);
        return std::any_of(found.begin(), found.end(), [&](QWidget* w) { return w->isVisibleTo(&root); });
    };
    const auto shownText = [&] {
        return isCV ? QString::number(store->cvEntries(CVSectionKey::groupExhibitions).size()) : window.editor->toPlainText();
    };
    const QString betas = isCV ? QStringLiteral("1") : QStringLiteral("Beta's words");
    const auto open = [&](const QString& id) {
        ASSERT_NO_FATAL_FAILURE(openThroughToolbar(root, *store, id));
        window.root.selectTab(tab);
        QCoreApplication::processEvents();
    };

    // The choice of texts, read before the lock.
    // The toolbar's "+", wide or compact.
    const QList<QWidget*> plus = root.findChildren<QWidget*>(QRegularExpression(QStringLiteral("^toolbar\\.newDocument")));
    const auto shownPlus = std::find_if(plus.begin(), plus.end(), [&](QWidget* w) { return w->isVisibleTo(&root); });
    ASSERT_NE(shownPlus, plus.end());
    ASSERT_NO_FATAL_FAILURE(press(*shownPlus));
    const QString reuseName = isCV ? QStringLiteral("overlay.cvAdd.reuse") : QStringLiteral("textDocument.addMenu.reuse");
    ASSERT_NO_FATAL_FAILURE(press(root.findChild<QWidget*>(reuseName)));
    const QRegularExpression rowName(isCV ? QStringLiteral("^overlay\\.cvAdd\\.row\\.") : QStringLiteral("^textDocument\\.reusePicker\\.row\\."));
    // Beta's row, once the list is read.
    const auto betasRow = [&]() -> QAbstractButton* {
        for (QAbstractButton* row : root.findChildren<QAbstractButton*>(rowName)) {
            if ((row->accessibleName() + row->accessibleDescription()).contains(QStringLiteral("Beta")))
                return row;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return betasRow() != nullptr;
    }));

    env.repository->limitWaitForOtherPrograms(200);
    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN IMMEDIATE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(press(betasRow()));
    const QString waits = english("storage.database.busy");
    ASSERT_TRUE(waitUntil([&] { return toastText(root).contains(waits); }, 10000)) << toastText(root).toStdString();
    ASSERT_EQ(shownText(), betas);
    EXPECT_TRUE(offersDetach()) << "the reuse that waits is not shown as shared";

    ASSERT_NO_FATAL_FAILURE(open(gamma));
    ASSERT_NO_FATAL_FAILURE(open(alpha));
    ASSERT_TRUE(store->saves().linkWaits(alpha, section));
    EXPECT_EQ(shownText(), betas);
    EXPECT_TRUE(offersDetach()) << "the reuse that still waits is not shown as shared after a switch";

    ASSERT_TRUE(writer.letGo());
    ASSERT_TRUE(settleSaves(env, *store, true));
    store->saves().drainSaveQueue();
    EXPECT_TRUE(waitUntil(offersDetach)) << "after the landing";
    EXPECT_EQ(shownText(), betas);
}

INSTANTIATE_TEST_SUITE_P(BiographyAndCV, WaitingReuseAcrossASwitch, ::testing::Values(SaveSection::bio, SaveSection::cv),
                         [](const ::testing::TestParamInfo<SaveSection>& info) {
                             return std::string(info.param == SaveSection::bio ? "Biography" : "CV");
                         });

// Beta opens the reuse picker; then another program stores other words into Alpha's biography:
// at once, or in a transaction it holds across the pick and commits after it. Beta picks Alpha's
// biography: once the reuse lands, with nothing typed, the editor shows the words stored, and
// what Beta types next is written on them, for both projects and at the next start.
class ReuseOfWordsAnotherProgramStored : public ::testing::TestWithParam<bool> {};

TEST_P(ReuseOfWordsAnotherProgramStored, ShowsThemAndWhatIsTypedGoesOnThem)
{
    const bool lockedAcrossThePick = GetParam();
    setReduceMotion(true);
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    const auto [alpha, beta] = twoProjects(*store, SaveSection::bio);
    const QString stored = QStringLiteral("syncword");
    const QString typed = QStringLiteral("syncword, typed in Beta");
    {
        BioWorkspace window(*store);
        ASSERT_TRUE(window.isReady());
        ReusableTextPickerSheet* picker = openReusePicker(window.root);
        ASSERT_NE(picker, nullptr);

        const QString update = QStringLiteral("UPDATE text_assets SET content = '%1' WHERE id = (SELECT assetId FROM "
                                              "project_text_asset_links WHERE projectId = '%2' AND type = 'bio');")
                                   .arg(stored, alpha);
        env.repository->limitWaitForOtherPrograms(200);
        DatabaseHolder other(env.dir.filePath(QStringLiteral("quorvane.sqlite")),
                             lockedAcrossThePick ? QStringLiteral("BEGIN IMMEDIATE;") + update : update,
                             QStringLiteral("COMMIT;"));
        ASSERT_TRUE(other.holds()) << other.failure().toStdString();
        if (!lockedAcrossThePick)
            ASSERT_TRUE(other.letGo());
        ASSERT_NO_FATAL_FAILURE(press(picker->rows().first()));
        ASSERT_TRUE(other.letGo());
        ASSERT_TRUE(settleSaves(env, *store, true));
        store->saves().drainSaveQueue();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.editor->toPlainText(), stored) << "the listed words shown over those stored";
        EXPECT_EQ(env.reloadedSnapshot(beta).biography, stored);

        window.editor->setFocus();
        window.editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(window.editor, QStringLiteral(", typed in Beta"));
        ASSERT_TRUE(settleSaves(env, *store, true));
        EXPECT_EQ(window.editor->toPlainText(), typed);
        EXPECT_EQ(env.reloadedSnapshot(alpha).biography, typed);
        EXPECT_EQ(env.reloadedSnapshot(beta).biography, typed);
    }
    store.reset();
    env.reopenRepository();
    std::unique_ptr<AppStore> next = env.makeStore();
    for (const QString& id : {alpha, beta}) {
        ASSERT_TRUE(next->openProject(id));
        EXPECT_EQ(next->snapshot().biography, typed) << "at the next start";
    }
}

INSTANTIATE_TEST_SUITE_P(AtOnceAndLockedAcrossThePick, ReuseOfWordsAnotherProgramStored, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "LockedAcrossThePick" : "StoredAtOnce");
                         });

// Beta shares Alpha's biography. Alpha, open, types into it while another program holds the
// database: its write waits for the lock. Beta is opened, and then its biography while Alpha's
// write waits again: Detach is offered at once, not once a read of the link behind that write
// comes back; and once the lock goes, what Alpha typed is the text the two share.
TEST(ReuseBesideALock, DetachIsOfferedAtOnceWhileAnotherProjectsWriteWaits)
{
    setReduceMotion(true);
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    const auto [alpha, beta] = twoProjects(*store, SaveSection::bio);
    BioWorkspace window(*store);
    ASSERT_TRUE(window.isReady());
    QWidget& root = window.root;
    ReusableTextPickerSheet* picker = openReusePicker(root);
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(press(picker->rows().first()));
    ASSERT_TRUE(settleSaves(env, *store, true));
    auto* detach = root.findChild<QAbstractButton*>(QStringLiteral("textDocument.detach.bio"));
    ASSERT_NE(detach, nullptr);
    const auto offersDetach = [&] {
        QCoreApplication::processEvents();
        return detach->isVisibleTo(&root);
    };
    ASSERT_TRUE(waitUntil(offersDetach));
    ASSERT_NO_FATAL_FAILURE(openThroughToolbar(root, *store, alpha));
    ASSERT_FALSE(offersDetach()) << "Alpha's own text";

    env.repository->limitWaitForOtherPrograms(200);
    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN IMMEDIATE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    window.editor->setFocus();
    window.editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(window.editor, QStringLiteral(", typed in Alpha"));
    const QString typed = QStringLiteral("Alpha's words, typed in Alpha");
    ASSERT_TRUE(settleSaves(env, *store));
    ASSERT_EQ(store->lastErrorMessage(), english("storage.database.busy"));
    ASSERT_NO_FATAL_FAILURE(press(root.findChild<QWidget*>(QStringLiteral("sidebar.studio"))));

    // The open waits a little for Alpha's write; once it shows Beta, Alpha's write goes again
    // and waits for as long as the lock is held, and a read behind it with it.
    QObject opened;
    QObject::connect(store.get(), &AppStore::projectChanged, &opened, [&] {
        if (store->project().id == beta)
            env.repository->limitWaitForOtherPrograms(120000);
    });
    ASSERT_NO_FATAL_FAILURE(openThroughToolbar(root, *store, beta));
    const auto writing = [&] {
        const QList<PendingChange>& changes = probe(store->saves()).unwrittenChanges();
        return std::any_of(changes.cbegin(), changes.cend(), [](const PendingChange& c) { return c.writing; });
    };
    ASSERT_TRUE(waitUntil([&] {
        if (!writing())
            env.clock->advanceToNext();
        return writing();
    }));
    ASSERT_NO_FATAL_FAILURE(press(root.findChild<QWidget*>(QStringLiteral("sidebar.bio"))));
    ASSERT_EQ(window.editor->toPlainText(), typed);
    EXPECT_TRUE(offersDetach()) << "Detach waits for a read behind a write that waits for another program";
    ASSERT_TRUE(writing());

    ASSERT_TRUE(writer.letGo());
    ASSERT_TRUE(settleSaves(env, *store, true));
    store->saves().drainSaveQueue();
    EXPECT_TRUE(offersDetach());
    EXPECT_EQ(window.editor->toPlainText(), typed);
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, typed);
    EXPECT_EQ(env.reloadedSnapshot(beta).biography, typed);
}

}  // namespace
