// A reuse of another project's biography, chosen in the window's picker, that another program's
// lock refuses while the artist types on the text it showed: the window says what the refusal
// left, and offers Detach only while the text is shared.

#include "BioWorkspace.h"
#include "common/OtherProgram.h"
#include "platform/NotificationCenter.h"
#include "store/StoreTestSupport.h"
#include "ui/documents/ReusableTextPickerSheet.h"
#include "ui/kit/Kit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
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
    NotificationCenter::defaultCenter().post(notification::requestNewTextDocument);
    QCoreApplication::processEvents();
    auto* reuse = bio.root.findChild<QAbstractButton*>(QStringLiteral("textDocument.addMenu.reuse"));
    ASSERT_NE(reuse, nullptr);
    reuse->click();
    QCoreApplication::processEvents();
    auto* picker = bio.root.findChild<ReusableTextPickerSheet*>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picker->rows().size() == 1; }));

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

}  // namespace
