#pragma once

// The trigger of the popover selectors: the current title, one line, with a chevron, in a
// rounded card-coloured field. Its title is the button's text(); the whole rectangle
// takes clicks.

#include "ui/kit/Palette.h"

#include <QAbstractButton>

namespace quorvane {

class SelectorTrigger : public QAbstractButton {
    Q_OBJECT

public:
    // `contentFit`: as wide as its content, chevron 8 after the title; otherwise it fills
    // the width offered, chevron at the trailing edge, title elided when too long.
    explicit SelectorTrigger(const QString& title = {}, bool contentFit = true, QWidget* parent = nullptr);

    bool contentFit() const { return m_contentFit; }
    void setContentFit(bool contentFit);
    // The title's colour, as a palette role so it follows the appearance (textPrimary by default).
    void setLabelRole(AppPalette::Role role);
    AppPalette::Role labelRole() const { return m_labelRole; }

    // The title as drawn at the current width (elided when it does not fit).
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF titleRect() const;

    bool m_contentFit;
    AppPalette::Role m_labelRole = AppPalette::Role::textPrimary;
};

}  // namespace quorvane
