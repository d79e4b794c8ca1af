#pragma once

// One-line fields bound to a stored value: what the artist types is cleaned where it was
// typed, at once, so the field never shows markup that will not be kept; what the store
// kept in the end is shown by replacing only the stretch that differs.

#include <QString>

#include <functional>

class QLineEdit;
class QObject;

namespace quorvane {

// Calls `edited` with the field's text after each change the artist makes, once the stretch
// that change typed is cleaned in place (the caret stays right after it). What an entity
// typed decodes to stays what it spells, whatever is typed after it.
void connectTypedEdits(QLineEdit* field, QObject* context, std::function<void(const QString&)> edited);
// Shows `stored`: only the stretch that differs is replaced, as an edit that undo takes back;
// a caret after the stretch moves with the text, one inside it goes right after it.
void showStoredText(QLineEdit* field, const QString& stored);

}  // namespace quorvane
