#include "ui/documents/PlatformTextEditor.h"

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
    if (typedText(this) != text)
        replaceText(text);
}

void PlatformTextEditor::replaceText(const QString& text)
{
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    m_settingText = true;
    // One edit step over the whole document, so undo still works after a replacement.
    QTextCursor all(document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(text);
    all.endEditBlock();
    m_settingText = false;
    if (!hasFocus())
        return;
    const int length = int(text.size());
    if (std::min(anchor, position) > length)
        return;  // beyond the new text: the caret stays where the replacement left it
    QTextCursor restored(document());
    restored.setPosition(std::min(anchor, length));
    restored.setPosition(std::min(position, length), QTextCursor::KeepAnchor);
    setTextCursor(restored);
}

void PlatformTextEditor::userChanged()
{
    if (m_settingText)
        return;
    m_applyingUserEdit = true;
    Q_EMIT textEdited(typedText(this));
    QPointer<PlatformTextEditor> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_applyingUserEdit = false;
        if (const std::optional<QString> later = std::exchange(self->m_deferredBound, std::nullopt))
            self->setBoundText(*later);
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
    QTimer::singleShot(0, this, [self] {
        if (self && !self->hasFocus())
            Q_EMIT self->editingFocusChanged(false);
    });
}

}  // namespace quorvane
