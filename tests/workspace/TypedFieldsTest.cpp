// The one-line fields of the window with real keys: a tag the artist types is gone from the
// field at once, and once the field's commit is stored (Return, its pause, a move to the next
// field) it shows exactly what the store holds, with its undo history, even while focused.

#include "ShellTestSupport.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/StoreTestSupport.h"
#include "ui/artwork/WorksInspector.h"
#include "ui/works/WorksView.h"
#include "ui/works/grid/WorksDesktopGrid.h"

#include <QLineEdit>

namespace quorvane::test {
namespace {

class TypedFieldsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(openStoredSnapshot(store(), *booted.storage.repository, [](StudioSnapshot& s) {
            s.artworks.images.append(makeArtwork(QStringLiteral("first"), QStringLiteral("Alpha")));
        }));
        window->activateWindow();
        root().state().setDesktopInspectorPresented(true);
        settle();
    }

    void openArtwork()
    {
        root().selectTab(TabKey::works);
        settle();
        auto* works = find<WorksView>(QStringLiteral("screen.works"));
        ASSERT_NE(works, nullptr);
        works->refreshNow();
        settle();
        QWidget* card = works->grid()->card(QStringLiteral("first"));
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        settle();
    }

    const Artwork& artwork() { return store().snapshot().artworks.images.first(); }
};

TEST_F(TypedFieldsTest, EachFieldShowsWhatItsCommitStored)
{
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* field;
        QString keys;
        std::function<void(QLineEdit*)> commit;
        QString stored;
        std::function<QString(const Project&, const StudioSnapshot&)> read;
    };
    const auto studio = [this] {
        root().selectTab(TabKey::studio);
        settle();
    };
    const auto pressReturn = [this](QLineEdit* field) {
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    };
    const auto pause = [this](QLineEdit*) { advance(WorksInspectorArtworkEditor::metaCommitDebounceMs); };
    const Case cases[] = {
        {"portfolio title", studio, "studio.inspector.portfolioTitle", QStringLiteral("Tom & Jerry <b> 2"), pressReturn,
         QStringLiteral("Tom & Jerry 2"), [](const Project& p, const StudioSnapshot&) { return p.projectTitle; }},
        {"project name",
         [&] {
             studio();
             click(QStringLiteral("studio.inspector.rename"));
         },
         "studio.inspector.nameField", QStringLiteral("Ann <i>B</i> Lee"), pressReturn, QStringLiteral("Ann B Lee"),
         [](const Project& p, const StudioSnapshot&) { return p.projectName; }},
        // The artwork keeps its spaces as typed; the field its focus through the pause.
        {"artwork title", [this] { openArtwork(); }, "title", QStringLiteral("Tom & Jerry <b> 2"), pause,
         QStringLiteral("Tom & Jerry  2"),
         [](const Project&, const StudioSnapshot& s) { return s.artworks.images.value(0).title; }},
        {"artwork medium", [this] { openArtwork(); }, "medium", QStringLiteral("Oil <i>on</i> canvas"),
         [&](QLineEdit* field) {
             QTest::keyClick(field, Qt::Key_Tab);
             pause(field);
         },
         QStringLiteral("Oil on canvas"),
         [](const Project&, const StudioSnapshot& s) { return s.artworks.images.value(0).medium; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        auto* field = find<QLineEdit>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isVisible());
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, c.keys);
        settle();
        EXPECT_FALSE(field->text().contains(QLatin1Char('<'))) << field->text().toStdString();
        c.commit(field);
        EXPECT_EQ(c.read(store().project(), store().snapshot()), c.stored);
        EXPECT_EQ(field->text(), c.stored);
        EXPECT_TRUE(field->isUndoAvailable());
    }

    ASSERT_TRUE(waitForSavesToSettle(store()));
    SQLiteSnapshotRepository reopened(
        std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite"))),
        booted.storage.mediaStore->directory());
    const auto [project, snapshot] = reopened.load(store().project().id);
    for (const Case& c : cases)
        EXPECT_EQ(c.read(project, snapshot), c.stored) << c.name;
}

}  // namespace
}  // namespace quorvane::test
