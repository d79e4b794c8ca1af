#pragma once

#include "model/ArtistDetails.h"
#include "model/Artwork.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace quorvane::test {

// A realistic project: an artist with full details, a CV of three pages, the three
// texts and `artworkCount` artworks of varied aspects with generated pictures.
struct SampleProject {
    QString title;
    ArtistDetails details;
    CVData cv;
    QString projectStatement;
    QString statement;
    QString biography;
    ArtworksData artworks;
    QHash<QString, QByteArray> images;  // by artwork id
};

// `longEdge`: pixels of each picture's longer side.
SampleProject makeSampleProject(int artworkCount = 15, int longEdge = 1200, int jpegQuality = 88);
// A JPEG with a soft colour field, different for every seed.
QByteArray makeGradientJpeg(int width, int height, int seed, int quality = 88);

}  // namespace quorvane::test
