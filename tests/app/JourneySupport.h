#pragma once

// Finding and using the window's widgets by object name, as the journey test and its
// program process both do.

#include <QTest>
#include <QWidget>

namespace quorvane::test {

// The visible widget named `name` under `root`, if any.
template <class W = QWidget>
W* shownWidget(QWidget* root, const QString& name)
{
    for (W* widget : root->findChildren<W*>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// A click in the middle of the visible widget `name`; false when none is shown.
inline bool clickShown(QWidget* root, const QString& name)
{
    QWidget* widget = shownWidget(root, name);
    if (!widget)
        return false;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    return true;
}

}  // namespace quorvane::test
