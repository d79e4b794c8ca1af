/*
 * Two string maps are compared as Unicode text: a pairwise walk settles maps with identically
 * spelled keys, and canonical copies are built only when a key's spelling differs.
 */
#include "model/RecordEquality.h"

namespace quorvane {

bool detail::fieldEquals(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
{
    if (a.size() != b.size())
        return false;
    bool sameKeys = true;
    // The sizes match here, so j stays valid as long as i does.
    for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j) {
        if (i.key() != j.key()) {
            sameKeys = false;
            break;
        }
        if (!canonicallyEqual(i.value(), j.value()))
            return false;
    }
    if (sameKeys)
        return true;
    // Keys spelled differently sort differently: compare the canonical maps.
    const auto canonical = [](const QMap<QString, QString>& map) {
        // Keys whose canonical text coincides collapse into one entry, keeping the later value.
        QMap<QString, QString> result;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            result.insert(canonicalText(it.key()), canonicalText(it.value()));
        return result;
    };
    return canonical(a) == canonical(b);
}

}  // namespace quorvane
