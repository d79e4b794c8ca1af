#pragma once

#include <QStringList>
#include <QVariantMap>

namespace quorvane::updater {

// The options given on the command line as "-Key value" pairs (the first entry is
// the program). A later pair for the same key wins.
QVariantMap launchArgumentDomain(const QStringList& arguments);

}  // namespace quorvane::updater
