// The inline edit's rules without the editor's widgets: the draft reaches the store only on
// commit, opening another field commits the one left, and a draft never lands in a project
// other than the one it was opened in.

#include "CVTestSupport.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

const CVSectionKey kSolo = CVSectionKey::soloExhibitions;

CVEntry titled(const QString& title)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("year"), QStringLiteral("2020")}};
}

QStringList titles(const QList<CVEntry>& entries)
{
    QStringList out;
    for (const CVEntry& e : entries)
        out.append(e.value("title"));
    return out;
}

TEST_F(CVEditorTest, TheInlineDraftIsWrittenOnlyOnCommitAndOnlyIntoItsOwnProject)
{
    addEntries(kSolo, {titled("A"), titled("B")});
    CVInlineEditorState state(*store);
    EXPECT_FALSE(state.finish());

    const CVEntry first = store->cvEntries(kSolo)[0];
    state.begin({kSolo, 0, "title"}, first);
    state.write("title", "A1", first);
    EXPECT_EQ(state.value("title", first), QStringLiteral("A1"));
    EXPECT_EQ(state.draft().value("id"), first.value("id"));
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"A", "B"}));

    // Another field: the one left is written, the new draft starts from the stored entry.
    const CVEntry second = store->cvEntries(kSolo)[1];
    state.begin({kSolo, 1, "title"}, second);
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"A1", "B"}));
    EXPECT_EQ(state.draft(), second);

    // Cancelling writes nothing.
    state.write("title", "B1", second);
    state.cancel();
    EXPECT_FALSE(state.isOpen());
    state.commit();
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"A1", "B"}));

    // Another project holds an entry at the same place: the draft opened before the switch
    // is not written into it.
    state.begin({kSolo, 0, "title"}, store->cvEntries(kSolo)[0]);
    state.write("title", "stray", store->cvEntries(kSolo)[0]);
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    store->addCvEntry(kSolo, titled("Beta show"));
    EXPECT_TRUE(state.finish());
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"Beta show"}));
    ASSERT_TRUE(store->openProject(projectId));
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"A1", "B"}));
}

}  // namespace
