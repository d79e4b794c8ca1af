#pragma once

// Text on at most a few lines: wrapped at the label's width and drawn from its top, the
// last line ending in an ellipsis where the text goes on. The label's text stays whole,
// and so does what screen readers read; where the lines cut it, its tooltip shows it whole,
// as written.

#include "ui/kit/PlainLabel.h"

#include <QStringList>

namespace quorvane {

// The lines `text` takes at `width` in `font`, at most `maxLines`: broken at word
// boundaries (a word wider than the line inside it), the last one ending in an ellipsis
// where the text goes on. One empty line for an empty text.
QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines);

class ElidedLinesLabel : public PlainLabel {
    Q_OBJECT
    Q_PROPERTY(QStringList shownLines READ shownLines)

public:
    explicit ElidedLinesLabel(int maxLines, QWidget* parent = nullptr);
    // The lines shown at the label's width.
    QStringList shownLines() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesAt(int width) const;
    int m_maxLines;
};

}  // namespace quorvane
