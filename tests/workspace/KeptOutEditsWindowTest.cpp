// What another program kept out (it stored a newer version of the biography while Alpha was
// open, its clock a minute ahead) is never lost without a word: the badge says it is not saved,
// and closing the window (a quit closes it too) or opening another project asks first.

#include "workspace/ShellTestSupport.h"

#include "storage/SQLiteDatabase.h"
#include "storage/StorageStartup.h"
#include "storage/WriteStamps.h"
#include "ui/kit/AutosaveBadge.h"

#include <QMessageBox>
#include <QPushButton>

namespace quorvane::test {
namespace {

// Drives a real shell window into a state where the open project's biography cannot be stored,
// then checks what the user is told and asked. keepOut() builds that state in a fixed order: one
// save through the store, a newer version written straight into the database, then a second edit
// that loses to it. Both tests start from there and use answer() to press a button of the question
// that comes up. Staying must leave window, project and words as they were; leaving must let the
// close or the switch go through.
class KeptOutEditsWindow : public ShellTest {
protected:
    // Waits until every change is stored, or is kept out.
    bool writesSettled()
    {
        store().flushPendingSaves(false);
        // A kept out change stays in the unwritten list, so waiting for an empty list would time
        // out; an empty list passes too, as all_of holds for it.
        return waitUntil([&] {
            settle();
            const auto& changes = probe(store().saves()).unwrittenChanges();
            return std::all_of(changes.cbegin(), changes.cend(), [](const PendingChange& c) { return c.keptOut; })
                && !store().isSaveWaiting();
        });
    }
    // Alpha's biography is typed, another program stores other words with a stamp a minute
    // ahead, and what is typed next is kept out.
    void keepOut()
    {
        alpha = store().project().id;
        // This first save gives the project its stored biography row and link. The SQL below finds
        // the text through that link and would change nothing without it.
        store().setBiography(QStringLiteral("a0"));
        ASSERT_TRUE(writesSettled());
        // Stamp and text change in one transaction, so the store cannot meet one without the
        // other. The stamp's subject is the word text, character 31 and the asset's id; 60'000'000
        // is the minute ahead, in microseconds.
        const QString sql =
            QStringLiteral("BEGIN IMMEDIATE;"
                           " INSERT INTO write_stamps(subject, stamp) SELECT 'text' || char(31) || assetId, %1"
                           " FROM project_text_asset_links WHERE projectId = '%2' AND type = 'bio'"
                           " ON CONFLICT(subject) DO UPDATE SET stamp = excluded.stamp;"
                           " UPDATE text_assets SET content = 'Stored meanwhile' WHERE id ="
                           " (SELECT assetId FROM project_text_asset_links WHERE projectId = '%2' AND type = 'bio');"
                           " COMMIT;")
                .arg(nextWriteStamp() + 60'000'000)
                .arg(alpha);
        // Writes through its own connection to the same database file, so the store is not told of
        // the change.
        SQLiteDatabase(StorageLocations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))}
                           .databasePath())
            .exec(sql);
        store().setBiography(QStringLiteral("a0 handtyped"));
        ASSERT_TRUE(writesSettled());
        // Guards the tests: exactly the biography must be kept out, or the questions below would
        // prove nothing.
        ASSERT_EQ(store().keptOutSections(), QSet<SaveSection>{SaveSection::bio}) << "nothing was kept out";
    }
    QMessageBox* question() { return window->findChild<QMessageBox*>(QStringLiteral("alert.keptOutEdits")); }
    // The question is up; `button` answers it.
    void answer(const char* button)
    {
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return question() && question()->isVisible();
        })) << "nothing was asked";
        // Buttons are found by object name, so the check does not depend on the interface
        // language.
        auto* chosen = question()->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(chosen, nullptr);
        chosen->click();
        settle();
    }

    QString alpha;
};

TEST_F(KeptOutEditsWindow, TheBadgeSaysNotSavedAndClosingTheWindowAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(keepOut());
    // One badge is limited to the biography, the other keeps its default sections; both must
    // report the loss.
    for (const QSet<SaveSection>& sections : {QSet<SaveSection>{SaveSection::bio}, QSet<SaveSection>{}}) {
        AutosaveBadge badge(store());
        if (!sections.isEmpty())
            badge.setSections(sections);
        EXPECT_EQ(badge.phase(), AutosaveBadge::Phase::notSaved);
        EXPECT_EQ(badge.labelText(), QStringLiteral("Not saved"));
    }

    window->close();
    ASSERT_NO_FATAL_FAILURE(answer("alert.keptOutEdits.stay"));
    EXPECT_TRUE(window->isVisible()) << "the window closed with the words kept out";
    EXPECT_EQ(store().snapshot().biography, QStringLiteral("a0 handtyped"));

    // Staying settles nothing for good: a second close has to ask again.
    window->close();
    ASSERT_NO_FATAL_FAILURE(answer("alert.keptOutEdits.leave"));
    EXPECT_FALSE(window->isVisible()) << "letting the words go did not close the window";
}

TEST_F(KeptOutEditsWindow, OpeningAnotherProjectAsksFirst)
{
    const QString first = store().project().id;
    ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
    const QString beta = store().project().id;
    ASSERT_TRUE(writesSettled());
    // Creating Beta left it open, so the first project is reopened before keepOut() takes the open
    // one as alpha.
    ASSERT_NO_FATAL_FAILURE(open(first));
    ASSERT_NO_FATAL_FAILURE(keepOut());

    const auto openBeta = [&] {
        ASSERT_TRUE(refreshProjectList(store()));
        settle();
        auto* toolbar = find<WorkspaceToolbar>(QStringLiteral("toolbar.project"));
        ASSERT_NE(toolbar, nullptr);
        // Picks the menu entry by position, so reordering the project menu breaks this step.
        toolbar->projectMenuActions()[1].action();
        settle();
        click(QStringLiteral("overlay.projectOpen.row.") + beta);
    };
    ASSERT_NO_FATAL_FAILURE(openBeta());
    ASSERT_NO_FATAL_FAILURE(answer("alert.keptOutEdits.stay"));
    EXPECT_EQ(store().project().id, alpha) << "another project opened over the words kept out";
    EXPECT_EQ(store().snapshot().biography, QStringLiteral("a0 handtyped"));

    ASSERT_NO_FATAL_FAILURE(openBeta());
    ASSERT_NO_FATAL_FAILURE(answer("alert.keptOutEdits.leave"));
    ASSERT_TRUE(waitUntil([&] { return store().project().id == beta; })) << "letting the words go opened nothing";
    EXPECT_FALSE(store().hasKeptOutEdits());
    window->close();
    settle();
    // No box may exist at all, even hidden, so the ones answered earlier must be gone too.
    EXPECT_FALSE(question()) << "the words let go are asked about again";
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace quorvane::test
