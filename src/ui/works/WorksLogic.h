#pragma once

// The artworks screen's rules as plain functions: texts derived from an artwork, the count
// pill, the banners' conditions, the grid's geometry, the reorder drop logic, the hover
// card's placement and the keys that decide when thumbnails load. No widget here, so the
// rules are checked as numbers and strings.

#include "model/Artwork.h"
#include "store/StoreEditing.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

class AppStore;
struct StudioSnapshot;

namespace works {

constexpr qint64 kPortfolioLimit = 15;
constexpr double kA4PortraitRatio = 1.0 / 1.41421356;  // width to height of a card's thumbnail
constexpr double kGridSpacing = 16;
constexpr double kGridMinColumn = 160;
constexpr double kGridMaxColumn = 260;
constexpr int kSelectionOverrideMs = 220;
constexpr int kProgressLingerMs = 600;
constexpr int kCardThumbPixels = 360;
constexpr int kPickerThumbPixels = 240;
constexpr int kPrefetchCount = 12;
constexpr qint64 kImageFileLimit = 536'870'912;  // bytes of one picked or dropped file
// The reorder drag's own payload: the dragged artwork's id.
inline constexpr char kArtworkIdMimeType[] = "application/x-quorvane-artwork-id";

QString trimmed(const QString& text);

// "H x W [x D] cm|in", or nothing without both height and width.
std::optional<QString> dimensionsText(const Artwork& artwork, UnitSystem unit);
// The picker's rule: the non-empty values joined, or nothing when all are empty.
std::optional<QString> dimensionsLine(const Artwork& artwork, UnitSystem unit);
bool hasHoverMetadata(const Artwork& artwork, ArtworkLayoutMode layout);

// --- Count pill
enum class CountPillState { unlimited, belowLimit, atLimit, overLimit };
struct CountPillContent {
    QString text;
    bool isWarning = false;
    QString accessibilityIdentifier;
};
CountPillState countPillState(qint64 count, std::optional<qint64> limit);
CountPillContent countPillContent(qint64 count, std::optional<qint64> limit, const QString& language);
QString selectionCountText(qint64 count, const QString& language);

// The warning line shows the store's warning unless the project is full and the warning is
// the limit text itself (the pill already says so).
bool shouldShowImageSizeWarning(bool canAddArtwork, const QString& warning, const QString& language);

// "no-import", or "import-" + seconds since 1970 with at least one fractional digit.
QString thumbnailsImportMarker(std::optional<double> lastImportSecondsSince1970);
// "id|path|size" per artwork, joined with ",".
QString thumbnailPrefetchKey(const QList<Artwork>& artworks);

// --- Grid geometry
struct GridColumns {
    int count = 1;
    double width = kGridMinColumn;
};
GridColumns gridColumns(double availableWidth);
// Height of a card of `width`: the A4 thumbnail, 8 points, the badge row.
double cardHeight(double width);
constexpr double kBadgeRowHeight = 26;

using quorvane::movedElements;

// --- Reorder drop logic (one card's delegate; the grid keeps the shared state)
enum class InsertionSide { leading, trailing };
struct InsertionTarget {
    QString artworkID;
    InsertionSide side = InsertionSide::leading;
    bool operator==(const InsertionTarget&) const = default;
};

struct ReorderState {
    std::optional<QString> draggingArtworkID;
    std::optional<QString> dropTargetArtworkID;
    std::optional<InsertionTarget> dropInsertionTarget;
};

class ReorderDropLogic {
public:
    ReorderDropLogic(ReorderState& state, QStringList ids, bool useInsertionIndicators)
        : m_state(state), m_ids(std::move(ids)), m_insertion(useInsertionIndicators)
    {
    }

    struct Move {
        int from = 0;
        int destination = 0;
    };

    bool isValid(const QString& target) const;
    InsertionSide side(const QString& target, std::optional<double> cardWidth, double x) const;
    void entered(const QString& target, std::optional<double> cardWidth, double x);
    // True when a move would happen (the drag may proceed).
    bool updated(const QString& target, std::optional<double> cardWidth, double x);
    void exited(const QString& target);
    std::optional<int> destination(const QString& target) const;
    // Clears the drag state; the move to make, if any.
    std::optional<Move> perform(const QString& target);

private:
    void updateInsertion(const QString& target, std::optional<double> cardWidth, double x);
    void finish(const QString& target);

    ReorderState& m_state;
    QStringList m_ids;
    bool m_insertion;
};

// Horizontal shift of card `id` that opens room beside the insertion point.
double insertionShift(const QString& id, const QStringList& ids, const std::optional<InsertionTarget>& target,
                      const QHash<QString, QRectF>& frames, bool reduceMotion);
// Centre and height of the insertion bar, or nothing without a frame.
struct IndicatorPlacement {
    QPointF centre;
    double height = 0;
};
std::optional<IndicatorPlacement> insertionIndicatorPlacement(const InsertionTarget& target,
                                                              const QHash<QString, QRectF>& frames);

// --- Hover card
QStringList hoverMetaRows(const Artwork& artwork, ArtworkLayoutMode layout, UnitSystem unit);
double estimatedHoverMetaCardWidth(const Artwork& artwork, ArtworkLayoutMode layout, UnitSystem unit,
                                   const QFont& bold, const QFont& regular);
double hoverMetaCardX(const QRectF& frame, double estimatedWidth, double gridContentWidth,
                      const QHash<QString, QRectF>& frames);

// --- Changes between two artwork lists, the one place the screen tells what changed
struct ArtworkListDiff {
    bool orderChanged = false;     // ids added, removed or moved
    QStringList changedIDs;        // same id, other value
};
ArtworkListDiff diffArtworks(const QList<Artwork>& before, const QList<Artwork>& after);

}  // namespace works
}  // namespace quorvane
