#include "ui/kit/MultilineEditor.h"

#include "store/StoreEditing.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {
constexpr int kPadding = 8;
}

QString typedText(const QPlainTextEdit* editor)
{
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

TypedTextCleaner::TypedTextCleaner(QPlainTextEdit* editor)
    : QObject(editor), m_editor(editor), m_shown(typedText(editor))
{
    QTextDocument* document = editor->document();
    connect(document, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        m_changeStart = position;
        m_changeEnd = position + added;
        if (!m_cleaning)
            m_decoded.replaced(position, position + removed, added);
    });
    connect(document, &QTextDocument::undoCommandAdded, this, [this] {
        if (!m_ownerEditing && !m_cleaning)
            m_stepAdded = true;
    });
    connect(editor, &QPlainTextEdit::textChanged, this, &TypedTextCleaner::changed);
}

void TypedTextCleaner::changed()
{
    if (m_cleaning)
        return;
    QTextDocument* document = m_editor->document();
    const QString shown = typedText(m_editor);
    const QString before = std::exchange(m_shown, shown);
    const int steps = document->availableUndoSteps();
    const bool added = std::exchange(m_stepAdded, false);
    const bool typed = !m_ownerEditing && (added || (steps > 0 && steps == m_undoSteps));
    m_undoSteps = steps;
    if (!typed)
        return;
    // The document may report more than what changed (a paste, to the end of its paragraph):
    // the caret is right after what was typed, and what follows it is as it was.
    qsizetype end = m_changeEnd;
    const qsizetype cursor = m_editor->textCursor().position();
    if (cursor >= m_changeStart && cursor <= end && typedBeforeCaret(before, shown, cursor))
        end = cursor;
    else
        end = std::clamp<qsizetype>(shown.size() - commonEnds(before, shown).second, m_changeStart, end);
    const TypedStretchClean clean = m_decoded.clean(shown, m_changeStart, end, true);
    if (QStringView(shown).mid(clean.begin, clean.end - clean.begin) == clean.cleaned)
        return;
    // One undo step with the typing; the caret, right after what was typed, stays after it.
    m_cleaning = true;
    QTextCursor part(document);
    part.joinPreviousEditBlock();
    part.setPosition(int(clean.begin));
    part.setPosition(int(clean.end), QTextCursor::KeepAnchor);
    part.insertText(clean.cleaned);
    part.endEditBlock();
    m_cleaning = false;
    m_undoSteps = document->availableUndoSteps();
    m_shown = typedText(m_editor);
}

StyledMultilineEdit::StyledMultilineEdit(QWidget* parent) : QWidget(parent), m_editor(new QPlainTextEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->addWidget(m_editor);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(kitFont(16));
    m_editor->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_editor->setTabChangesFocus(true);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lines wrap at the editor's width, so nothing is ever beside it: a caret past a line
    // laid out at an older width must not shift the text sideways and cut its first letters.
    connect(m_editor->horizontalScrollBar(), &QScrollBar::valueChanged, m_editor->horizontalScrollBar(),
            [bar = m_editor->horizontalScrollBar()](int value) {
                if (value != 0)
                    bar->setValue(0);
            });
    // The field's own background shows through the editor.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_editor->document()->setDocumentMargin(0);
    setFocusProxy(m_editor);
    m_editor->installEventFilter(this);
}

bool StyledMultilineEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();  // the border shows the focus
    // The lines depend on the width the text has now.
    if (m_maxLines > 0 && ((watched == m_editor->viewport() && event->type() == QEvent::Resize)
                           || (watched == m_editor && event->type() == QEvent::Show)))
        fitToText();
    return QWidget::eventFilter(watched, event);
}

void StyledMultilineEdit::setEditorHeight(int height)
{
    if (height > 0)
        m_editor->setFixedHeight(height);
}

void StyledMultilineEdit::cleanTyping()
{
    if (!m_cleaner)
        m_cleaner = new TypedTextCleaner(m_editor);
}

void StyledMultilineEdit::setGrowsWithText(int maxLines, int minHeight)
{
    m_maxLines = maxLines;
    m_minHeight = minHeight;
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->viewport()->installEventFilter(this);
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &StyledMultilineEdit::fitToText);
    fitToText();
}

void StyledMultilineEdit::fitToText()
{
    // The editor lays its blocks out lazily, at the width it had then: lay the text out here,
    // at the width it has now, as the editor's own layout does.
    const QTextDocument* document = m_editor->document();
    const qreal width = m_editor->viewport()->width() - 2 * document->documentMargin();
    const int maxLines = qMax(1, m_maxLines);
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid() && lines < maxLines; block = block.next()) {
        QTextLayout layout(block.text(), document->defaultFont());
        layout.setTextOption(document->defaultTextOption());
        layout.beginLayout();
        int blockLines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++blockLines;
        }
        layout.endLayout();
        lines += qMax(1, blockLines);
    }
    lines = qBound(1, lines, maxLines);
    // A little room under the last line for the caret, which a scrolled editor draws a pixel
    // lower. The field holds its height itself, so no layout squeezes it below its lines.
    const int editorHeight = lines * m_editor->fontMetrics().lineSpacing() + 2 * m_editor->frameWidth() + 4;
    const int height = qMax(m_minHeight, editorHeight + 2 * kPadding);
    setFixedHeight(height);
    m_editor->setFixedHeight(height - 2 * kPadding);
}

void StyledMultilineEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool focused = m_editor->hasFocus();
    paintRoundedCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::cardBackground(),
                     QPen(focused ? AppPalette::accent() : AppPalette::cardBorder(), 1), 4);
}

}  // namespace quorvane
