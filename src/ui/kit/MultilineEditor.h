#pragma once

// The one look of multiline text editors: 16-point text in textPrimary, 8 points inside a
// card-coloured field with a radius of 4 and a 1-point cardBorder; no automatic capitals
// or correction. The field is the editor's size plus 8 on every side.

#include "store/TextCap.h"
#include "ui/kit/DropAnswer.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>

#include <functional>
#include <utility>

namespace quorvane {

// The text of a plain-text editor as the user typed it: no-break spaces and line separators
// kept, paragraphs joined by "\n" (toPlainText turns them into spaces and line feeds, which
// would lose French typography). Every editor's text is read through this.
// Every line break of a stored text (a line feed, a CR LF, a CR, a vertical tab, a form feed,
// a next line, U+2028, U+2029) is shown as a break between blocks that remembers the characters
// stored, and read back as it was stored; one typed is a line feed (Shift+Enter: U+2028).
// A stored CR LF shows as one break: a position of the document and of its typed text differ
// by the CR LFs before it.
QString typedText(const QPlainTextEdit* editor);
qsizetype typedPosition(const QPlainTextEdit* editor, int position);
// Between a CR LF's two characters is after its break.
int documentPosition(const QPlainTextEdit* editor, qsizetype position);
// Inserts a stored text at the cursor, as text in `format`, every line break of it shown as one.
void insertStoredText(QTextCursor& cursor, const QString& text, const QTextCharFormat& format = QTextCharFormat());
// The editor shows a stored text and only it, in one change, with a new undo history.
void setStoredText(QPlainTextEdit* editor, const QString& text);
// The editor shows a stored text by replacing only the stretch of what it shows that differs;
// a caret after the stretch moves with the text, one in it goes right after it (with the
// focus). `answersInput`: the store's answer to what was just typed or pasted (its cut), which
// one undo takes back with the input.
void replaceStoredText(QPlainTextEdit* editor, const QString& text, bool answersInput);

// A plain-text editor that can clean what the artist types into it where it was typed, when
// it was typed: a keystroke, a paste, a drop or an input method's commit and its clean are one
// step of the document's undo history, the caret right after what was typed (a run of plain
// typing is one step, as the editor has it). An undo, a redo and a text set from outside are
// left as they are, and the owner's textChanged sees only cleaned text. Which "<" and "&" the
// artist typed is a property of those characters' format, so every edit and undo of the
// document moves it with them: one that an entity spelled or a text set from outside holds
// is text, whatever is typed after it.
// Every change of the document, whichever road it came by (a key, an input method, the context
// menu, a drag and drop, an undo), reaches the stored text through the document's notice of
// it: the stretch changed is stored as typed, every stored break outside it as stored.
// Either Qt makes an edit (a plain key, a cut, a delete within a line, an undo) or the editor
// makes it with a cursor of its own (a paste, a drop, Enter, a key its clean or the cap
// changes, an input method's commit, a delete across a break), never both in one edit block.
class TypedTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TypedTextEdit(QWidget* parent = nullptr);

    void setCleansTyping(bool on) { m_cleansTyping = on; }
    // The longest text the editor takes, counted as the store counts what it keeps of it: an
    // input is cut to fit at the caret before it reaches the document, so nothing after it goes.
    void setCap(TextCap cap) { m_cap = std::move(cap); }
    // The text as stored, and the stored break before each block after the first (empty: a
    // line feed).
    QString storedText() const;
    const QStringList& storedBreakKinds() const { return m_kinds; }
    // Runs `show`, whose changes show stored text with its breaks' kinds rather than typing.
    void showStored(const std::function<void()>& show);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // A drag from elsewhere is answered at each move with what the drop would take.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A copy, a cut or a drag carries the text as it reads back (no-break spaces, stored breaks).
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Whether typing `typed` over the selection may type what its clean changes or what may
    // open markup.
    bool typesMarkup(const QString& typed) const;
    // What of `input` fits the cap when it replaces [from, to) of the document.
    QString fitting(const QString& input, int from, int to) const;
    // `text` typed over [from, to), cleaned as typed there (a tag it closes began before it):
    // the stretch it replaces, what it types and in which format.
    struct Input {
        int from = 0;
        int to = 0;
        QString typed;
        QTextCharFormat format;
    };
    Input cleanedInput(int from, int to, const QString& text) const;
    // How much of `text` typed at `at` the cap lets in.
    InputTaken wouldTake(int at, const QString& text) const;
    bool fromWithin(const QDropEvent* event) const;
    // The editor's own edit: `text` replaces [from, to) of the document, cleaned as typed there
    // and cut to the room left, in one edit block (joined to the step before when `joined`).
    // Where what it typed ends, or -1 when nothing changed (the cap leaves no room for it);
    // `whole` tells whether the cap kept all of it.
    int replaceTyped(int from, int to, const QString& text, bool joined = false, bool* whole = nullptr);
    // replaceTyped, then the caret right after what was typed, in sight; false when nothing changed.
    bool typeIn(int from, int to, const QString& text, bool* whole = nullptr);
    // The document's notice of a change, mapped to the stored breaks.
    void takeChange(int position, int removed, int added);
    // Gives the blocks the stored breaks taken, in the step just made.
    void keepBreaks();

    // The edit the editor is making: [from, from + removed) of the document becomes `added`
    // characters, whose breaks are of the kinds of `breaks`.
    struct OwnEdit {
        int from = -1;
        int removed = 0;
        int added = 0;
        QStringList breaks;
    };

    bool m_cleansTyping = false;
    TextCap m_cap;
    QString m_dragged;  // the text of a drag from elsewhere over the editor
    QStringList m_kinds;
    QString m_raw;  // the document's text when the last change was taken
    OwnEdit m_edit;
    // A change shows stored text (set from outside, an undo, a redo): its blocks hold their kinds.
    bool m_showingStored = false;
    bool m_restoring = false;
    bool m_keeping = false;
    bool m_unkept = false;
    bool m_marksStep = false;
};

class StyledMultilineEdit : public QWidget {
    Q_OBJECT

public:
    explicit StyledMultilineEdit(QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    // A fixed editor height (the field is 16 taller); 0 leaves the height to the layout.
    void setEditorHeight(int height);
    // Grow with the text as laid out at the editor's width, one line at least, up to `maxLines`
    // (then it scrolls); the field is at least `minHeight` high, and the editor fills it.
    void setGrowsWithText(int maxLines, int minHeight = 0);
    // What the artist types is cleaned where it was typed (see TypedTextEdit).
    void cleanTyping();
    void setCap(const TextCap& cap) { m_editor->setCap(cap); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToText();

    TypedTextEdit* m_editor;
    int m_maxLines = 0;
    int m_minHeight = 0;
};

}  // namespace quorvane
