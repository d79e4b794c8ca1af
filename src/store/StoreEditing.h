#pragma once

// Pure helpers of the store's editing operations: text cleaners, CV and details
// normalisation, snapshot comparison after a package import, the feeders of the
// preview and section fingerprints, and a few small value helpers. None of them
// touches the store; all may run on any thread.

#include "model/ArtistDetails.h"
#include "model/Artwork.h"
#include "model/Project.h"
#include "platform/SeededHasher.h"
#include "store/StoreTypes.h"
#include "store/TextCap.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quorvane {

// The CV editor's sections, in its order; representation names `representationEntries`.
enum class CVSectionKey {
    soloExhibitions,
    groupExhibitions,
    artFairs,
    commissions,
    residencies,
    education,
    workExperiences,
    collections,
    grantsAwards,
    press,
    bibliography,
    representation
};
QList<CVEntry>& cvSection(CVData& cv, CVSectionKey key);
const QList<CVEntry>& cvSection(const CVData& cv, CVSectionKey key);

// --- Text cleaning -------------------------------------------------------------------------

// The first `limit` user-perceived characters (grapheme clusters) of the text: every cut of
// a name, a title or a text goes through it, so an emoji or an accent is never split.
QString truncatedToGraphemes(const QString& text, qint64 limit);
// The longest project name or title, in user-perceived characters.
inline constexpr qint64 kProjectNameLimit = 160;
// Trimmed of white space and line breaks at both ends.
QString trimmedText(const QString& text);
// The trimmed name, else the trimmed title, else "Portfolio".
QString projectDisplayName(const Project& project);
// Each of the four section titles trimmed, or its default when blank.
void applyDefaultTitles(StudioSnapshot& snapshot);
// The in-memory "single" portfolio shown until a project is opened.
Project placeholderProject(const QString& locale, UnitSystem unit, Instant time);

QString normalizeSingleLineText(const QString& text, qint64 limit);
QString normalizeMultilineText(const QString& text, qint64 limit);
QString normalizeWebsite(const QString& text);
QString normalizeBirthYear(const QString& text);
// How long the common start of `a` and `b` is, and the common end of what follows it,
// neither splitting a surrogate pair.
std::pair<qsizetype, qsizetype> commonEnds(QStringView a, QStringView b);
// Whether a field's caret at `cursor` of `now` stands right after what was just typed: what
// follows it is the end of `before`, as it was.
bool typedBeforeCaret(QStringView before, QStringView now, qsizetype cursor);
// The stretch an input changed: [begin, removedEnd) of `before` became [begin, insertedEnd) of
// `now`. The caret at `cursor`, when it stands right after what was typed, ends it: a paste
// beside its twin is found there, not at the end of the longest common start.
struct TypedStretch {
    qsizetype begin = 0;
    qsizetype removedEnd = 0;
    qsizetype insertedEnd = 0;
};
TypedStretch typedStretch(QStringView before, QStringView now, qsizetype cursor);
// What a field does with a stretch the artist just typed into it: [begin, end) of the field's
// text is replaced by `cleaned`. The stretch typed is widened back to a "<" or "&" it may
// close, when `typedAt` says the artist typed that one too (one the store holds or an entity
// spelled is text), and to the flag a tag it holds belongs to; markup, entities, control
// characters and tabs go (line breaks too in a field of one line). Nothing else of the text
// is touched. `spelled` tells that the "<" and "&" of `cleaned` are what entities spelled.
struct TypedStretchClean {
    qsizetype begin = 0;
    qsizetype end = 0;
    QString cleaned;
    bool spelled = false;
};
TypedStretchClean typedStretchClean(const QString& text, qsizetype begin, qsizetype end, bool multiline,
                                    const std::function<bool(qsizetype)>& typedAt);
// How much of `input` a capped field takes, cut between two of its user-perceived characters:
// all of it when `fits(input.size())`, else the longest start whose length `fits` (0 when none
// does). `fits` counts on the text the start would make: a key typed inside a joined emoji
// splits it and one after a joiner joins, so the count need not grow with the start kept.
qsizetype fittingInputLength(const QString& input, const std::function<bool(qsizetype length)>& fits);
// The values an editor commits, where what was typed is cleaned already: a field left as
// stored stays as stored, and an edited one gets its spaces, ends and limit as a whole.
// A one-line value of at most `limit` characters that showed `stored`.
QString normalizeSingleLineEdit(const QString& stored, const QString& typed, qint64 limit);
void normalizeArtistDetails(ArtistDetails& details, const ArtistDetails& stored = {});
CVEntry normalizeCVEntry(const CVEntry& entry, const CVEntry& stored = {});
// The longest value the store keeps of a field, in user-perceived characters (0: no limit):
// an artist's detail or an artwork's field by its id, a CV entry's field by its key. Its
// editor takes no more, so that what it shows is what is kept.
qint64 artistDetailLimit(QStringView id);
qint64 cvFieldLimit(QStringView key);
qint64 artworkFieldLimit(QStringView id);
// Each field's cap as its editor applies it (see TextCap).
TextCap artistDetailCap(QStringView id);
TextCap cvFieldCap(QStringView key);
TextCap artworkFieldCap(QStringView id);
// The project's name and its portfolio title.
TextCap projectNameCap();
// Texts longer than this many characters are cut when stored.
inline constexpr qint64 kLongTextLimit = 20000;
// A long text as its editor shows it (what was typed there already cleaned), as the store
// keeps it: at most the first 20000 characters. `wasCut` tells that characters were dropped.
struct CleanedLongText {
    QString text;
    bool wasCut = false;
};
CleanedLongText longTextAsStored(const QString& shown);
// The longest artwork description, in characters.
inline constexpr qint64 kArtworkTextLimit = 8000;
// The seven text fields of an artwork an editor committed (as above).
void normalizeArtworkFields(Artwork& artwork, const Artwork& stored);
// Overwrites the fields the map names; the others keep their values.
void applyDetailsValues(ArtistDetails& details, const QMap<QString, QString>& values);

// --- Snapshot comparison after a package import ----------------------------------------------

struct DocumentSemanticIdentity {
    QString id;
    QString projectId;
    DocumentType type = DocumentType::portfolio;
    QString title;
    DocumentOrientation orientation = DocumentOrientation::portrait;

    static DocumentSemanticIdentity of(const Document& document);
    bool operator==(const DocumentSemanticIdentity&) const = default;
};

bool documentsDiffer(const StudioSnapshot& a, const StudioSnapshot& b);
// The sections that differ, each once, in the order of the section table.
QList<SaveSection> changedSectionsAfterImport(const StudioSnapshot& a, UnitSystem unitA, const StudioSnapshot& b,
                                              UnitSystem unitB);
struct ImportedSnapshotSummary {
    bool hasCV = false;
    bool hasBiography = false;
    qint64 artworkCount = 0;

    bool operator==(const ImportedSnapshotSummary&) const = default;
};
ImportedSnapshotSummary importedSnapshotSummary(const StudioSnapshot& snapshot);

// --- Fingerprint feeders -------------------------------------------------------------------

// Links by document, then position, then id.
bool documentLinkOrderLess(const DocumentArtworkLink& a, const DocumentArtworkLink& b);
void hashEntryList(const QList<CVEntry>& entries, SeededHasher& hasher);
void hashPreviewArtworkInput(UnitSystem unit, ArtworkLayoutMode layout, const QList<Artwork>& artworks,
                             SeededHasher& hasher);
void hashPreviewDocumentInput(const StudioSnapshot& snapshot, SeededHasher& hasher);

// --- Small helpers -------------------------------------------------------------------------

// Moves the elements at `sources` so that they stand before the element that stood at
// `destination` (or at the end when it equals the count), keeping their relative order.
template <class T>
QList<T> movedElements(const QList<T>& list, const QList<int>& sources, int destination)
{
    QList<T> moving;
    QList<T> rest;
    int insertAt = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (sources.contains(i)) {
            moving.append(list.at(i));
        } else {
            if (i < destination)
                ++insertAt;
            rest.append(list.at(i));
        }
    }
    for (int i = 0; i < moving.size(); ++i)
        rest.insert(insertAt + i, moving.at(i));
    return rest;
}
// The strings of `keys` that start with `prefix`.
QSet<QString> cacheKeysWithPrefix(const QSet<QString>& keys, const QString& prefix);
// True for the four text sections, which have a document thumbnail.
bool hasDocumentThumbnail(SaveSection section);
// 0 "nominal", 1 "fair", 2 "serious", 3 "critical", else "unknown(<n>)".
QString thermalStateName(qint64 state);
// The image-data cache key of an artwork's image, or none without an image.
std::optional<QString> imageDataCacheKey(const Artwork& artwork);
// A new identifier: an upper-case random UUID.
QString newIdentifier();

}  // namespace quorvane
