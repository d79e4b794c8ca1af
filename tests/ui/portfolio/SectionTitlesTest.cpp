/*
 * Checks how custom document titles are edited, stored, reset and printed, along with the names
 * and order of the export languages. Most tests open the title sheet on a real store, type and
 * click in it as a user would, then compare the sheet's drafts with the store, the database and
 * the text of rendered PDFs. A title belongs to the export language in force when it is written,
 * so the language is set before the write or before the sheet opens. The refresh log is shared by
 * everything a test does, and is cleared just before the step under test.
 */
#include "PortfolioTestSupport.h"
#include "store/RenderService.h"
#include "common/SnapshotEdits.h"
#include "store/Thumbnails.h"

#include "ui/portfolio/SectionTitles.h"
#include "ui/portfolio/TextDocumentTitleCustomizationSheet.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/Toast.h"
#include "common/ServiceProbes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>

using namespace quorvane;
using namespace quorvane::test;

namespace {

TEST(ExportLanguages, NamesAndOrder)
{
    // Known codes match in either case and give the language's own name; other codes come back in
    // upper case. Nothing is trimmed: " fr" is not taken for "fr" and gives " FR".
    const std::pair<QString, QString> names[] = {{"FR", "Fran\u00E7ais"}, {"Fr", "Fran\u00E7ais"}, {"de", "Deutsch"},
                                                 {"es", "Espa\u00F1ol"},  {"pt", "PT"},             {"en-GB", "EN-GB"},
                                                 {" fr", " FR"},          {"", ""}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(exportLanguageDisplayName(code), name) << code.toStdString();

    EXPECT_EQ(sortedByExportLanguageDisplayName({"fr", "en", "de", "it", "es"}),
              QStringList({"de", "en", "es", "fr", "it"}));
    // Equal names keep their order; an unnamed code sorts by its upper-cased form.
    EXPECT_EQ(sortedByExportLanguageDisplayName({"it", "EN", "pt", "en", "ab"}),
              QStringList({"ab", "EN", "en", "it", "pt"}));
}

// Opens the sheet for one document section and drives it through the object names of its editors
// and buttons. Closing only counts, so the sheet stays alive and its drafts can still be read
// afterwards.
class TitleSheet : public PortfolioFixture {
protected:
    void open(SaveSection section, bool showsExportLanguage = true)
    {
        // Counts afresh for each sheet, so that `closed` equal to 1 means that this sheet asked to
        // close exactly once.
        closed = 0;
        TextDocumentTitleCustomizationSheet::Config config;
        config.section = section;
        config.showsExportLanguage = showsExportLanguage;
        config.onClose = [this] { ++closed; };
        sheet = std::make_unique<TextDocumentTitleCustomizationSheet>(*store, config);
        sheet->resize(720, 700);
        sheet->show();
        // Keyboard focus takes effect only in the active window, so the sheet is activated before
        // it and its editors ask for focus.
        QApplication::setActiveWindow(sheet.get());
        sheet->setFocus();
        settle();
    }
    // Replaces the whole text of a field. A missing editor ends only this helper with a failure;
    // the test itself continues.
    void type(const QString& fieldID, const QString& text)
    {
        auto* editor = sheet->findChild<QPlainTextEdit*>(QStringLiteral("titleCustomization.field.") + fieldID);
        ASSERT_NE(editor, nullptr) << fieldID.toStdString();
        editor->setFocus();
        editor->selectAll();
        // keyClicks sends nothing for an empty text, so the selected text has to be deleted with a
        // key of its own.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
    }
    void click(const QString& name)
    {
        auto* button = sheet->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        // The handlers may queue further work, so callers can check the outcome directly after a
        // click.
        settle();
    }
    // Returns the full label, including the "Current title: " in front of the title.
    QString currentTitle(const QString& fieldID)
    {
        return sheet->findChild<QLabel*>(QStringLiteral("titleCustomization.current.") + fieldID)->text();
    }
    void TearDown() override
    {
        // The sheet goes first, so that the base TearDown can also finish the work and deferred
        // deletions it leaves behind.
        sheet.reset();
        PortfolioFixture::TearDown();
    }

    std::unique_ptr<TextDocumentTitleCustomizationSheet> sheet;
    int closed = 0;
};

// Saving "Parcours" in French must give two stored titles, one in the scope "bio" and one in
// "portfolio", and none in English.
TEST_F(TitleSheet, SavedTitleWritesBothPlacesInTheExportLanguageAndPrintsOnlyThere)
{
    setExportLocale(QStringLiteral("fr"));
    open(SaveSection::bio);
    type(QStringLiteral("bio.title"), QStringLiteral("Parcours"));
    EXPECT_TRUE(sheet->isDirty(QStringLiteral("bio.title")));
    // Setting up the store and the language may have asked for thumbnails too; clearing the log
    // leaves only what the save asks for.
    probe(store->thumbnails()).thumbnailRefreshLog()->documents.clear();
    click(QStringLiteral("titleCustomization.save.bio.title"));

    // One field: closed at once, without a banner, the flag untouched.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(sheet->toastMessage().has_value());
    EXPECT_FALSE(store->isEditTitlesEnabled());
    EXPECT_EQ(storedOverride("bio", "fr", "pdf.biography.title"), std::optional<QString>("Parcours"));
    EXPECT_EQ(storedOverride("portfolio", "fr", "pdf.portfolio.section.biography_title"),
              std::optional<QString>("Parcours"));
    EXPECT_EQ(storedOverride("bio", "en", "pdf.biography.title"), std::nullopt);
    EXPECT_TRUE(probe(store->thumbnails()).thumbnailRefreshLog()->documents.contains({SaveSection::bio, "pdf_labels_changed"}));

    // The title prints in the French biography and portfolio only (with title editing on).
    store->setIsEditTitlesEnabled(true);
    ExportOptions o = store->exportOptions();
    // The title must be switched on before rendering. The French checks prove that it prints,
    // which gives the English checks for its absence their meaning.
    o.showBiographyTitle = true;
    store->setExportOptions(o);
    EXPECT_TRUE(pdfText(await(store->renders().renderDocumentPDF(SaveSection::bio)).data).contains("Parcours"));
    EXPECT_TRUE(pdfText(await(store->renders().renderPortfolioPDF(store->exportOptions(), true, "test")).data).contains("Parcours"));
    // Only the language changes; the title switch stays on, so a missing "Parcours" can't come
    // from a hidden title.
    setExportLocale(QStringLiteral("en"));
    EXPECT_FALSE(pdfText(await(store->renders().renderDocumentPDF(SaveSection::bio)).data).contains("Parcours"));
    EXPECT_FALSE(pdfText(await(store->renders().renderPortfolioPDF(store->exportOptions(), true, "test")).data).contains("Parcours"));
}

TEST_F(TitleSheet, AnEnglishTitleNeverStandsInForAnotherExportLanguage)
{
    setExportLocale(QStringLiteral("en"));
    // Writes to all targets of the field under "en", so both the document and the portfolio have
    // an English title that could wrongly leak into French.
    ASSERT_TRUE(writeTitle(*store, "About me", editableTitleFields(*store, SaveSection::bio).first().targets));
    store->setIsEditTitlesEnabled(true);
    ExportOptions o = store->exportOptions();
    o.showBiographyTitle = true;
    store->setExportOptions(o);
    EXPECT_TRUE(pdfText(await(store->renders().renderDocumentPDF(SaveSection::bio)).data).contains("About me"));

    setExportLocale(QStringLiteral("fr"));
    const QString biography = pdfText(await(store->renders().renderDocumentPDF(SaveSection::bio)).data);
    // Finding the built-in French title shows that the page does have a heading, so the missing
    // English text is not just a missing title.
    EXPECT_TRUE(biography.contains("Biographie")) << biography.toStdString();
    EXPECT_FALSE(biography.contains("About me"));
    EXPECT_FALSE(pdfText(await(store->renders().renderPortfolioPDF(store->exportOptions(), true, "test")).data).contains("About me"));

    // The French title screen: an empty field, the built-in title, and so after a reset.
    open(SaveSection::bio);
    EXPECT_EQ(sheet->draft(QStringLiteral("bio.title")), QString());
    EXPECT_EQ(currentTitle(QStringLiteral("bio.title")), QStringLiteral("Current title: Biographie"));
    // Nothing is stored in French at this point. The reset must therefore leave the shown title
    // alone and, as the last check shows, not touch the English one.
    click(QStringLiteral("titleCustomization.reset.bio.title"));
    EXPECT_EQ(currentTitle(QStringLiteral("bio.title")), QStringLiteral("Current title: Biographie"));
    EXPECT_EQ(storedOverride("bio", "en", "pdf.biography.title"), std::optional<QString>("About me"));
}

TEST_F(TitleSheet, AFailedWriteStoresNothingIsShownAndGoesAgainWithTheFlush)
{
    // The second place of the title fails: the first must not be stored either.
    failLabelWrites(QStringLiteral("portfolio"));
    open(SaveSection::statement);
    type(QStringLiteral("statement.title"), QStringLiteral("Approche"));
    click(QStringLiteral("titleCustomization.save.statement.title"));
    // Taken at once (the write runs behind the saves): the sheet of one field closes.
    EXPECT_EQ(closed, 1);
    // `storedOverride` drains the save queue first, so the write has already been tried: nullopt
    // means that it was undone, not that it is still waiting.
    EXPECT_EQ(storedOverride("statement", "en", "pdf.statement.title"), std::nullopt);
    EXPECT_EQ(storedOverride("portfolio", "en", "pdf.portfolio.section.statement_title"), std::nullopt);
    // The error may reach the store only through the event loop, hence the wait. The toast is
    // optional and is tested before its style is read.
    EXPECT_TRUE(waitUntil([&] { return store->errorToast() && store->errorToast()->style == ToastStyle::error; }));
    EXPECT_FALSE(store->errorToast()->text.in(QStringLiteral("en")).isEmpty());
    // The title stays as typed, and the flush writes it once the database takes it.
    EXPECT_EQ(store->labelOverride("statement", "en", "pdf.statement.title"), QStringLiteral("Approche"));
    // The triggers must be gone before the flush, or the second attempt would fail like the first.
    allowLabelWrites(QStringLiteral("portfolio"));
    store->flushPendingSaves(false);
    EXPECT_EQ(storedOverride("statement", "en", "pdf.statement.title"), std::optional<QString>("Approche"));
    EXPECT_EQ(storedOverride("portfolio", "en", "pdf.portfolio.section.statement_title"),
              std::optional<QString>("Approche"));

    // A failed reset of a CV title: the stored title stays until the reset is written.
    store->addCvEntry(CVSectionKey::press, {{QStringLiteral("title"), QStringLiteral("Review")}});
    // This title goes to a single target, so the rest of the test deals with one stored value.
    ASSERT_TRUE(writeTitle(*store, "Studies", {{"cv", "pdf.cv.section.education"}}));
    // The title is stored before its writes start to fail (it is written behind the saves).
    ASSERT_EQ(storedOverride("cv", "en", "pdf.cv.section.education"), std::optional<QString>("Studies"));
    failLabelWrites(QStringLiteral("cv"));
    // Assigning a new sheet in `open` would build it while the old one still exists; the old one
    // is dropped first.
    sheet.reset();
    open(SaveSection::cv);
    // Clears the error of the first half, so that the wait below can be met only by a new one.
    store->setErrorToast(std::nullopt);
    click(QStringLiteral("titleCustomization.reset.cv.education"));
    // The draft empties at once, although the database still holds "Studies" because the reset
    // could not be written.
    EXPECT_EQ(sheet->draft(QStringLiteral("cv.education")), QString());
    EXPECT_EQ(storedOverride("cv", "en", "pdf.cv.section.education"), std::optional<QString>("Studies"));
    EXPECT_TRUE(waitUntil([&] { return store->errorToast() && store->errorToast()->style == ToastStyle::error; }));
    allowLabelWrites(QStringLiteral("cv"));
    store->flushPendingSaves(false);
    // A reset is stored as an empty string, not removed: the expected value is an empty QString
    // and not nullopt.
    EXPECT_EQ(storedOverride("cv", "en", "pdf.cv.section.education"), std::optional<QString>(QString()));
}

TEST_F(TitleSheet, ProjectStatementTitleRefreshesItsOwnThumbnail)
{
    store->updateProjectStatement(QStringLiteral("A harbour cycle."));
    probe(store->thumbnails()).thumbnailRefreshLog()->documents.clear();
    ASSERT_TRUE(writeTitle(*store, "Projet", editableTitleFields(*store, SaveSection::projectStatement).first().targets));
    // A reference to the log itself, not a copy. After the clear further down it shows only the
    // refreshes of the "bio" call.
    const auto& asked = probe(store->thumbnails()).thumbnailRefreshLog()->documents;
    // Once for the document's own scope, once for the portfolio heading.
    EXPECT_EQ(asked.count({SaveSection::projectStatement, "pdf_labels_changed"}), 2);
    // The portfolio heading is one of the two places written, and the refreshes reach beyond the
    // edited document to the CV.
    EXPECT_TRUE(asked.contains({SaveSection::cv, "pdf_labels_changed"}));

    probe(store->thumbnails()).thumbnailRefreshLog()->documents.clear();
    store->refreshThumbnailsForLabelScope(QStringLiteral("bio"));
    // The whole list is compared, so one extra or repeated refresh would fail: the scope "bio"
    // asks for its own document and nothing else.
    EXPECT_EQ(asked, (QList<std::pair<SaveSection, QString>>{{SaveSection::bio, "pdf_labels_changed"}}));
}

// Takes one sheet with two cards through save, close, keep editing, reset and discard. Each step
// starts from the state the one before left, so the order matters.
TEST_F(TitleSheet, CardsBannerUnsavedAlertHighlightAndDiscard)
{
    store->addCvEntry(CVSectionKey::press, {{QStringLiteral("title"), QStringLiteral("Review")}});
    open(SaveSection::cv);
    // The sheet with several cards has no cancel button on them, whereas the single biography
    // field does have one.
    EXPECT_EQ(sheet->findChildren<QAbstractButton*>(QRegularExpression("^titleCustomization\\.cancel")).size(), 0);
    // SetUp gave the CV an education entry and this test adds one for press. Only these two
    // sections have entries, so only they can be edited.
    ASSERT_EQ(sheet->editableFields().size(), 2);
    EXPECT_EQ(sheet->editableFields()[0].id, QStringLiteral("cv.education"));
    EXPECT_EQ(sheet->editableFields()[1].id, QStringLiteral("cv.press"));

    type(QStringLiteral("cv.education"), QStringLiteral("Studies"));
    type(QStringLiteral("cv.press"), QStringLiteral("Reviews"));
    click(QStringLiteral("titleCustomization.save.cv.education"));
    // With more than one card a save leaves the sheet open and shows a banner; a sheet with one
    // field would have closed.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(sheet->toastMessage(), std::optional<QString>("New title saved"));
    EXPECT_TRUE(sheet->banner()->isVisible());
    EXPECT_FALSE(sheet->isDirty(QStringLiteral("cv.education")));
    // A save takes in its own card alone. The text typed for press is still unsaved, which is what
    // brings up the alert on closing.
    EXPECT_TRUE(sheet->isDirty(QStringLiteral("cv.press")));

    // Close with a dirty card: the alert; Keep editing highlights exactly that card.
    click(QStringLiteral("titleCustomization.close"));
    ASSERT_TRUE(sheet->isUnsavedChangesAlertShown());
    EXPECT_EQ(closed, 0);
    sheet->unsavedChangesAlert()->findChild<QAbstractButton*>("titleCustomization.unsaved.stay")->click();
    settle();
    // The education card was saved before, so it must not be highlighted as well.
    EXPECT_EQ(sheet->highlightedDirtyFieldIDs(), QSet<QString>{QStringLiteral("cv.press")});
    // Typing back to the stored text keeps the highlight.
    type(QStringLiteral("cv.press"), QString());
    EXPECT_FALSE(sheet->isDirty(QStringLiteral("cv.press")));
    EXPECT_EQ(sheet->highlightedDirtyFieldIDs(), QSet<QString>{QStringLiteral("cv.press")});

    // Reset: the banner names the section, the current title falls back to the built-in one.
    click(QStringLiteral("titleCustomization.reset.cv.education"));
    EXPECT_EQ(sheet->toastMessage(), std::optional<QString>("Title Education reset"));

    // Discard restores the drafts and closes; with no title stored anywhere the flag goes off.
    type(QStringLiteral("cv.press"), QStringLiteral("Press"));
    // Switched on here so that the last check sees it go off. By then the education title is reset
    // and the press title was never saved, which leaves no stored title to keep it on.
    store->setIsEditTitlesEnabled(true);
    click(QStringLiteral("titleCustomization.close"));
    ASSERT_TRUE(sheet->isUnsavedChangesAlertShown());
    sheet->unsavedChangesAlert()->findChild<QAbstractButton*>("titleCustomization.unsaved.discard")->click();
    settle();
    EXPECT_EQ(closed, 1);
    // Nothing was ever stored for press, so the restored draft is empty and not "Press".
    EXPECT_EQ(sheet->draft(QStringLiteral("cv.press")), QString());
    EXPECT_FALSE(store->isEditTitlesEnabled());
}

// A language change made in the sheet itself drops unsaved text and loads the titles of the new
// language.
TEST_F(TitleSheet, AnotherExportLanguageReloadsWithoutAsking)
{
    // `mid(0, 1)` keeps only the first target. The title is then stored in one of its two places,
    // and the sheet must still load and show it.
    ASSERT_TRUE(writeTitle(*store, "Biographie choisie", editableTitleFields(*store, SaveSection::bio).first().targets
                                                            .mid(0, 1)));
    setExportLocale(QStringLiteral("de"));
    ASSERT_TRUE(writeTitle(*store, "Lebenslauf", editableTitleFields(*store, SaveSection::bio).first().targets));
    // Back to English before the sheet opens, so it starts with the English title while a German
    // one is stored to switch to.
    setExportLocale(QStringLiteral("en"));
    store->setIsEditTitlesEnabled(true);
    open(SaveSection::bio);
    EXPECT_EQ(sheet->draft(QStringLiteral("bio.title")), QStringLiteral("Biographie choisie"));
    EXPECT_EQ(currentTitle(QStringLiteral("bio.title")), QStringLiteral("Current title: Biographie choisie"));
    // Leaves unsaved text in the field; without it, the missing alert below would prove nothing.
    type(QStringLiteral("bio.title"), QStringLiteral("Typed"));

    auto* selector = sheet->findChild<ExportLanguagePopoverSelector*>();
    ASSERT_NE(selector, nullptr);
    selector->choose(QStringLiteral("de"));
    settle();
    // The choice changes the export options of the store, not just the language the sheet shows.
    EXPECT_EQ(store->exportOptions().exportLocale, QStringLiteral("de"));
    EXPECT_FALSE(sheet->isUnsavedChangesAlertShown());
    // The draft is the stored German title: "Typed" was neither kept nor carried over.
    EXPECT_EQ(sheet->draft(QStringLiteral("bio.title")), QStringLiteral("Lebenslauf"));
    EXPECT_FALSE(sheet->isDirty(QStringLiteral("bio.title")));
    EXPECT_EQ(currentTitle(QStringLiteral("bio.title")), QStringLiteral("Current title: Lebenslauf"));

    // Nothing dirty: Cancel closes at once; a stored title keeps title editing on.
    click(QStringLiteral("titleCustomization.cancel.bio.title"));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(store->isEditTitlesEnabled());
}

TEST_F(TitleSheet, StoredBlanksLoadAsTypedButDoNotPrint)
{
    ASSERT_TRUE(writeTitle(*store, "   ", editableTitleFields(*store, SaveSection::statement).first().targets));
    // Turned on first so that the check after closing sees a real change.
    store->setIsEditTitlesEnabled(true);
    open(SaveSection::statement, false);
    // The language row still exists when it is not wanted, but is hidden; the test finds it and
    // asks for its visibility.
    EXPECT_FALSE(sheet->findChild<QWidget*>("titleCustomization.exportLanguage")->isVisible());
    // The draft keeps the three blanks exactly as stored, while the current title treats them as
    // none and shows the built-in one.
    EXPECT_EQ(sheet->draft(QStringLiteral("statement.title")), QStringLiteral("   "));
    EXPECT_EQ(currentTitle(QStringLiteral("statement.title")), QStringLiteral("Current title: Artist Statement"));
    // A statement with blanks only counts as no title: closing (Escape) turns title editing off.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(store->isEditTitlesEnabled());
}

}  // namespace
