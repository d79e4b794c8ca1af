/*
 * Collects "-name value" pairs from the command line: "-a 1 --b -c" after the program name gives
 * only a = "1".
 */
#include "plugin/updater/framework/LaunchArguments.h"

namespace quorvane::updater {

QVariantMap launchArgumentDomain(const QStringList& arguments)
{
    QVariantMap domain;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg.size() < 2 || arg[0] != QLatin1Char('-') || arg[1] == QLatin1Char('-'))
            continue;
        if (i + 1 >= arguments.size())
            break;
        domain.insert(arg.mid(1), arguments[i + 1]);
        // Skips the value, so "-5" isn't taken for a name.
        ++i;
    }
    return domain;
}

}  // namespace quorvane::updater
