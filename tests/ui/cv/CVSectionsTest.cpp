// The CV section table, the editor's keys and sizes, and the section titles.

#include "CVTestSupport.h"

#include "model/LocalizedStrings.h"
#include "storage/SnapshotRepository.h"
#include "ui/cv/CVEditorPieces.h"

#include <QSet>
#include <future>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// The rejected strings, the order check and the field counts pin the table down, so adding a
// section or a field means changing the expectations here as well.
TEST(CVSections, RawValuesRoundTripExactlyAndTheTableKeepsTheEditorOrder)
{
    EXPECT_EQ(fromRaw<CVSectionKey>(QStringLiteral("workExperiences")), CVSectionKey::workExperiences);
    EXPECT_EQ(toRaw(CVSectionKey::representation), QStringLiteral("representation"));
    // Each string is a near miss: a missing final s, a capital, a longer name, a leading space,
    // nothing at all. A lookup that trims, ignores case or accepts a prefix would fail here.
    for (const char* bad : {"workExperience", "Representation", "representationEntries", " press", ""})
        EXPECT_FALSE(fromRaw<CVSectionKey>(QString::fromLatin1(bad))) << bad;

    const QList<CVSectionConfig>& all = CVSectionConfig::all();
    ASSERT_EQ(all.size(), 12);
    const QList<CVSectionKey> keys = allCases<CVSectionKey>();
    // Position i in the table must hold case i of the enum, so a new section goes in at the same
    // place in both.
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, keys[i]);
        const QStringList ids = all[i].fieldIDs();
        // The set drops duplicates, so equal sizes mean that no field identifier occurs twice
        // within a section.
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), all[i].fields.size());
        // Five fields is the normal case; only the three sections named here differ.
        const int expected = all[i].id == CVSectionKey::workExperiences ? 6
                           : all[i].id == CVSectionKey::collections    ? 3
                           : all[i].id == CVSectionKey::bibliography   ? 4
                                                                       : 5;
        EXPECT_EQ(all[i].fields.size(), expected) << toRaw(all[i].id).toStdString();
    }
    EXPECT_EQ(CVSectionConfig::of(CVSectionKey::education).fieldIDs(),
              QStringList({"year", "majorDegree", "institution", "place", "country"}));
    EXPECT_EQ(pdfTitleKey(CVSectionKey::workExperiences), QStringLiteral("pdf.cv.section.work_experience"));

    // One table for every thread.
    auto other = std::async(std::launch::async, [] { return &CVSectionConfig::all(); });
    // Compares addresses, not contents: a table built per thread or per call would be equal in
    // content and still fail.
    EXPECT_EQ(other.get(), &CVSectionConfig::all());
}

// The placeholder and label keys take only the field identifier, so sections that share an
// identifier share its texts.
TEST(CVSections, FieldTextsGoByIdentifierInEverySection)
{
    EXPECT_EQ(localizedString(cvFieldPlaceholderKey("country"), "en"), QStringLiteral("France"));
    EXPECT_EQ(localizedString(cvFieldLabelKey("title"), "en"), QStringLiteral("Title"));
    EXPECT_EQ(localizedString(cvSectionTitleKey(CVSectionKey::soloExhibitions), "en"),
              QStringLiteral("Selected solo exhibitions"));
    EXPECT_EQ(localizedString(cvSectionEmptyKey(CVSectionKey::representation), "en"),
              QStringLiteral("Edit representation"));
}

TEST(CVSections, PayloadsAndTargetsCompareByTheirIdentity)
{
    const CVEntry a{{"title", "A"}};
    const CVEntry b{{"title", "B"}};
    EXPECT_EQ(CVWizardPayload::add(CVSectionKey::press).id(), QStringLiteral("add-press"));
    EXPECT_EQ(CVWizardPayload::edit(CVSectionKey::workExperiences, 0, a).id(), QStringLiteral("edit-workExperiences-0"));
    // The entries differ ("A" and "B") but the payloads are equal, because kind, section and index
    // decide. The hashes on the next line must then agree too, or equal payloads could be missed
    // in a QHash or QSet.
    EXPECT_EQ(CVWizardPayload::edit(CVSectionKey::press, 3, a), CVWizardPayload::edit(CVSectionKey::press, 3, b));
    EXPECT_EQ(qHash(CVWizardPayload::edit(CVSectionKey::press, 3, a)), qHash(CVWizardPayload::edit(CVSectionKey::press, 3, b)));
    EXPECT_FALSE(CVWizardPayload::add(CVSectionKey::press) == CVWizardPayload::edit(CVSectionKey::press, 0, a));
    EXPECT_FALSE(CVWizardPayload::edit(CVSectionKey::press, 2, a) == CVWizardPayload::edit(CVSectionKey::press, 3, a));
    EXPECT_NE((InlineEditingTarget{CVSectionKey::press, 1, "title"}),
              (InlineEditingTarget{CVSectionKey::bibliography, 1, "title"}));

    // The entry's id is trimmed and wins over the position, so index 4 leaves no trace. In the
    // next case the id is blank, and the position takes its place behind "idx:".
    EXPECT_EQ(entryRowKey(CVSectionKey::press, {{"id", "  X1 \n"}}, 4), QStringLiteral("press|X1"));
    EXPECT_EQ(entryRowKey(CVSectionKey::press, {{"id", "  "}}, 4), QStringLiteral("press|idx:4"));
    EXPECT_EQ(inlineFocusKey(CVSectionKey::press, 2, "url"), QStringLiteral("press-2-url"));
    EXPECT_EQ(fieldHoverKey(CVSectionKey::press, 2, "url"), QStringLiteral("press|2|url"));
}

TEST(CVSections, PanelAndColumnLimitsAndTheIntroductionText)
{
    // The limit is 32 less than the given height: 600 gives 568. For 1000 that would be 968, which
    // is capped at 640, and for 20 it would be -12, which is held at 0.
    EXPECT_EQ(importPanelMaxHeight(600), 568);
    EXPECT_EQ(importPanelMaxHeight(1000), 640);
    EXPECT_EQ(importPanelMaxHeight(20), 0);
    // Both widths take off 48 and differ only in their cap: 1000 leaves 952, cut to 820 and 680,
    // while 500 gives 452 for both. At 40 the result would be negative, so it becomes 0.
    EXPECT_EQ(emptyColumnWidthLimit(1000), 820);
    EXPECT_EQ(introWidthLimit(1000), 680);
    EXPECT_EQ(emptyColumnWidthLimit(500), 452);
    EXPECT_EQ(introWidthLimit(500), 452);
    EXPECT_EQ(emptyColumnWidthLimit(40), 0);
    EXPECT_EQ(introWidthLimit(40), 0);
    EXPECT_EQ(normalizedIntroText(QStringLiteral("A\n\nB")), QStringLiteral("A\nB"));
    // In the C++ literal this is a backslash followed by the letter n, not a line break. It
    // becomes a real break, as does the form with two backslashes, and a run of breaks shrinks to
    // one.
    EXPECT_EQ(normalizedIntroText(QStringLiteral("A\\nB")), QStringLiteral("A\nB"));
    EXPECT_EQ(normalizedIntroText(QStringLiteral("A\\\\nB")), QStringLiteral("A\nB"));
    EXPECT_EQ(normalizedIntroText(QStringLiteral("A\\n\\nB")), QStringLiteral("A\nB"));
}

TEST_F(CVEditorTest, SectionTitlesFollowAStoredPdfTitleOfTheExportLanguageOnly)
{
    ExportOptions options = store->exportOptions();
    options.exportLocale = QStringLiteral("fr");
    store->setExportOptions(options);
    const QString key = QStringLiteral("pdf.cv.section.solo_exhibitions");

    // Nothing stored for French (an English title does not count).
    ASSERT_TRUE(store->writeSectionTitle({{"cv", key}}, "en", "Shows"));
    // The fallback is the English interface title, although the export language is French.
    EXPECT_EQ(sectionHeaderTitle(*store, CVSectionKey::soloExhibitions), QStringLiteral("Selected solo exhibitions"));

    // Stored as typed and shown as stored, spaces included (only the PDF trims it).
    ASSERT_TRUE(store->writeSectionTitle({{"cv", key}}, "fr", "  Expos  "));
    store->setIsEditTitlesEnabled(true);
    EXPECT_EQ(sectionHeaderTitle(*store, CVSectionKey::soloExhibitions), QStringLiteral("  Expos  "));
    // The switch to PDF titles is made per section: press has no stored French title and keeps its
    // interface title.
    EXPECT_EQ(sectionHeaderTitle(*store, CVSectionKey::press), QStringLiteral("Selected press"));

    store->setIsEditTitlesEnabled(false);
    // The French override is still stored, so the header stays with the PDF's title, but with
    // title editing off its text is passed over for the built-in French one.
    EXPECT_EQ(sectionHeaderTitle(*store, CVSectionKey::soloExhibitions), QStringLiteral("Expositions personnelles"));

    // Blanks count as stored, and then give the PDF's own title (the English override
    // would stand in for a French one, so it goes first).
    store->setIsEditTitlesEnabled(true);
    ASSERT_TRUE(store->writeSectionTitle({{"cv", key}}, "en", ""));
    ASSERT_TRUE(store->writeSectionTitle({{"cv", key}}, "fr", "   "));
    EXPECT_EQ(sectionHeaderTitle(*store, CVSectionKey::soloExhibitions), QStringLiteral("Expositions personnelles"));

    // An unknown field yields the lookup key itself rather than an empty label.
    EXPECT_EQ(cvFieldLabel(*store, "noSuchField"), QStringLiteral("cvcfg.field.noSuchField.label"));
    EXPECT_EQ(entriesSavedText(*store, 1), QStringLiteral("1 entry saved"));
    EXPECT_EQ(entriesSavedText(*store, 12), QStringLiteral("12 entries saved"));
}

// The CV tab over a store whose label overrides a write can hold, as it holds the database.
class CVScreenBesideAHeldWrite : public CVEditorTest {
protected:
    // Replaces the base SetUp instead of calling it, because the store has to be built with the
    // holdable label repository.
    void SetUp() override
    {
        setReduceMotion(true);
        AppPalette::setAppearance(Appearance::light);
        labels = std::make_shared<HeldLabelRepository>(env.repository);
        store = std::make_unique<AppStore>(env.repository, labels, env.media, QStringLiteral("en"), *env.defaults,
                                           env.clock);
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test before its own release, so the hold is lifted here,
        // before the base class destroys the view and the store.
        labels->release();
        CVEditorTest::TearDown();
    }
    // Looks the tile up in the open view, so openView must have run first.
    QString tileTitle(CVSectionKey section) const
    {
        return find<CVSectionTile>(QStringLiteral("cv.section.") + toRaw(section))->title();
    }

    std::shared_ptr<HeldLabelRepository> labels;
};

TEST_F(CVScreenBesideAHeldWrite, KeystrokesDoNotWaitForTheWriteAndNewTitlesShowBeforeItIsDone)
{
    store->setIsEditTitlesEnabled(true);
    addEntries(CVSectionKey::press, {{{"year", "2020"}, {"title", "Review"}}});
    ASSERT_TRUE(store->writeSectionTitle({{"cv", "pdf.cv.section.press"}}, "en", "Reviews"));
    openView();
    ASSERT_EQ(tileTitle(CVSectionKey::press), QStringLiteral("Reviews"));

    labels->hold();
    // Read after the view has opened, so only calls made during the hold can change it.
    const int before = labels->interfaceCalls.load();
    ASSERT_TRUE(store->writeSectionTitle({{"cv", "pdf.cv.section.education"}}, "en", "Studies"));
    store->setBiography(QStringLiteral("B"));  // a keystroke in another editor
    // Ends in refreshNow, so the tiles are brought up to date while the write is still held.
    settle();
    store->setBiography(QStringLiteral("Bi"));
    settle();
    EXPECT_EQ(labels->interfaceCalls.load(), before);
    EXPECT_EQ(tileTitle(CVSectionKey::press), QStringLiteral("Reviews"));
    EXPECT_EQ(tileTitle(CVSectionKey::education), QStringLiteral("Studies"));

    // Written once the database is free, and read back on a new connection.
    labels->release();
    // Has to follow the release, as the held write must get through before the queue can empty,
    // and to precede the reread, which would otherwise race it.
    store->saves().drainSaveQueue();
    SQLiteSnapshotRepository reread(std::make_shared<SQLiteDatabase>(env.dir.filePath(QStringLiteral("quorvane.sqlite"))),
                                    env.media->directory());
    EXPECT_EQ(reread.labelOverride("cv", "en", "pdf.cv.section.education"), QStringLiteral("Studies"));
    EXPECT_EQ(reread.labelOverride("cv", "en", "pdf.cv.section.press"), QStringLiteral("Reviews"));
}

}  // namespace
