// A seeded script of random edits through the real widgets of every editor of several lines
// (the biography, both statements, an artwork's description in the inspector and in the
// artwork sheet's inline editor, a CV entry's responsibilities), over stored texts of several
// scripts and every line break kind: keys, the context menu, Ctrl+X/C/V, drops, input
// methods, moves within the editor by a drag of the mouse (on an X server of their own, in a
// child of this executable), undo and redo. After every step the editor's stored text is held
// to a model of what was typed, and at the end the database on a connection of its own. A few
// seeds run always; QUORVANE_EDIT_SCRIPT_SEEDS=N runs seeds 1 to N, QUORVANE_EDIT_SCRIPT_SEED=S
// seed S alone. A failure names the seed, the steps and the first character that differs; a
// crash writes the script under way to stderr.

#include "ShellTestSupport.h"
#include "common/ArtworkSheetEditor.h"
#include "common/RealDisplay.h"
#include "common/StoredBreaks.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/StoreEditing.h"
#include "store/StoreTestSupport.h"
#include "ui/artwork/ArtworkInlineEditor.h"
#include "ui/artwork/ArtworkInlineEditorState.h"
#include "ui/artwork/ArtworkSheet.h"
#include "ui/artwork/WorksInspector.h"
#include "ui/cv/CVEditorView.h"
#include "ui/cv/CVSections.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/works/WorksView.h"
#include "ui/works/grid/WorksDesktopGrid.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextBoundaryFinder>

#include <csignal>
#include <random>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_EDIT_SCRIPT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_EDIT_SCRIPT_ASAN 1
#endif
#endif
#ifdef QUORVANE_EDIT_SCRIPT_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace quorvane::test {
namespace {

// --- What a script writes out when the process dies in it ----------------------------------

std::string g_scriptUnderWay;
int g_moves = 0;  // moves within an editor made by the scripts

void writeScriptUnderWay()
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, g_scriptUnderWay.data(), g_scriptUnderWay.size());
}

#ifndef QUORVANE_EDIT_SCRIPT_ASAN
void diedInScript(int signal)
{
    writeScriptUnderWay();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

void writeScriptWhenDying()
{
#ifdef QUORVANE_EDIT_SCRIPT_ASAN
    __sanitizer_set_death_callback(writeScriptUnderWay);
#else
    for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE})
        std::signal(signal, diedInScript);
#endif
}

// --- Texts -----------------------------------------------------------------------------------

// A text spelled out: printable ASCII as itself, every other character by its code point.
QString spelled(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\n')
            out += QStringLiteral("\\n");
        else if (c == U'\r')
            out += QStringLiteral("\\r");
        else if (c == U'\v')
            out += QStringLiteral("\\v");
        else if (c == U'\f')
            out += QStringLiteral("\\f");
        else if (c >= 0x20 && c < 0x7F && c != U'"' && c != U'\\')
            out += QChar(char16_t(c));
        else
            out += QStringLiteral("\\u{") + QString::number(uint(c), 16).toUpper() + QLatin1Char('}');
    }
    return out + QLatin1Char('"');
}

// A long text spelled by its ends and its length.
QString spelledShort(const QString& text)
{
    if (text.size() <= 400)
        return spelled(text);
    return spelled(text.left(160)) + QStringLiteral(" ... ") + spelled(text.right(80))
           + QStringLiteral(" (%1 code units)").arg(text.size());
}

qsizetype graphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The lines a text reads as: a break of any kind ends one, a CR LF too.
QStringList linesOf(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i)))
            continue;
        lines.append(text.mid(start, i - start));
        if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

// The lines an editor shows: its blocks, each split at the line separators it holds.
QStringList linesShown(const QPlainTextEdit* editor)
{
    QStringList lines;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
        lines += block.text().split(QChar::LineSeparator);
    return lines;
}

// Words of several scripts, and the spaces between them. Nothing the clean takes out of
// typed text besides the breaks: no "<", "&", tab or control character.
const QStringList& words()
{
    static const QStringList list = {
        QStringLiteral("oil"),  QStringLiteral("ink"),  QStringLiteral("alpha"),          QStringLiteral("caf\u00E9"),
        QStringLiteral("Paris"), QStringLiteral("bronze"), QStringLiteral("\u7D75\u753B"), QStringLiteral("\u6771\u4EAC"),
        QStringLiteral("\u05E2\u05D5\u05DC\u05DD"),         QStringLiteral("\u05E9\u05DC\u05D5\u05DD"),
        QStringLiteral("\U0001F3A8"), QStringLiteral("\U0001F469\u200D\U0001F3A8"), QStringLiteral("2024"), QStringLiteral(":")};
    return list;
}

const QStringList& spaces()
{
    static const QStringList list = {QStringLiteral(" "), QStringLiteral(" "), QString(QChar(0x00A0)), QString(QChar(0x202F))};
    return list;
}

class Random {
public:
    explicit Random(unsigned seed) : m_engine(seed) {}
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_engine); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const QList<T>& list) { return list.at(below(int(list.size()))); }

    // `tokens` words, spaces and (when `breaks`) line breaks of every kind.
    QString text(int tokens, bool breaks)
    {
        QString out;
        for (int i = 0; i < tokens; ++i) {
            const int kind = below(100);
            out += breaks && kind < 18 ? pick(m_breaks).second : kind < 45 ? pick(spaces()) : pick(words());
        }
        return out;
    }

private:
    std::mt19937 m_engine;
    const QList<std::pair<const char*, QString>> m_breaks = storedBreaks();
};

// Each user-perceived character of `text`.
QStringList graphemesOf(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype from = 0, to = finder.toNextBoundary(); to > 0; from = to, to = finder.toNextBoundary())
        out.append(text.mid(from, to - from));
    return out;
}

// --- The model of what was typed ---------------------------------------------------------------
//
// The stored text and the selection, in positions of the stored text (never between the two
// characters of a CR LF). Its rules:
// - An input (a key, Enter, Shift+Enter, a paste, a drop, an input method's commit) replaces
//   the selection, a drop from elsewhere goes where it is dropped and leaves the selection
//   alone; the caret ends right after the input. A removal leaves the caret where it began.
// - An input is typed text: Enter types a line feed, Shift+Enter U+2028; a pasted, dropped or
//   committed text is stored as the clean makes it, which turns the breaks that are control
//   characters (CR LF, CR, VT, FF, NEL) into line feeds and keeps U+2028 and U+2029 (the
//   inputs hold no markup, tab or other control character: that is all it does to them).
// - The cap, in user-perceived characters, counted on the text the input makes (an emoji may
//   join the one before it, a key inside a joined emoji splits it): the cleaned input is cut
//   to its longest start that leaves the text within the cap. A key that does not fit is
//   refused, Enter too.
// - Backspace removes the code point before the caret, Delete the user-perceived character
//   after it, a CR LF whole either way; with a selection either removes the selection.
// - Copy and Cut put the selection on the clipboard as stored.
// - Every break outside the stretch an edit changed keeps its stored kind; a lone CR that the
//   edit leaves right before a line feed becomes a CR LF (the two would read back as one).
// - A move within the editor (a stretch dragged with the mouse) is a removal, then an input
//   where it was dropped, in one step: the dragged text as stored, cleaned and cut to the cap.
// - Moves are the widget's: after a key that moves, the model takes the editor's selection.
// - Undo and redo: an undo shows a state the model went through before (one undo may take
//   back several, a run of typing), a redo goes back exactly to where its undo came from,
//   and undoing everything gives back the stored text.
struct Model {
    QString text;
    qsizetype anchor = 0;
    qsizetype caret = 0;

    qsizetype from() const { return std::min(anchor, caret); }
    qsizetype to() const { return std::max(anchor, caret); }
    bool hasSelection() const { return anchor != caret; }
    QString selected() const { return text.mid(from(), to() - from()); }

    // [from, to) replaced by `input`, the caret after it.
    void replace(qsizetype from, qsizetype to, const QString& input)
    {
        text.replace(from, to - from, input);
        caret = from + input.size();
        if (from > 0 && text.at(from - 1) == u'\r' && from < text.size() && text.at(from) == u'\n') {
            text.insert(from, QLatin1Char('\n'));
            ++caret;
        }
        anchor = caret;
    }
};

QString cleaned(QString input)
{
    input.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : input) {
        if (isLineBreak(c) && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
    }
    return input;
}

// What of `input` fits the cap in place of [from, to) of `model`'s text (0: no cap).
QString fitting(const Model& model, qsizetype from, qsizetype to, const QString& input, qint64 cap)
{
    if (cap <= 0)
        return input;
    for (qsizetype kept = graphemes(input); kept > 0; --kept) {
        Model after = model;
        after.replace(from, to, truncatedToGraphemes(input, kept));
        if (graphemes(after.text) <= cap)
            return truncatedToGraphemes(input, kept);
    }
    return {};
}

// --- The editors -----------------------------------------------------------------------------

const CVSectionKey kWork = CVSectionKey::workExperiences;
const QString kResponsibilities = QStringLiteral("roleResponsibilities");
const QString kArtwork = QStringLiteral("first");

Artwork artworkIn(const StudioSnapshot& snapshot)
{
    for (const Artwork& a : snapshot.artworks.images) {
        if (a.id == kArtwork)
            return a;
    }
    return {};
}

struct Editor {
    const char* name;
    qint64 cap;                                                      // 0: none
    std::function<void(StudioSnapshot&, const QString&)> store;      // the text stored
    std::function<QPlainTextEdit*()> open;                           // shown, on the stored text
    std::function<QString()> holds;                                  // the store's value while typing (null: none)
    std::function<void()> commit;
    std::function<QString(const StudioSnapshot&)> read;
    std::function<QString(const QString& stored, const QString& typed)> kept;  // what the commit keeps
};

class EditScriptTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(openStoredSnapshot(store(), *booted.storage.repository, [](StudioSnapshot& s) {
            s.artworks.images.append(makeArtwork(kArtwork, QStringLiteral("Alpha")));
        }));
        store().setArtworksLayoutMode(ArtworkLayoutMode::artworkText);  // the description shows
        window->activateWindow();
        root().state().setDesktopInspectorPresented(true);
        settle();
        writeScriptWhenDying();
    }
    void TearDown() override
    {
        sheet.reset();
        g_scriptUnderWay.clear();
        ShellTest::TearDown();
    }

    Artwork artwork() { return artworkIn(store().snapshot()); }

    StudioSnapshot reopened()
    {
        store().flushPendingSaves(true);
        EXPECT_TRUE(waitForSavesToSettle(store()));
        SQLiteSnapshotRepository repository(
            std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite"))),
            booted.storage.mediaStore->directory());
        return repository.load(store().project().id).second;
    }

    QPlainTextEdit* textTab(SaveSection section)
    {
        if (section != SaveSection::bio)
            store().setActiveStatementSection(section);
        root().selectTab(section == SaveSection::bio ? TabKey::bio : TabKey::statement);
        settle();
        return qobject_cast<QPlainTextEdit*>(shown(QStringLiteral("textDocument.editor.") + toRaw(section)));
    }

    QPlainTextEdit* inspector()
    {
        root().selectTab(TabKey::works);
        settle();
        auto* works = find<WorksView>(QStringLiteral("screen.works"));
        if (!works)
            return nullptr;
        works->refreshNow();
        settle();
        QWidget* card = works->grid()->card(kArtwork);
        if (!card)
            return nullptr;
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        settle();
        QWidget* editor = shown(QStringLiteral("works.inspector.editor.") + kArtwork);
        return editor ? editor->findChild<QPlainTextEdit*>(QStringLiteral("artworkText")) : nullptr;
    }

    // The artwork sheet's inline editor, given the artwork the store holds after each edit as
    // its owner does.
    QPlainTextEdit* inlineEditor()
    {
        root().selectTab(TabKey::bio);  // the window behind it shows no artwork
        settle();
        const auto edit = [this](const std::function<void(Artwork&)>& change) {
            store().updateArtwork(kArtwork, change);
            if (sheet)
                sheet->setArtwork(artwork(), 1, store().snapshot().artworks.unit, ArtworkLayoutMode::artworkText);
        };
        sheet = std::make_unique<ArtworkBoardEditorSheet>(store(), artwork(), 1, store().snapshot().artworks.unit,
                                                          ArtworkLayoutMode::artworkText,
                                                          ArtworkBoardEditorSheet::Callbacks{edit, [] {}, [] {}, [] {}});
        sheet->resize(700, 800);
        sheet->show();
        QApplication::setActiveWindow(sheet.get());
        settle();
        return openInlineDescription(*sheet, [this] { settle(); });
    }

    QPlainTextEdit* cvResponsibilities()
    {
        root().selectTab(TabKey::cv);
        settle();
        auto* view = window->findChild<CVEditorView*>();
        if (!view)
            return nullptr;
        view->expandSection(kWork);
        view->beginInlineEditing(kWork, 0, kResponsibilities, store().cvEntries(kWork).at(0));
        view->refreshNow();
        settle();
        return qobject_cast<QPlainTextEdit*>(
            shown(QStringLiteral("cv.inline.") + inlineFocusKey(kWork, 0, kResponsibilities)));
    }

    QList<Editor> editors()
    {
        const auto asTyped = [](const QString&, const QString& typed) { return typed; };
        const auto section = [&](const char* name, SaveSection which, QString StudioSnapshot::*member) {
            return Editor{name,
                          kLongTextLimit,
                          [member](StudioSnapshot& s, const QString& text) { s.*member = text; },
                          [this, which] { return textTab(which); },
                          [this, member] { return store().snapshot().*member; },
                          [this] { settle(); },
                          [member](const StudioSnapshot& s) { return s.*member; },
                          asTyped};
        };
        const auto description = [](StudioSnapshot& s, const QString& text) {
            for (Artwork& a : s.artworks.images)
                a.artworkText = text;
        };
        const auto storedDescription = [](const StudioSnapshot& s) { return artworkIn(s).artworkText; };
        const auto entry = [](const QString& text) {
            return CVEntry{{QStringLiteral("id"), QStringLiteral("W1")},
                           {QStringLiteral("positionTitle"), QStringLiteral("Curator")},
                           {kResponsibilities, text}};
        };
        return {
            section("biography", SaveSection::bio, &StudioSnapshot::biography),
            section("artist statement", SaveSection::statement, &StudioSnapshot::statement),
            section("project statement", SaveSection::projectStatement, &StudioSnapshot::projectStatement),
            {"artwork description, inspector", kArtworkTextLimit, description, [this] { return inspector(); }, nullptr,
             [this] { advance(WorksInspectorArtworkEditor::metaCommitDebounceMs); }, storedDescription, asTyped},
            {"artwork description, inline editor", kArtworkTextLimit, description, [this] { return inlineEditor(); },
             [this] { return artwork().artworkText; }, [this] { sheet.reset(); }, storedDescription, asTyped},
            // Done lays out the lines the edit changed.
            {"CV responsibilities", 0,
             [entry](StudioSnapshot& s, const QString& text) { s.cv.workExperiences = {entry(text)}; },
             [this] { return cvResponsibilities(); }, nullptr,
             [this] {
                 if (QWidget* done = shown(QStringLiteral("cv.entry.done")))
                     QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
             },
             [](const StudioSnapshot& s) { return s.cv.workExperiences.value(0).value(kResponsibilities); },
             [entry](const QString& stored, const QString& typed) {
                 return normalizeCVEntry(entry(typed), entry(stored)).value(kResponsibilities);
             }},
        };
    }

    // Runs the script of `seed` in `editor`; the first divergence from the model, empty when none.
    QString runScript(int seed, const Editor& editor, int editorIndex);

    std::unique_ptr<ArtworkBoardEditorSheet> sheet;
};

// --- A script -----------------------------------------------------------------------------------

constexpr int kStepsPerScript = 20;

// Where the first difference of two texts is, and what each holds there.
QString firstDifference(const QString& expected, const QString& found)
{
    qsizetype at = 0;
    while (at < expected.size() && at < found.size() && expected.at(at) == found.at(at))
        ++at;
    const auto charAt = [](const QString& text, qsizetype i) {
        return i < text.size() ? QStringLiteral("U+%1").arg(text.at(i).unicode(), 4, 16, QLatin1Char('0')).toUpper()
                               : QStringLiteral("the end");
    };
    const qsizetype from = std::max<qsizetype>(0, at - 30);
    return QStringLiteral("first difference at %1 (expected %2, found %3)\n  expected: %4%5\n  found:    %6%7")
        .arg(at)
        .arg(charAt(expected, at), charAt(found, at), from > 0 ? QStringLiteral("...") : QString(),
             spelledShort(expected.mid(from, 80)), from > 0 ? QStringLiteral("...") : QString(),
             spelledShort(found.mid(from, 80)));
}

QString EditScriptTest::runScript(int seed, const Editor& editor, int editorIndex)
{
    Random random(unsigned(seed) * 7919u + unsigned(editorIndex));
    // Now and then a text at the cap or a few characters short of it.
    QString stored;
    if (editor.cap > 0 && random.below(4) == 0) {
        const qint64 length = editor.cap - random.below(4);
        while (graphemes(stored) < length)
            stored += random.text(400, true);
        stored = truncatedToGraphemes(stored, length);
    } else {
        stored = random.text(random.below(40), true);
    }
    QStringList steps;
    const QString header = QStringLiteral("seed %1, %2\nstored at the start: %3\n")
                               .arg(seed)
                               .arg(QString::fromLatin1(editor.name), spelledShort(stored));
    const auto script = [&] { return header + QStringLiteral("steps:\n  ") + steps.join(QStringLiteral("\n  ")) + '\n'; };
    const auto underWay = [&] { g_scriptUnderWay = (QStringLiteral("\n[ edit script under way ] ") + script()).toStdString(); };
    const auto diverged = [&](const QString& what) { return script() + what; };
    underWay();

    if (!openStoredSnapshot(store(), *booted.storage.repository, [&](StudioSnapshot& s) { editor.store(s, stored); }))
        return diverged(QStringLiteral("the project did not open again"));
    settle();
    QPointer<QPlainTextEdit> field = editor.open();
    if (!field)
        return diverged(QStringLiteral("no editor shown"));
    if (typedText(field) != stored)
        return diverged(QStringLiteral("shown: ") + firstDifference(stored, typedText(field)));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    settle();
    Model model{stored, 0, 0};
    const auto takeSelection = [&] {
        const QTextCursor cursor = field->textCursor();
        model.anchor = typedPosition(field, cursor.anchor());
        model.caret = typedPosition(field, cursor.position());
    };
    takeSelection();
    QList<Model> history{model};  // each state the model went through; `at` is the current one
    qsizetype at = 0;
    QList<qsizetype> undone;      // where each undo not yet redone came from
    const auto edited = [&] {
        history.resize(at + 1);
        history.append(model);
        ++at;
        undone.clear();
    };
    const auto selection = [&] {
        return model.hasSelection() ? QStringLiteral("[%1,%2) ").arg(model.from()).arg(model.to())
                                    : QStringLiteral("at %1 ").arg(model.caret);
    };
    const auto step = [&](const QString& what) {
        steps.append(QStringLiteral("%1. %2%3").arg(steps.size() + 1).arg(selection(), what));
        underWay();
    };
    // The editor against the model: its stored text, the lines it shows, the caret after an edit.
    const auto check = [&](bool caretToo) -> QString {
        if (!field)
            return diverged(QStringLiteral("the editor is gone"));
        const QString text = typedText(field);
        if (text != model.text)
            return diverged(QStringLiteral("stored text: ") + firstDifference(model.text, text));
        const QStringList shownLines = linesShown(field);
        const QStringList lines = linesOf(model.text);
        if (shownLines != lines) {
            qsizetype line = 0;
            while (line < lines.size() && line < shownLines.size() && lines.at(line) == shownLines.at(line))
                ++line;
            return diverged(QStringLiteral("lines shown (the text reads back right): line %1 is %2, expected %3")
                                .arg(line)
                                .arg(spelledShort(shownLines.value(line)), spelledShort(lines.value(line))));
        }
        if (editor.holds && editor.holds() != model.text)
            return diverged(QStringLiteral("the store: ") + firstDifference(model.text, editor.holds()));
        const QTextCursor cursor = field->textCursor();
        if (caretToo && (cursor.hasSelection() || typedPosition(field, cursor.position()) != model.caret))
            return diverged(QStringLiteral("caret at %1%2, expected at %3")
                                .arg(typedPosition(field, cursor.position()))
                                .arg(cursor.hasSelection() ? QStringLiteral(" with a selection") : QString())
                                .arg(model.caret));
        return {};
    };
    const auto fits = [&](const QString& input) {
        return fitting(model, model.from(), model.to(), input, editor.cap);
    };
    const auto menuAction = [&](const char* name) {
        const QPoint point = field->cursorRect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, point, field->viewport()->mapToGlobal(point));
        QApplication::sendEvent(field->viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        bool triggered = false;
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String(name) && action->isEnabled()) {
                action->trigger();
                triggered = true;
            }
        }
        menu->close();
        return triggered;
    };
    const auto key = [&](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(field, Qt::Key(code), modifiers);
    };
    const auto typeKey = [&](const QString& grapheme) {
        const char16_t c = grapheme.at(0).unicode();
        if (grapheme.size() == 1 && ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u' ' || c == u':'))
            QTest::keyClick(field, char(c));
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, grapheme, Qt::NoModifier);
    };
    // A key that types a character: refused at the cap.
    const auto typeOne = [&](const QString& name, const QString& typed, const std::function<void()>& press) -> QString {
        step(name);
        const bool takes = fits(typed) == typed;
        press();
        settle();
        if (takes) {
            model.replace(model.from(), model.to(), typed);
            edited();
        }
        return check(takes);
    };
    const auto removal = [&](qsizetype from, qsizetype to) {
        if (from == to)
            return false;
        model.replace(from, to, QString());
        edited();
        return true;
    };
    const auto insertion = [&](const QString& input) {
        const QString fitted = fits(cleaned(input));
        if (fitted.isEmpty() && !model.hasSelection())
            return false;
        model.replace(model.from(), model.to(), fitted);
        edited();
        return true;
    };
    const auto copied = [&](const QString& expected) -> QString {
        const QString onClipboard = QApplication::clipboard()->text();
        return onClipboard == expected ? QString() : diverged(QStringLiteral("clipboard: ") + firstDifference(expected, onClipboard));
    };
    const auto undo = [&]() -> QString {
        step(QStringLiteral("Ctrl+Z"));
        key(Qt::Key_Z, Qt::ControlModifier);
        settle();
        const QString text = field ? typedText(field) : QString();
        qsizetype to = at - 1;
        while (to >= 0 && history.at(to).text != text)
            --to;
        if (to < 0 && text == model.text)
            return at == 0 ? check(false)
                           : diverged(QStringLiteral("Ctrl+Z took nothing back; %1 steps were typed").arg(at));
        if (to < 0)
            return diverged(QStringLiteral("undo shows a text never shown before: ")
                            + firstDifference(history.at(std::max<qsizetype>(at - 1, 0)).text, text));
        undone.append(at);
        at = to;
        model = history.at(at);
        takeSelection();
        return check(false);
    };
    const auto redo = [&]() -> QString {
        step(QStringLiteral("Ctrl+Shift+Z"));
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        settle();
        if (!undone.isEmpty()) {
            at = undone.takeLast();
            model = history.at(at);
        }
        if (field)
            takeSelection();
        return check(false);
    };

    // A stretch of a line dragged with the mouse to a place in view outside it, where a drag
    // runs; nothing when none is found.
    Random dragging(unsigned(seed) * 104729u + unsigned(editorIndex));
    const auto moveWithin = [&]() -> QString {
        QTextDocument* document = field->document();
        // A place in view (not under another widget, nor by the edge where a drag scrolls the
        // editor) that the mouse finds again where its caret shows, on a line of one direction
        // (where it changes, one point is two places).
        const auto valid = [&](int position) {
            const QTextBlock block = document->findBlock(position);
            const QString line = block.text();
            if (!block.layout()->isValidCursorPosition(position - block.position())
                || std::any_of(line.cbegin(), line.cend(), [](QChar c) {
                       return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
                   }))
                return false;
            QTextCursor place(document);
            place.setPosition(position);
            const QPoint point = field->cursorRect(place).center();
            QWidget* top = field->window();
            return field->viewport()->rect().adjusted(20, 20, -20, -20).contains(point)
                   && top->childAt(field->viewport()->mapTo(top, point)) == field->viewport()
                   && field->cursorForPosition(point).position() == position;
        };
        for (int tries = 0; tries < 20; ++tries) {
            const int from = dragging.below(document->characterCount());
            const QTextBlock block = document->findBlock(from);
            const int to = std::min(from + 1 + dragging.below(12), block.position() + block.length() - 1);
            QTextCursor place(document);
            place.setPosition(dragging.below(document->characterCount()));
            const int drop = field->cursorForPosition(field->cursorRect(place).center()).position();
            // The mouse is pressed on the selection's middle (dragSelection).
            if (to <= from || (drop >= from && drop <= to) || !valid(from) || !valid(to) || !valid((from + to + 1) / 2)
                || !valid(drop))
                continue;
            QTextCursor selection(document);
            selection.setPosition(from);
            selection.setPosition(to, QTextCursor::KeepAnchor);
            field->setTextCursor(selection);
            takeSelection();
            const qsizetype target = typedPosition(field, drop);
            step(QStringLiteral("drag to %1").arg(target));
            if (!dragSelection(field, drop))
                return diverged(QStringLiteral("the drag did not start"));
            ++g_moves;
            settle();
            const QString dragged = model.selected();
            const qsizetype start = model.from();
            const qsizetype end = model.to();
            const qsizetype before = model.text.size();
            model.replace(start, end, QString());
            // The removal may have made a lone CR before a line feed a CR LF.
            const qsizetype there = target < start ? target : target - (before - model.text.size());
            const QString fitted = fitting(model, there, there, cleaned(dragged), editor.cap);
            if (fitted.isEmpty())
                model.anchor = model.caret = there;
            else
                model.replace(there, there, fitted);
            edited();
            return check(true);
        }
        return {};
    };

    for (int n = 0; n < kStepsPerScript; ++n) {
        QString failure;
        // Drawn from an engine of their own, so that each seed's other steps are drawn as before.
        if (dragsRunHere() && dragging.chance(10)) {
            failure = moveWithin();
            if (failure.isEmpty() && dragging.chance(60))
                failure = undo();
            if (failure.isEmpty() && dragging.chance(60))
                failure = redo();
            if (!failure.isEmpty())
                return failure;
        }
        const int roll = random.below(100);
        if (roll < 18) {
            const QStringList typed = graphemesOf(random.chance(30) ? random.pick(spaces()) : random.pick(words()));
            for (const QString& one : typed) {
                failure = typeOne(QStringLiteral("type ") + spelled(one), one, [&] { typeKey(one); });
                if (!failure.isEmpty())
                    break;
            }
        } else if (roll < 24) {
            failure = typeOne(QStringLiteral("Enter"), QStringLiteral("\n"), [&] { key(Qt::Key_Return); });
        } else if (roll < 28) {
            failure = typeOne(QStringLiteral("Shift+Enter"), QString(QChar::LineSeparator),
                              [&] { key(Qt::Key_Return, Qt::ShiftModifier); });
        } else if (roll < 34) {
            step(QStringLiteral("Backspace"));
            qsizetype from = model.from();
            if (!model.hasSelection() && from > 0) {
                const QChar before = model.text.at(from - 1);
                const bool pair = from >= 2 && ((before == u'\n' && model.text.at(from - 2) == u'\r')
                                                || (before.isLowSurrogate() && model.text.at(from - 2).isHighSurrogate()));
                from -= pair ? 2 : 1;
            }
            key(Qt::Key_Backspace);
            settle();
            removal(from, model.to());
            failure = check(true);
        } else if (roll < 40) {
            step(QStringLiteral("Delete"));
            qsizetype to = model.to();
            if (!model.hasSelection() && to < model.text.size()) {
                if (model.text.mid(to, 2) == QStringLiteral("\r\n")) {
                    to += 2;
                } else if (isLineBreak(model.text.at(to))) {
                    ++to;
                } else {
                    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, model.text);
                    finder.setPosition(to);
                    to = finder.toNextBoundary();
                }
            }
            key(Qt::Key_Delete);
            settle();
            removal(model.from(), to);
            failure = check(true);
        } else if (roll < 58) {
            struct Move {
                const char* name;
                int key;
                Qt::KeyboardModifiers modifiers;
            };
            static const Move moves[] = {{"Left", Qt::Key_Left, {}},
                                         {"Right", Qt::Key_Right, {}},
                                         {"Up", Qt::Key_Up, {}},
                                         {"Down", Qt::Key_Down, {}},
                                         {"Home", Qt::Key_Home, {}},
                                         {"End", Qt::Key_End, {}},
                                         {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier},
                                         {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
                                         {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier},
                                         {"Ctrl+End", Qt::Key_End, Qt::ControlModifier}};
            const Move& move = moves[random.below(int(std::size(moves)))];
            const bool shift = random.chance(50);
            const int times = 1 + random.below(5);
            step(QStringLiteral("%1%2 x%3").arg(shift ? QStringLiteral("Shift+") : QString(), QString::fromLatin1(move.name)).arg(times));
            for (int i = 0; i < times; ++i)
                key(move.key, move.modifiers | (shift ? Qt::ShiftModifier : Qt::NoModifier));
            settle();
            takeSelection();
            failure = check(false);
        } else if (roll < 59) {
            step(QStringLiteral("Ctrl+A"));
            key(Qt::Key_A, Qt::ControlModifier);
            settle();
            takeSelection();
            failure = check(false);
        } else if (roll < 67) {
            // Cut, copy or delete the selection, by keys or the context menu.
            if (!model.hasSelection())
                continue;
            struct Road {
                const char* name;
                int key;           // with Ctrl
                const char* menu;  // else the context menu's entry
                bool copies;
                bool removes;
            };
            static const Road roads[] = {{"Ctrl+X", Qt::Key_X, nullptr, true, true},
                                         {"Ctrl+C", Qt::Key_C, nullptr, true, false},
                                         {"menu Cut", 0, "edit-cut", true, true},
                                         {"menu Copy", 0, "edit-copy", true, false},
                                         {"menu Delete", 0, "edit-delete", false, true}};
            const Road& road = roads[random.below(int(std::size(roads)))];
            step(QString::fromLatin1(road.name));
            const QString selected = model.selected();
            if (!road.menu)
                key(road.key, Qt::ControlModifier);
            else if (!menuAction(road.menu))
                failure = diverged(QStringLiteral("no such entry enabled in the context menu"));
            settle();
            if (failure.isEmpty() && road.copies)
                failure = copied(selected);
            if (failure.isEmpty() && road.removes)
                removal(model.from(), model.to());
            if (failure.isEmpty())
                failure = check(road.removes);
        } else if (roll < 77) {
            // A paste of what was copied, or of a text copied in another program.
            if (QApplication::clipboard()->text().isEmpty() || random.chance(60))
                QApplication::clipboard()->setText(random.text(1 + random.below(6), true));
            const QString pasted = QApplication::clipboard()->text();
            const bool byMenu = random.chance(40);
            step((byMenu ? QStringLiteral("menu Paste ") : QStringLiteral("Ctrl+V ")) + spelled(pasted));
            if (byMenu) {
                if (!menuAction("edit-paste"))
                    failure = diverged(QStringLiteral("no Paste enabled in the context menu"));
            } else {
                key(Qt::Key_V, Qt::ControlModifier);
            }
            settle();
            if (failure.isEmpty())
                failure = check(insertion(pasted));
        } else if (roll < 81) {
            // A text dragged in from another program, dropped at a place in view.
            const QString dropped = random.text(1 + random.below(4), true);
            QPoint point = field->cursorRect().center();
            for (int i = 0; i < 10; ++i) {
                QTextCursor place(field->document());
                place.setPosition(random.below(field->document()->characterCount()));
                if (field->viewport()->rect().contains(field->cursorRect(place).center())) {
                    point = field->cursorRect(place).center();
                    break;
                }
            }
            const qsizetype target = typedPosition(field, field->cursorForPosition(point).position());
            step(QStringLiteral("drop at %1 ").arg(target) + spelled(dropped));
            QMimeData mime;
            mime.setText(dropped);
            QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field->viewport(), &enter);
            QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field->viewport(), &move);
            QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field->viewport(), &drop);
            settle();
            const QString fitted = fitting(model, target, target, cleaned(dropped), editor.cap);
            if (!fitted.isEmpty()) {
                model.replace(target, target, fitted);
                edited();
            }
            failure = check(!fitted.isEmpty());
        } else if (roll < 88) {
            // An input method's word: its preedit first (which takes the selection away), then
            // its commit.
            const QString word = random.text(1 + random.below(2), false);
            step(QStringLiteral("input method ") + spelled(word));
            QInputMethodEvent preedit(word.left(1), {});
            QApplication::sendEvent(field, &preedit);
            settle();
            if (removal(model.from(), model.to()))
                failure = check(true);
            if (failure.isEmpty()) {
                QInputMethodEvent commit;
                commit.setCommitString(word);
                QApplication::sendEvent(field, &commit);
                settle();
                failure = check(insertion(word));
            }
        } else if (roll < 95) {
            failure = undo();
        } else {
            failure = redo();
        }
        if (!failure.isEmpty())
            return failure;
    }
    // Everything undone gives the stored text back; everything redone, the last text typed.
    for (int i = 0; field && field->document()->isUndoAvailable() && i < 4 * kStepsPerScript; ++i) {
        if (const QString failure = undo(); !failure.isEmpty())
            return failure;
    }
    if (field && typedText(field) != stored)
        return diverged(QStringLiteral("everything undone: ") + firstDifference(stored, typedText(field)));
    for (int i = 0; field && field->document()->isRedoAvailable() && i < 4 * kStepsPerScript; ++i) {
        if (const QString failure = redo(); !failure.isEmpty())
            return failure;
    }
    step(QStringLiteral("commit"));
    editor.commit();
    settle();
    const QString kept = editor.kept(stored, model.text);
    const QString inDatabase = editor.read(reopened());
    if (inDatabase != kept)
        return diverged(QStringLiteral("the database: ") + firstDifference(kept, inDatabase));
    g_scriptUnderWay.clear();
    return {};
}

// The seeds of the suite; 1 to QUORVANE_EDIT_SCRIPT_SEEDS; or the one QUORVANE_EDIT_SCRIPT_SEED
// names, to run a failure again.
QList<int> seeds()
{
    if (const int one = qEnvironmentVariableIntValue("QUORVANE_EDIT_SCRIPT_SEED"); one > 0)
        return {one};
    const int asked = qEnvironmentVariableIntValue("QUORVANE_EDIT_SCRIPT_SEEDS");
    QList<int> list;
    for (int seed = 1; seed <= (asked > 0 ? asked : 4); ++seed)
        list.append(seed);
    // Found by a long run: Enter at the cap right after a stored lone CR.
    if (asked <= 0)
        list.append(57);
    return list;
}

TEST_F(EditScriptTest, RandomEditsInEveryEditorStoreWhatWasTyped)
{
    // Its moves within an editor need a drag of the window system's own; without an X server
    // it runs here, without them.
    if (!dragsRunHere()) {
        if (const std::optional<QString> failure = failureOnAnXServer()) {
            EXPECT_TRUE(failure->isEmpty()) << failure->toStdString();
            return;
        }
    }
    const QList<Editor> all = editors();
    int runs = 0;
    int diverged = 0;
    for (const int seed : seeds()) {
        for (int i = 0; i < all.size(); ++i) {
            ++runs;
            const QString failure = runScript(seed, all.at(i), i);
            if (!failure.isEmpty()) {
                ++diverged;
                ADD_FAILURE() << failure.toStdString();
                // What was typed is let go of, so that it goes nowhere when the next script
                // opens the project again.
                all.at(i).commit();
                settle();
            }
            sheet.reset();
        }
    }
    std::printf("[ figures  ] %d of %d scripts diverged, %d moves within an editor\n", diverged, runs, g_moves);
}

// A word dragged with the mouse over stored breaks of every kind, in the biography and a CV
// entry's responsibilities, then Ctrl+Z and Ctrl+Shift+Z: the move, its undo and its redo each
// give the text exactly, every stored break as stored, in the editor, the store and the database.
TEST_F(EditScriptTest, AWordDraggedOverStoredBreaksUndoneAndRedoneKeepsEveryBreak)
{
    QUORVANE_RUN_ON_AN_X_SERVER()
    QList<std::pair<const char*, QStringList>> rows;
    for (const auto& [name, brk] : storedBreaks())
        rows.append({name, QStringList(4, brk)});
    rows.append({"CR, NEL, LS, PS", {QStringLiteral("\r"), QString(QChar(0x0085)), QString(QChar(0x2028)), QString(QChar(0x2029))}});
    for (const Editor& editor : editors()) {
        if (QLatin1String(editor.name) != QLatin1String("biography")
            && QLatin1String(editor.name) != QLatin1String("CV responsibilities"))
            continue;
        for (const auto& [name, breaks] : rows) {
            SCOPED_TRACE(std::string(editor.name) + ", " + name);
            const QString stored = QStringLiteral("alpha oil") + breaks.at(0) + QStringLiteral("ink") + breaks.at(1)
                                   + QStringLiteral("Paris") + breaks.at(2) + QStringLiteral("caf\u00E9") + breaks.at(3)
                                   + QStringLiteral("bronze word");
            const QString moved = QString(stored).remove(stored.size() - 4, 4).insert(5, QStringLiteral("word"));
            ASSERT_TRUE(openStoredSnapshot(store(), *booted.storage.repository, [&](StudioSnapshot& s) { editor.store(s, stored); }));
            settle();
            QPlainTextEdit* field = editor.open();
            ASSERT_NE(field, nullptr);
            ASSERT_EQ(spelled(typedText(field)), spelled(stored));
            field->setFocus();
            QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
            ASSERT_EQ(field->textCursor().selectedText(), QStringLiteral("word"));
            const auto holds = [&](const QString& expected, const char* after) {
                EXPECT_EQ(spelled(typedText(field)), spelled(expected)) << "the editor after " << after;
                if (editor.holds)
                    EXPECT_EQ(spelled(editor.holds()), spelled(expected)) << "the store after " << after;
            };
            ASSERT_TRUE(dragSelection(field, 5));
            settle();
            holds(moved, "the move");
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
            settle();
            holds(stored, "Ctrl+Z");
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            settle();
            holds(moved, "Ctrl+Shift+Z");
            editor.commit();
            settle();
            EXPECT_EQ(spelled(editor.read(reopened())), spelled(editor.kept(stored, moved))) << "the database";
        }
    }
}

}  // namespace
}  // namespace quorvane::test
