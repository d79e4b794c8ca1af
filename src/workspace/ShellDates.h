#pragma once

// Dates of the workspace in the interface language, through ICU.

#include "platform/Instant.h"

#include <QString>

namespace quorvane {

// The skeleton "MMMM d, yyyy" in the order and punctuation of `language`
// ("May 1, 2024", "1 mai 2024"); the system's time zone.
QString formattedProjectDate(Instant date, const QString& language);
// Medium date and short time in `language` ("May 1, 2024, 10:00 AM").
QString projectDateLine(Instant date, const QString& language);

}  // namespace quorvane
