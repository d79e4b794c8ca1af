#pragma once

// The desktop toolbar's document action button and the empty state of a document with no
// content yet. Texts are shown as given: callers look them up in the interface language.

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quorvane {

// A secondary button with a "plus" symbol: 32 high, as wide as its title (never elided),
// pointing hand and press bounce. Connect `clicked` for its action.
class DesktopDocumentActionButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit DesktopDocumentActionButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A text link with a trailing arrow, in the accent colour (the empty state's action).
class ArrowLinkButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ArrowLinkButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A heading, paragraphs and one action link in a column at most 680 wide, leading-aligned.
// `actionClicked` is the link's action.
class DesktopDocumentEmptyState : public QWidget {
    Q_OBJECT

public:
    DesktopDocumentEmptyState(const QString& title, const QStringList& bodyParagraphs, const QString& actionTitle,
                              QWidget* parent = nullptr);

    // Replaces the texts (for a change of the interface language).
    void setContent(const QString& title, const QStringList& bodyParagraphs, const QString& actionTitle);

    QLabel* titleLabel() const { return m_title; }
    QList<QLabel*> paragraphLabels() const { return m_paragraphs; }
    ArrowLinkButton* actionButton() const { return m_action; }

Q_SIGNALS:
    void actionClicked();

private:
    QLabel* m_title;
    QWidget* m_paragraphBox;
    QVBoxLayout* m_paragraphLayout;
    QList<QLabel*> m_paragraphs;
    ArrowLinkButton* m_action;
};

}  // namespace quorvane
