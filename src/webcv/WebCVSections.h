#pragma once

#include "model/ArtistDetails.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvane {

// One CV section as a web CV file holds it: its key in the "cv" object, the field
// identifiers of its entries in configured order, and where it goes in CVData.
struct WebCVSection {
    QString fileKey;
    QStringList fieldIDs;
    QList<CVEntry> CVData::*member = nullptr;
};

// The twelve sections in the CV editor's order.
const QList<WebCVSection>& webCVSections();

}  // namespace quorvane
