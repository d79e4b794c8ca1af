#pragma once

// The one look of multiline text editors: 16-point text in textPrimary, 8 points inside a
// card-coloured field with a radius of 4 and a 1-point cardBorder; no automatic capitals
// or correction. The field is the editor's size plus 8 on every side.

#include <QPlainTextEdit>
#include <QTextCursor>

#include <functional>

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
qsizetype typedPosition(const QTextDocument* document, int position);
// Between a CR LF's two characters is after its break.
int documentPosition(const QTextDocument* document, qsizetype position);
// Inserts a stored text at the cursor, as text, every line break of it shown as one.
void insertStoredText(QTextCursor& cursor, const QString& text);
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
class TypedTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TypedTextEdit(QWidget* parent = nullptr);

    void setCleansTyping(bool on) { m_cleansTyping = on; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // A copy, a cut or a drag carries the text as it reads back (no-break spaces, stored breaks).
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Whether the key may type what its clean changes or what may open markup.
    bool typesMarkup(const QKeyEvent* event) const;
    // Runs `input` and the clean of what it typed as one step.
    void typeIn(const std::function<void()>& input);
    // Runs `input` so that a line break it types, over a selection too, is the artist's own
    // and every stored break it leaves keeps its kind.
    void typeAsOwn(const std::function<void()>& input);

    bool m_cleansTyping = false;
    bool m_typing = false;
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
