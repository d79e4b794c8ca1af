#pragma once

// The program's label: it shows its text as written, never read as markup, since so much
// of what labels show is what the artist typed (a title "<b>Nocturne</b>", a medium with
// an <img>). Every label is one of these; only a label whose markup the program writes
// itself is a QLabel set to Qt::RichText, with what it quotes escaped (toHtmlEscaped).

#include <QLabel>

namespace quorvane {

class PlainLabel : public QLabel {
public:
    explicit PlainLabel(QWidget* parent = nullptr) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    explicit PlainLabel(const QString& text, QWidget* parent = nullptr) : PlainLabel(parent) { setText(text); }
};

}  // namespace quorvane
