/*
 * Builds a complete project in memory from fixed texts, a fixed CV and a loop that derives each
 * artwork from its index. Nothing is random, so the same arguments give the same texts, sizes and
 * colours. The loop has a JPEG generated for each artwork and stores it under the artwork's id,
 * while the artwork itself carries only the id, the pixel size and a path; a renderer gets the
 * bytes by looking the id up in the project's images. The JPEG generator depends on nothing in the
 * project and can be called alone.
 */
#include "SampleProject.h"

#include "pdf/ImageLibrary.h"

#include <vips/vips8>

#include <cmath>

namespace quorvane::test {

namespace {

// Turns key and value literals into one CV entry. Both are decoded as UTF-8, which the accented
// names need. Keys are plain strings that nothing here checks, so a misspelt one is stored like
// any other.
CVEntry entry(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    CVEntry e;
    for (const auto& [k, v] : fields)
        e.insert(QString::fromUtf8(k), QString::fromUtf8(v));
    return e;
}

}  // namespace

// Computes lightness, chroma and hue as three separate float images, joins them as LCh, converts
// to sRGB and encodes the result in memory. The caller gets its own copy of the bytes.
QByteArray makeGradientJpeg(int width, int height, int seed, int quality)
{
    // Has to stay ahead of the first vips call, since libvips must be initialised before its
    // operations run.
    ensureImageLibrary();
    // Steps the starting hue by 47 degrees per seed: seed 3 gives 141, seed 8 gives 376, which
    // wraps to 16. As 47 and 360 share no factor, counting up from 0 first repeats a hue at seed
    // 360.
    const double hue = std::fmod(seed * 47.0, 360.0);
    // LCh field: lightness runs top to bottom, hue drifts left to right.
    vips::VImage xy = vips::VImage::xyz(width, height);
    // Pixel coordinates start at 0, so both fractions run from 0 to just under 1 whatever the
    // picture's size.
    vips::VImage x = xy.extract_band(0) / double(width);
    vips::VImage y = xy.extract_band(1) / double(height);
    // Falls from 82 in the top row to just above 37 in the bottom one, so no part gets near black
    // or white.
    vips::VImage l = y * -45.0 + 82.0;
    // Chroma grows too, from 20 at the left edge to almost 45 at the right.
    vips::VImage c = x * 25.0 + 20.0;
    // May pass 360: seed 7 starts at 329 and ends near 389, which is the same angle as 29, so the
    // drift has no jump in it.
    vips::VImage h = x * 60.0 + hue;
    // The bands must be joined in the order L, C, h. Arithmetic leaves them as plain numbers, so
    // the copy tags them as LCh; without the tag the conversion below would not know which colour
    // space it starts from.
    vips::VImage lch = l.bandjoin(c).bandjoin(h).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_LCH));
    vips::VImage rgb = lch.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
    void* buf = nullptr;
    size_t size = 0;
    // vips evaluates lazily, so the pixels are computed here. A failure throws, and the lines
    // below never see a null buffer.
    rgb.write_to_buffer(".jpg", &buf, &size, vips::VImage::option()->set("Q", quality));
    // This constructor copies the bytes, so the buffer, which belongs to the caller and comes from
    // GLib, can be released with g_free right after.
    QByteArray out(static_cast<const char*>(buf), qsizetype(size));
    g_free(buf);
    return out;
}

// The texts and the CV do not depend on the arguments; a count of 0 gives a project without
// artworks. Past 15 artworks the titles and aspects start again, while ids stay distinct. The long
// edge must be at least 1, because the pixel height is used as a divisor.
SampleProject makeSampleProject(int artworkCount, int longEdge, int jpegQuality)
{
    SampleProject p;
    p.title = QStringLiteral("Tidelines — Paintings 2019–2024");
    ArtistDetails& d = p.details;
    d.firstName = QStringLiteral("Maren");
    d.lastName = QStringLiteral("Østergaard");
    // The address is a text of several lines and keeps its break, unlike the one-line details
    // around it.
    d.address = QStringLiteral("Atelier 3\nRue des Ateliers 14");
    d.zipcode = QStringLiteral("75011");
    d.currentCity = QStringLiteral("Paris");
    d.country = QStringLiteral("France");
    d.website = QStringLiteral("www.marenostergaard.art");
    d.email = QStringLiteral("studio@marenostergaard.art");
    d.phone = QStringLiteral("+33 6 12 34 56 78");
    d.birthYear = QStringLiteral("1986");
    d.birthPlace = QStringLiteral("Aarhus");
    d.birthCountry = QStringLiteral("Denmark");

    // A blank line separates paragraphs: two in this text, three each in the statement and the
    // biography.
    p.projectStatement = QStringLiteral(
        "Tidelines gathers five years of paintings made between the North Sea coast and a studio in Paris. "
        "Each canvas begins with a walk at low tide: the drawings, photographs and salt-stained notes collected "
        "there are translated into layered fields of colour, scraped back and rebuilt until the surface carries "
        "the memory of water that has just withdrawn.\n\n"
        "The series is shown here in the order in which it was made, so that the slow shift from the cold greys of "
        "the early works to the warmer, more open paintings of the last two years can be followed page by page.");
    p.statement = QStringLiteral(
        "My paintings are concerned with thresholds: the line where water meets land, the moment when one colour "
        "gives way to another, the instant in which an image becomes a surface again. I work slowly, in thin "
        "layers of oil and cold wax, sanding and repainting until the picture holds both its history and its "
        "present state.\n\n"
        "I am interested in how landscapes are remembered rather than seen. The places I paint are real, but the "
        "paintings are made far from them, from fragments, lists of colours and the bodily memory of walking. "
        "What remains is not a view but a kind of weather: a light, a temperature, a rhythm.\n\n"
        "Recent works open these fields with drawn lines and areas of raw linen, letting the ground of the painting "
        "take part in the image. The edge of the canvas becomes another shoreline.");
    // Repeats facts held elsewhere in the project, such as the birth year and place in the details
    // and the 2013 degree in the CV, so a change to one needs the same change in the others.
    p.biography = QStringLiteral(
        "Maren Østergaard (b. 1986, Aarhus) is a Danish painter living and working in Paris. She studied at the "
        "Royal Danish Academy of Fine Arts in Copenhagen and at the École nationale supérieure des Beaux-Arts in "
        "Paris, where she graduated with honours in 2013.\n\n"
        "Her work has been shown in solo exhibitions at Galerie Nordlys, Copenhagen, the Kunsthalle Esbjerg and "
        "Galerie Hélène Marchand, Paris, and in group exhibitions across Europe. She has held residencies at the "
        "Cité internationale des arts, Paris, and at the Nordic Artists' Centre Dale, Norway.\n\n"
        "Her paintings are held in the collections of the Danish Arts Foundation, the ARoS Aarhus Art Museum and in "
        "private collections in Europe and the United States.");

    CVData& cv = p.cv;
    // Columns are year, title, venue and place, read by position in the loop below. Rows are
    // appended as they stand, newest first, with no sorting here. One title is far longer than the
    // rest.
    const char* venues[][4] = {{"2024", "Tidelines", "Galerie Hélène Marchand", "Paris"},
                               {"2023", "Salt Weather", "Kunsthalle Esbjerg", "Esbjerg"},
                               {"2021", "The Edge of the Canvas Becomes Another Shoreline, Paintings and Drawings",
                                "Galerie Nordlys", "Copenhagen"},
                               {"2019", "Low Water", "Espace Tremblay", "Lyon"},
                               {"2017", "Greys", "Projektraum Süd", "Berlin"}};
    for (const auto& v : venues)
        cv.soloExhibitions.append(entry({{"year", v[0]}, {"title", v[1]}, {"venue", v[2]}, {"place", v[3]}}));
    const char* groups[][4] = {{"2024", "Painting After Landscape", "Musée des Beaux-Arts", "Rennes"},
                               {"2023", "Nordic Light", "Kunstverein Hamburg", "Hamburg"},
                               {"2022", "Surface Tension", "The Drawing Room", "London"},
                               {"2022", "Horizons", "Fondation Fernet-Branca", "Saint-Louis"},
                               {"2021", "Between Tides", "Charlottenborg", "Copenhagen"},
                               {"2020", "New Abstraction in Europe", "Kunsthalle Mainz", "Mainz"},
                               {"2019", "Salon de Montrouge", "Le Beffroi", "Montrouge"},
                               {"2018", "Young Nordic Painting", "Kunstnernes Hus", "Oslo"},
                               {"2016", "Graduates", "Beaux-Arts de Paris", "Paris"},
                               {"2015", "Open Studios", "Cité internationale des arts", "Paris"}};
    for (const auto& v : groups)
        cv.groupExhibitions.append(entry({{"year", v[0]}, {"title", v[1]}, {"venue", v[2]}, {"place", v[3]}}));
    cv.artFairs.append(entry({{"year", "2024"}, {"fair", "Art Paris"}, {"gallery", "Galerie Hélène Marchand"}, {"place", "Paris"}}));
    cv.artFairs.append(entry({{"year", "2023"}, {"fair", "CHART"}, {"gallery", "Galerie Nordlys"}, {"place", "Copenhagen"}}));
    cv.commissions.append(entry({{"year", "2022"}, {"type", "Mural"}, {"title", "Ebb"}, {"materials", "Mineral paint on concrete"}, {"location", "Aarhus University Hospital"}}));
    // Entries of one section need not fill the same fields. Residencies are dated by "period",
    // which may be a range, and the second one names a country instead of a place; further down,
    // one job has no city or role and one press entry no author.
    cv.residencies.append(entry({{"period", "2022–2023"}, {"name", "Artist in residence"}, {"institution", "Cité internationale des arts"}, {"place", "Paris"}}));
    cv.residencies.append(entry({{"period", "2019"}, {"name", "Summer residency"}, {"institution", "Nordic Artists' Centre Dale"}, {"country", "Norway"}}));
    cv.education.append(entry({{"year", "2013"}, {"majorDegree", "DNSAP, with honours"}, {"institution", "École nationale supérieure des Beaux-Arts"}, {"place", "Paris"}}));
    cv.education.append(entry({{"year", "2010"}, {"majorDegree", "BFA Painting"}, {"institution", "Royal Danish Academy of Fine Arts"}, {"place", "Copenhagen"}}));
    cv.workExperiences.append(entry({{"yearsEmployed", "2016–2020"}, {"positionTitle", "Studio assistant"}, {"placeOfWork", "Atelier Julien Roux"}, {"city", "Paris"}, {"roleResponsibilities", "Preparation of large-format canvases, colour mixing, archive and documentation of works for exhibitions."}}));
    cv.workExperiences.append(entry({{"yearsEmployed", "2021–"}, {"positionTitle", "Visiting lecturer, painting"}, {"placeOfWork", "École des Beaux-Arts de Nantes"}}));
    cv.collections.append(entry({{"collectionName", "Danish Arts Foundation"}, {"place", "Copenhagen"}, {"country", "Denmark"}}));
    cv.collections.append(entry({{"collectionName", "ARoS Aarhus Art Museum"}, {"place", "Aarhus"}, {"country", "Denmark"}}));
    cv.collections.append(entry({{"collectionName", "Fonds régional d'art contemporain Bretagne"}, {"place", "Rennes"}}));
    cv.grantsAwards.append(entry({{"year", "2023"}, {"name", "Working grant"}, {"institution", "Danish Arts Foundation"}}));
    cv.grantsAwards.append(entry({{"year", "2020"}, {"name", "Prix Jeune Peinture"}, {"institution", "Fondation Colas"}, {"place", "Paris"}}));
    cv.grantsAwards.append(entry({{"year", "2014"}, {"name", "Travel grant"}, {"institution", "Augustinus Fonden"}}));
    cv.press.append(entry({{"author", "Claire Dubois"}, {"title", "The painter of withdrawn water"}, {"outlet", "Le Quotidien de l'Art"}, {"year", "2024"}}));
    cv.press.append(entry({{"author", "Jens Holm"}, {"title", "Salt Weather at Kunsthalle Esbjerg"}, {"outlet", "Kunstkritikk"}, {"year", "2023"}, {"url", "https://kunstkritikk.com/salt-weather"}}));
    cv.press.append(entry({{"title", "Five painters to watch"}, {"outlet", "Frieze"}, {"year", "2021"}}));
    cv.bibliography.append(entry({{"author", "Hélène Marchand (ed.)"}, {"bookTitle", "Tidelines"}, {"publisher", "Éditions du Regard"}, {"year", "2024"}}));
    cv.bibliography.append(entry({{"author", "Kunsthalle Esbjerg"}, {"bookTitle", "Salt Weather"}, {"year", "2023"}}));
    cv.representationEntries.append(entry({{"galleryName", "Galerie Hélène Marchand"}, {"address", "12 rue Chapon, 75003 Paris"}, {"website", "www.helenemarchand.fr"}, {"email", "info@helenemarchand.fr"}}));
    cv.representationEntries.append(entry({{"galleryName", "Galerie Nordlys"}, {"address", "Bredgade 20, 1260 Copenhagen"}, {"phone", "+45 33 12 34 56"}}));

    // The unit in which the artwork sizes below are given; they are stored as bare numbers in
    // strings.
    p.artworks.unit = UnitSystem::cm;
    p.artworks.layoutMode = ArtworkLayoutMode::artworkText;
    // Titles and aspects are both indexed with i % 15, so each table must keep at least 15
    // entries, and an entry beyond the fifteenth would never be used.
    const char* titles[] = {"Low Water I", "Low Water II", "Salt Weather", "Withdrawn", "Fanø, Morning",
                            "Grey Field with Blue Line", "Shoreline (Linen)", "Ebb", "North Light",
                            "Tideline, Late", "Sand Drawing", "The Edge", "Wadden", "Slack Water",
                            "Open Field"};
    // Width divided by height, from 0.66 (upright) to 2.0 (wide).
    const double aspects[] = {1.5, 0.8, 1.0, 0.75, 1.33, 2.0, 0.66, 1.0, 1.25, 0.9, 1.6, 0.7, 1.0, 1.2, 0.8};
    for (int i = 0; i < artworkCount; ++i) {
        Artwork a;
        // Pads to two digits, ART-01 for the first. The width is a minimum, so the hundredth
        // becomes ART-100 and ids stay unique.
        a.id = QStringLiteral("ART-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        a.title = QString::fromUtf8(titles[i % 15]);
        a.medium = i % 3 == 0 ? QStringLiteral("Oil and cold wax on linen") : QStringLiteral("Oil on canvas");
        // Cycles through 2019 to 2024, the span named in the project title; the seventh artwork is
        // 2019 again, so years do not rise with the sort index.
        a.year = QString::number(2019 + i % 6);
        const double aspect = aspects[i % 15];
        // Heights cycle through 60, 80, 100 and 120. For i = 5 the height is 80 and the aspect
        // 2.0, giving a width of 160.
        const int heightCm = 60 + (i % 4) * 20;
        a.artworkHeight = QString::number(heightCm);
        a.artworkWidth = QString::number(int(std::lround(heightCm * aspect)));
        if (i % 5 == 2)
            a.artworkDepth = QStringLiteral("4");
        // Every fourth artwork has no text. Of the others, i % 4 == 1 gets two paragraphs and the
        // rest one sentence: with 15 artworks that is 3 without, 4 long and 8 short.
        if (i % 4 != 3)
            a.artworkText = i % 4 == 1
                                ? QStringLiteral("Painted over two winters from drawings made on the Wadden Sea flats. "
                                                 "The grey ground was sanded back several times.\n\nPrivate collection, "
                                                 "Copenhagen.")
                                : QStringLiteral("Layers of oil and cold wax, scraped back to the linen in places.");
        // The longer side gets the long edge and the other is rounded from the aspect. With 1600,
        // an aspect of 1.5 gives 1600 x 1067 and 0.8 gives 1280 x 1600.
        const int w = aspect >= 1 ? longEdge : int(std::lround(longEdge * aspect));
        const int h = aspect >= 1 ? int(std::lround(longEdge / aspect)) : longEdge;
        a.width = w;
        a.height = h;
        // Taken from the rounded pixels, so it matches the JPEG exactly instead of the table's
        // value. The cast matters: as integers, 1280 / 1600 would be 0.
        a.aspect = double(w) / h;
        a.imagePath = QStringLiteral("sqlite-media://") + a.id;
        a.sortIndex = i;
        // Must use the artwork's own id as key, since that is how a picture is found again. The
        // index serves as seed, giving neighbouring artworks clearly different hues.
        p.images.insert(a.id, makeGradientJpeg(w, h, i, jpegQuality));
        p.artworks.images.append(a);
    }
    return p;
}

}  // namespace quorvane::test
