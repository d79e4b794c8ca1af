#include "BioWorkspace.h"
#include "store/StoreTestSupport.h"

#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "workspace/WorkspaceSidebarView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Counts the paint events each widget receives while it is installed.
class PaintLog : public QObject {
public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    int of(const QObject* widget) const { return m_counts.count(widget) ? m_counts.at(widget) : 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[watched];
        return false;
    }

private:
    std::map<const QObject*, int> m_counts;
};

// Every signal of the store, by its signature.
class StoreNotices {
public:
    explicit StoreNotices(AppStore& store)
    {
        const QMetaObject& meta = AppStore::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                m_spies.push_back(std::make_unique<QSignalSpy>(&store, meta.method(i)));
        }
    }
    int count(const char* name) const
    {
        for (const auto& spy : m_spies) {
            if (spy->signal().startsWith(QByteArray(name) + '('))
                return int(spy->count());
        }
        ADD_FAILURE() << "no store signal " << name;
        return -1;
    }
    // The signals emitted, with their counts.
    std::map<std::string, int> emitted() const
    {
        std::map<std::string, int> result;
        for (const auto& spy : m_spies) {
            if (spy->count() > 0)
                result[spy->signal().toStdString()] = int(spy->count());
        }
        return result;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// One character typed in the biography of the whole workspace, followed until its save
// and every timer it started have run.
TEST(KeystrokeNotices, AKeystrokeNotifiesEachChangedThingOnceAndRepaintsOnlyWhatShowsIt)
{
    setReduceMotion(true);
    AppPalette::setAppearance(Appearance::light);
    QApplication::setCursorFlashTime(0);  // a blinking caret would repaint the editor by itself
    StoreEnvironment env;
    std::unique_ptr<AppStore> store = env.makeStore();
    ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
    const BioWorkspace bio(*store);
    PlatformTextEditor* editor = bio.editor;
    AutosaveBadge* badge = bio.badge;
    auto* sidebar = bio.root.findChild<WorkspaceSidebarView*>();
    ASSERT_TRUE(bio.isReady() && sidebar);

    const auto settle = [&] {
        do {
            ASSERT_TRUE(waitForSavesToSettle(*store));
            QCoreApplication::processEvents();
        } while (env.clock->advanceToNext());
        QCoreApplication::processEvents();
    };
    QTest::keyClicks(editor, QStringLiteral("Born"));
    settle();

    const StoreNotices notices(*store);
    const PaintLog paints;
    QTest::keyClick(editor, Qt::Key_X);
    // The keystroke itself: one notice for the text, its section, the counter and the
    // waiting save, each once.
    EXPECT_EQ(notices.count("snapshotChanged"), 1);
    for (const auto& [signal, count] : notices.emitted())
        EXPECT_EQ(count, 1) << signal;
    settle();
    ASSERT_EQ(store->snapshot().biography, QStringLiteral("Bornx"));

    // Until the save and its marks are over: each thing once per value it took.
    EXPECT_EQ(notices.count("snapshotChanged"), 1);
    EXPECT_EQ(notices.count("sectionChanged"), 1);
    EXPECT_EQ(notices.count("backupReminderStateChanged"), 1);
    EXPECT_LE(notices.count("projectChanged"), 1);          // the write's time
    EXPECT_LE(notices.count("isSaveWaitingChanged"), 2);    // on, off
    EXPECT_LE(notices.count("isSavingChanged"), 2);         // on, off
    EXPECT_LE(notices.count("savedFlagsChanged"), 2);       // marked, cleared
    EXPECT_EQ(notices.count("artworkChanged") + notices.count("artworksInserted")
                  + notices.count("artworksRemoved") + notices.count("artworksMoved"),
              0);

    // The editor repaints for the character, over its own background: the card beneath it
    // is not painted again. The badge once per phase it shows (waiting, saving, saved); the
    // sidebar shows nothing that changed.
    EXPECT_LE(paints.of(editor->viewport()), 1);
    EXPECT_EQ(paints.of(editor->parentWidget()), 0);
    EXPECT_LE(paints.of(badge), 3);
    EXPECT_EQ(paints.of(sidebar), 0);
}

}  // namespace
