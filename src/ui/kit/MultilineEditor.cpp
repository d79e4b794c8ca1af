#include "ui/kit/MultilineEditor.h"

#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quorvane {

namespace {
constexpr int kPadding = 8;
}

QString typedText(const QPlainTextEdit* editor)
{
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

StyledMultilineEdit::StyledMultilineEdit(QWidget* parent) : QWidget(parent), m_editor(new QPlainTextEdit(this))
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
    return QWidget::eventFilter(watched, event);
}

void StyledMultilineEdit::setEditorHeight(int height)
{
    if (height > 0)
        m_editor->setFixedHeight(height);
}

void StyledMultilineEdit::setGrowsWithText(int maxLines)
{
    m_maxLines = maxLines;
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &StyledMultilineEdit::fitToText);
    fitToText();
}

void StyledMultilineEdit::fitToText()
{
    // QPlainTextEdit counts its document size in lines; wrapped lines count apiece.
    int lines = 0;
    for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = qBound(1, lines, qMax(1, m_maxLines));
    const int height = lines * m_editor->fontMetrics().lineSpacing() + 2 * m_editor->frameWidth() + 4;
    m_editor->setFixedHeight(height);
}

void StyledMultilineEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool focused = m_editor->hasFocus();
    paintRoundedCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::cardBackground(),
                     QPen(focused ? AppPalette::accent() : AppPalette::cardBorder(), 1), 4);
}

}  // namespace quorvane
