// Every plain-text editor of the program stores its text as typed: no-break spaces and
// line separators reach the database unchanged, whichever editor they were typed in.

#include "common/EditorMenu.h"
#include "common/ArtworkSheetEditor.h"
#include "common/StoredBreaks.h"
#include "ArtworkTestSupport.h"

#include "storage/SQLiteSnapshotRepository.h"
#include "ui/artwork/ArtworkInlineEditor.h"
#include "ui/artwork/ArtworkSheet.h"
#include "ui/artwork/WorksInspector.h"
#include "ui/cv/CVEditorView.h"
#include "ui/cv/CVSections.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/PdfTitleEditButton.h"
#include "ui/kit/Wizard.h"
#include "ui/portfolio/TextDocumentTitleCustomizationSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

#include <functional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

const CVSectionKey kWork = CVSectionKey::workExperiences;
const QString kResponsibilities = QStringLiteral("roleResponsibilities");

class TypedText : public ArtworkTest {
protected:
    // Types `text` key by key into the editor, as a keyboard (or an input method, for the
    // characters beyond ASCII) would.
    static void typeInto(QPlainTextEdit* editor, const QString& text)
    {
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        editor->selectAll();
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(editor, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        settle();
    }

    // Every artwork's description stored as `text`, the project opened again.
    bool storeDescriptions(const QString& text)
    {
        return test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
            for (Artwork& a : s.artworks.images)
                a.artworkText = text;
        });
    }

    // The description's editors: the works inspector's and the artwork sheet's inline one,
    // for the artworks "A" and "B", each opened and focused on the description.
    struct DescriptionEditor {
        const char* editor;
        QString artwork;
        std::function<QPlainTextEdit*()> open;
        std::function<void()> commit;
    };
    QList<DescriptionEditor> descriptionEditors()
    {
        return {
            {"works inspector", QStringLiteral("A"),
             [this] {
                 store->setWorksInspectorArtworkID(QStringLiteral("A"));
                 auto* section = showInWindow(new WorksInspectorArtworkSection(*store, {[] {}}));
                 return section->editor()->findChild<QPlainTextEdit*>(QStringLiteral("artworkText"));
             },
             [] { interfaceTime::advance(1000); }},
            {"artwork sheet's inline editor", QStringLiteral("B"),
             [this]() -> QPlainTextEdit* {
                 // As its owner does, the sheet is given the artwork the store holds after each edit.
                 const auto edit = [this](const std::function<void(Artwork&)>& change) {
                     store->updateArtwork(QStringLiteral("B"), change);
                     if (sheet)
                         sheet->setArtwork(artwork("B"), 2, store->snapshot().artworks.unit, ArtworkLayoutMode::artworkText);
                 };
                 sheet = showInWindow(new ArtworkBoardEditorSheet(*store, artwork("B"), 2, store->snapshot().artworks.unit,
                                                                  ArtworkLayoutMode::artworkText, {edit, [] {}, [] {}, [] {}}),
                                      {700, 800});
                 return openInlineDescription(*sheet, [this] { settle(); });
             },
             [] {}},
        };
    }
    ArtworkBoardEditorSheet* sheet = nullptr;

    // What the database holds, read on a new connection.
    StudioSnapshot stored()
    {
        store->flushPendingSaves(true);
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return env.reloadedSnapshot(projectId);
    }
    QString storedArtworkText(const QString& id)
    {
        for (const Artwork& a : stored().artworks.images) {
            if (a.id == id)
                return a.artworkText;
        }
        return QStringLiteral("<no artwork>");
    }
    QString storedLabel(const QString& scope, const QString& key)
    {
        store->saves().drainSaveQueue();  // behind the queued saves
        return env.repository->labelOverride(scope, store->exportOptions().exportLocale, key).value_or(QString());
    }

    CVEditorView* openCV()
    {
        auto* view = showInWindow(new CVEditorView(*store), {1100, 800});
        view->refreshNow();
        settle();
        return view;
    }
};

TEST_F(TypedText, EveryPlainTextEditorStoresNoBreakSpacesAndLineSeparatorsAsTyped)
{
    const QString typed = QStringLiteral("Biographie\u00A0:\u00A0courte, 10\u00A0%\u2028suite");
    store->addCvEntry(kWork, {{QStringLiteral("positionTitle"), QStringLiteral("Curator")}});

    struct Case {
        const char* editor;
        std::function<void()> type;
        std::function<QString()> stored;
    };
    const Case cases[] = {
        {"CV inline responsibilities",
         [&] {
             CVEditorView* view = openCV();
             view->expandSection(kWork);
             view->beginInlineEditing(kWork, 0, kResponsibilities, store->cvEntries(kWork).at(0));
             view->refreshNow();
             typeInto(view->findChild<QPlainTextEdit*>(QStringLiteral("cv.inline.")
                                                       + inlineFocusKey(kWork, 0, kResponsibilities)),
                      typed);
             view->finishInlineEditing();
         },
         [&] { return stored().cv.workExperiences.at(0).value(kResponsibilities); }},
        {"CV wizard's multi-line step",
         [&] {
             CVEditorView* view = openCV();
             view->openAddEntryWizard(kWork);
             view->refreshNow();
             WizardFlowView* wizard = view->wizard();
             ASSERT_NE(wizard, nullptr);
             while (wizard->currentStep().id != kResponsibilities)
                 wizard->advance();
             settle();
             typeInto(wizard->multilineField(), typed);
             wizard->advance();
             settle();
         },
         [&] { return stored().cv.workExperiences.last().value(kResponsibilities); }},
        {"section-title sheet",
         [&] {
             TextDocumentTitleCustomizationSheet::Config config;
             config.section = SaveSection::bio;
             config.onClose = [] {};
             auto* sheet = showInWindow(new TextDocumentTitleCustomizationSheet(*store, config), {720, 700});
             typeInto(sheet->findChild<QPlainTextEdit*>(QStringLiteral("titleCustomization.field.bio.title")), typed);
             QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("titleCustomization.save.bio.title")),
                               Qt::LeftButton);
             settle();
         },
         [&] { return storedLabel(QStringLiteral("bio"), QStringLiteral("pdf.biography.title")); }},
        {"PDF title button",
         [&] {
             auto* button = showInWindow(new PdfTitleEditButton(
                 *store, {QStringLiteral("statement"), QStringLiteral("pdf.statement.title")}, {}));
             button->click();
             typeInto(button->field(), typed);
             interfaceTime::advance(1000);
         },
         [&] { return storedLabel(QStringLiteral("statement"), QStringLiteral("pdf.statement.title")); }},
        {"works inspector's artwork text",
         [&] {
             store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
             store->setWorksInspectorArtworkID(QStringLiteral("A"));
             auto* section = showInWindow(new WorksInspectorArtworkSection(*store, {[] {}}));
             typeInto(section->editor()->findChild<QPlainTextEdit*>(QStringLiteral("artworkText")), typed);
             interfaceTime::advance(1000);
         },
         [&] { return storedArtworkText(QStringLiteral("A")); }},
        {"artwork sheet's inline editor",
         [&] {
             store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
             auto* sheet = showInWindow(
                 new ArtworkBoardEditorSheet(*store, artwork("B"), 2, store->snapshot().artworks.unit,
                                             ArtworkLayoutMode::artworkText,
                                             {[this](const std::function<void(Artwork&)>& edit) {
                                                  store->updateArtwork(QStringLiteral("B"), edit);
                                              },
                                              [] {}, [] {}, [] {}}),
                 {700, 800});
             auto* summary = sheet->findChild<ArtworkQuickSummaryList*>();
             ASSERT_NE(summary, nullptr);
             QTest::mouseClick(summary->row(ArtworkQuickEditTarget::text), Qt::LeftButton);
             settle();
             ASSERT_NE(sheet->sidePanel(), nullptr);
             ArtworkInlineEditor* editor = sheet->sidePanel()->editor();
             ASSERT_NE(editor, nullptr);
             editor->tapField(QStringLiteral("artworkText"));
             settle();
             typeInto(sheet->sidePanel()->editor()->findChild<QPlainTextEdit*>(QStringLiteral("artworkText")), typed);
         },
         [&] { return storedArtworkText(QStringLiteral("B")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        c.type();
        EXPECT_EQ(c.stored(), typed);
    }
}

// A description or a CV role stored with any kind of line break (a package keeps texts as
// they came): every editor of it shows the break as one, reads it back as stored, and a word
// typed at the end is stored with every break kept.
TEST_F(TypedText, EveryEditorOfSeveralLinesShowsAStoredBreakAsOneAndKeepsIt)
{
    const QList<std::pair<const char*, QString>> breaks = test::storedBreaks();
    store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    struct Case {
        const char* editor;
        std::function<QPlainTextEdit*()> open;
        std::function<void()> close;
        std::function<QString()> stored;
    };
    CVEditorView* cv = nullptr;
    const Case cases[] = {
        {"works inspector's artwork text",
         [&] {
             store->setWorksInspectorArtworkID(QStringLiteral("A"));
             auto* section = showInWindow(new WorksInspectorArtworkSection(*store, {[] {}}));
             return section->editor()->findChild<QPlainTextEdit*>(QStringLiteral("artworkText"));
         },
         [] { interfaceTime::advance(1000); }, [&] { return storedArtworkText(QStringLiteral("A")); }},
        {"artwork sheet's inline editor",
         [&]() -> QPlainTextEdit* {
             auto* sheet = showInWindow(
                 new ArtworkBoardEditorSheet(*store, artwork("B"), 2, store->snapshot().artworks.unit,
                                             ArtworkLayoutMode::artworkText,
                                             {[this](const std::function<void(Artwork&)>& edit) {
                                                  store->updateArtwork(QStringLiteral("B"), edit);
                                              },
                                              [] {}, [] {}, [] {}}),
                 {700, 800});
             auto* summary = sheet->findChild<ArtworkQuickSummaryList*>();
             if (!summary)
                 return nullptr;
             QTest::mouseClick(summary->row(ArtworkQuickEditTarget::text), Qt::LeftButton);
             settle();
             if (!sheet->sidePanel() || !sheet->sidePanel()->editor())
                 return nullptr;
             sheet->sidePanel()->editor()->tapField(QStringLiteral("artworkText"));
             settle();
             return sheet->sidePanel()->editor()->findChild<QPlainTextEdit*>(QStringLiteral("artworkText"));
         },
         [] {}, [&] { return storedArtworkText(QStringLiteral("B")); }},
        {"CV inline responsibilities",
         [&] {
             cv = openCV();
             cv->expandSection(kWork);
             cv->beginInlineEditing(kWork, 0, kResponsibilities, store->cvEntries(kWork).at(0));
             cv->refreshNow();
             return cv->findChild<QPlainTextEdit*>(QStringLiteral("cv.inline.")
                                                   + inlineFocusKey(kWork, 0, kResponsibilities));
         },
         [&] { cv->finishInlineEditing(); }, [&] { return stored().cv.workExperiences.at(0).value(kResponsibilities); }},
    };
    for (const auto& kind : breaks) {
        const QString value = QStringLiteral("one") + kind.second + QStringLiteral("two");
        ASSERT_TRUE(test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
            for (Artwork& a : s.artworks.images)
                a.artworkText = value;
            s.cv.workExperiences = {{{QStringLiteral("id"), QStringLiteral("W1")},
                                     {QStringLiteral("positionTitle"), QStringLiteral("Curator")},
                                     {kResponsibilities, value}}};
        }));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.first) + ", " + c.editor);
            QPlainTextEdit* editor = c.open();
            ASSERT_NE(editor, nullptr);
            settle();
            EXPECT_EQ(typedText(editor), value);
            // One break: "two" starts the next line, under "one".
            QTextCursor two(editor->document());
            two.setPosition(int(editor->document()->toRawText().indexOf(QStringLiteral("two"))));
            QTextCursor one(editor->document());
            EXPECT_GT(editor->cursorRect(two).top(), editor->cursorRect(one).top());
            EXPECT_EQ(editor->cursorRect(two).left(), editor->cursorRect(one).left());
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(editor, QStringLiteral(" X"));
            settle();
            EXPECT_EQ(typedText(editor), value + QStringLiteral(" X"));
            c.close();
            EXPECT_EQ(c.stored().toUtf8().toHex(' '), (value + QStringLiteral(" X")).toUtf8().toHex(' '));
        }
    }
}

// The section-title sheet's field copies and cuts the title as stored: a French title typed
// with no-break spaces, saved, then copied, cut and pasted back in the sheet opened again, is
// on the clipboard and stored again with its no-break spaces.
TEST_F(TypedText, TheTitleSheetCopiesCutsAndPastesBackTheTitleAsStored)
{
    ExportOptions options = store->exportOptions();
    options.exportLocale = QStringLiteral("fr");
    store->setExportOptions(options);
    const QString title = QStringLiteral("Biographie\u00A0:\u00A0courte <b>");
    const auto open = [&] {
        TextDocumentTitleCustomizationSheet::Config config;
        config.section = SaveSection::bio;
        config.onClose = [] {};
        return showInWindow(new TextDocumentTitleCustomizationSheet(*store, config), {720, 700});
    };
    const auto save = [&](QWidget* sheet) {
        QTest::mouseClick(sheet->findChild<QAbstractButton*>(QStringLiteral("titleCustomization.save.bio.title")),
                          Qt::LeftButton);
        settle();
    };
    QWidget* sheet = open();
    typeInto(sheet->findChild<QPlainTextEdit*>(QStringLiteral("titleCustomization.field.bio.title")), title);
    save(sheet);
    ASSERT_EQ(storedLabel(QStringLiteral("bio"), QStringLiteral("pdf.biography.title")), title);
    sheet->window()->hide();

    sheet = open();
    QPlainTextEdit* field = sheet->findChild<QPlainTextEdit*>(QStringLiteral("titleCustomization.field.bio.title"));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(typedText(field), title);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), title) << "the copy lost what is stored";
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(typedText(field), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), title) << "the cut lost what is stored";
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(typedText(field), title);
    save(sheet);
    EXPECT_EQ(storedLabel(QStringLiteral("bio"), QStringLiteral("pdf.biography.title")), title);
}

// A paste past the description's cap, at the end of a text stored with a CR LF: the field shows
// and the store keeps the text cut at the cap, the caret stays where the input ended, and one
// undo gives back the text as it was, in the inspector and in the artwork sheet's inline editor.
TEST_F(TypedText, APastePastTheDescriptionsCapKeepsTheCaretAndOneUndoGivesTheTextBack)
{
    const QString before = QStringLiteral("one\r\ntwo");
    const QString pasted = QStringLiteral(" word").repeated(1620);
    ASSERT_TRUE(storeDescriptions(before));
    store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    for (const DescriptionEditor& c : descriptionEditors()) {
        SCOPED_TRACE(c.editor);
        QPlainTextEdit* editor = c.open();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(typedText(editor), before);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        c.commit();
        settle();
        const QString cut = typedText(editor);
        EXPECT_EQ(cut.size(), 8001) << "not cut at 8,000 characters, the CR LF one";
        EXPECT_TRUE(cut.startsWith(before + QStringLiteral(" word")));
        EXPECT_EQ(storedArtworkText(c.artwork), cut);
        EXPECT_EQ(editor->textCursor().position(), editor->document()->characterCount() - 1)
            << "the caret left where the input ended";
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        c.commit();
        settle();
        EXPECT_EQ(typedText(editor).toUtf8().toHex(' '), before.toUtf8().toHex(' ')) << "one undo does not give the text back";
        EXPECT_EQ(storedArtworkText(c.artwork), before);
    }
}

// An input in the middle of a description at or near its cap of 8,000 characters (lines ending
// in CR LF), in the inspector and in the artwork sheet's inline editor: a key, Enter or
// Shift+Enter at the cap is refused, a key and a paste are cut to what fits at the caret, a
// paste after its clean; the text's end and everything after the caret stay, and one undo gives
// the text back.
TEST_F(TypedText, AnInputInTheMiddleAtTheDescriptionsCapKeepsTheEndAndOneUndoGivesTheTextBack)
{
    store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    using Input = test::CapInput;
    const struct {
        int length;
        Input input;
        QString what;
        QString kept;  // what of it fits
    } rows[] = {
        {int(kArtworkTextLimit), Input::type, QStringLiteral("yy"), QString()},
        {int(kArtworkTextLimit), Input::enter, QString(), QString()},
        {int(kArtworkTextLimit), Input::shiftEnter, QString(), QString()},
        {int(kArtworkTextLimit) - 1, Input::type, QStringLiteral("yy"), QStringLiteral("y")},
        {int(kArtworkTextLimit) - 3, Input::paste, QStringLiteral("xxxxx"), QStringLiteral("xxx")},
        {int(kArtworkTextLimit) - 10, Input::paste, QStringLiteral("<b>new</b> &amp; words ").repeated(3),
         QStringLiteral("new & word")},
    };
    for (const auto& row : rows) {
        const QString before = test::crLfTextEndingInTheEnd(row.length);
        for (const DescriptionEditor& c : descriptionEditors()) {
            SCOPED_TRACE(std::string(c.editor) + " " + std::to_string(row.length) + " input "
                         + std::to_string(int(row.input)) + " " + row.what.toStdString());
            ASSERT_TRUE(storeDescriptions(before));
            QPlainTextEdit* editor = c.open();
            ASSERT_NE(editor, nullptr);
            ASSERT_EQ(typedText(editor), before);
            editor->setFocus();
            const qsizetype middle = before.indexOf(QStringLiteral("Line"), before.size() / 2);
            QTextCursor at(editor->document());
            at.setPosition(int(middle - before.left(middle).count(QStringLiteral("\r\n"))));
            editor->setTextCursor(at);
            test::pressInput(editor, row.input, row.what);
            c.commit();
            settle();
            const QString expected = QString(before).insert(middle, row.kept);
            EXPECT_EQ(typedText(editor), expected);
            const QString kept = storedArtworkText(c.artwork);
            EXPECT_EQ(kept, expected);
            EXPECT_TRUE(kept.endsWith(before.mid(middle))) << "text after the caret changed";
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            c.commit();
            settle();
            EXPECT_EQ(typedText(editor), before) << "one undo does not give the text back";
            EXPECT_EQ(storedArtworkText(c.artwork), before);
        }
    }
}

// A description at its cap ending in a joined emoji, another emoji and "x", in the inspector and
// the artwork sheet's inline editor: Backspace right after the joined one takes its last emoji,
// and the joiner left joins the next. A letter, Shift+Enter or a paste there would split that
// emoji in two and make the text one over the cap: each is refused, and the text's end stays.
TEST_F(TypedText, AnInputThatWouldSplitAJoinedEmojiAtTheDescriptionsCapIsRefused)
{
    store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    const QString start = test::crLfTextEndingInTheEnd(int(kArtworkTextLimit) - 3) + QStringLiteral("\U0001F469\u200D");
    const QString stored = start + QStringLiteral("\U0001F3A8\U0001F3A8x");
    const QString backspaced = start + QStringLiteral("\U0001F3A8x");
    using Input = test::CapInput;
    for (const auto& [input, what] : {std::pair{Input::type, QStringLiteral("y")}, std::pair{Input::shiftEnter, QString()},
                                      std::pair{Input::paste, QStringLiteral("y")}}) {
        for (const DescriptionEditor& c : descriptionEditors()) {
            SCOPED_TRACE(std::string(c.editor) + " input " + std::to_string(int(input)));
            ASSERT_TRUE(storeDescriptions(stored));
            QPlainTextEdit* editor = c.open();
            ASSERT_NE(editor, nullptr);
            ASSERT_EQ(typedText(editor), stored);
            editor->setFocus();
            QTextCursor at(editor->document());
            at.setPosition(documentPosition(editor, stored.size() - 3));
            editor->setTextCursor(at);
            QTest::keyClick(editor, Qt::Key_Backspace);
            c.commit();
            settle();
            ASSERT_EQ(storedArtworkText(c.artwork), backspaced);
            test::pressInput(editor, input, what);
            c.commit();
            settle();
            EXPECT_EQ(typedText(editor), backspaced);
            EXPECT_EQ(storedArtworkText(c.artwork), backspaced);
        }
    }
}

// A description and a CV role stored with CR LFs, no-break spaces and scripts of both
// directions: Enter twice on its empty line, the context menu's Paste of lines holding a next
// line, then Delete at the end of what was pasted. Each editor of several lines (the inspector,
// the artwork sheet's inline editor, the CV's field) shows and stores what was typed, the pasted
// next line a line feed as its clean makes it, and every stored break the edit did not touch.
TEST_F(TypedText, EnterTwiceAMenuPasteAndADeleteKeepWhatWasTypedInEveryEditorOfSeveralLines)
{
    const QString value = QStringLiteral("絵画\u00A0Paris \u00A0עולם oil\r\n\r\n\u00A0עולם\n\ncafé 東京\u202Fbronze");
    const QString typed = QStringLiteral("絵画\u00A0Paris \u00A0עולם oil\r\n\n\nx\nx \u00A0:\nink\u00A0עולם\n\ncafé 東京\u202Fbronze");
    store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    ASSERT_TRUE(test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
        for (Artwork& a : s.artworks.images)
            a.artworkText = value;
        s.cv.workExperiences = {{{QStringLiteral("id"), QStringLiteral("W1")},
                                 {QStringLiteral("positionTitle"), QStringLiteral("Curator")},
                                 {kResponsibilities, value}}};
    }));
    struct Case {
        std::string editor;
        std::function<QPlainTextEdit*()> open;
        std::function<void()> commit;
        std::function<QString()> stored;
    };
    QList<Case> cases;
    for (const DescriptionEditor& d : descriptionEditors())
        cases.append({d.editor, d.open, d.commit, [this, id = d.artwork] { return storedArtworkText(id); }});
    CVEditorView* cv = nullptr;
    cases.append({"CV inline responsibilities",
                  [&] {
                      cv = openCV();
                      cv->expandSection(kWork);
                      cv->beginInlineEditing(kWork, 0, kResponsibilities, store->cvEntries(kWork).at(0));
                      cv->refreshNow();
                      return cv->findChild<QPlainTextEdit*>(QStringLiteral("cv.inline.")
                                                            + inlineFocusKey(kWork, 0, kResponsibilities));
                  },
                  [&] { cv->finishInlineEditing(); },
                  [&] { return stored().cv.workExperiences.at(0).value(kResponsibilities); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        QPlainTextEdit* editor = c.open();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(typedText(editor), value);
        editor->setFocus();
        QTextCursor at(editor->document());
        at.setPosition(19);  // the empty line between the CR LFs
        editor->setTextCursor(at);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::clipboard()->setText(QStringLiteral("x\nx \u00A0:\u0085ink"));
        test::triggerMenuAction(editor, "edit-paste");
        QTest::keyClick(editor, Qt::Key_Delete);
        settle();
        EXPECT_EQ(typedText(editor).toUtf8().toHex(' '), typed.toUtf8().toHex(' '));
        c.commit();
        settle();
        EXPECT_EQ(c.stored().toUtf8().toHex(' '), typed.toUtf8().toHex(' '));
    }
}

// A paragraph pasted over the start of an artwork's description and a tag typed at its end,
// around a stored run that looks like markup: the field shows at once, and the store keeps,
// the paragraph, the stored run as it was and what the tag left.
TEST_F(TypedText, AnArtworkDescriptionKeepsStoredMarkupBesideALongPasteAndATypedTag)
{
    const QString kept = QStringLiteral(" Use <b> tags &amp; more");
    const QString paragraph = QStringLiteral("Bronze, steel and glass; ").repeated(36).trimmed();
    const QString expected = paragraph + kept + QStringLiteral(" 2");
    ASSERT_TRUE(storeDescriptions(QStringLiteral("Old words.") + kept));
    store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    auto edit = [&](QPlainTextEdit* editor) {
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
        QApplication::clipboard()->setText(paragraph);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral(" <i>2</i>"));
        EXPECT_EQ(typedText(editor), expected);
        EXPECT_EQ(editor->textCursor().position(), expected.size());
    };

    store->setWorksInspectorArtworkID(QStringLiteral("A"));
    auto* section = showInWindow(new WorksInspectorArtworkSection(*store, {[] {}}));
    edit(section->editor()->findChild<QPlainTextEdit*>(QStringLiteral("artworkText")));
    interfaceTime::advance(1000);
    EXPECT_EQ(storedArtworkText(QStringLiteral("A")), expected);

    auto* sheet = showInWindow(new ArtworkBoardEditorSheet(*store, artwork("B"), 2, store->snapshot().artworks.unit,
                                                           ArtworkLayoutMode::artworkText,
                                                           {[this](const std::function<void(Artwork&)>& change) {
                                                                store->updateArtwork(QStringLiteral("B"), change);
                                                            },
                                                            [] {}, [] {}, [] {}}),
                               {700, 800});
    auto* summary = sheet->findChild<ArtworkQuickSummaryList*>();
    ASSERT_NE(summary, nullptr);
    QTest::mouseClick(summary->row(ArtworkQuickEditTarget::text), Qt::LeftButton);
    settle();
    ASSERT_NE(sheet->sidePanel(), nullptr);
    ArtworkInlineEditor* editor = sheet->sidePanel()->editor();
    ASSERT_NE(editor, nullptr);
    editor->tapField(QStringLiteral("artworkText"));
    settle();
    edit(sheet->sidePanel()->editor()->findChild<QPlainTextEdit*>(QStringLiteral("artworkText")));
    settle();
    EXPECT_EQ(storedArtworkText(QStringLiteral("B")), expected);
}

}  // namespace
