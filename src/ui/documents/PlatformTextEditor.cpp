#include "ui/documents/PlatformTextEditor.h"

#include "store/StoreEditing.h"
#include "ui/kit/Kit.h"
#include "ui/kit/MultilineEditor.h"

#include <QPointer>
#include <QTextCursor>
#include <QTimer>

namespace quorvane {

PlatformTextEditor::PlatformTextEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    // Insets of 8 above and below, 4 at the sides; no extra padding inside the lines.
    setViewportMargins(4, 8, 4, 8);
    document()->setDocumentMargin(0);
    setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        m_changeStart = position;
        m_changeEnd = position + added;
    });
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
        if (!m_settingText)
            m_stepAdded = true;
    });
    connect(this, &QPlainTextEdit::textChanged, this, &PlatformTextEditor::userChanged);
}

void PlatformTextEditor::setTextStyle(int pixelSize, const QColor& color)
{
    if (pixelSize != m_pixelSize) {
        m_pixelSize = pixelSize;
        setFont(kitFont(pixelSize));
    }
    if (color != m_color) {
        m_color = color;
        QPalette p = palette();
        p.setColor(QPalette::Text, color);
        p.setColor(QPalette::Base, Qt::transparent);
        setPalette(p);
    }
}

void PlatformTextEditor::setBoundText(const QString& text)
{
    if (m_applyingUserEdit) {
        m_deferredBound = text;
        return;
    }
    m_deferredBound.reset();
    if (typedText(this) == text)
        return;
    replaceText(text, false);
    startNewHistory();
}

void PlatformTextEditor::startNewHistory()
{
    document()->clearUndoRedoStacks();
    m_undoSteps = 0;
}

void PlatformTextEditor::replaceText(const QString& text, bool answersUserEdit)
{
    const QString shown = typedText(this);
    if (shown == text)
        return;
    // Only the stretch that differs is replaced: the text around it, and a caret in it, stay.
    const auto [common, same] = commonEnds(shown, text);
    const int start = int(common);
    const int removedEnd = int(shown.size() - same);
    const int insertedEnd = int(text.size() - same);
    // A caret after the stretch moves with the text; one inside it (what the artist just typed,
    // cleaned) goes right after what replaced it.
    const auto moved = [&](int at) {
        if (at <= start)
            return at;
        if (at >= removedEnd)
            return at + insertedEnd - removedEnd;
        return insertedEnd;
    };
    const int anchor = textCursor().anchor();
    const int position = textCursor().position();
    m_settingText = true;
    QTextCursor part(document());
    // The store's cut of what was just typed is undone with it, so an undo never shows what
    // the store did not keep; an outside replacement is no step of the history at all.
    if (answersUserEdit)
        part.joinPreviousEditBlock();
    else
        part.beginEditBlock();
    part.setPosition(start);
    part.setPosition(removedEnd, QTextCursor::KeepAnchor);
    part.removeSelectedText();
    part.insertText(text.mid(start, insertedEnd - start));
    part.endEditBlock();
    m_settingText = false;
    m_undoSteps = document()->availableUndoSteps();
    if (!hasFocus())
        return;
    QTextCursor restored(document());
    restored.setPosition(moved(anchor));
    restored.setPosition(moved(position), QTextCursor::KeepAnchor);
    setTextCursor(restored);
}

void PlatformTextEditor::userChanged()
{
    if (m_settingText)
        return;
    // Typing adds an undo step or grows the last one; an undo or a redo moves along them.
    const bool typed = std::exchange(m_stepAdded, false) || document()->availableUndoSteps() == m_undoSteps;
    if (typed)
        cleanTypedStretch();
    m_undoSteps = document()->availableUndoSteps();
    m_applyingUserEdit = true;
    Q_EMIT textEdited(typedText(this));
    QPointer<PlatformTextEditor> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_applyingUserEdit = false;
        if (const std::optional<QString> later = std::exchange(self->m_deferredBound, std::nullopt))
            self->replaceText(*later, true);
    });
}

void PlatformTextEditor::cleanTypedStretch()
{
    const QString shown = typedText(this);
    const TypedStretchClean clean = typedStretchClean(shown, m_changeStart, m_changeEnd, true);
    if (QStringView(shown).mid(clean.begin, clean.end - clean.begin) == clean.cleaned)
        return;
    // One undo step with the typing; the caret, right after what was typed, stays after it.
    m_settingText = true;
    QTextCursor part(document());
    part.joinPreviousEditBlock();
    part.setPosition(int(clean.begin));
    part.setPosition(int(clean.end), QTextCursor::KeepAnchor);
    part.insertText(clean.cleaned);
    part.endEditBlock();
    m_settingText = false;
}

void PlatformTextEditor::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    Q_EMIT editingFocusChanged(true);
}

void PlatformTextEditor::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    QPointer<PlatformTextEditor> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->hasFocus())
            Q_EMIT self->editingFocusChanged(false);
    });
}

}  // namespace quorvane
