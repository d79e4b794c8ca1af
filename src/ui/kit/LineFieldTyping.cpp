#include "ui/kit/LineFieldTyping.h"

#include "store/StoreEditing.h"
#include "ui/kit/DropAnswer.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {

// The field whose text is being replaced here: the line edit reports that as the user's edit.
const QLineEdit* replacing = nullptr;

// Replaces [begin, end) of the field's text with `text`, as the line edit's own edit.
void replaceStretch(QLineEdit* field, qsizetype begin, qsizetype end, const QString& text)
{
    const int cursor = field->cursorPosition();
    const bool hadSelection = field->hasSelectedText();
    const int delta = int(text.size() - (end - begin));
    const QLineEdit* outer = std::exchange(replacing, field);
    field->setSelection(int(begin), int(end - begin));
    field->insert(text);
    replacing = outer;
    if (!hadSelection && cursor > end)
        field->setCursorPosition(cursor + delta);
    else if (!hadSelection && cursor < begin)
        field->setCursorPosition(cursor);
}

// Shows `text` by replacing only the stretch that differs from what the field shows.
void replaceDiffering(QLineEdit* field, const QString& text)
{
    const QString shown = field->text();
    if (shown == text)
        return;
    const auto [common, same] = commonEnds(shown, text);
    replaceStretch(field, common, shown.size() - same, text.mid(common, text.size() - same - common));
}

bool mayOpenMarkup(QStringView text)
{
    return text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('&'));
}

// Which characters of a text the artist typed (1) rather than found there (0): the text
// beside `begin` keeps its marks, [begin, removedEnd) of `before` became `added` characters.
QByteArray marksAfter(const QByteArray& before, qsizetype begin, qsizetype removedEnd, qsizetype added, char mark)
{
    QByteArray marks = before;
    marks.replace(begin, removedEnd - begin, QByteArray(added, mark));
    return marks;
}

// Where [from, to) of `text`, just typed, ends once cut so that the store keeps all of the text.
qsizetype fittingEnd(const QString& text, qsizetype from, qsizetype to, const TextCap& cap)
{
    if (cap.limit <= 0)
        return to;
    return from + fittingInputLength(text.mid(from, to - from), [&](qsizetype length) {
        return cap.fits(text.left(from + length) + text.mid(to));
    });
}

// A field's history: each state it showed after a whole input, with what it knows of it.
class LineTyping : public QObject {
public:
    LineTyping(QLineEdit* field, std::function<void(const QString&)> edited)
        : QObject(field), m_field(field), m_edited(std::move(edited))
    {
        setObjectName(QStringLiteral("typedEdits"));
        startHistory();
        connect(field, &QLineEdit::textChanged, this, &LineTyping::changed);
        connect(field, &QLineEdit::textEdited, this, &LineTyping::typed);
        field->installEventFilter(this);
    }

    void showStored(const QString& stored)
    {
        const QString before = m_field->text();
        const auto [common, same] = commonEnds(before, stored);
        const qsizetype removedEnd = before.size() - same;
        const qsizetype addedEnd = stored.size() - same;
        replaceStretch(m_field, common, removedEnd, stored.mid(common, addedEnd - common));
        record({m_field->text(), marksAfter(current().typed, common, removedEnd, addedEnd - common, 0)});
    }

    void give(const QString& value)
    {
        replaceDiffering(m_field, value);
        startHistory();
    }

    void setCap(TextCap cap) { m_cap = std::move(cap); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only these events: the field is no line edit any more while it is destroyed.
        switch (watched == m_field ? event->type() : QEvent::None) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            if (m_field->isReadOnly())
                return false;
            syncWithField();
            auto* key = static_cast<QKeyEvent*>(event);
            const int by = key->matches(QKeySequence::Undo) ? -1 : key->matches(QKeySequence::Redo) ? 1 : 0;
            if (by == 0)
                return false;
            // The line edit's own history would undo a clean without what it cleaned.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                step(by);
            return true;
        }
        case QEvent::ContextMenu:
            if (m_field->isReadOnly())
                return false;
            syncWithField();
            showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (m_answering || drag->source() == m_field || m_field->isReadOnly())
                return false;  // a move within the field is the line edit's own
            const bool drop = event->type() == QEvent::Drop;
            if (drop)
                syncWithField();
            else if (event->type() == QEvent::DragEnter)
                m_dragged = drag->mimeData()->text();  // read once: another program is asked anew each time
            // The line edit accepts the proposed move before its text is cut or refused: the
            // answer waits for what the input keeps.
            m_taken = InputTaken::nothing;
            {
                const QScopedValueRollback<bool> answering(m_answering, true);
                QCoreApplication::sendEvent(m_field, drag);
            }
            if (drag->isAccepted())
                answerDrag(*drag, drop ? m_taken : wouldTake(m_dragged, m_field->cursorPosition()));
            return true;
        }
        case QEvent::InputMethod:
        case QEvent::MouseButtonRelease:
            syncWithField();
            return false;
        default:
            return false;
        }
    }

private:
    // A state the field showed: its text, and per character whether the artist typed it: a
    // "<" or "&" typed may open markup that a later key closes; one that an entity spelled,
    // or that was there when the text was set, is text.
    struct Shown {
        QString text;
        QByteArray typed;
    };

    const Shown& current() const { return m_history.at(m_at); }

    void startHistory()
    {
        const QString text = m_field->text();
        m_history = {{text, QByteArray(text.size(), 0)}};
        m_at = 0;
        m_runEnd = -1;
    }

    // Every text set from outside empties the line edit's own history, the same text too.
    void syncWithField()
    {
        if (m_history.size() > 1 && !m_field->isUndoAvailable())
            startHistory();
    }

    // Any change: one the artist made was handled as typed before; any other is a text set
    // from outside.
    void changed()
    {
        if (replacing != m_field && m_field->text() != current().text)
            startHistory();
    }

    void typed(const QString& now)
    {
        if (replacing == m_field)
            return;
        const Shown& before = current();
        const auto [begin, removedEnd, end] = typedStretch(before.text, now, m_field->cursorPosition());
        QByteArray typed = marksAfter(before.typed, begin, removedEnd, end - begin, 1);
        const TypedStretchClean clean =
            typedStretchClean(now, begin, end, false, [&typed](qsizetype i) { return typed.at(i) != 0; });
        const bool cleans = QStringView(now).mid(clean.begin, clean.end - clean.begin) != clean.cleaned;
        qsizetype typedBegin = begin;
        qsizetype typedEnd = end;
        if (cleans) {
            replaceStretch(m_field, clean.begin, clean.end, clean.cleaned);
            typed = marksAfter(typed, clean.begin, clean.end, clean.cleaned.size(), clean.spelled ? 0 : 1);
            typedBegin = clean.begin;
            typedEnd = clean.begin + clean.cleaned.size();
        }
        // The cap, on the clean text: what does not fit goes from the end of what was typed.
        const qsizetype fitEnd = fittingEnd(m_field->text(), typedBegin, typedEnd, m_cap);
        if (fitEnd < typedEnd) {
            if (fitEnd == typedBegin) {
                // Nothing of it fits: the input is refused, the selection it replaced kept.
                replaceDiffering(m_field, before.text);
                if (removedEnd > begin)
                    m_field->setSelection(int(begin), int(removedEnd - begin));
                else
                    m_field->setCursorPosition(int(begin));
                record({m_field->text(), before.typed});
                return;
            }
            replaceStretch(m_field, fitEnd, typedEnd, QString());
            typed.remove(fitEnd, typedEnd - fitEnd);
        }
        m_taken = fitEnd < typedEnd ? InputTaken::part : InputTaken::all;
        // Plain typing goes on in the step it began, as in any line edit.
        const bool plain = !cleans && fitEnd == typedEnd && removedEnd == begin
                           && !mayOpenMarkup(QStringView(now).mid(begin, end - begin));
        record({m_field->text(), typed}, plain && m_runEnd == begin);
        m_runEnd = plain ? end : -1;
        if (m_edited)
            m_edited(current().text);
    }

    // How much of `input` typed at `at` the field would take, cleaned and cut as typed() does.
    InputTaken wouldTake(const QString& input, qsizetype at) const
    {
        if (input.isEmpty())
            return InputTaken::nothing;
        const QString& shown = current().text;
        QString now = shown.left(at) + input + shown.mid(at);
        const QByteArray typed = marksAfter(current().typed, at, at, input.size(), 1);
        const TypedStretchClean clean = typedStretchClean(now, at, at + input.size(), false,
                                                          [&typed](qsizetype i) { return typed.at(i) != 0; });
        now.replace(clean.begin, clean.end - clean.begin, clean.cleaned);
        const qsizetype end = clean.begin + clean.cleaned.size();
        const qsizetype fitEnd = fittingEnd(now, clean.begin, end, m_cap);
        return fitEnd == end ? InputTaken::all : fitEnd > clean.begin ? InputTaken::part : InputTaken::nothing;
    }

    // The state shown now, as the next step or as the end of the last one.
    void record(Shown state, bool joinsLast = false)
    {
        if (state.typed.size() != state.text.size())
            state.typed = QByteArray(state.text.size(), 0);  // cut by the line edit: kept as text
        m_runEnd = -1;
        if (state.text == current().text) {
            m_history[m_at].typed = state.typed;
            return;
        }
        m_history.resize(m_at + 1);
        if (joinsLast && m_at > 0) {
            m_history.last() = std::move(state);
            return;
        }
        m_history.append(std::move(state));
        ++m_at;
    }

    // An undo or a redo: the state shown before or after, as it was, with the caret right
    // after the stretch that changed.
    void step(int by)
    {
        const qsizetype to = m_at + by;
        if (to < 0 || to >= m_history.size())
            return;
        m_at = to;
        m_runEnd = -1;
        const QString before = m_field->text();
        const QString text = current().text;
        const auto [common, same] = commonEnds(before, text);
        replaceStretch(m_field, common, before.size() - same, text.mid(common, text.size() - same - common));
        m_field->setCursorPosition(int(text.size() - same));
        if (m_edited)
            m_edited(text);
    }

    // The line edit's menu, its Undo and Redo moving along this history.
    void showMenu(const QPoint& at)
    {
        QMenu* menu = m_field->createStandardContextMenu();
        for (QAction* action : menu->actions()) {
            const QString name = action->text().section(QLatin1Char('\t'), 0, 0);
            const int by = name == QLineEdit::tr("&Undo") ? -1 : name == QLineEdit::tr("&Redo") ? 1 : 0;
            if (by == 0)
                continue;
            action->disconnect(m_field);
            action->setEnabled(by < 0 ? m_at > 0 : m_at + 1 < m_history.size());
            connect(action, &QAction::triggered, this, [this, by] { step(by); });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    }

    QLineEdit* m_field;
    std::function<void(const QString&)> m_edited;
    TextCap m_cap;
    QString m_dragged;  // the text of a drag from elsewhere over the field
    InputTaken m_taken = InputTaken::nothing;  // how much of the last input came in
    bool m_answering = false;  // the line edit takes a drag from elsewhere
    QList<Shown> m_history;
    qsizetype m_at = 0;
    qsizetype m_runEnd = -1;  // where the last step's plain typing ended, while more may join it
};

LineTyping* typingOf(QLineEdit* field)
{
    return dynamic_cast<LineTyping*>(
        field->findChild<QObject*>(QStringLiteral("typedEdits"), Qt::FindDirectChildrenOnly));
}

}  // namespace

void connectTypedEdits(QLineEdit* field, QObject* context, std::function<void(const QString&)> edited)
{
    auto* typing = new LineTyping(field, std::move(edited));
    // The owner's callback goes with the owner.
    QObject::connect(context, &QObject::destroyed, typing, [typing] { delete typing; });
}

void setTypedCap(QLineEdit* field, const TextCap& cap)
{
    if (LineTyping* typing = typingOf(field))
        typing->setCap(cap);
}

void showStoredText(QLineEdit* field, const QString& stored)
{
    if (field->text() == stored)
        return;
    if (LineTyping* typing = typingOf(field))
        typing->showStored(stored);
    else
        replaceDiffering(field, stored);
}

void giveFieldText(QLineEdit* field, const QString& value)
{
    if (LineTyping* typing = typingOf(field))
        typing->give(value);
    else
        replaceDiffering(field, value);
}

}  // namespace quorvane
