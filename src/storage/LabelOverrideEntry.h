#pragma once

#include "model/Json.h"

#include <QString>

namespace quorvane {

// A user's replacement of one PDF text: the value shown for `key` in `locale` within `scope`.
struct LabelOverrideEntry {
    QString scope;
    QString locale;
    QString key;
    QString value;

    bool operator==(const LabelOverrideEntry&) const = default;
};

// {"scope", "locale", "key", "value"}, all four strings and required; other keys ignored.
template <> nlohmann::json toJson<LabelOverrideEntry>(const LabelOverrideEntry&, DateCoding);
template <> LabelOverrideEntry fromJson<LabelOverrideEntry>(const nlohmann::json&, DateCoding);
template <> nlohmann::json toJson<QList<LabelOverrideEntry>>(const QList<LabelOverrideEntry>&, DateCoding);
template <> QList<LabelOverrideEntry> fromJson<QList<LabelOverrideEntry>>(const nlohmann::json&, DateCoding);

}  // namespace quorvane
