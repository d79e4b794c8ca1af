/*
 * Lists, compares and copies the fields of artworks by name. One visitor walks two artworks side
 * by side and all three jobs run through it, so a column added to the shared list reaches each of
 * them, while the names of the image fields are written out by hand.
 */
#include "storage/ArtworkFields.h"

#include "storage/ArtworkColumns.h"

namespace quorvane {

namespace {

const QLatin1String kPlace("sortIndex");

// Calls visit(name, a.field, b.field) per field.
template <class Visit>
void forEachField(Visit&& visit, auto& a, auto& b)
{
    forEachArtworkColumn(
        [&](const char* column, auto& x, auto& y) {
            if (QLatin1String(column) != kPlace)
                visit(QString::fromLatin1(column), x, y);
        },
        a, b);
    // Path and type share one name, so it is visited twice: the name lists drop the repeat, and
    // copying the image field moves both.
    visit(kArtworkImageField, a.imagePath, b.imagePath);
    visit(kArtworkImageField, a.mimeType, b.mimeType);
}

}  // namespace

QStringList artworkFieldNames()
{
    static const QStringList names = [] {
        QStringList all;
        const Artwork none;
        forEachField([&](const QString& name, const auto&, const auto&) {
            if (!all.contains(name))
                all.append(name);
        }, none, none);
        return all;
    }();
    return names;
}

QStringList differingArtworkFields(const Artwork& a, const Artwork& b)
{
    QStringList fields;
    forEachField([&](const QString& name, const auto& x, const auto& y) {
        if (!detail::fieldEquals(x, y) && !fields.contains(name))
            fields.append(name);
    }, a, b);
    return fields;
}

QStringList artworkImageFieldNames()
{
    // Spelled exactly as the columns are, since takeArtworkFields matches by string and passes
    // over a name it does not know.
    return {kArtworkImageField,       QStringLiteral("imgWidth"),  QStringLiteral("imgHeight"),
            QStringLiteral("aspect"), QStringLiteral("sizeBytes"), QStringLiteral("originalSizeBytes"),
            QStringLiteral("sizeWarning")};
}

void takeArtworkFields(const Artwork& from, Artwork& into, const QStringList& fields)
{
    forEachField([&](const QString& name, const auto& x, auto& y) {
        if (fields.contains(name))
            y = x;
    }, from, into);
}

}  // namespace quorvane
