#pragma once

// What every artwork editor shares: the table of the seven editable texts, the dimension
// captions with the unit, the reader of a picked image file and the bounded off-thread
// decode of a picture.

#include "model/Artwork.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace quorvane {

class AppStore;
enum class ArtworkQuickEditTarget;

namespace artworkfields {

// One editable text of an artwork: every editor builds, reads and writes its fields from
// this table.
struct Field {
    // Its id, also the object name of its editor.
    const char* id;
    QString Artwork::*member;
    const char* captionKey;
    // The group the quick editors show it in.
    ArtworkQuickEditTarget group;
    // A dimension takes the unit in its caption and is finalized as a set.
    bool dimension;
    // Typed with the numeric keyboard.
    bool numeric;
    // The one long text, edited in a multi-line editor of its own.
    bool multiline;
};

// The seven, in the order of their groups, which is the order the editors commit them.
std::span<const Field> fields();
// The field `id`; none for an unknown id.
const Field* find(const QString& id);
// The seven ids, in the order of the table.
const QStringList& commitOrder();
// The one-line fields as the forms lay them out: the others first, then the dimensions.
const QStringList& formOrder();
// "artworkHeight", "artworkWidth", "artworkDepth".
const QStringList& dimensionIDs();
bool isDimension(const QString& id);

// The artwork's text of `id`; empty for an unknown id.
QString value(const Artwork& artwork, const QString& id);
// Writes `text` into the field `id`; false (and nothing changed) for an unknown id.
bool setValue(Artwork& artwork, const QString& id, const QString& text);
// The seven texts by field id, verbatim.
QHash<QString, QString> values(const Artwork& artwork);

// "cm" or "in".
QString unitText(UnitSystem unit);
// The field's caption in the interface language, the dimensions with the unit filled in.
QString caption(const AppStore& store, const QString& id, UnitSystem unit);
// A plain, locale-independent upper-casing.
QString upper(const QString& text);

// The artwork in the store's current snapshot, none when it is gone.
std::optional<Artwork> currentArtwork(const AppStore& store, const QString& id);

}  // namespace artworkfields

// The largest picked image file read for a replacement (by readRegularFile, which reads
// regular files only, links followed, and never blocks on a FIFO).
inline constexpr qint64 kMaximumImageFileBytes = 536870912;

// A picture decoded for display: at most `maxPixel` on its longer side, upright, never
// enlarged. The header is read first and a source of more than `maximumPixels` pixels is
// refused undecoded. None for anything that is not an accepted image. Any thread.
inline constexpr qint64 kMaximumDecodePixels = 200'000'000;
std::optional<QImage> decodeDisplayImage(const QByteArray& data, int maxPixel,
                                         qint64 maximumPixels = kMaximumDecodePixels);
// The same on the thread pool at utility priority; the result comes back on the main thread.
Task<std::optional<QImage>> decodeDisplayImageAsync(const QByteArray& data, int maxPixel);

// Image replacement from a picked file: the file is read off the main thread, then handed
// to the store. Several picks for one artwork may overlap; only the newest one is applied.
class ArtworkImageReplacer : public QObject {
    Q_OBJECT

public:
    using Reader = std::function<std::optional<QByteArray>(const QString& path)>;
    explicit ArtworkImageReplacer(AppStore& store, QObject* parent = nullptr);

    // Tests: a reader in place of readRegularFile.
    void setReader(Reader reader) { m_reader = std::move(reader); }

    // Starts the replacement of `artworkID`'s image with the file at `path`; `done` runs on
    // the main thread when this pick is over (applied, unreadable or superseded).
    void replace(const QString& artworkID, const QString& path, std::function<void()> done = {});
    bool isReplacing(const QString& artworkID) const { return m_running.value(artworkID) > 0; }

private:
    struct Read {
        quint64 pick = 0;
        QByteArray data;
        std::function<void()> done;
    };
    void apply(const QString& artworkID, Read read);
    void finish(const QString& artworkID, const std::function<void()>& done);

    AppStore& m_store;
    Reader m_reader;
    QHash<QString, quint64> m_newestPick;  // by artwork id
    QHash<QString, int> m_running;         // picks not over yet, by artwork id
    QSet<QString> m_storeBusy;             // a replacement of the store runs for the id
    QHash<QString, Read> m_waiting;        // the newest read while the store is busy
    quint64 m_picks = 0;
};

// The process-wide replacer of the artwork editors.
ArtworkImageReplacer& artworkImageReplacer(AppStore& store);

// The image types the pickers offer.
QStringList imageNameFilters(const AppStore& store);

}  // namespace quorvane
