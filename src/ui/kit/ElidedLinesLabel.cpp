/*
 * Breaks a text into a bounded number of rows and paints them by hand. The static layout function
 * works out the rows, and measuring, painting and the tooltip all reach it through linesAt, so the
 * height asked for matches what is drawn at the same width. Nothing is cached: each call lays the
 * text out again from the current text, font and margins.
 */
#include "ui/kit/ElidedLinesLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace quorvane {

QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    // Margins wider than the label would make the width negative, so at least one pixel is kept.
    width = std::max(1, width);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last allowed row takes the whole rest of the text, not just its own part, so the
        // elision can tell whether anything is left over. With maxLines 2 and text that needs
        // three rows, row 0 is added as wrapped and row 1 gets everything after it, cut to the
        // width.
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Callers rely on at least one row: event() reads the last one, and the height stays one line
    // for an empty text.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

ElidedLinesLabel::ElidedLinesLabel(int maxLines, QWidget* parent) : PlainLabel(parent), m_maxLines(maxLines)
{
    // Wrapping gives the label QLabel's width hint for wrapped text; the lines are drawn here.
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ElidedLinesLabel::linesAt(int width) const
{
    const QMargins margins = contentsMargins();
    return elidedLines(text(), font(), width - margins.left() - margins.right(), m_maxLines);
}

QStringList ElidedLinesLabel::shownLines() const
{
    return linesAt(width());
}

int ElidedLinesLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return int(linesAt(width).size()) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ElidedLinesLabel::sizeHint() const
{
    const int hintWidth = QLabel::sizeHint().width();
    // Before the label has a width, the height is worked out for the hinted one.
    return {hintWidth, heightForWidth(width() > 0 ? width() : hintWidth)};
}

QSize ElidedLinesLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {0, fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

bool ElidedLinesLabel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return PlainLabel::event(event);
    const QStringList lines = shownLines();
    if (lines.size() == m_maxLines && lines.constLast().endsWith(QChar(0x2026))) {
        // Markup the program writes around the escaped text: the tip shows it as typed.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           QStringLiteral("<p style=\"white-space:pre-wrap\">") + text().toHtmlEscaped()
                               + QStringLiteral("</p>"),
                           this);
    } else {
        // Hides a tip left from earlier text. Returning true without calling the base keeps its
        // own tooltip handling out.
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

void ElidedLinesLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect line = contentsRect();
    line.setHeight(fontMetrics().lineSpacing());
    for (const QString& shown : shownLines()) {
        style()->drawItemText(&painter, line, Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(), shown,
                              foregroundRole());
        line.translate(0, line.height());
    }
}

}  // namespace quorvane
