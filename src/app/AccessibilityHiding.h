#pragma once

class QWidget;

namespace quorvane {

// Hides a widget and everything inside it from assistive technology while a panel covers
// it, as a modal sheet would: screen readers then see only the panel. Qt has no such
// switch, so a marked widget gets an accessible interface that reports itself invisible
// and childless while hidden.
void setHiddenFromAccessibility(QWidget* widget, bool hidden);
bool isHiddenFromAccessibility(const QWidget* widget);

}  // namespace quorvane
