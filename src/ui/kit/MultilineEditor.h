#pragma once

// The one look of multiline text editors: 16-point text in textPrimary, 8 points inside a
// card-coloured field with a radius of 4 and a 1-point cardBorder; no automatic capitals
// or correction. The field is the editor's size plus 8 on every side.

#include <QWidget>

class QPlainTextEdit;

namespace quorvane {

// The text of a plain-text editor as the user typed it: no-break spaces and line separators
// kept, paragraphs joined by "\n" (toPlainText turns them into spaces and line feeds, which
// would lose French typography). Every editor's text is read through this.
QString typedText(const QPlainTextEdit* editor);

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

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToText();

    QPlainTextEdit* m_editor;
    int m_maxLines = 0;
    int m_minHeight = 0;
};

}  // namespace quorvane
