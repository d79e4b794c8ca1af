/*
 * Follows an edited section title from the popover's text field into the label database. A change
 * starts a 250 ms wait on the interface clock, which the tests move by hand; then the store queues
 * one write that covers the button's own label and its mirror, in the current export language.
 * Closing and resetting write without waiting. RecordingLabels sits between store and database and
 * notes each requested entry, and written() drains the save queue before the notes are read, so
 * counts are only reliable through it.
 */
#include "KitTestSupport.h"

#include "model/LocalizedStrings.h"
#include "storage/LabelOverrideEntry.h"
#include "ui/kit/PdfTitleEditButton.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// The real label overrides, with every write recorded.
class RecordingLabels final : public LabelOverrideRepository {
public:
    explicit RecordingLabels(std::shared_ptr<LabelOverrideRepository> inner) : inner(std::move(inner)) {}

    QList<LabelOverrideEntry> allLabelOverrides() override { return inner->allLabelOverrides(); }
    std::optional<QString> labelOverride(const QString& scope, const QString& locale, const QString& key) override
    {
        return inner->labelOverride(scope, locale, key);
    }
    void upsertLabelOverride(const QString& scope, const QString& locale, const QString& key,
                             const QString& value) override
    {
        // Goes through the list version, so that single writes are recorded as well, and only
        // once.
        upsertLabelOverrides({{scope, locale, key, value}});
    }
    void upsertLabelOverrides(const QList<LabelOverrideEntry>& entries) override
    {
        // Recorded before the call is passed on, so an entry stays in the list even if the
        // database throws.
        writes.append(entries);
        inner->upsertLabelOverrides(entries);
    }
    void replaceAllLabelOverrides(const QList<LabelOverrideEntry>& entries) override
    {
        inner->replaceAllLabelOverrides(entries);
    }
    QMap<QString, QString> labelOverrides(const QString& scope, const QString& locale) override
    {
        return inner->labelOverrides(scope, locale);
    }

    std::shared_ptr<LabelOverrideRepository> inner;
    QList<LabelOverrideEntry> writes;  // asked for, whether or not the database took them
};

// The label the button belongs to, and the one in the portfolio that has to carry the same title.
const PdfTitleEditButton::Target kBio{QStringLiteral("bio"), QStringLiteral("pdf.biography.title")};
const PdfTitleEditButton::Target kMirror{QStringLiteral("portfolio"),
                                         QStringLiteral("pdf.portfolio.section.biography_title")};

class PdfTitleEditButtonTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // The fixture's repository also serves as the label repository; the wrapper is kept in a
        // member so that tests can read what went through it.
        labels = std::make_shared<RecordingLabels>(env.repository);
        store = std::make_unique<AppStore>(env.repository, labels, env.media, QStringLiteral("en"), *env.defaults);
        ExportOptions options = store->exportOptions();
        // The export language differs from the "en" of the interface, so a title written in the
        // wrong language would show up in the recorded entries.
        options.exportLocale = QStringLiteral("fr");
        store->setExportOptions(options);
        window.resize(500, 400);
        // The window is the button's parent and deletes it.
        button = new PdfTitleEditButton(*store, kBio, {kMirror}, &window);
        window.show();
    }

    // Sends one key at a time and moves the clock 100 ms after each, including the last.
    // toLatin1() limits the text to Latin-1 characters.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QTest::keyClick(button->field(), c.toLatin1());
            interfaceTime::advance(100);
        }
    }
    // The writes asked for so far: they run behind the queued saves.
    const QList<LabelOverrideEntry>& written() const
    {
        // Waits for the queued writes, so that the list is complete and no longer growing when it
        // is read.
        store->saves().drainSaveQueue();
        return labels->writes;
    }
    QList<LabelOverrideEntry> writesOf(const QString& value) const
    {
        QList<LabelOverrideEntry> found;
        for (const LabelOverrideEntry& e : written())
            if (e.value == value)
                found.append(e);
        return found;
    }

    std::shared_ptr<RecordingLabels> labels;
    QWidget window;
    PdfTitleEditButton* button = nullptr;
};

TEST_F(PdfTitleEditButtonTest, KeystrokesMakeOneWriteToEveryLabel250msAfterTheLast)
{
    button->click();
    ASSERT_TRUE(button->isPresented());
    // Opening fills the field from the stored title, which must not start the wait for a write.
    EXPECT_TRUE(written().isEmpty());  // seeding is not an edit
    type(QStringLiteral("Bio"));
    // The first key is 300 ms old by now, more than the 250 ms, and still nothing is written: each
    // key starts the wait again.
    EXPECT_TRUE(written().isEmpty());
    // 100 ms have passed since the last key, so this makes 249 and the next step 250.
    interfaceTime::advance(149);
    EXPECT_TRUE(written().isEmpty());
    interfaceTime::advance(1);
    // One entry per label, with the button's own label first; a second round of writes would make
    // the list longer and fail the comparison.
    const QList<LabelOverrideEntry> expected{{QStringLiteral("bio"), QStringLiteral("fr"), kBio.key, QStringLiteral("Bio")},
                                             {QStringLiteral("portfolio"), QStringLiteral("fr"), kMirror.key,
                                              QStringLiteral("Bio")}};
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(env.repository->labelOverride(QStringLiteral("portfolio"), QStringLiteral("fr"), kMirror.key),
              QStringLiteral("Bio"));
}

TEST_F(PdfTitleEditButtonTest, OpeningSeedsFromAnyLabelAndClosingWritesItToAll)
{
    ASSERT_TRUE(store->writeSectionTitle({{kMirror.scope, kMirror.key}}, QStringLiteral("fr"), QStringLiteral("Parcours")));
    // Drains the queue before the list is cleared, or the preparing write could be recorded later
    // and counted below.
    written();
    labels->writes.clear();
    // Only the mirror holds a title here, so the button has to look beyond its own label.
    EXPECT_EQ(button->storedTitle(), QStringLiteral("Parcours"));
    button->click();
    EXPECT_EQ(button->field()->toPlainText(), QStringLiteral("Parcours"));
    // Relies on the close button being the last button found in the popover; one added after it
    // would be clicked instead.
    auto* close = button->popover()->findChildren<QAbstractButton*>().last();
    close->click();
    EXPECT_FALSE(button->isPresented());
    // The close button, then the disappearance: the same text twice to both labels.
    EXPECT_EQ(writesOf(QStringLiteral("Parcours")).size(), 4);
    EXPECT_EQ(env.repository->labelOverride(QStringLiteral("bio"), QStringLiteral("fr"), kBio.key),
              QStringLiteral("Parcours"));
    // Closing must also end the wait, or the same text would be written a third time later.
    EXPECT_FALSE(button->hasPendingSave());
}

TEST_F(PdfTitleEditButtonTest, ClickOutsideClosesAndWritesThePendingText)
{
    button->click();
    type(QStringLiteral("Vie"));
    button->popover()->hide();  // what a click outside the popup does
    EXPECT_FALSE(button->hasPendingSave());
    // One write to two labels, although only 100 ms have passed since the last key.
    EXPECT_EQ(writesOf(QStringLiteral("Vie")).size(), 2);
    // Well past the 250 ms: the wait was cancelled by the closing, so the count stays at 2.
    interfaceTime::advance(1000);
    EXPECT_EQ(writesOf(QStringLiteral("Vie")).size(), 2);
}

TEST_F(PdfTitleEditButtonTest, ResetWritesTheEmptyTitleConfirmsAndWritesItOnceMore)
{
    button->click();
    type(QStringLiteral("Old"));
    // Lets the write of "Old" happen now, so that it is out of the way before the list is cleared.
    interfaceTime::advance(250);
    written();
    labels->writes.clear();
    button->resetTitle();
    EXPECT_TRUE(button->field()->toPlainText().isEmpty());
    EXPECT_TRUE(button->isPresented());
    // Both labels at once, with no time passed on the clock.
    EXPECT_EQ(writesOf(QString()).size(), 2);
    ASSERT_TRUE(store->errorToast().has_value());
    EXPECT_EQ(store->errorToast()->style, ToastStyle::success);
    EXPECT_EQ(store->errorToast()->text.in(QStringLiteral("en")), localizedString(QStringLiteral("success.pdflabels_saved"), QStringLiteral("en")));
    interfaceTime::advance(250);
    // The reset is followed by one more write when the wait ends, again to both labels: 2 + 2 = 4.
    EXPECT_EQ(writesOf(QString()).size(), 4);
}

TEST_F(PdfTitleEditButtonTest, AFailedWriteLeavesEveryStoredLabelAsItWasAndItsErrorComesAfterTheReset)
{
    // Stored while both rows are still accepted, so there is an old value that the failed write
    // must leave alone.
    ASSERT_TRUE(button->save(QStringLiteral("Old")));
    written();
    // The database refuses the mirror's row, the second of the two.
    SQLiteDatabase(env.dir.filePath(QStringLiteral("quorvane.sqlite")))
        .exec(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON label_overrides WHEN NEW.scope = 'portfolio' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                             "CREATE TRIGGER refuse_update BEFORE UPDATE ON label_overrides WHEN NEW.scope = 'portfolio' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    const auto showsError = [&] { return store->errorToast() && store->errorToast()->style == ToastStyle::error; };
    // Taken at once; the write behind the saves fails, and says so.
    EXPECT_TRUE(button->save(QStringLiteral("New")));
    // Runs the queued write, which is where the refusal happens; save() has returned true before
    // that.
    written();
    EXPECT_TRUE(waitUntil(showsError));
    // A second repository on the same file reads what is really stored, not what the running store
    // may hold in memory.
    SQLiteSnapshotRepository reread(std::make_shared<SQLiteDatabase>(env.dir.filePath(QStringLiteral("quorvane.sqlite"))),
                                    env.media->directory());
    // The refusal concerns only the portfolio row, yet the bio row, written first, keeps its old
    // value as well: the two are stored together or not at all.
    EXPECT_EQ(reread.labelOverride(kBio.scope, QStringLiteral("fr"), kBio.key), QStringLiteral("Old"));
    EXPECT_EQ(reread.labelOverride(kMirror.scope, QStringLiteral("fr"), kMirror.key), QStringLiteral("Old"));

    // The reset's success is shown at once; its refused write's error follows and stays.
    store->setErrorToast(std::nullopt);
    button->click();
    button->resetTitle();
    written();
    // The earlier error was cleared before the reset, so only the refusal of the reset's own write
    // can satisfy this.
    EXPECT_TRUE(waitUntil(showsError));
}

TEST_F(PdfTitleEditButtonTest, LaterWritesGoToANewExportLanguage)
{
    button->click();
    // Taken by position, the second label in the popover; a label inserted before it would shift
    // the index.
    auto* localeLine = button->popover()->findChildren<QLabel*>().at(1);
    EXPECT_TRUE(localeLine->text().contains(QStringLiteral("FR")));
    ExportOptions options = store->exportOptions();
    options.exportLocale = QStringLiteral("de");
    store->setExportOptions(options);
    // The popover stays open during the change, so its line has to follow the store without being
    // opened again.
    EXPECT_TRUE(localeLine->text().contains(QStringLiteral("DE")));
    type(QStringLiteral("Leben"));
    interfaceTime::advance(250);
    // One entry per label in all: the title is not written to the former export language as well.
    ASSERT_EQ(written().size(), 2);
    EXPECT_EQ(written().first().locale, QStringLiteral("de"));
}

}  // namespace
