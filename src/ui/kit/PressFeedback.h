#pragma once

// Press and pointer feedback for plain clickable widgets.

class QWidget;

namespace quorvane {

// While a mouse press that began on `widget` lasts (also after the pointer leaves it), the
// widget is drawn scaled by `scale` about its centre, eased in and out over 0.16 s. Does
// nothing while reduceMotion() is on. While pressed it takes the widget's graphics effect slot.
void applyPressBounce(QWidget* widget, double scale = 0.96);

// The pointing-hand pointer over `widget` when `enabled`, the arrow otherwise.
void applyClickCursor(QWidget* widget, bool enabled = true);

// The scale `widget` is drawn at now (1 without press bounce), for tests.
double pressBounceScale(const QWidget* widget);

// Draws `widget` with its children scaled by `scale` about its centre (through its graphics
// effect slot, left alone when another effect holds it); 1 removes the scaling.
void setDrawnScale(QWidget* widget, double scale);
// The scale `widget` is drawn at (1 when unscaled).
double drawnScale(const QWidget* widget);

}  // namespace quorvane
