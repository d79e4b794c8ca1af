#include "ui/kit/MultilineEditor.h"

#include "model/ArtistDetails.h"
#include "store/StoreEditing.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {

// Set on a block whose line break before it was stored as another character than a line feed
// (a CR LF, a CR, a vertical tab, a form feed, a next line, U+2028, U+2029): the characters
// stored. Every stored break is a break between blocks, so a keystroke lays out its own block
// only, whatever break the text was stored with; and the kind stays with the block through
// every edit and undo of the document.
constexpr int kStoredBreakProperty = QTextFormat::UserProperty + 2;

QString storedBreak(const QTextBlock& block)
{
    return block.blockFormat().property(kStoredBreakProperty).toString();
}

// The stored break before each block after the first, in order (empty: a line feed).
QStringList storedBreaks(const QTextDocument* document)
{
    QStringList kinds;
    kinds.reserve(document->blockCount());
    for (QTextBlock block = document->begin().next(); block.isValid(); block = block.next())
        kinds.append(storedBreak(block));
    return kinds;
}

// The length of the line break at `i` of a stored text: a CR LF is one break.
qsizetype breakLength(QStringView text, qsizetype i)
{
    return text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
}

// The break before each block after the first of a stored text, as storedBreaks has them.
QStringList storedBreaks(QStringView text)
{
    QStringList kinds;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i)))
            continue;
        const qsizetype length = breakLength(text, i);
        kinds.append(text.at(i) == u'\n' ? QString() : text.mid(i, length).toString());
        i += length - 1;
    }
    return kinds;
}

// Gives each block after the first the stored break of `kinds`, in the edit block open (or the
// step just made); nothing when the document has another number of blocks.
void keepStoredBreaks(QTextDocument* document, const QStringList& kinds)
{
    if (kinds.size() != document->blockCount() - 1)
        return;
    QTextCursor fix(document);
    bool editing = false;
    qsizetype index = 0;
    for (QTextBlock block = document->begin().next(); block.isValid(); block = block.next(), ++index) {
        const QString& kind = kinds.at(index);
        if (storedBreak(block) == kind)
            continue;
        if (!std::exchange(editing, true))
            fix.joinPreviousEditBlock();
        QTextBlockFormat format = block.blockFormat();
        if (kind.isEmpty())
            format.clearProperty(kStoredBreakProperty);
        else
            format.setProperty(kStoredBreakProperty, kind);
        fix.setPosition(block.position());
        fix.setBlockFormat(format);
    }
    if (editing)
        fix.endEditBlock();
}

// The document's text with each break as the characters stored (`whole`), or as the first of
// them, so that positions stay the document's.
QString documentText(const QTextDocument* document, bool whole)
{
    const QString raw = document->toRawText();
    QString text;
    text.reserve(raw.size() + 16);
    qsizetype done = 0;
    for (QTextBlock block = document->begin().next(); block.isValid(); block = block.next()) {
        const qsizetype at = block.position() - 1;
        text += QStringView(raw).mid(done, at - done);
        const QString stored = storedBreak(block);
        if (stored.isEmpty())
            text += QLatin1Char('\n');
        else
            text += whole ? QStringView(stored) : QStringView(stored).left(1);
        done = at + 1;
    }
    text += QStringView(raw).mid(done);
    return text;
}

// The document positions of the stored breaks of two characters (CR LF), in order.
QList<int> pairedBreaks(const QTextDocument* document)
{
    QList<int> pairs;
    for (QTextBlock block = document->begin().next(); block.isValid(); block = block.next()) {
        if (storedBreak(block).size() == 2)
            pairs.append(block.position() - 1);
    }
    return pairs;
}

}  // namespace

QString typedText(const QPlainTextEdit* editor)
{
    return documentText(editor->document(), true);
}

qsizetype typedPosition(const QTextDocument* document, int position)
{
    const QList<int> pairs = pairedBreaks(document);
    return position + std::count_if(pairs.cbegin(), pairs.cend(), [&](int at) { return at < position; });
}

int documentPosition(const QTextDocument* document, qsizetype position)
{
    int offset = 0;
    for (const int at : pairedBreaks(document)) {
        const qsizetype typed = at + offset;
        if (position <= typed)
            break;
        if (position == typed + 1)  // between the pair's two characters: after the break
            return at + 1;
        ++offset;
    }
    return int(position - offset);
}

void insertStoredText(QTextCursor& cursor, const QString& text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        if (i > start)
            cursor.insertText(text.mid(start, i - start), QTextCharFormat());
        if (i == text.size())
            break;
        const qsizetype length = breakLength(text, i);
        QTextBlockFormat format;
        if (text.at(i) != u'\n')
            format.setProperty(kStoredBreakProperty, text.mid(i, length));
        cursor.insertBlock(format, QTextCharFormat());
        i += length - 1;
        start = i + 1;
    }
}

void setStoredText(QPlainTextEdit* editor, const QString& text)
{
    QTextCursor cursor(editor->document());
    // One change, as setPlainText makes it.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setCharFormat(QTextCharFormat());
    insertStoredText(cursor, text);
    cursor.endEditBlock();
    editor->document()->clearUndoRedoStacks();
    editor->moveCursor(QTextCursor::Start);
}

void replaceStoredText(QPlainTextEdit* editor, const QString& text, bool answersInput)
{
    const QString shown = typedText(editor);
    if (shown == text)
        return;
    QTextDocument* document = editor->document();
    // Only the stretch that differs is replaced: the text around it, and a caret in it, stay.
    auto [common, same] = commonEnds(shown, text);
    // A stored CR LF shows as one break: the stretch never starts or ends between its two.
    const auto splitsPair = [](const QString& t, qsizetype at) {
        return at > 0 && at < t.size() && t.at(at - 1) == u'\r' && t.at(at) == u'\n';
    };
    if (splitsPair(shown, common) || splitsPair(text, common))
        --common;
    if (splitsPair(shown, shown.size() - same) || splitsPair(text, text.size() - same))
        --same;
    const qsizetype insertedEnd = text.size() - same;
    const int start = documentPosition(document, common);
    const int removedEnd = documentPosition(document, shown.size() - same);
    const int anchor = editor->textCursor().anchor();
    const int position = editor->textCursor().position();
    QTextCursor part(document);
    // The store's cut of what was just typed is undone with it, so an undo never shows what
    // the store did not keep.
    if (answersInput)
        part.joinPreviousEditBlock();
    else
        part.beginEditBlock();
    part.setPosition(start);
    part.setPosition(removedEnd, QTextCursor::KeepAnchor);
    part.removeSelectedText();
    // What the store holds is text, whatever the artist typed beside it; each of its line
    // breaks shows as one, of the kind stored.
    insertStoredText(part, text.mid(common, insertedEnd - common));
    const int shownEnd = part.position();
    keepStoredBreaks(document, storedBreaks(text));
    part.endEditBlock();
    if (!editor->hasFocus())
        return;
    // A caret after the stretch moves with the text; one inside it (what the artist just typed,
    // cleaned) goes right after what replaced it.
    const auto moved = [&](int at) {
        if (at <= start)
            return at;
        if (at >= removedEnd)
            return at + shownEnd - removedEnd;
        return shownEnd;
    };
    QTextCursor restored(document);
    restored.setPosition(moved(anchor));
    restored.setPosition(moved(position), QTextCursor::KeepAnchor);
    editor->setTextCursor(restored);
}

namespace {

constexpr int kPadding = 8;

// Set on the characters the artist typed: a "<" or "&" among them may open markup that a
// later key closes.
constexpr int kTypedProperty = QTextFormat::UserProperty + 1;

bool mayOpenMarkup(QStringView text)
{
    return text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('&'));
}

bool typedAt(const QTextDocument* document, int position)
{
    const QTextBlock block = document->findBlock(position);
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position))
            return fragment.charFormat().boolProperty(kTypedProperty);
    }
    return false;
}

// Marks the "<" and "&" of [from, to) as typed or as text, in the step being made.
void markTyped(QTextDocument* document, int from, int to, bool typed)
{
    bool differs = false;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to && !differs;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd() && !differs; ++it) {
            const QTextFragment fragment = it.fragment();
            const int begin = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            differs = begin < end && fragment.charFormat().boolProperty(kTypedProperty) != typed
                      && mayOpenMarkup(QStringView(fragment.text()).mid(begin - fragment.position(), end - begin));
        }
    }
    if (!differs)
        return;
    QTextCharFormat format;
    format.setProperty(kTypedProperty, typed);
    QTextCursor part(document);
    part.setPosition(from);
    part.setPosition(to, QTextCursor::KeepAnchor);
    part.mergeCharFormat(format);
}

// Cleans what changed from `before` to what the document holds now, as typed, and marks it.
// Both texts are the document's, position for position.
void cleanTyped(QPlainTextEdit* editor, const QString& before)
{
    QTextDocument* document = editor->document();
    const QString now = documentText(document, false);
    if (now == before)
        return;
    const TypedStretch typed = typedStretch(before, now, editor->textCursor().position());
    const qsizetype begin = typed.begin;
    const qsizetype end = typed.insertedEnd;
    const TypedStretchClean clean = typedStretchClean(
        now, begin, end, true, [document](qsizetype at) { return typedAt(document, int(at)); });
    if (QStringView(now).mid(clean.begin, clean.end - clean.begin) == clean.cleaned) {
        markTyped(document, int(begin), int(end), true);
        return;
    }
    // The caret, right after what was typed, moves on after what replaced it.
    QTextCursor part(document);
    part.setPosition(int(clean.begin));
    part.setPosition(int(clean.end), QTextCursor::KeepAnchor);
    part.insertText(clean.cleaned);
    markTyped(document, int(clean.begin), int(clean.begin + clean.cleaned.size()), !clean.spelled);
}

}  // namespace

TypedTextEdit::TypedTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool TypedTextEdit::typesMarkup(const QKeyEvent* event) const
{
    // A key that types nothing (a move, a delete, a new line, a shortcut; a paste comes in as
    // a paste) is the editor's own; a run of plain keys stays the one step the editor makes of it.
    const QString text = event->text();
    if (text.isEmpty() || (text.front().category() == QChar::Other_Control && text.front() != QLatin1Char('\t')))
        return false;
    if (overwriteMode() || mayOpenMarkup(text)
        || std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isPrint(); }))
        return true;
    const QTextCursor cursor = textCursor();
    const int begin = cursor.selectionStart();
    QString after = documentText(document(), false);
    after.replace(begin, cursor.selectionEnd() - begin, text);
    const TypedStretchClean clean = typedStretchClean(after, begin, begin + text.size(), true, [this](qsizetype at) {
        return typedAt(document(), int(at));
    });
    return QStringView(after).mid(clean.begin, clean.end - clean.begin) != clean.cleaned;
}

void TypedTextEdit::typeIn(const std::function<void()>& input)
{
    if (m_typing) {
        input();
        return;
    }
    // Nothing reaches the owner, and no clean runs, while the editor is still making its change.
    m_typing = true;
    const QString before = documentText(document(), false);
    // Begun at the caret, where an undo of the step puts it back.
    QTextCursor step = textCursor();
    step.beginEditBlock();
    input();
    cleanTyped(this, before);
    m_typing = false;
    step.endEditBlock();
}

void TypedTextEdit::typeAsOwn(const std::function<void()>& input)
{
    // A break the input makes is the artist's own (a line feed), even where the editor gives
    // its new block the format of the block it split; every stored break it leaves keeps its
    // kind, even where the editor merges two blocks the other way round.
    const QStringList kinds = storedBreaks(document());
    if (std::all_of(kinds.cbegin(), kinds.cend(), [](const QString& kind) { return kind.isEmpty(); })) {
        input();
        return;
    }
    const QTextCursor selection = textCursor();
    const bool spans = selection.hasSelection()
                       && document()->findBlock(selection.selectionStart()) != document()->findBlock(selection.selectionEnd());
    const int blocks = document()->blockCount();
    const QString before = document()->toRawText();
    input();
    if (!spans && document()->blockCount() == blocks)
        return;
    const QString now = document()->toRawText();
    // A break typed beside a stored one is found at the caret.
    const TypedStretch typed = typedStretch(before, now, textCursor().position());
    const auto breaks = [](QStringView text) { return text.count(QChar::ParagraphSeparator); };
    const qsizetype kept = breaks(QStringView(before).left(typed.begin));
    const qsizetype removed = breaks(QStringView(before).mid(typed.begin, typed.removedEnd - typed.begin));
    QStringList after = kinds.mid(0, kept);
    for (qsizetype made = breaks(QStringView(now).mid(typed.begin, typed.insertedEnd - typed.begin)); made > 0; --made)
        after.append(QString());
    after += kinds.mid(kept + removed);
    keepStoredBreaks(document(), after);
}

void TypedTextEdit::keyPressEvent(QKeyEvent* event)
{
    // An undo or a redo restores the blocks as they were, their stored breaks with them.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    typeAsOwn([&] {
        if (m_cleansTyping && !m_typing && typesMarkup(event))
            typeIn([&] { QPlainTextEdit::keyPressEvent(event); });
        else
            QPlainTextEdit::keyPressEvent(event);
    });
}

void TypedTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    typeAsOwn([&] {
        if (m_cleansTyping && (!event->commitString().isEmpty() || event->replacementLength() > 0))
            typeIn([&] { QPlainTextEdit::inputMethodEvent(event); });
        else
            QPlainTextEdit::inputMethodEvent(event);
    });
}

void TypedTextEdit::insertFromMimeData(const QMimeData* source)
{
    typeAsOwn([&] {
        if (m_cleansTyping)
            typeIn([&] { QPlainTextEdit::insertFromMimeData(source); });
        else
            QPlainTextEdit::insertFromMimeData(source);
    });
}

QMimeData* TypedTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    const qsizetype from = typedPosition(document(), cursor.selectionStart());
    const qsizetype to = typedPosition(document(), cursor.selectionEnd());
    auto* data = new QMimeData;
    data->setText(typedText(this).mid(from, to - from));
    return data;
}

StyledMultilineEdit::StyledMultilineEdit(QWidget* parent) : QWidget(parent), m_editor(new TypedTextEdit(this))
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
    m_editor->setCleansTyping(true);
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
