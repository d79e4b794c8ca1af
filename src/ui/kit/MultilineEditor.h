#pragma once

// The one look of multiline text editors: 16-point text in textPrimary, 8 points inside a
// card-coloured field with a radius of 4 and a 1-point cardBorder; no automatic capitals
// or correction. The field is the editor's size plus 8 on every side.

#include "ui/kit/DecodedEntities.h"

#include <QWidget>

class QPlainTextEdit;

namespace quorvane {

// The text of a plain-text editor as the user typed it: no-break spaces and line separators
// kept, paragraphs joined by "\n" (toPlainText turns them into spaces and line feeds, which
// would lose French typography). Every editor's text is read through this.
QString typedText(const QPlainTextEdit* editor);

// Cleans what the artist types into `editor` where it was typed, when it was typed: the
// stretch the document reports changed goes through the markup clean as part of the typing's
// undo step, the caret right after it. An undo, a redo and a text set from outside are left
// as they are. Made before the owner connects to the editor's changes, so that the owner
// sees only cleaned text.
class TypedTextCleaner : public QObject {
public:
    explicit TypedTextCleaner(QPlainTextEdit* editor);

    // The owner's own edits of the text while this is on are no typing.
    void setOwnerEditing(bool on) { m_ownerEditing = on; }
    // True while the stretch just typed is being replaced by its clean.
    bool isCleaning() const { return m_cleaning; }

private:
    void changed();

    QPlainTextEdit* m_editor;
    QString m_shown;  // the text after the last change
    DecodedEntities m_decoded;
    // The stretch of the last change, whether it added an undo step, and the undo steps after
    // the last change handled: typing adds a step or grows the last one, an undo or a redo
    // moves along them, a text set from outside leaves none.
    int m_changeStart = 0;
    int m_changeEnd = 0;
    bool m_stepAdded = false;
    int m_undoSteps = 0;
    bool m_ownerEditing = false;
    bool m_cleaning = false;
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
    // What the artist types is cleaned where it was typed (see TypedTextCleaner); called
    // before the owner connects to the editor.
    void cleanTyping();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToText();

    QPlainTextEdit* m_editor;
    TypedTextCleaner* m_cleaner = nullptr;
    int m_maxLines = 0;
    int m_minHeight = 0;
};

}  // namespace quorvane
