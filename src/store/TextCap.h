#pragma once

#include <QString>

#include <functional>

namespace quorvane {

// A field's cap as its editor applies it: the longest text the store keeps, in user-perceived
// characters, counted on what the store keeps of the text (runs of spaces collapsed, ends
// trimmed, as the field's layout does), never on the raw keys, so that a space the store
// tidies away takes no room. `kept` is empty where the store keeps the text as it is.
struct TextCap {
    qint64 limit = 0;  // 0: any length
    std::function<QString(const QString&)> kept;
    // Whether the store keeps all of `text`, cleaned already.
    bool fits(const QString& text) const;
};

}  // namespace quorvane
