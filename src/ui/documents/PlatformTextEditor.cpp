/*
 * Keeps a plain text editor in step with a text its owner holds. User edits go out as a signal,
 * and the owner's text comes in through the bound setter. Two flags keep the directions apart: one
 * silences change signals caused by the editor's own replacements, the other holds back owner text
 * that arrives while an edit is being reported, until the next event loop turn.
 */
#include "ui/documents/PlatformTextEditor.h"

#include "store/StoreEditing.h"
#include "ui/kit/Kit.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

namespace quorvane {

PlatformTextEditor::PlatformTextEditor(QWidget* parent) : TypedTextEdit(parent)
{
    setCleansTyping(true);
    setCap({kLongTextLimit, {}});  // kept as typed but for its length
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
    connect(this, &QPlainTextEdit::textChanged, this, &PlatformTextEditor::userChanged);
}

void PlatformTextEditor::setTextStyle(int pixelSize, const QColor& color, const QColor& background)
{
    // Font and palette are set only when they differ, so repeated calls with the same style cost
    // no new layout or repaint.
    if (pixelSize != m_pixelSize) {
        m_pixelSize = pixelSize;
        setFont(kitFont(pixelSize));
    }
    if (color != m_color || background != m_background) {
        m_color = color;
        m_background = background;
        QPalette p = palette();
        p.setColor(QPalette::Text, color);
        p.setColor(QPalette::Base, background);
        setPalette(p);
        // The text's own area is opaque in the card's colour, so a keystroke repaints the
        // lines it changed and nothing beneath them.
        viewport()->setAutoFillBackground(background.alpha() == 255);
    }
}

void PlatformTextEditor::setBoundText(const QString& text)
{
    // Replacing the text here would happen inside the editor's own change signal. Only the latest
    // held text counts, as each one overwrites the one before.
    if (m_applyingUserEdit) {
        m_deferredBound = text;
        return;
    }
    m_deferredBound.reset();
    // The owner echoing the current text changes nothing, so cursor and undo history stay.
    if (typedText(this) == text)
        return;
    replaceText(text, false);
    // Text from outside starts afresh: undo cannot bring back what it replaced.
    startNewHistory();
}

void PlatformTextEditor::startNewHistory()
{
    document()->clearUndoRedoStacks();
}

void PlatformTextEditor::replaceText(const QString& text, bool answersUserEdit)
{
    // The replacement emits the change signal too, and the flag keeps it from being reported as
    // typing. It returns to its earlier value on every way out.
    const QScopedValueRollback<bool> setting(m_settingText, true);
    replaceStoredText(this, text, answersUserEdit);
}

void PlatformTextEditor::userChanged()
{
    if (m_settingText)
        return;
    // Set before the signal, since a receiver may set the bound text at once. If the user types
    // "ab" and the owner answers "a", that "a" waits for the timer below and keeps the undo
    // history from being cleared here.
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

void PlatformTextEditor::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    Q_EMIT editingFocusChanged(true);
}

void PlatformTextEditor::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    QPointer<PlatformTextEditor> self(this);
    // Waits a turn, so focus that leaves and comes straight back is not reported as lost.
    QTimer::singleShot(0, this, [self] {
        if (self && !self->hasFocus())
            Q_EMIT self->editingFocusChanged(false);
    });
}

}  // namespace quorvane
