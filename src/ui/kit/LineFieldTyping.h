#pragma once

// One-line fields bound to a stored value: what the artist types is cleaned where it was
// typed, at once, so the field never shows markup that will not be kept; what the store
// kept in the end is shown by replacing only the stretch that differs.

#include "store/TextCap.h"

#include <QString>

#include <functional>

class QLineEdit;
class QObject;

namespace quorvane {

// Calls `edited` with the field's text after each change the artist makes, once the stretch
// that change typed is cleaned in place (the caret stays right after it), and after each undo
// and redo. The field keeps its own history of the states it showed, each with which of its
// characters the artist typed: a keystroke, a paste, a drop or an input method's commit and
// its clean are one step (a run of plain typing one step, as a line edit has it), an undo or a
// redo brings back a state as it was and is not cleaned, and a text set from outside starts a
// new history. What an entity spelled and what was set from outside stay text, whatever is
// typed after them.
void connectTypedEdits(QLineEdit* field, QObject* context, std::function<void(const QString&)> edited);
// The longest text the field takes, counted as the store counts what it keeps of it: an input
// is cut to fit at the caret, between two characters, counted on the text it makes, in the
// step it makes, so nothing after the caret goes. A field of connectTypedEdits.
void setTypedCap(QLineEdit* field, const TextCap& cap);
// Shows what the artist's own commit stored: only the stretch that differs is replaced, as a
// step that undo takes back; a caret after the stretch moves with the text, one inside it goes
// right after it. What it brings is text.
void showStoredText(QLineEdit* field, const QString& stored);
// Shows a value the field is given from outside its own edits (another record, a project
// opened, a value changed elsewhere): the stretch that differs is replaced as above, and the
// field's history starts there, the same text too, so no undo brings back what it showed before.
void giveFieldText(QLineEdit* field, const QString& value);

}  // namespace quorvane
