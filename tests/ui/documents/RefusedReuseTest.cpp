// Reuses, detaches and saves that another program's lock refuses, chosen in the real window:
// the window says what the refusal left, at once, and offers Detach only while the text is
// shared.

#include "BioWorkspace.h"
#include "common/OtherProgram.h"
#include "model/LocalizedStrings.h"
#include "platform/NotificationCenter.h"
#include "store/PackageExports.h"
#include "store/StoreTestSupport.h"
#include "ui/documents/ReusableTextPickerSheet.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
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

TEST(RefusedReuse, TheRefusalSaysWhatStaysAndDetachGoesWithIt)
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

    // Writes give up soon beside the lock: the link is refused within the test's patience.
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

    ASSERT_TRUE(waitUntil([&] { return !toastText(bio.root).isEmpty(); }, 10000)) << "the refusal is not said";
    const QString said = toastText(bio.root);
    EXPECT_TRUE(said.contains(QStringLiteral("The text was not reused"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("what you typed, stays"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Nothing was changed"))) << said.toStdString();
    // The lock still holds: Detach goes at the refusal, not once a read behind the saves is in.
    QCoreApplication::processEvents();
    EXPECT_FALSE(detach->isVisibleTo(&bio.root)) << "Detach is offered for a text nothing shares";
    EXPECT_EQ(bio.editor->toPlainText(), typed);

    ASSERT_TRUE(writer.letGo());
    ASSERT_TRUE(waitUntil(
        [&] {
            if (probe(store->saves()).activeSaveOperations() == 0)
                env.clock->advanceToNext();
            return probe(store->saves()).activeSaveOperations() == 0 && !store->isSaveWaiting()
                && env.reloadedSnapshot(beta).biography == typed;
        },
        60000))
        << "what was typed was not stored in Beta's own biography";
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, QStringLiteral("Alpha bio"));
    EXPECT_FALSE(detach->isVisibleTo(&bio.root));
}

// Beta shares Alpha's biography and types into it while another program holds the database:
// the save is refused and tried again, and Detach, refused too, leaves the text shared. The
// window offers Detach again at the refusal, not once a read behind the retried save is in.
TEST(RefusedReuse, ARefusedDetachOffersDetachAtOnceWhileTheTextIsShared)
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

    detach->click();
    // The save is tried again behind the link, while the link waits for the lock.
    ASSERT_TRUE(waitUntil([&] {
        env.clock->advanceToNext();
        const auto& changes = probe(store->saves()).unwrittenChanges();
        return std::any_of(changes.cbegin(), changes.cend(), [](const PendingChange& c) { return c.writing; });
    }));
    const QString refused = english("storage.database.busy.refused");
    ASSERT_TRUE(waitUntil([&] { return toastText(bio.root).contains(refused); }, 30000))
        << toastText(bio.root).toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(detach->isVisibleTo(&bio.root)) << "a text still shared is offered no Detach";
    EXPECT_EQ(bio.editor->toPlainText(), typed);

    ASSERT_TRUE(writer.letGo());
    ASSERT_TRUE(settleSaves(env, *store, true));
    store->saves().drainSaveQueue();  // the read of the sharing is in
    QCoreApplication::processEvents();
    EXPECT_TRUE(detach->isVisibleTo(&bio.root)) << "a text still shared is offered no Detach";
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, typed);  // typed into the text the two share
    EXPECT_EQ(env.reloadedSnapshot(beta).biography, typed);
}

// A reuse that another program's lock refuses, with nothing typed meanwhile, changed nothing:
// it says so, and no save of the text it left is refused after it.
class RefusedUntypedReuse : public ::testing::TestWithParam<SaveSection> {};

TEST_P(RefusedUntypedReuse, SaysNothingWasChangedAndNothingAfter)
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
    const QString refused = english("storage.database.busy.refused");
    ASSERT_TRUE(waitUntil([&] { return toastText(window.root).contains(refused); }, 10000))
        << toastText(window.root).toStdString();
    EXPECT_EQ(window.editor->toPlainText(), QStringLiteral("Beta's own"));
    // Whatever comes due while the lock still holds goes, and meets it.
    ASSERT_TRUE(settleSaves(env, *store));
    EXPECT_EQ(store->lastErrorMessage(), refused);
    EXPECT_TRUE(toastText(window.root).contains(refused)) << toastText(window.root).toStdString();
    EXPECT_TRUE(probe(store->saves()).unwrittenChanges().isEmpty());

    ASSERT_TRUE(writer.letGo());
    ASSERT_TRUE(settleSaves(env, *store, true));
    EXPECT_EQ(textOf(env.reloadedSnapshot(beta), section), QStringLiteral("Beta's own"));
    EXPECT_EQ(textOf(env.reloadedSnapshot(alpha), section), QStringLiteral("Alpha's words"));
    EXPECT_EQ(store->lastErrorMessage(), refused);
}

INSTANTIATE_TEST_SUITE_P(BiographyAndProjectStatement, RefusedUntypedReuse,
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

}  // namespace
