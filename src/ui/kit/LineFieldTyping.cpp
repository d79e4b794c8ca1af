#include "ui/kit/LineFieldTyping.h"

#include "store/StoreEditing.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>
#include <optional>
#include <utility>

namespace quorvane {

namespace {

// The field whose text is being replaced here: the line edit reports that as the user's edit.
const QLineEdit* replacing = nullptr;

// Replaces [begin, end) of the field's text with `text` as one undoable edit.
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

// A field's typing: the text before each change and the stretch typed that holds an entity
// decoding to "<" or "&". That stretch could open what a later key completes, so it is
// cleaned whole once the artist is done with it: at Return or when the field loses the focus.
class LineTyping : public QObject {
public:
    LineTyping(QLineEdit* field, std::function<void(const QString&)> edited)
        : QObject(field), m_field(field), m_edited(std::move(edited)), m_before(field->text())
    {
        connect(field, &QLineEdit::textChanged, this, &LineTyping::changed);
        connect(field, &QLineEdit::textEdited, this, &LineTyping::typed);
        connect(field, &QLineEdit::returnPressed, this, &LineTyping::settle);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A field being destroyed (no line edit any more) gives up the focus too.
        if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched))
            settle();
        return false;
    }

private:
    struct Stretch {
        qsizetype begin;
        qsizetype end;
    };

    // Any change: textEdited comes before textChanged, whose text is stale once a clean
    // replaced it meanwhile. A text set from outside over the waiting stretch drops it.
    void changed()
    {
        const QString now = m_field->text();
        if (m_pending && !m_handling && replacing != m_field && now != m_before) {
            const auto [common, same] = commonEnds(m_before, now);
            if (m_pending->begin > m_before.size() - same) {
                m_pending->begin += now.size() - m_before.size();
                m_pending->end += now.size() - m_before.size();
            } else if (m_pending->end >= common) {
                m_pending.reset();
            }
        }
        m_before = now;
    }

    void typed(const QString& now)
    {
        if (replacing == m_field)
            return;
        m_handling = true;
        // An undo shows again what was there before; cleaning it would take the undo back.
        if (m_field->isRedoAvailable()) {
            m_pending.reset();
        } else {
            const auto [common, same] = commonEnds(m_before, now);
            qsizetype begin = common;
            qsizetype end = now.size() - same;
            // The caret is right after what was typed: a paste beside its twin is found there,
            // not at the end of the longest common start.
            const qsizetype cursor = m_field->cursorPosition();
            const qsizetype tail = now.size() - cursor;
            if (cursor >= 0 && tail >= 0 && tail <= m_before.size()
                && QStringView(m_before).right(tail) == QStringView(now).right(tail)) {
                end = cursor;
                begin = std::min({qsizetype(common), cursor, m_before.size() - tail});
            }
            // Typed into or beside the waiting stretch: the two are one.
            const qsizetype delta = now.size() - m_before.size();
            const qsizetype removedEnd = end - delta;
            if (m_pending && m_pending->end >= begin && m_pending->begin <= removedEnd) {
                if (m_pending->end > removedEnd)
                    end = std::max(end, m_pending->end + delta);
                begin = std::min(begin, m_pending->begin);
                m_pending.reset();
            } else if (m_pending && m_pending->begin > removedEnd) {
                m_pending->begin += delta;
                m_pending->end += delta;
            }
            const TypedStretchClean clean = typedStretchClean(now, begin, end, false);
            const QStringView typed = QStringView(now).mid(clean.begin, clean.end - clean.begin);
            if (typed.contains(u"&amp;") || typed.contains(u"&lt;")) {
                m_pending = Stretch{clean.begin, clean.end};
                // First to see the focus go, before an owner's own filter commits the value.
                m_field->removeEventFilter(this);
                m_field->installEventFilter(this);
            } else if (typed != clean.cleaned) {
                replaceStretch(m_field, clean.begin, clean.end, clean.cleaned);
            }
        }
        m_handling = false;
        m_before = m_field->text();
        if (m_edited)
            m_edited(m_field->text());
    }

    // Cleans the waiting stretch whole, as one undoable edit, and hands the owner the result.
    void settle()
    {
        const std::optional<Stretch> pending = std::exchange(m_pending, std::nullopt);
        if (!pending)
            return;
        const QString text = m_field->text();
        const TypedStretchClean clean = typedStretchClean(text, pending->begin, pending->end, false);
        if (QStringView(text).mid(clean.begin, clean.end - clean.begin) == clean.cleaned)
            return;
        m_handling = true;
        replaceStretch(m_field, clean.begin, clean.end, clean.cleaned);
        m_handling = false;
        if (m_edited)
            m_edited(m_field->text());
    }

    QLineEdit* m_field;
    std::function<void(const QString&)> m_edited;
    QString m_before;
    std::optional<Stretch> m_pending;
    bool m_handling = false;
};

}  // namespace

void connectTypedEdits(QLineEdit* field, QObject* context, std::function<void(const QString&)> edited)
{
    auto* typing = new LineTyping(field, std::move(edited));
    // The owner's callback goes with the owner.
    QObject::connect(context, &QObject::destroyed, typing, [typing] { delete typing; });
}

void showStoredText(QLineEdit* field, const QString& stored)
{
    const QString shown = field->text();
    if (shown == stored)
        return;
    const auto [common, same] = commonEnds(shown, stored);
    const qsizetype removedEnd = shown.size() - same;
    replaceStretch(field, common, removedEnd, stored.mid(common, stored.size() - same - common));
}

}  // namespace quorvane
