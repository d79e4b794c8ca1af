#pragma once

// Every kind of line break a stored text may hold (a package keeps texts as they came), by name.

#include <QChar>
#include <QList>
#include <QString>

#include <utility>

namespace quorvane::test {

inline QList<std::pair<const char*, QString>> storedBreaks()
{
    return {{"LF", QStringLiteral("\n")},   {"CR", QStringLiteral("\r")},         {"CR LF", QStringLiteral("\r\n")},
            {"VT", QStringLiteral("\v")},   {"FF", QStringLiteral("\f")},         {"NEL", QString(QChar(0x0085))},
            {"LS", QString(QChar(0x2028))}, {"PS", QString(QChar(0x2029))}};
}

}  // namespace quorvane::test
