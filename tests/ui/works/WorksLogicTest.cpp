// The artworks screen's rules as tables: texts, the count pill, the grid's columns, the
// reorder drop logic, the neighbour shift, the hover card's placement and the keys.

#include "ui/works/WorksLogic.h"

#include "common/TestSupport.h"
#include "ui/kit/Kit.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::works;

namespace {

// Checks the artworks screen's calculations by feeding them small hand-built artworks, id lists
// and rectangles and comparing the results, without building a view or a store. The tests share no
// state, only the builders in the unnamed namespace. Where a result depends on several inputs, a
// local table keeps inputs and expected values side by side and a loop runs its rows. The drop
// test also chains two functions: the move returned by the drop logic goes straight into
// movedElements, so both must read a destination index the same way.
Artwork art(const QString& id, const QString& title = {}, const QString& h = {}, const QString& w = {},
            const QString& d = {})
{
    Artwork a;
    a.id = id;
    a.title = title;
    a.artworkHeight = h;
    a.artworkWidth = w;
    a.artworkDepth = d;
    return a;
}

// The drop tables rely on these positions: B is index 1 and D is index 3, so reordering this list
// invalidates their expected destinations.
QList<Artwork> abcde()
{
    return {art("A"), art("B"), art("C"), art("D"), art("E")};
}

QStringList ids(const QList<Artwork>& list)
{
    QStringList out;
    for (const Artwork& a : list)
        out.append(a.id);
    return out;
}

}  // namespace

TEST(WorksLogic, DimensionTextsFollowTheirTwoRules)
{
    // An expected nullopt means that no text at all is produced, which differs from an empty
    // string.
    struct Case {
        QString h, w, d;
        UnitSystem unit;
        std::optional<QString> grid, picker;
    };
    // The grid text needs both height and width, while the picker line joins whatever is filled
    // in: height 50 with depth 3 gives no grid text but "50 x 3 cm". Values are trimmed, so " 100
    // " reads as 100.
    const QList<Case> cases = {
        {"100", "80", "", UnitSystem::cm, "100 x 80 cm", "100 x 80 cm"},
        {" 100 ", "80", "4", UnitSystem::cm, "100 x 80 x 4 cm", "100 x 80 x 4 cm"},
        {"40", "30", "", UnitSystem::in, "40 x 30 in", "40 x 30 in"},
        {"50", "", "3", UnitSystem::cm, std::nullopt, "50 x 3 cm"},
        {"", "12", "", UnitSystem::in, std::nullopt, "12 in"},
        {"", "", "", UnitSystem::cm, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const Artwork a = art("x", {}, c.h, c.w, c.d);
        EXPECT_EQ(dimensionsText(a, c.unit), c.grid) << c.h.toStdString() << "/" << c.w.toStdString();
        EXPECT_EQ(dimensionsLine(a, c.unit), c.picker) << c.h.toStdString() << "/" << c.w.toStdString();
    }
}

TEST(WorksLogic, HoverMetadataNeedsSomethingToShow)
{
    // A title of one space counts as blank, and a height without a width yields no dimensions
    // text, so nothing is left to show.
    EXPECT_FALSE(hasHoverMetadata(art("x", " ", "100"), ArtworkLayoutMode::artwork));
    EXPECT_TRUE(hasHoverMetadata(art("x", {}, "100", "80"), ArtworkLayoutMode::artwork));
    Artwork text = art("x");
    text.artworkText = QStringLiteral("words");
    // The same artwork gives opposite answers by layout mode: its text counts as metadata only in
    // the artworkText layout.
    EXPECT_FALSE(hasHoverMetadata(text, ArtworkLayoutMode::artwork));
    EXPECT_TRUE(hasHoverMetadata(text, ArtworkLayoutMode::artworkText));
}

TEST(WorksLogic, CountPillByCountAndLimit)
{
    struct Case {
        qint64 count;
        std::optional<qint64> limit;
        QString text, id;
        bool warning;
    };
    // The rows sit on both sides of the limit: 14 of 15 is plain, exactly 15 is already a warning,
    // and 17 is a warning with its own text and identifier. Without a limit even 40 stays plain,
    // and only a count of 1 takes the singular.
    const QList<Case> cases = {
        {1, std::nullopt, "1 artwork", "works.capacity", false},
        {40, std::nullopt, "40 artworks", "works.capacity", false},
        {14, 15, "14 / 15 artworks", "works.capacity", false},
        {15, 15, QStringLiteral("Limit reached \u00B7 15 artworks"), "works.limitReached", true},
        {17, 15, "Preserved: 17 / 15", "works.legacyArtworkOverflowPill", true},
    };
    for (const Case& c : cases) {
        const CountPillContent pill = countPillContent(c.count, c.limit, QStringLiteral("en"));
        EXPECT_EQ(pill.text, c.text);
        EXPECT_EQ(pill.accessibilityIdentifier, c.id);
        EXPECT_EQ(pill.isWarning, c.warning);
    }
    EXPECT_EQ(selectionCountText(1, QStringLiteral("en")), QStringLiteral("1 artwork selected"));
    EXPECT_EQ(selectionCountText(2, QStringLiteral("en")), QStringLiteral("2 artworks selected"));
}

TEST(WorksLogic, WarningLineHidesOnlyTheLimitTextOfAFullProject)
{
    const QString limit = QStringLiteral("Limit reached: 15 artworks.");
    // With the flag false, only the limit message is suppressed; another text such as "clamped"
    // still shows. An empty text stays hidden even when the flag is true.
    EXPECT_FALSE(shouldShowImageSizeWarning(false, limit, QStringLiteral("en")));
    EXPECT_TRUE(shouldShowImageSizeWarning(false, QStringLiteral("clamped"), QStringLiteral("en")));
    EXPECT_TRUE(shouldShowImageSizeWarning(true, limit, QStringLiteral("en")));
    EXPECT_FALSE(shouldShowImageSizeWarning(true, QString(), QStringLiteral("en")));
}

TEST(WorksLogic, ImportMarkerAndPrefetchKey)
{
    EXPECT_EQ(thumbnailsImportMarker(std::nullopt), QStringLiteral("no-import"));
    // Whole seconds keep one decimal, so the marker ends in ".0". Markers are stored and compared
    // as strings, which makes this format matter.
    EXPECT_EQ(thumbnailsImportMarker(1700000000.0), QStringLiteral("import-1700000000.0"));
    EXPECT_EQ(thumbnailsImportMarker(1700000000.25), QStringLiteral("import-1700000000.25"));

    Artwork withImage = art("A");
    withImage.imagePath = QStringLiteral("/m/a.jpg");
    withImage.imageByteSize = 1234;
    EXPECT_EQ(thumbnailPrefetchKey({}), QString());
    // Each entry is id, image path and byte size, in list order. An artwork without an image still
    // contributes, with an empty path and size 0. The title is not part of the key.
    EXPECT_EQ(thumbnailPrefetchKey({withImage, art("X")}), QStringLiteral("A|/m/a.jpg|1234,X||0"));
}

TEST(WorksLogic, GridColumnsAdaptToTheWidth)
{
    struct Case {
        double width;
        int count;
        double column;
    };
    // Columns are at least 160 wide with gaps of 16, and share the leftover width. At 1000, five
    // fit because 5 x 160 + 4 x 16 = 864 while six need 1040; each then gets (1000 - 64) / 5 =
    // 187.2. At 159 one column remains and keeps its 160.
    for (const Case& c : QList<Case>{{159, 1, 160}, {160, 1, 160}, {336, 2, 160}, {1000, 5, 187.2}, {2000, 11, 167.2727}}) {
        const GridColumns g = gridColumns(c.width);
        EXPECT_EQ(g.count, c.count) << c.width;
        EXPECT_NEAR(g.width, c.column, 0.001) << c.width;
    }
}

TEST(WorksLogic, MovingElementsKeepsTheCollectionConvention)
{
    const QList<QString> abcd = {"A", "B", "C", "D"};
    // The destination counts positions in the list before removal. Moving index 0 to 3 puts A in
    // front of D, so it ends up at index 2; a destination equal to the list's length, as in the
    // last case, appends.
    EXPECT_EQ(movedElements(abcd, {0}, 3), (QList<QString>{"B", "C", "A", "D"}));
    EXPECT_EQ(movedElements(abcd, {3}, 0), (QList<QString>{"D", "A", "B", "C"}));
    EXPECT_EQ(movedElements(abcd, {1}, 4), (QList<QString>{"A", "C", "D", "B"}));
}

TEST(WorksLogic, DropDestinationsOfTheWorkedExample)
{
    struct Case {
        QString dragged, target;
        bool insertion;
        double x;  // on a 200-point card
        int destination;
        QStringList order;
    };
    // Without insertion mode the direction decides: B dragged forward lands after D (4), D dragged
    // back lands before B (1), whatever x is. In insertion mode the card's half decides: x 50 of
    // 200 is leading, 150 is trailing, and exactly 100 counts as trailing.
    const QList<Case> cases = {
        {"B", "D", false, 150, 4, {"A", "C", "D", "B", "E"}},
        {"B", "D", true, 50, 3, {"A", "C", "B", "D", "E"}},
        {"B", "D", true, 150, 4, {"A", "C", "D", "B", "E"}},
        {"D", "B", false, 50, 1, {"A", "D", "B", "C", "E"}},
        {"D", "B", true, 50, 1, {"A", "D", "B", "C", "E"}},
        {"D", "B", true, 100, 2, {"A", "B", "D", "C", "E"}},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh state, because performing a drop clears the drag it holds.
        ReorderState state;
        state.draggingArtworkID = c.dragged;
        ReorderDropLogic logic(state, ids(abcde()), c.insertion);
        logic.entered(c.target, 200.0, c.x);
        EXPECT_TRUE(logic.updated(c.target, 200.0, c.x));
        // The insertion target is set only in insertion mode; otherwise the hovered card alone is
        // tracked.
        EXPECT_EQ(state.dropInsertionTarget.has_value(), c.insertion);
        const auto move = logic.perform(c.target);
        ASSERT_TRUE(move.has_value());
        EXPECT_EQ(move->destination, c.destination) << c.dragged.toStdString() << c.target.toStdString();
        EXPECT_EQ(ids(movedElements(abcde(), {move->from}, move->destination)), c.order);
        // The drop leaves nothing armed.
        EXPECT_FALSE(state.draggingArtworkID || state.dropTargetArtworkID || state.dropInsertionTarget);
    }
}

TEST(WorksLogic, DropSideWithoutWidthFollowsTheDirectionAndInvalidDragsMoveNothing)
{
    ReorderState state;
    state.draggingArtworkID = QStringLiteral("B");
    ReorderDropLogic logic(state, ids(abcde()), true);
    // With no width there is no half to test, so the drag direction decides: D lies after B and
    // gives trailing, even though x is 0.
    EXPECT_EQ(logic.side("D", std::nullopt, 0), InsertionSide::trailing);
    EXPECT_EQ(logic.side("A", 1.0, 0), InsertionSide::leading);

    // Onto itself: forbidden, and the drop clears the state.
    logic.entered("B", 200.0, 10);
    EXPECT_FALSE(logic.updated("B", 200.0, 10));
    EXPECT_FALSE(logic.perform("B").has_value());
    EXPECT_FALSE(state.draggingArtworkID.has_value());

    // Exiting one card leaves another card's target alone.
    state.draggingArtworkID = QStringLiteral("B");
    // The point at x 10 is in D's leading half, which fixes the target that must survive the exit
    // from C.
    logic.entered("D", 200.0, 10);
    logic.exited("C");
    EXPECT_EQ(state.dropTargetArtworkID, QStringLiteral("D"));
    EXPECT_EQ(state.dropInsertionTarget, (InsertionTarget{"D", InsertionSide::leading}));
}

TEST(WorksLogic, NeighbourShiftOpensTheGapWithinARow)
{
    const QStringList list = {"A", "B", "C", "D"};
    // A B C on the first row, D on the second.
    const QHash<QString, QRectF> frames = {{"A", QRectF(0, 0, 160, 250)},
                                           {"B", QRectF(176, 0, 160, 250)},
                                           {"C", QRectF(352, 0, 160, 250)},
                                           {"D", QRectF(0, 266, 160, 250)}};
    const InsertionTarget leadingB{"B", InsertionSide::leading};
    // The two cards beside the gap part by 5 each: B moves right and A, just before it, moves
    // left. Cards further away stay, and with the last argument true even the target does not
    // move.
    EXPECT_EQ(insertionShift("B", list, leadingB, frames, false), 5);
    EXPECT_EQ(insertionShift("A", list, leadingB, frames, false), -5);
    EXPECT_EQ(insertionShift("C", list, leadingB, frames, false), 0);
    EXPECT_EQ(insertionShift("B", list, leadingB, frames, true), 0);
    // The first card of a row: the last card of the row above stays.
    EXPECT_EQ(insertionShift("C", list, InsertionTarget{"D", InsertionSide::leading}, frames, false), 0);
    // The gap after C would also push D, but D's frame starts at y 266 rather than 0, so it is on
    // another row and stays.
    const InsertionTarget trailingC{"C", InsertionSide::trailing};
    EXPECT_EQ(insertionShift("C", list, trailingC, frames, false), -5);
    EXPECT_EQ(insertionShift("D", list, trailingC, frames, false), 0);
    // Without frames only the target moves.
    EXPECT_EQ(insertionShift("A", list, leadingB, {}, false), 0);
    EXPECT_EQ(insertionShift("B", list, leadingB, {}, false), 5);

    // The bar is centred in the 16-wide gap, 8 past B's right edge at 336, giving 344. Its height
    // is 160 times the square root of 2, not the frame's 250. A target without a frame gives no
    // placement.
    const auto bar = insertionIndicatorPlacement(InsertionTarget{"B", InsertionSide::trailing}, frames);
    ASSERT_TRUE(bar.has_value());
    EXPECT_DOUBLE_EQ(bar->centre.x(), 176 + 160 + 8);
    EXPECT_NEAR(bar->height, 226.274, 0.001);  // the thumbnail, not the badge row
    EXPECT_FALSE(insertionIndicatorPlacement(InsertionTarget{"Z", InsertionSide::leading}, frames));
}

TEST(WorksLogic, HoverCardStaysInsideTheGrid)
{
    const QHash<QString, QRectF> frames = {{"A", QRectF(0, 0, 160, 250)}, {"B", QRectF(700, 0, 160, 250)}};
    // No width known yet: the card's left edge.
    EXPECT_EQ(hoverMetaCardX(QRectF(700, 0, 160, 250), 300, 0, {}), 700);
    // Frames only: the rightmost edge is the grid width (860); right edges aligned.
    EXPECT_EQ(hoverMetaCardX(QRectF(700, 0, 160, 250), 300, 0, frames), 560);
    // With a known width of 1000, a 300-wide card starting at 0 already fits, so it keeps the
    // artwork's left edge.
    EXPECT_EQ(hoverMetaCardX(QRectF(0, 0, 160, 250), 300, 1000, frames), 0);
    // Wider than the grid: starts at 0.
    EXPECT_EQ(hoverMetaCardX(QRectF(100, 0, 160, 250), 310, 200, frames), 0);

    const QFont bold = kitFont(15, QFont::Bold);
    const QFont regular = kitFont(15);
    // The estimate is kept between 170 and 310: an artwork with nothing to show gets the lower
    // bound, and a title of 200 wide letters stops at the upper one.
    EXPECT_EQ(estimatedHoverMetaCardWidth(art("x"), ArtworkLayoutMode::artwork, UnitSystem::cm, bold, regular), 170);
    EXPECT_EQ(estimatedHoverMetaCardWidth(art("x", QString(200, QLatin1Char('W'))), ArtworkLayoutMode::artwork,
                                          UnitSystem::cm, bold, regular),
              310);
}

TEST(WorksLogic, DiffTellsOrderChangesFromEdits)
{
    QList<Artwork> before = abcde();
    QList<Artwork> edited = before;
    edited[2].title = QStringLiteral("new");
    const ArtworkListDiff edit = diffArtworks(before, edited);
    EXPECT_FALSE(edit.orderChanged);
    // An edit in place is reported by id, with the order flag left false.
    EXPECT_EQ(edit.changedIDs, QStringList{"C"});
    EXPECT_TRUE(diffArtworks(before, movedElements(before, {0}, 2)).orderChanged);
    // Dropping the first artwork counts as an order change too, so the flag covers a changed set
    // of ids and not just a rearrangement.
    EXPECT_TRUE(diffArtworks(before, before.mid(1)).orderChanged);
}
