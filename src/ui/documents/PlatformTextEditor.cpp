#include "ui/documents/PlatformTextEditor.h"

#include "store/StoreEditing.h"
#include "ui/kit/Kit.h"

#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

namespace quorvane {

PlatformTextEditor::PlatformTextEditor(QWidget* parent) : TypedTextEdit(parent)
{
    setCleansTyping(true);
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
}

void PlatformTextEditor::replaceText(const QString& text, bool answersUserEdit)
{
    const QString shown = typedText(this);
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
    const int start = documentPosition(document(), common);
    const int removedEnd = documentPosition(document(), shown.size() - same);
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
    // What the store holds is text, whatever the artist typed beside it; each of its line
    // breaks shows as one.
    insertStoredText(part, text.mid(common, insertedEnd - common));
    const int shownEnd = part.position();
    part.endEditBlock();
    m_settingText = false;
    if (!hasFocus())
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
    QTextCursor restored(document());
    restored.setPosition(moved(anchor));
    restored.setPosition(moved(position), QTextCursor::KeepAnchor);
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
    QTimer::singleShot(0, this, [self] {
        if (self && !self->hasFocus())
            Q_EMIT self->editingFocusChanged(false);
    });
}

}  // namespace quorvane
