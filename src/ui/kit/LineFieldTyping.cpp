#include "ui/kit/LineFieldTyping.h"

#include "store/StoreEditing.h"

#include <QLineEdit>

#include <algorithm>
#include <memory>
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

}  // namespace

void connectTypedEdits(QLineEdit* field, QObject* context, std::function<void(const QString&)> edited)
{
    // The text before each change: textEdited comes before textChanged, whose text is stale
    // once a clean replaced it meanwhile.
    auto before = std::make_shared<QString>(field->text());
    QObject::connect(field, &QLineEdit::textChanged, context, [field, before] { *before = field->text(); });
    QObject::connect(field, &QLineEdit::textEdited, context, [field, before, edited = std::move(edited)](const QString& now) {
        if (replacing == field)
            return;
        // An undo shows again what was there before; cleaning it would take the undo back.
        if (!field->isRedoAvailable()) {
            const auto [common, same] = commonEnds(*before, now);
            qsizetype begin = common;
            qsizetype end = now.size() - same;
            // The caret is right after what was typed: a paste beside its twin is found there,
            // not at the end of the longest common start.
            const qsizetype cursor = field->cursorPosition();
            const qsizetype tail = now.size() - cursor;
            if (cursor >= 0 && tail >= 0 && tail <= before->size()
                && QStringView(*before).right(tail) == QStringView(now).right(tail)) {
                end = cursor;
                begin = std::min({qsizetype(common), cursor, before->size() - tail});
            }
            const TypedStretchClean clean = typedStretchClean(now, begin, end, false);
            // An entity that decodes to "<" or "&" could open what a later key completes: such a
            // stretch stays as typed, for the store to clean whole.
            const QStringView typed = QStringView(now).mid(clean.begin, clean.end - clean.begin);
            const bool settled = !typed.contains(u"&amp;") && !typed.contains(u"&lt;");
            if (settled && typed != clean.cleaned)
                replaceStretch(field, clean.begin, clean.end, clean.cleaned);
        }
        if (edited)
            edited(field->text());
    });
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
