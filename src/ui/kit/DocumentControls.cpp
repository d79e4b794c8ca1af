/*
 * Paints two text buttons with an icon and builds the empty state of a document screen from a
 * title, paragraphs and the arrow link. Each button measures and paints with the same font and
 * constants, so its size hint fits what it draws. The empty state creates its widgets once;
 * setContent() then fills them, both at the end of construction and for later texts, and adds or
 * deletes only as many paragraph labels as the count requires. A click on the link comes out as
 * the empty state's own actionClicked signal.
 */
#include "ui/kit/DocumentControls.h"

#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kActionHeight = 32;
constexpr int kActionPadding = 12;
constexpr int kActionIconSize = 14;
constexpr int kActionIconSpacing = 6;
constexpr int kLinkSpacing = 7;
constexpr int kLinkArrowSize = 14;
constexpr int kEmptyStateMaxWidth = 680;
constexpr int kLineSpacing = 5;

QFont actionFont()
{
    return kitFont(15, QFont::DemiBold);
}

QFont linkFont()
{
    return kitFont(17, QFont::DemiBold);
}

// A word-wrapped paragraph with extra space between its lines. Still a QLabel, so the
// accessibility bridge reads its text.
class ParagraphLabel final : public PlainLabel {
public:
    // Sets only the label's text. The document that is measured and painted stays empty until
    // setParagraph() is called.
    ParagraphLabel(const QString& text, QWidget* parent) : PlainLabel(parent)
    {
        m_document.setDocumentMargin(0);
        m_document.setDefaultFont(kitFont(17));
        setWordWrap(true);
        setText(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The text is held twice: in the label for accessibility, and in the document for measuring
    // and painting. Both have to be set together, or what is read aloud differs from what is seen.
    void setParagraph(const QString& text)
    {
        setText(text);
        m_document.setPlainText(text);
        // The line distance belongs to the text blocks, which setPlainText() replaces, so it is
        // merged in again after each new text.
        QTextCursor cursor(&m_document);
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(kLineSpacing, QTextBlockFormat::LineDistanceHeight);
        cursor.mergeBlockFormat(format);
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        m_document.setTextWidth(width);
        // The extra distance follows every line, the last one too; spacing goes between lines.
        return qMax(0, qCeil(m_document.size().height()) - kLineSpacing);
    }
    QSize sizeHint() const override
    {
        // -1 turns wrapping off, so idealWidth() is the length of the longest unbroken line. Up to
        // 680 points the paragraph asks for just that width, beyond it for 680 and the height of
        // the wrapped lines.
        m_document.setTextWidth(-1);
        const int width = qMin(qCeil(m_document.idealWidth()), kEmptyStateMaxWidth);
        return {width, heightForWidth(width)};
    }
    // No minimum width, so the paragraph never keeps the column from shrinking; the height is the
    // one for its present width, taken as at least 1 for a label that has none yet.
    QSize minimumSizeHint() const override { return {0, heightForWidth(qMax(width(), 1))}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Measuring leaves the document at whatever width was asked last, so the real width is set
        // again before drawing.
        m_document.setTextWidth(width());
        QAbstractTextDocumentLayout::PaintContext context;
        // The document takes its text colour from this palette and not from the painter's pen.
        context.palette.setColor(QPalette::Text, AppPalette::color(AppPalette::Role::textPrimary, 0.78));
        m_document.documentLayout()->draw(&painter, context);
    }

private:
    // Mutable because the const size methods have to set its text width to measure. Each user sets
    // the width first and relies on none left by another.
    mutable QTextDocument m_document;
};

}  // namespace

// --- DesktopDocumentActionButton

DesktopDocumentActionButton::DesktopDocumentActionButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyClickCursor(this);
    applyPressBounce(this);
}

QSize DesktopDocumentActionButton::sizeHint() const
{
    const QFontMetricsF fm(actionFont());
    // Padding on both sides, icon and spacing come to 24 + 14 + 6 = 44 points besides the title.
    // Rounding up keeps a fractional text width from being cut: 100.3 gives 145.
    const qreal width = kActionPadding * 2 + kActionIconSize + kActionIconSpacing + fm.horizontalAdvance(text());
    return {qCeil(width), kActionHeight};
}

void DesktopDocumentActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedCard(painter, box, AppPalette::secondaryButtonBackground(),
                     QPen(AppPalette::secondaryButtonBorder(), 1), 8);

    const QColor ink = AppPalette::secondaryButtonText();
    const qreal iconY = (height() - kActionIconSize) / 2.0;
    painter.drawPixmap(QPointF(kActionPadding, iconY),
                       tintedIcon(QStringLiteral("plus"), ink, kActionIconSize, devicePixelRatioF()));
    painter.setFont(actionFont());
    painter.setPen(ink);
    const qreal textX = kActionPadding + kActionIconSize + kActionIconSpacing;
    painter.drawText(QRectF(textX, 0, width() - textX, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- ArrowLinkButton

ArrowLinkButton::ArrowLinkButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyClickCursor(this);
    applyPressBounce(this);
}

QSize ArrowLinkButton::sizeHint() const
{
    const QFontMetricsF fm(linkFont());
    // There is no padding, so the link's text lines up with the texts above it. A 100-point title
    // gives 100 + 7 + 14 = 121, and paintEvent() places the arrow from 107 to 121.
    return {qCeil(fm.horizontalAdvance(text()) + kLinkSpacing + kLinkArrowSize), qCeil(fm.height())};
}

void ArrowLinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = AppPalette::accent();
    const QFontMetricsF fm(linkFont());
    const qreal textWidth = fm.horizontalAdvance(text());
    painter.setFont(linkFont());
    painter.setPen(ink);
    // One point wider than measured, so that rounding does not clip the last letter.
    painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.drawPixmap(QPointF(textWidth + kLinkSpacing, (height() - kLinkArrowSize) / 2.0),
                       tintedIcon(QStringLiteral("arrow.right"), ink, kLinkArrowSize, devicePixelRatioF()));
    // The link has no frame to highlight, so keyboard focus shows as a dotted line under the text,
    // without the arrow.
    if (hasFocus()) {
        painter.setPen(QPen(ink, 1, Qt::DotLine));
        painter.drawLine(QPointF(0, height() - 1), QPointF(textWidth, height() - 1));
    }
}

// --- DesktopDocumentEmptyState

DesktopDocumentEmptyState::DesktopDocumentEmptyState(const QString& title, const QStringList& bodyParagraphs,
                                                     const QString& actionTitle, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(this);
    column->setMaximumWidth(kEmptyStateMaxWidth);
    // The column takes all the width up to its maximum, and the stretch after it only what is left
    // over: in 1000 points the column gets 680 and the stretch 320, which keeps the content at the
    // leading side.
    outer->addWidget(column, 1);
    outer->addStretch(0);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    m_title = new PlainLabel(column);
    m_title->setFont(kitFont(28, QFont::DemiBold));
    m_title->setWordWrap(true);
    layout->addWidget(m_title);

    m_paragraphBox = new QWidget(column);
    m_paragraphLayout = new QVBoxLayout(m_paragraphBox);
    m_paragraphLayout->setContentsMargins(0, 0, 0, 0);
    m_paragraphLayout->setSpacing(10);
    layout->addWidget(m_paragraphBox);

    m_action = new ArrowLinkButton(actionTitle, column);
    m_action->setObjectName(QStringLiteral("emptyState.action"));
    // 6 points above the link, on top of the column's spacing.
    layout->addSpacing(6);
    layout->addWidget(m_action, 0, Qt::AlignLeft);
    connect(m_action, &QAbstractButton::clicked, this, &DesktopDocumentEmptyState::actionClicked);

    // Comes last, as it uses the title, the paragraph box and the link created above.
    setContent(title, bodyParagraphs, actionTitle);
}

void DesktopDocumentEmptyState::setContent(const QString& title, const QStringList& bodyParagraphs,
                                           const QString& actionTitle)
{
    m_title->setText(title);
    // Paragraphs are matched by position, so equal paragraphs may repeat.
    while (m_paragraphs.size() > bodyParagraphs.size())
        delete m_paragraphs.takeLast();
    // Labels are made empty and filled in the loop below together with the reused ones. Only
    // ParagraphLabel objects enter this list, which is what the static_cast there relies on.
    while (m_paragraphs.size() < bodyParagraphs.size()) {
        auto* label = new ParagraphLabel(QString(), m_paragraphBox);
        m_paragraphLayout->addWidget(label);
        m_paragraphs.append(label);
    }
    for (qsizetype i = 0; i < bodyParagraphs.size(); ++i)
        static_cast<ParagraphLabel*>(m_paragraphs[i])->setParagraph(bodyParagraphs[i]);
    // A layout skips a hidden widget, so without paragraphs the empty box adds no second gap
    // between the title and the link.
    m_paragraphBox->setVisible(!bodyParagraphs.isEmpty());
    m_action->setText(actionTitle);
    m_action->updateGeometry();
}

}  // namespace quorvane
