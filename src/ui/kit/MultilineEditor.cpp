#include "ui/kit/MultilineEditor.h"

#include "model/ArtistDetails.h"
#include "store/StoreEditing.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"

#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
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

// The document's raw text with each break as the characters of `kinds`.
QString withStoredBreaks(const QString& raw, const QStringList& kinds)
{
    QString text;
    text.reserve(raw.size() + 16);
    qsizetype done = 0;
    qsizetype index = 0;
    for (qsizetype at = raw.indexOf(QChar::ParagraphSeparator); at >= 0;
         at = raw.indexOf(QChar::ParagraphSeparator, at + 1)) {
        text += QStringView(raw).mid(done, at - done);
        const QString kind = kinds.value(index++);
        text += kind.isEmpty() ? QStringView(u"\n") : QStringView(kind);
        done = at + 1;
    }
    text += QStringView(raw).mid(done);
    return text;
}

// The document's text, each break a line feed, position for position: what a clean reads.
QString lineText(const QTextDocument* document)
{
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

const QStringList kindsOf(const QPlainTextEdit* editor)
{
    if (const auto* typed = qobject_cast<const TypedTextEdit*>(editor))
        return typed->storedBreakKinds();
    return storedBreaks(editor->document());
}

// The document positions of the stored breaks of two characters (CR LF), in order.
QList<int> pairedBreaks(const QPlainTextEdit* editor)
{
    const QStringList kinds = kindsOf(editor);
    QList<int> pairs;
    qsizetype index = 0;
    for (QTextBlock block = editor->document()->begin().next(); block.isValid(); block = block.next(), ++index) {
        if (kinds.value(index).size() == 2)
            pairs.append(block.position() - 1);
    }
    return pairs;
}

// Marks a step of the undo history whose undo or redo brings blocks back with the stored
// breaks they held.
class RestoresStoredBreaks : public QAbstractUndoItem {
public:
    explicit RestoresStoredBreaks(bool* restoring) : m_restoring(restoring) {}
    void undo() override { *m_restoring = true; }
    void redo() override { *m_restoring = true; }

private:
    bool* m_restoring;
};

}  // namespace

QString typedText(const QPlainTextEdit* editor)
{
    if (const auto* typed = qobject_cast<const TypedTextEdit*>(editor))
        return typed->storedText();
    return withStoredBreaks(editor->document()->toRawText(), storedBreaks(editor->document()));
}

qsizetype typedPosition(const QPlainTextEdit* editor, int position)
{
    const QList<int> pairs = pairedBreaks(editor);
    return position + std::count_if(pairs.cbegin(), pairs.cend(), [&](int at) { return at < position; });
}

int documentPosition(const QPlainTextEdit* editor, qsizetype position)
{
    int offset = 0;
    for (const int at : pairedBreaks(editor)) {
        const qsizetype typed = at + offset;
        if (position <= typed)
            break;
        if (position == typed + 1)  // between the pair's two characters: after the break
            return at + 1;
        ++offset;
    }
    return int(position - offset);
}

void insertStoredText(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        if (i > start)
            cursor.insertText(text.mid(start, i - start), format);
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

namespace {

// Runs `show` as a change that shows stored text, in whatever editor.
void showingStored(QPlainTextEdit* editor, const std::function<void()>& show)
{
    if (auto* typed = qobject_cast<TypedTextEdit*>(editor))
        typed->showStored(show);
    else
        show();
}

}  // namespace

void setStoredText(QPlainTextEdit* editor, const QString& text)
{
    showingStored(editor, [&] {
        QTextCursor cursor(editor->document());
        // One change, as setPlainText makes it.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.setCharFormat(QTextCharFormat());
        insertStoredText(cursor, text);
        cursor.endEditBlock();
    });
    editor->document()->clearUndoRedoStacks();
    editor->moveCursor(QTextCursor::Start);
}

void replaceStoredText(QPlainTextEdit* editor, const QString& text, bool answersInput)
{
    const QString shown = typedText(editor);
    if (shown == text)
        return;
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
    const int start = documentPosition(editor, common);
    const int removedEnd = documentPosition(editor, shown.size() - same);
    const int anchor = editor->textCursor().anchor();
    const int position = editor->textCursor().position();
    QTextDocument* document = editor->document();
    int shownEnd = start;
    showingStored(editor, [&] {
        QTextCursor part(document);
        // The store's answer to what was just typed is undone with it, so an undo never shows
        // what the store did not keep.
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
        shownEnd = part.position();
        keepStoredBreaks(document, storedBreaks(text));
        part.endEditBlock();
    });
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

// What a key types, as the editor takes it: Enter a line feed, Shift+Enter a line separator, a
// key of text its text; a move, a delete or a shortcut types nothing.
QString typedBy(const QKeyEvent* event)
{
    if (event->matches(QKeySequence::InsertParagraphSeparator))
        return QStringLiteral("\n");
    if (event->matches(QKeySequence::InsertLineSeparator))
        return QString(QChar::LineSeparator);
    const QString text = event->text();
    if (text.isEmpty())
        return {};
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return text;
    if (event->modifiers() == Qt::ControlModifier || event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
        return {};
    const bool types = c.isPrint() || c == u'\t' || c.category() == QChar::Other_PrivateUse
                       || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
    return types ? text : QString();
}

}  // namespace

TypedTextEdit::TypedTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this, &TypedTextEdit::takeChange);
    connect(document(), &QTextDocument::contentsChanged, this, &TypedTextEdit::keepBreaks);
}

QString TypedTextEdit::storedText() const
{
    return withStoredBreaks(document()->toRawText(), m_kinds);
}

void TypedTextEdit::showStored(const std::function<void()>& show)
{
    const bool was = std::exchange(m_showingStored, true);
    show();
    m_showingStored = was;
}

void TypedTextEdit::takeChange(int position, int removed, int added)
{
    if (m_keeping)
        return;
    const QTextDocument* doc = document();
    const QString before = std::exchange(m_raw, doc->toRawText());
    const QString& now = m_raw;
    const bool restoring = std::exchange(m_restoring, false);
    const OwnEdit own = std::exchange(m_edit, {});
    if (m_showingStored || restoring) {
        // The blocks hold the kinds stored (set from outside, brought back by an undo).
        m_kinds = storedBreaks(doc);
        m_unkept = m_marksStep = m_showingStored;
        return;
    }
    // Every step the editor makes carries the stored breaks it replaced: its undo and redo
    // read them back from the blocks, whatever stretch Qt's notice of them covers (a move is
    // two stretches in one step, and the notice spans all between them).
    if (own.from >= 0)
        m_unkept = m_marksStep = true;
    // A notice may take in the rest of a block, the document's last separator too.
    qsizetype begin = position;
    qsizetype removedEnd = std::min<qsizetype>(position + removed, before.size());
    qsizetype addedEnd = std::min<qsizetype>(position + added, now.size());
    if (begin > removedEnd || begin > addedEnd || before.size() - removedEnd != now.size() - addedEnd) {
        m_kinds = storedBreaks(doc);  // not a change of the text taken: read it as it is
        return;
    }
    const auto breaks = [](QStringView text) { return text.count(QChar::ParagraphSeparator); };
    QStringList typed;
    if (own.from >= begin && own.from + own.removed <= removedEnd && own.from + own.added <= addedEnd
        && before.size() - own.removed + own.added == now.size()) {
        // The editor's own edit: all it replaced and all it typed, a break typed over a stored
        // one included.
        begin = own.from;
        removedEnd = own.from + own.removed;
        addedEnd = own.from + own.added;
        typed = own.breaks;
    } else {
        // What changed: the notice's stretch less what stayed the same at its ends.
        while (removedEnd > begin && addedEnd > begin && before.at(removedEnd - 1) == now.at(addedEnd - 1)) {
            --removedEnd;
            --addedEnd;
        }
        while (begin < removedEnd && begin < addedEnd && before.at(begin) == now.at(begin))
            ++begin;
    }
    const qsizetype gone = breaks(QStringView(before).mid(begin, removedEnd - begin));
    const qsizetype made = breaks(QStringView(now).mid(begin, addedEnd - begin));
    const qsizetype kept = doc->findBlock(int(begin)).blockNumber();
    if (kept + gone > m_kinds.size() || m_kinds.size() - gone + made != doc->blockCount() - 1) {
        m_kinds = storedBreaks(doc);  // not a change of the text taken: read it as it is
        return;
    }
    // The breaks before the change and after it stay as stored; the change's own are typed.
    if (gone > 0 || made > 0) {
        if (typed.size() != made)
            typed = QStringList(made, QString());
        m_kinds = m_kinds.mid(0, kept) + typed + m_kinds.mid(kept + gone);
        m_unkept = m_marksStep = true;
    }
    // A stored CR then a line feed read back as one break: where an empty line lies between
    // them, its CR becomes a CR LF, so that the text reads back as the lines shown.
    const qsizetype first = std::max<qsizetype>(kept - 1, 0);
    const qsizetype last = std::min(kept + made, m_kinds.size() - 2);
    QTextBlock block = doc->findBlockByNumber(int(first) + 1);
    for (qsizetype i = first; i <= last; ++i, block = block.next()) {
        if (m_kinds.at(i) == QStringLiteral("\r") && block.length() == 1 && m_kinds.at(i + 1).isEmpty()) {
            m_kinds[i] = QStringLiteral("\r\n");
            m_unkept = m_marksStep = true;
        }
    }
}

void TypedTextEdit::keepBreaks()
{
    if (!std::exchange(m_unkept, false))
        return;
    QTextDocument* doc = document();
    // Invisible to the owner: the text it reads is the same.
    const QSignalBlocker quiet(doc);
    m_keeping = true;
    QTextCursor step(doc);
    step.joinPreviousEditBlock();
    keepStoredBreaks(doc, m_kinds);
    if (std::exchange(m_marksStep, false))
        doc->appendUndoItem(new RestoresStoredBreaks(&m_restoring));
    step.endEditBlock();
    m_keeping = false;
}

bool TypedTextEdit::typesMarkup(const QString& typed) const
{
    if (overwriteMode() || mayOpenMarkup(typed)
        || std::any_of(typed.cbegin(), typed.cend(), [](QChar c) { return !c.isPrint(); }))
        return true;
    const QTextCursor cursor = textCursor();
    const int begin = cursor.selectionStart();
    QString after = lineText(document());
    after.replace(begin, cursor.selectionEnd() - begin, typed);
    const TypedStretchClean clean = typedStretchClean(after, begin, begin + typed.size(), true, [this](qsizetype at) {
        return typedAt(document(), int(at));
    });
    return QStringView(after).mid(clean.begin, clean.end - clean.begin) != clean.cleaned;
}

QString TypedTextEdit::fitting(const QString& input, int from, int to) const
{
    if (m_cap.limit <= 0)
        return input;
    const QString stored = storedText();
    const qsizetype start = typedPosition(this, from);
    const qsizetype end = typedPosition(this, to);
    const auto fits = [&](qsizetype length) {
        QString after = stored;
        after.replace(start, end - start, input.left(length));
        // A line feed typed right after a stored lone CR keeps the line between them: the CR
        // is stored as a CR LF, so the two do not count as one character.
        if (length > 0 && input.startsWith(u'\n') && start > 0 && after.at(start - 1) == u'\r')
            after.insert(start, u'\n');
        return m_cap.fits(after);
    };
    return input.left(fittingInputLength(input, fits));
}

TypedTextEdit::Input TypedTextEdit::cleanedInput(int from, int to, const QString& text) const
{
    Input input{from, to, text};
    if (m_cleansTyping && !text.isEmpty()) {
        QString after = lineText(document());
        after.replace(from, to - from, text);
        const TypedStretchClean clean = typedStretchClean(
            after, from, from + text.size(), true, [this](qsizetype at) { return typedAt(document(), int(at)); });
        input.to += int(clean.end - (from + text.size()));
        input.from = int(clean.begin);
        input.typed = clean.cleaned;
        if (mayOpenMarkup(input.typed))
            input.format.setProperty(kTypedProperty, !clean.spelled);
    }
    return input;
}

InputTaken TypedTextEdit::wouldTake(int at, const QString& text) const
{
    if (text.isEmpty())
        return InputTaken::nothing;
    const Input input = cleanedInput(at, at, text);
    const qsizetype kept = fitting(input.typed, input.from, input.to).size();
    return kept == input.typed.size() ? InputTaken::all : kept > 0 ? InputTaken::part : InputTaken::nothing;
}

int TypedTextEdit::replaceTyped(int from, int to, const QString& text, bool joined, bool* whole)
{
    // Cleaned as typed at its place (a tag it closes began before it), then cut to the room
    // left, so that the cap keeps all of the clean input that fits.
    const Input input = cleanedInput(from, to, text);
    from = input.from;
    to = input.to;
    const QString& typed = input.typed;
    const QTextCharFormat& format = input.format;
    const QString kept = fitting(typed, from, to);
    if (whole)
        *whole = kept.size() == typed.size();
    if (kept.isEmpty() && (from == to || !typed.isEmpty()))
        return -1;
    // Begun at the caret, where an undo of the step puts it back.
    QTextCursor step = textCursor();
    if (joined)
        step.joinPreviousEditBlock();
    else
        step.beginEditBlock();
    step.setPosition(from);
    step.setPosition(to, QTextCursor::KeepAnchor);
    m_edit = {from, to - from, int(kept.size() - kept.count(QStringLiteral("\r\n"))), storedBreaks(QStringView(kept))};
    step.removeSelectedText();
    insertStoredText(step, kept, format);
    step.endEditBlock();
    m_edit = {};
    return step.position();
}

bool TypedTextEdit::typeIn(int from, int to, const QString& text, bool* whole)
{
    const int end = replaceTyped(from, to, text, false, whole);
    if (end < 0)
        return false;
    QTextCursor caret(document());
    caret.setPosition(end);
    setTextCursor(caret);
    ensureCursorVisible();
    return true;
}

void TypedTextEdit::keyPressEvent(QKeyEvent* event)
{
    const QTextCursor cursor = textCursor();
    const QString typed = isReadOnly() ? QString() : typedBy(event);
    if (!typed.isEmpty()) {
        // A break, a key the cap cuts and one its clean changes are typed by the editor; a run
        // of plain keys stays the one step Qt makes of it.
        const bool newLine = typed.size() == 1 && isLineBreak(typed.front());
        if (newLine || fitting(typed, cursor.selectionStart(), cursor.selectionEnd()) != typed
            || (m_cleansTyping && typesMarkup(typed))) {
            QTextCursor replaced = cursor;
            if (!newLine && overwriteMode() && !replaced.hasSelection() && !replaced.atBlockEnd())
                replaced.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            typeIn(replaced.selectionStart(), replaced.selectionEnd(), typed);
            event->accept();
            return;
        }
    } else if (!isReadOnly() && !cursor.hasSelection()) {
        // A delete across a break, or of a line's last character, changes the stored breaks:
        // the editor's own, so that keeping them is one step with it.
        const bool back = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
        const int from = back ? cursor.position() - 1 : cursor.position();
        if ((back || event->matches(QKeySequence::Delete))
            && ((back ? cursor.atBlockStart() : cursor.atBlockEnd()) || cursor.block().length() <= 2) && from >= 0
            && from + 1 < document()->characterCount()) {
            typeIn(from, from + 1, QString());
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TypedTextEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QTextCursor cursor = textCursor();
    // Qt takes away the selection when a commit, a stretch to replace or a new composition comes.
    const bool replaces = !event->commitString().isEmpty() || event->replacementLength() > 0
                          || (cursor.hasSelection() && event->preeditString() != cursor.block().layout()->preeditAreaText());
    if (isReadOnly() || !replaces) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The editor makes the commit (the selection, or the stretch named beside the caret, replaced),
    // and Qt shows the composition that goes on after it.
    int from = cursor.selectionStart();
    int to = cursor.selectionEnd();
    if (!cursor.hasSelection()) {
        const int last = document()->characterCount() - 1;
        from = std::clamp(cursor.position() + event->replacementStart(), 0, last);
        to = std::clamp(from + event->replacementLength(), from, last);
    }
    typeIn(from, to, event->commitString());
    QInputMethodEvent composition(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&composition);
    event->accept();
}

void TypedTextEdit::insertFromMimeData(const QMimeData* source)
{
    // Read once: another program's clipboard is asked anew at each question, and what `source`
    // points at may be replaced meanwhile.
    const QString text = source->text();
    if (isReadOnly() || text.isEmpty())
        return;
    const QTextCursor cursor = textCursor();
    typeIn(cursor.selectionStart(), cursor.selectionEnd(), text);
}

bool TypedTextEdit::fromWithin(const QDropEvent* event) const
{
    // The editor's viewport starts its drags.
    return event->source() == this || event->source() == viewport();
}

void TypedTextEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (!fromWithin(event))
        m_dragged = event->mimeData()->text();  // read once: another program is asked anew each time
    QPlainTextEdit::dragEnterEvent(event);
}

void TypedTextEdit::dragMoveEvent(QDragMoveEvent* event)
{
    QPlainTextEdit::dragMoveEvent(event);
    if (event->isAccepted() && !isReadOnly() && !fromWithin(event))
        answerDrag(*event, wouldTake(cursorForPosition(event->position().toPoint()).position(), m_dragged));
}

void TypedTextEdit::dropEvent(QDropEvent* event)
{
    const QString text = event->mimeData()->text();  // read once, as a paste
    // The drag's marks go as at any drop; the editor makes the change itself.
    QDragLeaveEvent leave;
    QPlainTextEdit::dragLeaveEvent(&leave);
    if (isReadOnly() || text.isEmpty()) {
        event->ignore();
        return;
    }
    const QTextCursor dragged = textCursor();
    QTextCursor target = cursorForPosition(event->position().toPoint());
    const bool within = fromWithin(event) && event->dropAction() == Qt::MoveAction && dragged.hasSelection();
    if (!within) {
        bool whole = false;
        const bool typed = typeIn(target.position(), target.position(), text, &whole);
        answerDrag(*event, !typed ? InputTaken::nothing : whole ? InputTaken::all : InputTaken::part);
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (target.position() >= dragged.selectionStart() && target.position() <= dragged.selectionEnd())
        return;  // dropped onto itself
    // A move within the editor is a removal, then an insertion as a drop from elsewhere: each
    // reaches the stored text as the change it is, and one undo takes both back.
    replaceTyped(dragged.selectionStart(), dragged.selectionEnd(), QString());
    const int end = replaceTyped(target.position(), target.position(), text, true);
    target.setPosition(end < 0 ? target.position() : end);
    setTextCursor(target);
    ensureCursorVisible();
}

QMimeData* TypedTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    const qsizetype from = typedPosition(this, cursor.selectionStart());
    const qsizetype to = typedPosition(this, cursor.selectionEnd());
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
    // The margin is a format change of the document, which would be an undo step the artist
    // never made.
    m_editor->document()->clearUndoRedoStacks();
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
