// The toolbar's autosave badge while another program holds the database (the sqlite3 shell,
// a backup or sync tool): an edit whose write waits is said as saving, also in a section
// never saved before, and "Saved" only once the database holds it.

#include "BioWorkspace.h"
#include "common/OtherProgram.h"
#include "store/StoreTestSupport.h"
#include "ui/kit/Kit.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Runs `look` each time the watched widget paints.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<void()> look) : m_look(std::move(look)) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_look();
        return false;
    }

private:
    std::function<void()> m_look;
};

TEST(BusyDatabaseBadge, AWaitingWriteIsSaidSavingUntilTheDatabaseHoldsIt)
{
    setReduceMotion(true);
    const QString saved = QStringLiteral("Saved");
    for (const bool savedBefore : {true, false}) {
        SCOPED_TRACE(savedBefore ? "a section saved before" : "a section never saved");
        StoreEnvironment env;
        std::unique_ptr<AppStore> store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        const QString projectId = store->project().id;
        const BioWorkspace bio(*store);
        ASSERT_TRUE(bio.isReady());
        PlatformTextEditor* editor = bio.editor;
        AutosaveBadge* badge = bio.badge;
        if (savedBefore) {
            QTest::keyClicks(editor, QStringLiteral("Born"));
            ASSERT_TRUE(waitForSavesToSettle(*store));
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(badge->isVisible(), savedBefore);

        DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
        // What the badge said "Saved" while the database did not hold the edit: nothing is
        // stored while the other program holds it, and afterwards the database is read.
        bool released = false;
        bool stored = false;
        QStringList early;
        const auto look = [&] {
            if (badge->labelText() != saved && badge->accessibleName() != saved)
                return;
            stored = stored
                || (released && env.reloadedSnapshot(projectId).biography == store->snapshot().biography);
            if (!stored)
                early.append(QStringLiteral("%1/%2").arg(badge->labelText(), badge->accessibleName()));
        };
        const PaintWatch paints(badge, look);

        QTest::keyClicks(editor, QStringLiteral(" in Rome"));
        const QString typed = store->snapshot().biography;
        look();
        // Its delay runs out: the write goes and waits for the other program.
        ASSERT_TRUE(waitUntil([&] {
            look();
            if (store->isSaveWaiting())
                env.clock->advanceToNext();
            return !store->isSaveWaiting() && probe(store->saves()).activeSaveOperations() > 0;
        }));
        QCoreApplication::processEvents();
        look();
        EXPECT_TRUE(badge->isVisible());
        EXPECT_EQ(badge->labelText(), QStringLiteral("Saving"));
        EXPECT_EQ(badge->accessibleName(), QStringLiteral("Saving"));

        ASSERT_TRUE(writer.letGo());
        released = true;
        ASSERT_TRUE(waitUntil(
            [&] {
                look();
                // A write that gave up meanwhile goes again after its delay.
                if (probe(store->saves()).activeSaveOperations() == 0)
                    env.clock->advanceToNext();
                return probe(store->saves()).activeSaveOperations() == 0 && badge->accessibleName() == saved;
            },
            60000));
        EXPECT_EQ(env.reloadedSnapshot(projectId).biography, typed);
        EXPECT_TRUE(stored);
        EXPECT_TRUE(badge->isVisible());
        EXPECT_EQ(badge->labelText(), saved);
        EXPECT_TRUE(early.isEmpty()) << early.join(QLatin1Char(',')).toStdString();
    }
}

}  // namespace
