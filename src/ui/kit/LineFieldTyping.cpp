#include "ui/kit/LineFieldTyping.h"

#include "store/StoreEditing.h"
#include "ui/kit/DecodedEntities.h"

#include <QLineEdit>

#include <algorithm>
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

// A field's typing: the text before each change, and what its cleans decoded.
class LineTyping : public QObject {
public:
    LineTyping(QLineEdit* field, std::function<void(const QString&)> edited)
        : QObject(field), m_field(field), m_edited(std::move(edited)), m_before(field->text())
    {
        connect(field, &QLineEdit::textChanged, this, &LineTyping::changed);
        connect(field, &QLineEdit::textEdited, this, &LineTyping::typed);
    }

private:
    // Any change: textEdited comes before textChanged, whose text is stale once a clean
    // replaced it meanwhile.
    void changed()
    {
        const QString now = m_field->text();
        if (!m_handling && replacing != m_field && now != m_before) {
            const auto [common, same] = commonEnds(m_before, now);
            m_decoded.replaced(common, m_before.size() - same, now.size() - same - common);
        }
        m_before = now;
    }

    void typed(const QString& now)
    {
        if (replacing == m_field)
            return;
        m_handling = true;
        const auto [common, same] = commonEnds(m_before, now);
        qsizetype begin = common;
        qsizetype end = now.size() - same;
        // The caret is right after what was typed: a paste beside its twin is found there,
        // not at the end of the longest common start.
        const qsizetype cursor = m_field->cursorPosition();
        if (typedBeforeCaret(m_before, now, cursor)) {
            end = cursor;
            begin = std::min({qsizetype(common), cursor, m_before.size() - (now.size() - cursor)});
        }
        m_decoded.replaced(begin, m_before.size() - (now.size() - end), end - begin);
        // An undo shows again what was there before; cleaning it would take the undo back.
        if (!m_field->isRedoAvailable()) {
            const TypedStretchClean clean = m_decoded.clean(now, begin, end, false);
            if (QStringView(now).mid(clean.begin, clean.end - clean.begin) != clean.cleaned)
                replaceStretch(m_field, clean.begin, clean.end, clean.cleaned);
        }
        m_handling = false;
        m_before = m_field->text();
        if (m_edited)
            m_edited(m_before);
    }

    QLineEdit* m_field;
    std::function<void(const QString&)> m_edited;
    QString m_before;
    DecodedEntities m_decoded;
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
