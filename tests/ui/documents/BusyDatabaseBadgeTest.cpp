// The autosave badges while another program holds the database (the sqlite3 shell, a backup
// or sync tool): an edit whose write waits is said as saving, also in a section never saved
// before and on the studio tab, whose badge shows for every save, and in another project that
// shows the edit of a text the two share; "Saved" only once the database holds it.

#include "BioWorkspace.h"
#include "common/OtherProgram.h"
#include "platform/NotificationCenter.h"
#include "store/StoreTestSupport.h"
#include "ui/kit/Kit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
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

// What `badge` said "Saved" while the database did not hold `typed` as the project's biography,
// from its creation on: nothing is stored while the other program holds the database, and once
// it let go, the database is read.
class SavedWatch {
public:
    SavedWatch(StoreEnvironment& env, AppStore& store, AutosaveBadge* badge, QString projectId, QString typed)
        : m_env(env), m_store(store), m_badge(badge), m_projectId(std::move(projectId)), m_typed(std::move(typed))
    {
        look();
    }
    void look()
    {
        if (m_badge->labelText() != kSaved && m_badge->accessibleName() != kSaved)
            return;
        stored = stored || (m_released && m_env.reloadedSnapshot(m_projectId).biography == m_typed);
        if (!stored)
            early.append(QStringLiteral("%1/%2").arg(m_badge->labelText(), m_badge->accessibleName()));
    }
    // The other program lets go; the writes go on (one that gave up meanwhile goes again after
    // its delay) until the badge says "Saved".
    bool letGoUntilSaid(DatabaseHolder& writer)
    {
        if (!writer.letGo())
            return false;
        m_released = true;
        return waitUntil(
            [&] {
                look();
                if (probe(m_store.saves()).activeSaveOperations() == 0)
                    m_env.clock->advanceToNext();
                return probe(m_store.saves()).activeSaveOperations() == 0 && m_badge->accessibleName() == kSaved;
            },
            60000);
    }

    bool stored = false;
    QStringList early;

private:
    inline static const QString kSaved = QStringLiteral("Saved");
    StoreEnvironment& m_env;
    AppStore& m_store;
    AutosaveBadge* m_badge;
    const QString m_projectId;
    const QString m_typed;
    bool m_released = false;
    const PaintWatch m_paints{m_badge, [this] { look(); }};
};

TEST(BusyDatabaseBadge, AWaitingWriteIsSaidSavingUntilTheDatabaseHoldsIt)
{
    setReduceMotion(true);
    const QString saved = QStringLiteral("Saved");
    struct Case {
        bool savedBefore;
        bool onStudio;  // the biography typed, then the studio tab shown while it is written
        const char* name;
    };
    for (const Case& c : {Case{true, false, "a section saved before"}, Case{false, false, "a section never saved"},
                          Case{true, true, "the studio's badge"}}) {
        SCOPED_TRACE(c.name);
        const bool savedBefore = c.savedBefore;
        StoreEnvironment env;
        std::unique_ptr<AppStore> store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        const QString projectId = store->project().id;
        const BioWorkspace bio(*store);
        ASSERT_TRUE(bio.isReady());
        PlatformTextEditor* editor = bio.editor;
        if (savedBefore) {
            QTest::keyClicks(editor, QStringLiteral("Born"));
            ASSERT_TRUE(waitForSavesToSettle(*store));
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(bio.badge->isVisible(), savedBefore);

        DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN EXCLUSIVE;"));
        ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
        QTest::keyClicks(editor, QStringLiteral(" in Rome"));
        const QString typed = store->snapshot().biography;
        AutosaveBadge* badge = bio.badge;
        if (c.onStudio) {
            QTest::mouseClick(bio.root.findChild<QAbstractButton*>(QStringLiteral("sidebar.studio")), Qt::LeftButton);
            badge = bio.root.findChild<AutosaveBadge*>(QStringLiteral("studio.autosave"));
            ASSERT_NE(badge, nullptr);
        }
        SavedWatch watch(env, *store, badge, projectId, typed);
        // Its delay runs out: the write goes and waits for the other program.
        ASSERT_TRUE(waitUntil([&] {
            watch.look();
            if (store->isSaveWaiting())
                env.clock->advanceToNext();
            return !store->isSaveWaiting() && probe(store->saves()).activeSaveOperations() > 0;
        }));
        QCoreApplication::processEvents();
        watch.look();
        EXPECT_TRUE(badge->isVisible());
        EXPECT_EQ(badge->labelText(), QStringLiteral("Saving"));
        EXPECT_EQ(badge->accessibleName(), QStringLiteral("Saving"));

        ASSERT_TRUE(watch.letGoUntilSaid(writer));
        EXPECT_EQ(env.reloadedSnapshot(projectId).biography, typed);
        EXPECT_TRUE(watch.stored);
        if (!c.onStudio)
            EXPECT_TRUE(badge->isVisible());  // the studio's shows only while saves run: its details were never saved
        EXPECT_EQ(badge->labelText(), saved);
        EXPECT_TRUE(watch.early.isEmpty()) << watch.early.join(QLatin1Char(',')).toStdString();
    }
}

// Beta reuses Alpha's biography. The biography typed in Beta waits beside another program's
// lock; the artist opens Alpha in the project dialog at once and goes to the studio. Alpha shows
// Beta's edit, which the database does not hold yet: the studio's badge says "Saving" until it
// does.
TEST(BusyDatabaseBadge, AProjectOpenedBesideALockSaysSavingWhileTheSharedTextItShowsWaits)
{
    setReduceMotion(true);
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    const QString alpha = store->project().id;
    store->setBiography(QStringLiteral("Born"));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    ASSERT_TRUE(waitUntil([&] {
        for (const ReusableTextAsset& asset : store->reusableBiographyAssets()) {
            if (asset.sourceProjectId == alpha)
                return store->reuseTextAsset(SaveSection::bio, asset);
        }
        return false;
    }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(refreshProjectList(*store));
    const BioWorkspace bio(*store);
    ASSERT_TRUE(bio.isReady());
    ASSERT_EQ(bio.editor->toPlainText(), QStringLiteral("Born"));

    // A refused write gives up soon; it goes again only when the clock moves.
    env.repository->limitWaitForOtherPrograms(200);
    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN IMMEDIATE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    QTest::keyClicks(bio.editor, QStringLiteral(" in Rome"));
    const QString typed = store->snapshot().biography;
    NotificationCenter::defaultCenter().post(notification::appCommand, QStringLiteral("openProject"));
    QAbstractButton* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        row = bio.root.findChild<QAbstractButton*>(QStringLiteral("overlay.projectOpen.row.") + alpha);
        return row && row->isVisible();
    }));
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_EQ(store->project().id, alpha);
    ASSERT_EQ(store->snapshot().biography, typed) << "Alpha does not show Beta's edit";
    QTest::mouseClick(bio.root.findChild<QAbstractButton*>(QStringLiteral("sidebar.studio")), Qt::LeftButton);
    AutosaveBadge* badge = bio.root.findChild<AutosaveBadge*>(QStringLiteral("studio.autosave"));
    ASSERT_NE(badge, nullptr);

    SavedWatch watch(env, *store, badge, alpha, typed);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("Saving"));
    // The write sent at the switch gives up beside the lock, and waits for its retry.
    ASSERT_TRUE(waitUntil([&] {
        watch.look();
        return probe(store->saves()).activeSaveOperations() == 0;
    }));
    QCoreApplication::processEvents();
    watch.look();
    EXPECT_EQ(badge->labelText(), QStringLiteral("Saving"));

    ASSERT_TRUE(watch.letGoUntilSaid(writer));
    EXPECT_EQ(env.reloadedSnapshot(alpha).biography, typed);
    EXPECT_TRUE(watch.stored);
    EXPECT_TRUE(watch.early.isEmpty()) << watch.early.join(QLatin1Char(',')).toStdString();
}

}  // namespace
