#pragma once

#include "webcv/WebCVImportModel.h"

#include <QByteArray>

namespace quorvane {

// Reads and checks a web CV file and proposes, field by field, what it would write
// over the current details and CV. Writes nothing. Throws WebCVImportError for a
// file that cannot be used; a bad detail or field value only adds issues.
WebCVImportPlan makeWebCVImportPlan(const QByteArray& data, const ArtistDetails& currentDetails,
                                    const CVData& currentCV, int currentYear);

}  // namespace quorvane
