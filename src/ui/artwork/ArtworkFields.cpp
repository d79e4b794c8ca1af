/*
 * Backs the artwork editors with one table of editable texts and with the handling of picture
 * files. Ids are resolved by a scan of the table, and captions, reads, writes and the id orders go
 * through it, so an added row reaches them together. Image replacement runs in stages: a file read
 * off the main thread, a check that the pick is still the newest, then a store replacement that is
 * serialized per artwork. The pick numbers and the per-artwork maps carry the state between the
 * stages.
 */
#include "ui/artwork/ArtworkFields.h"

#include "ui/artwork/ArtworkInlineEditorState.h"

#include "platform/RegularFile.h"
#include "rendering/ImageOptimizer.h"
#include "rendering/ScreenImages.h"
#include "store/AppStore.h"
#include "ui/kit/Kit.h"


#include <cstring>
#include <memory>

namespace quorvane {

namespace artworkfields {

namespace {

using Group = ArtworkQuickEditTarget;

// The three flags at the end are dimension, numeric and multiline, in that order. The year is
// numeric without being a dimension, so it gets no unit and stays out of dimensionIDs().
constexpr Field kFields[] = {
    {"title", &Artwork::title, "works.wizard.field.title", Group::title, false, false, false},
    {"medium", &Artwork::medium, "works.wizard.field.medium", Group::medium, false, false, false},
    {"artworkHeight", &Artwork::artworkHeight, "works.wizard.field.height", Group::dimensions, true, true, false},
    {"artworkWidth", &Artwork::artworkWidth, "works.wizard.field.width", Group::dimensions, true, true, false},
    {"artworkDepth", &Artwork::artworkDepth, "works.wizard.field.depth", Group::dimensions, true, true, false},
    {"year", &Artwork::year, "works.wizard.field.year", Group::year, false, true, false},
    {"artworkText", &Artwork::artworkText, "works.edit.field.artwork_description", Group::text, false, false, true},
};

QStringList idsWhere(bool (*keep)(const Field&))
{
    QStringList ids;
    for (const Field& f : kFields) {
        if (keep(f))
            ids.append(QString::fromLatin1(f.id));
    }
    return ids;
}

}  // namespace

std::span<const Field> fields()
{
    return kFields;
}

const Field* find(const QString& id)
{
    for (const Field& f : kFields) {
        if (id == QLatin1String(f.id))
            return &f;
    }
    return nullptr;
}

const QStringList& commitOrder()
{
    static const QStringList ids = idsWhere([](const Field&) { return true; });
    return ids;
}

const QStringList& formOrder()
{
    // Gives title, medium, year, artworkHeight, artworkWidth, artworkDepth: the year moves ahead
    // of the dimensions, unlike in the table.
    static const QStringList ids = idsWhere([](const Field& f) { return !f.multiline && !f.dimension; })
                                   + dimensionIDs();
    return ids;
}

const QStringList& dimensionIDs()
{
    static const QStringList ids = idsWhere([](const Field& f) { return f.dimension; });
    return ids;
}

bool isDimension(const QString& id)
{
    const Field* f = find(id);
    return f && f->dimension;
}

QString value(const Artwork& artwork, const QString& id)
{
    const Field* f = find(id);
    return f ? artwork.*f->member : QString();
}

bool setValue(Artwork& artwork, const QString& id, const QString& text)
{
    const Field* f = find(id);
    if (!f)
        return false;
    artwork.*f->member = text;
    return true;
}

QHash<QString, QString> values(const Artwork& artwork)
{
    QHash<QString, QString> out;
    for (const QString& id : commitOrder())
        out.insert(id, value(artwork, id));
    return out;
}

QString unitText(UnitSystem unit)
{
    return unit == UnitSystem::in ? QStringLiteral("in") : QStringLiteral("cm");
}

QString caption(const AppStore& store, const QString& id, UnitSystem unit)
{
    const Field* f = find(id);
    if (!f)
        return uiText(store, QStringLiteral("works.wizard.field.") + id);
    const QString key = QString::fromLatin1(f->captionKey);
    return f->dimension ? uiText(store, key, {unitText(unit)}) : uiText(store, key);
}

QString upper(const QString& text)
{
    return text.toUpper();  // QString::toUpper ignores the locale
}

std::optional<Artwork> currentArtwork(const AppStore& store, const QString& id)
{
    for (const Artwork& a : store.snapshot().artworks.images) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

}  // namespace artworkfields

std::optional<QImage> decodeDisplayImage(const QByteArray& data, int maxPixel, qint64 maximumPixels)
{
    if (data.isEmpty() || maxPixel <= 0)
        return std::nullopt;
    // The header alone: only the accepted formats, and the pixel count before any decode.
    const auto size = ImageOptimizer().imageMetadata(data);
    // A picture of exactly the limit passes: 20000 by 10000 is 200,000,000 pixels and goes on to
    // the decode under the default limit, while one more column is refused.
    if (!size || size->first * size->second > maximumPixels)
        return std::nullopt;
    return decodeShrunkImage(data, maxPixel);
}

Task<std::optional<QImage>> decodeDisplayImageAsync(const QByteArray& data, int maxPixel)
{
    // The lambda holds its own QByteArray, whose implicit sharing makes the copy cheap, so the
    // caller's may go away meanwhile. The cancellation flag is not looked at: a decode that has
    // begun runs to its end.
    return Task<std::optional<QImage>>::run(TaskPriority::utility, [data, maxPixel](const CancellationFlag&) {
        return decodeDisplayImage(data, maxPixel);
    });
}

ArtworkImageReplacer::ArtworkImageReplacer(AppStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_reader([](const QString& path) { return readRegularFile(path, kMaximumImageFileBytes); })
{
}

void ArtworkImageReplacer::replace(const QString& artworkID, const QString& path, std::function<void()> done)
{
    // Numbers start at 1, so the 0 that a QHash returns for a missing artwork matches no pick.
    // Registering the number before the read starts makes older reads stale at once.
    const quint64 pick = ++m_picks;
    m_newestPick.insert(artworkID, pick);
    m_running[artworkID] += 1;
    auto read = Task<std::optional<QByteArray>>::run(
        TaskPriority::userInitiated, [reader = m_reader, path](const CancellationFlag&) { return reader(path); });
    read.then(this, [this, artworkID, pick, done](const std::optional<QByteArray>& data) {
        // A newer pick for the same artwork wins, whichever read ends first.
        if (!data || m_newestPick.value(artworkID) != pick)
            return finish(artworkID, done);
        apply(artworkID, {pick, *data, done});
    });
}

void ArtworkImageReplacer::apply(const QString& artworkID, Read read)
{
    // One store replacement per artwork at a time, so the newest pick is also the last
    // one stored, whatever the preparations' durations.
    if (m_storeBusy.contains(artworkID)) {
        if (auto it = m_waiting.find(artworkID); it != m_waiting.end()) {
            // Copied out first, because erasing the entry destroys the callback with it.
            const auto superseded = it->done;
            m_waiting.erase(it);
            finish(artworkID, superseded);
        }
        m_waiting.insert(artworkID, std::move(read));
        return;
    }
    m_storeBusy.insert(artworkID);
    m_store.replaceArtworkImage(artworkID, read.data, [this, artworkID, done = read.done] {
        m_storeBusy.remove(artworkID);
        finish(artworkID, done);
        if (auto it = m_waiting.find(artworkID); it != m_waiting.end()) {
            Read next = std::move(*it);
            m_waiting.erase(it);
            // A newer pick may have started while this one waited. With 1 in the store, 2 waiting
            // and 3 still being read, 2 ends here unapplied and 3 goes to the store once its read
            // is done.
            if (next.pick == m_newestPick.value(artworkID))
                apply(artworkID, std::move(next));
            else
                finish(artworkID, next.done);
        }
    });
}

void ArtworkImageReplacer::finish(const QString& artworkID, const std::function<void()>& done)
{
    // Counted down before the callback, so isReplacing() no longer counts this pick when `done`
    // asks. The entry goes at zero, which keeps the map to artworks with picks under way.
    if (--m_running[artworkID] <= 0)
        m_running.remove(artworkID);
    if (done)
        done();
}

ArtworkImageReplacer& artworkImageReplacer(AppStore& store)
{
    // The store is the parent, so the replacer is found again by the next call and deleted with
    // the store.
    if (auto* existing = store.findChild<ArtworkImageReplacer*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ArtworkImageReplacer(store, &store);
}

QStringList imageNameFilters(const AppStore& store)
{
    return {uiText(store, QStringLiteral("artwork.picker.images")) +
            QStringLiteral(" (*.jpg *.jpeg *.png *.webp *.tif *.tiff *.gif *.heic *.heif *.avif)")};
}

}  // namespace quorvane
