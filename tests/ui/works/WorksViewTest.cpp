// The works tab over a real store: picking and dropping files, the limit of 15, reorder
// by drag and drop, selection mode and the confirmations, replacement, the vault picker,
// and the faults of the import roads (one session at a time, project switches, stale
// drags, drop files).

#include "WorksTestSupport.h"

#include "common/RealDisplay.h"

#include "platform/RegularFile.h"
#include "rendering/ImageOptimizer.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/import/ImageFileReading.h"
#include "ui/works/vault/WorksFromQuorvanePicker.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/PopoverSelectors.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QListView>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include <sys/stat.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using Progress = WorksImportQueue::Progress;

// Callers compare two listings instead of expecting an empty one, so files already in the folder
// do not disturb a test. QDir sorts by name, which makes the lists comparable.
QStringList dropFiles()
{
    return QDir(works::dropFileFolder()).entryList({QStringLiteral("quorvane_drop_*.img")}, QDir::Files);
}

// Sends a drag enter and, when accepted, a drop of `mime` onto `target`; whether the drop
// was accepted.
bool dropOn(QWidget* target, QMimeData* mime, QPoint pos = QPoint(20, 20))
{
    QDragEnterEvent enter(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A widget that refuses the enter gets no drop in a real drag either, so the helper stops
    // here. The caller keeps `mime` and deletes it.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

}  // namespace

// The files differ in byte size, so comparing originalByteSize position by position proves the
// pick order as well as the number of artworks.
TEST_F(WorksViewTest, PickingThreeFilesAddsThreeArtworksInPickOrderWithProgress)
{
    openView();
    EXPECT_TRUE(shown(QStringLiteral("works.empty")));
    QObject listener;  // ends the connection with the test body
    QList<std::optional<Progress>> progress;
    QObject::connect(&queue(), &WorksImportQueue::importProgressChanged, &listener, [&] { progress.append(queue().importProgress()); });
    // Time has to stand still before the import starts. Otherwise the finished progress could
    // expire while waitIdle() is still running.
    interfaceTime::setManual(true);

    view->createNewArtworks();
    ASSERT_EQ(dialogs.open.size(), 1);
    EXPECT_TRUE(dialogs.open.first().multiple);
    const QStringList picked = {image("a.png", 30, 40), image("b.png", 50, 70), image("c.png", 70, 20)};
    dialogs.answerMany(picked);
    EXPECT_FALSE(view->pickerRequest().has_value());
    ASSERT_TRUE(waitIdle());
    settle();

    const auto& images = store->snapshot().artworks.images;
    ASSERT_EQ(images.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(images.at(i).originalByteSize, bytesOf(picked.at(i)).size()) << i;
    // An exact list: one start value, then one step for each file. No empty value may appear yet,
    // because the clock that clears the progress has not moved.
    EXPECT_EQ(progress, (QList<std::optional<Progress>>{Progress{0, 3}, Progress{1, 3}, Progress{2, 3}, Progress{3, 3}}));
    EXPECT_TRUE(shown(QStringLiteral("works.importProgress")));
    // The finished progress stays for 600: after 599 it is still there, and one more step clears
    // it.
    interfaceTime::advance(599);
    EXPECT_TRUE(queue().importProgress().has_value());
    interfaceTime::advance(1);
    EXPECT_FALSE(queue().importProgress().has_value());

    EXPECT_TRUE(shown(QStringLiteral("works.page")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("works.capacity"))->text(), QStringLiteral("3 / 15 artworks"));
    for (const Artwork& a : images)
        EXPECT_NE(view->grid()->card(a.id), nullptr);
    // The count on screen comes from memory; this one comes from a reload of the saved project.
    EXPECT_EQ(stored(projectId).artworks.images.size(), 3);
}

// With 13 artworks in place and a limit of 15, two of the five picks fit. The rest of the test
// checks how the full portfolio looks and how it treats a further drop.
TEST_F(WorksViewTest, ThePortfolioLimitClampsPicksShowsThePillAndTakesNoDrop)
{
    putArtworks(13);
    openView();
    view->createNewArtworks();
    QStringList five;
    for (int i = 0; i < 5; ++i)
        five.append(image(QStringLiteral("p%1.png").arg(i), 30 + i, 30));
    dialogs.answerMany(five);
    ASSERT_TRUE(waitIdle());
    settle();
    ASSERT_EQ(store->snapshot().artworks.images.size(), 15);
    // Index 14 is the last place, and it holds the second pick: 13 + 2 = 15. The picks are
    // therefore cut from the end, not from the start.
    EXPECT_EQ(store->snapshot().artworks.images.at(14).originalByteSize, bytesOf(five.at(1)).size());

    auto* pill = find<QLabel>(QStringLiteral("works.limitReached"));
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->isVisibleTo(view.get()));
    EXPECT_EQ(pill->text(), QStringLiteral("Limit reached \u00B7 15 artworks"));
    EXPECT_FALSE(shown(QStringLiteral("works.addRow")));
    // The store's limit text is not repeated under the pill.
    EXPECT_EQ(store->imageSizeWarning(), QStringLiteral("Limit reached: 15 artworks."));
    EXPECT_FALSE(shown(QStringLiteral("works.imageSizeWarning")));
    EXPECT_FALSE(shown(QStringLiteral("works.legacyArtworkOverflow")));

    // A drop of image data while full: accepted, nothing written, nothing added.
    const QStringList before = dropFiles();
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), bytesOf(image("full.png")));
    // Calls the view directly instead of sending drag events, so this covers the handling of the
    // drop itself. Comparing the drop files afterwards shows that the limit is checked before
    // anything is written.
    EXPECT_TRUE(view->performAddDrop(mime));
    delete mime;
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(dropFiles(), before);
    EXPECT_EQ(store->snapshot().artworks.images.size(), 15);

    // An older portfolio above the limit: the banner and the preserved pill.
    putArtworks(2);
    // putArtworks() does not go through the limit, so 15 + 2 gives 17, a state that picking cannot
    // reach. The surplus artworks are reported and kept, not cut.
    EXPECT_TRUE(shown(QStringLiteral("works.legacyArtworkOverflow")));
    EXPECT_TRUE(find(QStringLiteral("works.legacyArtworkOverflow"))->accessibleName().contains(QStringLiteral("17 artworks")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("works.legacyArtworkOverflowPill"))->text(), QStringLiteral("Preserved: 17 / 15"));
}

// A warning about artworks belongs to its project: Alpha's limit reached, then Beta created
// with two artworks and opened again: Beta shows no limit warning under its count.
TEST_F(WorksViewTest, TheLimitWarningStaysWithItsProject)
{
    putArtworks(13);
    openView();
    view->createNewArtworks();
    dialogs.answerMany({image("a.png", 31, 30), image("b.png", 32, 30), image("c.png", 33, 30)});
    ASSERT_TRUE(waitIdle());
    settle();
    ASSERT_EQ(store->snapshot().artworks.images.size(), 15);
    // The warning must really be set for Alpha at this point, or the checks on Beta below would
    // pass without proving anything.
    ASSERT_EQ(store->imageSizeWarning(), QStringLiteral("Limit reached: 15 artworks."));

    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    settle();
    // Goes through the store's own way of adding, which has to leave Beta without a warning: 2 of
    // 15 places are taken.
    addArtworks(2);
    EXPECT_EQ(find<QLabel>(QStringLiteral("works.capacity"))->text(), QStringLiteral("2 / 15 artworks"));
    EXPECT_FALSE(shown(QStringLiteral("works.imageSizeWarning")));
    EXPECT_EQ(store->imageSizeWarning(), QString());

    // Alpha is full, so passing through it and back checks that opening a project does not carry a
    // warning over to the next one.
    ASSERT_TRUE(store->openProject(projectId));
    settle();
    ASSERT_TRUE(store->openProject(beta));
    settle();
    EXPECT_EQ(find<QLabel>(QStringLiteral("works.capacity"))->text(), QStringLiteral("2 / 15 artworks"));
    EXPECT_FALSE(shown(QStringLiteral("works.imageSizeWarning")));
}

// Covers both kinds of payload the panel takes, a file address and raw image data, then two it has
// to refuse at the drag enter.
TEST_F(WorksViewTest, DroppedFilesAndImageDataBecomeArtworksAndDropFilesGo)
{
    openView();
    auto* panel = find(QStringLiteral("works.add"));
    ASSERT_NE(panel, nullptr);
    // Taken before the first drop, so that the later comparison catches a drop file left behind by
    // this test.
    const QStringList before = dropFiles();

    auto* urls = new QMimeData;
    urls->setUrls({QUrl::fromLocalFile(image("dropped.png", 60, 40))});
    EXPECT_TRUE(dropOn(panel, urls));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytesOf(image("browser.png", 45, 45)));
    EXPECT_TRUE(dropOn(panel, data));
    // The image data is written to its drop file off the interface thread first.
    ASSERT_TRUE(waitUntil([&] { return store->snapshot().artworks.images.size() == 2; }));
    // The count reaches two as soon as both artworks are in the snapshot; image preparations may
    // still be running then, so idleness is awaited separately.
    ASSERT_TRUE(waitIdle());
    // The drop file was read, then deleted.
    EXPECT_EQ(dropFiles(), before);

    // Refused at once: text only, and a FIFO (never opened, so nothing waits on it).
    auto* text = new QMimeData;
    text->setText(QStringLiteral("hello"));
    EXPECT_FALSE(dropOn(panel, text));
    const QString fifo = files.filePath(QStringLiteral("pipe.png"));
    // The name ends in .png, so the refusal has to come from the kind of file and not from its
    // extension. Opening a FIFO for reading would block until some writer opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto* pipe = new QMimeData;
    pipe->setUrls({QUrl::fromLocalFile(fifo)});
    EXPECT_FALSE(dropOn(panel, pipe));
    // Checked without waiting: a refused drop must not have queued anything.
    EXPECT_FALSE(queue().isBusy());
    delete urls;
    delete data;
    delete text;
    delete pipe;
}

// The second call comes while the first import may still be under way, with no event loop in
// between. The recorded progress shows whether the two sessions overlapped.
TEST_F(WorksViewTest, TwoQuickImportsRunOneAfterTheOtherAndBothAreSaved)
{
    openView();
    QObject listener;  // ends the connection with the test body
    QList<std::optional<Progress>> progress;
    QObject::connect(&queue(), &WorksImportQueue::importProgressChanged, &listener, [&] { progress.append(queue().importProgress()); });
    view->processFinderImagePaths({image("one.png", 30, 30)});
    view->processFinderImagePaths({image("two.png", 31, 30), image("three.png", 32, 30)});
    ASSERT_TRUE(waitIdle());
    // The second session opened only after the first had ended.
    ASSERT_GE(progress.size(), 5);
    // The totals tell the sessions apart: 1 for the first call, 2 for the second. If they
    // overlapped, {0, 2} would come before {1, 1}. Time runs normally here, so an empty value may
    // follow the fifth entry; mid() leaves it out.
    EXPECT_EQ(progress.mid(0, 5), (QList<std::optional<Progress>>{Progress{0, 1}, Progress{1, 1}, Progress{0, 2},
                                                                    Progress{1, 2}, Progress{2, 2}}));
    // Both are needed: the session must report nothing unsaved, and a reload must find 1 + 2 = 3
    // artworks.
    EXPECT_FALSE(store->artworkImportSessionHasUnsavedAdds());
    EXPECT_EQ(stored(projectId).artworks.images.size(), 3);
}

// The project is switched from inside the progress signal, at the moment when one of three files
// has been added. That fixes the point of interruption without relying on timing.
TEST_F(WorksViewTest, AnImportStopsWhenAnotherProjectOpensAndKeepsWhatItAdded)
{
    openView();
    QObject listener;  // ends the connection with the test body
    bool switched = false;
    QObject::connect(&queue(), &WorksImportQueue::importProgressChanged, &listener, [&] {
        if (!switched && queue().importProgress() == Progress{1, 3}) {
            // Set before the switch, so that a progress signal raised during createProject()
            // cannot create a second project.
            switched = true;
            ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
        }
    });
    view->processFinderImagePaths({image("x1.png", 30, 30), image("x2.png", 31, 30), image("x3.png", 32, 30)});
    ASSERT_TRUE(waitIdle());
    // Guards the checks below: had the progress never been {1, 3}, the switch would not have
    // happened and they would test an ordinary import.
    ASSERT_TRUE(switched);
    EXPECT_NE(store->project().id, projectId);
    // The two remaining files must not land in the project that is now open.
    EXPECT_TRUE(store->snapshot().artworks.images.isEmpty());
    // Alpha is no longer open, so its one artwork is read from its saved state.
    EXPECT_EQ(stored(projectId).artworks.images.size(), 1);
}

// Uses the same interruption as the test before, with four files, but looks at the derivatives
// prepared in advance. Those of files that never reach the store have to be released.
TEST_F(WorksViewTest, FilesReadAheadOfTheStoreLeaveNoDerivativeBehind)
{
    openView();
    QObject listener;  // ends the connection with the test body
    bool switched = false;
    QObject::connect(&queue(), &WorksImportQueue::importProgressChanged, &listener, [&] {
        if (!switched && queue().importProgress() == Progress{1, 4}) {
            switched = true;
            ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
        }
    });
    // The later files were read and their derivatives begun before the import stopped.
    view->processFinderImagePaths(
        {image("y1.png", 30, 30), image("y2.png", 31, 30), image("y3.png", 32, 30), image("y4.png", 33, 30)});
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(switched);
    EXPECT_EQ(stored(projectId).artworks.images.size(), 1);
    // The count belongs to a shared object, not to this store, so a derivative left here would
    // outlast the test.
    EXPECT_EQ(DerivativesAhead::shared().count(), 0);

    // Two places left of fifteen: the files beyond them are neither read nor prepared.
    putArtworks(13);
    view->processFinderImagePaths({image("z1.png", 40, 30), image("z2.png", 41, 30), image("z3.png", 42, 30)});
    ASSERT_TRUE(waitIdle());
    // Beta is the open project and was empty: 13 put in directly plus z1 and z2 make 15, and z3 is
    // left out.
    EXPECT_EQ(store->snapshot().artworks.images.size(), 15);
    EXPECT_EQ(DerivativesAhead::shared().count(), 0);
}

// Two replacements of the same artwork are requested before either is answered. Each gets its own
// request id, and the image that remains must belong to the later one.
TEST_F(WorksViewTest, TheNewerOfTwoReplacementsWins)
{
    addArtworks(1);
    openView();
    const Artwork artwork = store->snapshot().artworks.images.first();
    view->requestReplaceArtwork(artwork);
    ASSERT_TRUE(view->pickerRequest() && view->pickerRequest()->replaceArtworkID == artwork.id);
    const QUuid firstRequest = view->pickerRequest()->id;
    view->requestReplaceArtwork(artwork);
    EXPECT_NE(view->pickerRequest()->id, firstRequest);
    ASSERT_EQ(dialogs.open.size(), 2);
    // A replacement takes one file, unlike adding, where the dialog allows several.
    EXPECT_FALSE(dialogs.open.first().multiple);
    // The older image has 90000 pixels against 7200 for the newer one, so it can take longer to
    // prepare and finish last. The order of the requests has to decide, not the order in which the
    // work ends.
    const QString older = image("older.png", 300, 300, Qt::red);
    const QString newer = image("newer.png", 80, 90, Qt::blue);
    dialogs.answerMany({older});
    dialogs.answerMany({newer});
    EXPECT_FALSE(view->contextReplaceArtworkID().has_value());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(store->snapshot().artworks.images.first().originalByteSize, bytesOf(newer).size());

    // A file over the limit: the artwork keeps its image.
    queue().setReader([](const QString& path) { return readRegularFile(path, 10); });
    view->requestReplaceArtwork(artwork);
    dialogs.answerMany({older});
    ASSERT_TRUE(waitIdle());
    // Still the size of `newer`: a failed read must not clear or change the image that is there.
    EXPECT_EQ(store->snapshot().artworks.images.first().originalByteSize, bytesOf(newer).size());
}

TEST_F(WorksViewTest, ReorderByDragEventsAndNoStaleDragAfterADragThatEndedOutside)
{
    putArtworks(3);  // plain0 plain1 plain2
    openView();
    WorksDesktopGrid* grid = view->grid();
    // Three quarters across the card, so clearly in its right half. For a card at left 100 with
    // width 200 this gives x = 250, where the middle is about 200.
    auto centreRight = [&](const QString& id) {
        const QRect g = grid->card(id)->geometry();
        return QPoint(g.left() + g.width() * 3 / 4, g.center().y());
    };
    // Plays enter, move and drop in the order Qt sends them, and returns false as soon as the
    // enter is refused.
    auto drag = [&](QMimeData* mime, const QString& target) {
        const QPoint pos = centreRight(target);
        QDragEnterEvent enter(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &move);
        QDropEvent drop(QPointF(pos), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &drop);
        return drop.isAccepted();
    };

    // plain0 onto the right half of plain2 (portfolio: insertion after it).
    QMimeData* mime = grid->beginReorderDrag(QStringLiteral("plain0"));
    {
        // Sent step by step instead of through `drag`, so that the insertion indicator can be
        // checked between enter and drop.
        const QPoint pos = centreRight(QStringLiteral("plain2"));
        QDragEnterEvent enter(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &enter);
        ASSERT_TRUE(enter.isAccepted());
        EXPECT_TRUE(grid->insertionIndicator()->isVisible());
        // Insertion after plain2 puts the indicator beyond that card's right edge.
        EXPECT_GT(grid->insertionIndicator()->x(), grid->card(QStringLiteral("plain2"))->geometry().right());
        QDropEvent drop(QPointF(pos), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    // The drag is ended before its data is deleted. The test owns the data that beginReorderDrag()
    // returned.
    grid->endReorderDrag();
    delete mime;
    settle();
    // Taking plain0 out leaves plain1 and plain2, and inserting it after plain2 puts it last.
    EXPECT_EQ(order(), (QStringList{"plain1", "plain2", "plain0"}));
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(store->snapshot().artworks.images.at(i).sortIndex, i);
    EXPECT_FALSE(grid->insertionIndicator()->isVisible());
    EXPECT_EQ(stored(projectId).artworks.images.at(2).id, QStringLiteral("plain0"));

    // A drag that ended outside every card leaves nothing armed: a text drop from another
    // program, or our own type with another id, moves nothing.
    QMimeData* stale = grid->beginReorderDrag(QStringLiteral("plain1"));
    grid->endReorderDrag();
    EXPECT_FALSE(grid->reorderState().draggingArtworkID.has_value());
    // The data still carries the id of plain1, but no drag is active any more. The payload alone
    // is not enough to move a card.
    EXPECT_FALSE(drag(stale, QStringLiteral("plain0")));
    delete stale;
    QMimeData text;
    text.setText(QStringLiteral("plain1"));
    // The text is a valid artwork id, yet it comes as plain text and not as the grid's own type.
    EXPECT_FALSE(drag(&text, QStringLiteral("plain0")));
    QMimeData* other = grid->beginReorderDrag(QStringLiteral("plain2"));
    // Here a drag is active, for plain2, while the payload names plain1. The two have to agree
    // before the grid accepts the drag.
    other->setData(QString::fromLatin1(works::kArtworkIdMimeType), QByteArray("plain1"));
    EXPECT_FALSE(drag(other, QStringLiteral("plain0")));
    grid->endReorderDrag();
    delete other;
    EXPECT_EQ(order(), (QStringList{"plain1", "plain2", "plain0"}));
}

// A card dragged with the mouse straight onto another, never leaving the grid: the drag enters
// the grid over the dragged card itself, where no drop can be, and still reorders, forward and
// back, on screen and in the database.
TEST_F(WorksViewTest, ACardDraggedWithTheMouseStraightOntoAnotherReorders)
{
    QUORVANE_RUN_ON_AN_X_SERVER()
    putArtworks(4);  // plain0 plain1 plain2 plain3
    openView();
    ASSERT_TRUE(waitUntil([&] { return view->windowHandle()->isExposed(); }));
    WorksDesktopGrid* grid = view->grid();
    // The cards as the screen shows them, row by row.
    const auto onScreen = [&] {
        // Starts from the store's ids but orders them by geometry, top first and then left. A card
        // at top 0, left 300 comes before one at top 200, left 0. This catches a grid that did not
        // follow the new order.
        QStringList ids = order();
        std::sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
            const QRect ga = grid->card(a)->geometry();
            const QRect gb = grid->card(b)->geometry();
            return std::pair(ga.top(), ga.left()) < std::pair(gb.top(), gb.left());
        });
        return ids;
    };
    // From the middle of `dragged` to a quarter (or three quarters) across `target`.
    const auto drag = [&](const QString& dragged, const QString& target, double across) {
        const QPoint from = grid->card(dragged)->geometry().center();
        // Qt starts a drag only once the pointer has moved by the start distance. Three times that
        // distance is clearly enough; with a distance of 10 it is 30 pixels.
        const QPoint start = from + QPoint(3 * QApplication::startDragDistance(), 0);
        // The end point is passed as a function, so it is worked out from the target's geometry
        // when dragWithMouse() asks for it, in window coordinates.
        return dragWithMouse(grid, from, start, grid, [=] {
            const QRect g = grid->card(target)->geometry();
            return grid->mapTo(grid->window(), QPoint(g.left() + int(g.width() * across), g.center().y()));
        });
    };
    // The moves build on each other. The first turns 0 1 2 3 into 3 0 1 2; the second takes plain3
    // from the front and puts it behind plain2, which restores 0 1 2 3. A quarter across means
    // before the target, three quarters means after it.
    const struct {
        const char* name;
        QString dragged;
        QString target;
        double across;
        QStringList expected;
    } moves[] = {
        {"the last before the first", QStringLiteral("plain3"), QStringLiteral("plain0"), 0.25,
         {"plain3", "plain0", "plain1", "plain2"}},
        {"the first after the last", QStringLiteral("plain3"), QStringLiteral("plain2"), 0.75,
         {"plain0", "plain1", "plain2", "plain3"}},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        ASSERT_TRUE(drag(move.dragged, move.target, move.across)) << "no drag started";
        settle();
        EXPECT_EQ(order(), move.expected);
        EXPECT_EQ(onScreen(), move.expected);
        QStringList kept;
        // Third view of the same order, after the store and the screen: what a reload of the
        // project gives.
        for (const Artwork& a : stored(projectId).artworks.images)
            kept.append(a.id);
        EXPECT_EQ(kept, move.expected);
        // A finished drag must leave no id behind, or the next one would start from a stale state.
        EXPECT_FALSE(grid->reorderState().draggingArtworkID.has_value());
    }
}

// Follows one grid through its two click modes and then through both ways of deleting. The steps
// share state, so each relies on the artworks and the selection left by the one before.
TEST_F(WorksViewTest, ClicksSelectForTheInspectorOrToggleInSelectionModeAndDeletionsAskFirst)
{
    putArtworks(5);
    openView();
    // The look of a toggled card is overridden for a while. With time standing still, the checks
    // can look at it before and after that period.
    interfaceTime::setManual(true);
    WorksDesktopGrid* grid = view->grid();
    auto card = [&](int i) { return grid->card(QStringLiteral("plain%1").arg(i)); };

    QTest::mouseClick(card(1), Qt::LeftButton);
    EXPECT_EQ(store->worksInspectorArtworkID(), QStringLiteral("plain1"));
    EXPECT_TRUE(card(1)->state().isSelected);

    // Selection mode: clicks toggle, the inspector is cleared, Select all comes and goes.
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("works.selectMode")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view->isSelectionModeActive());
    EXPECT_FALSE(store->worksInspectorArtworkID().has_value());
    EXPECT_FALSE(shown(QStringLiteral("works.units")));
    // Selection mode offers no menu on a card, so callers of buildContextMenu() have to expect
    // null.
    EXPECT_EQ(card(0)->buildContextMenu(), nullptr);
    for (int i : {0, 2, 4})
        QTest::mouseClick(card(i), Qt::LeftButton);
    // A second click on the same card takes it out again: 0, 2, 4 and then 4 leaves 0 and 2.
    QTest::mouseClick(card(4), Qt::LeftButton);
    // The toggled look shows at once, before the override ends.
    EXPECT_FALSE(card(4)->state().isSelected);
    // Once the override has ended, the real selection has to agree with what was shown.
    interfaceTime::advance(220);
    EXPECT_EQ(view->selectedArtworkIDs(), (QSet<QString>{"plain0", "plain2"}));
    EXPECT_EQ(find<QLabel>(QStringLiteral("works.selectionCount"))->text(), QStringLiteral("2 artworks selected"));
    EXPECT_TRUE(shown(QStringLiteral("works.selectAll")));

    // Cancelled confirmation: nothing changes.
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("works.deleteSelection")), Qt::LeftButton);
    auto* box = find<QMessageBox>(QStringLiteral("works.deleteSelectionConfirm"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Delete selected artworks?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("This will remove the selected artworks from this project only."));
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("works.deleteSelectionConfirm.cancel")), Qt::LeftButton);
    settle();
    EXPECT_EQ(store->snapshot().artworks.images.size(), 5);
    // Cancelling keeps the mode, so the same two artworks are still selected for the next attempt.
    EXPECT_TRUE(view->isSelectionModeActive());

    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("works.deleteSelection")), Qt::LeftButton);
    // Looked up again, because this is a new request after the first box was answered.
    box = find<QMessageBox>(QStringLiteral("works.deleteSelectionConfirm"));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("works.deleteSelectionConfirm.delete")), Qt::LeftButton);
    settle();
    // plain0 and plain2 are gone. Unlike a cancel, a deletion also ends the selection mode and
    // empties the selection.
    EXPECT_EQ(order(), (QStringList{"plain1", "plain3", "plain4"}));
    EXPECT_FALSE(view->isSelectionModeActive());
    EXPECT_TRUE(view->selectedArtworkIDs().isEmpty());

    // One artwork from its card's menu; Escape is a cancel.
    QTest::mouseClick(card(3), Qt::LeftButton);
    EXPECT_EQ(store->worksInspectorArtworkID(), QStringLiteral("plain3"));
    // Triggers the menu's action without opening the menu. The caller owns the menu and deletes
    // it; the request it made lives on in the view.
    auto requestDelete = [&] {
        QMenu* menu = card(3)->buildContextMenu();
        ASSERT_NE(menu, nullptr);
        menu->findChild<QAction*>(QStringLiteral("works.card.delete"))->trigger();
        delete menu;
    };
    requestDelete();
    box = find<QMessageBox>(QStringLiteral("works.deleteConfirm"));
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    // Escape has to withdraw the pending request too, not just close the box.
    EXPECT_FALSE(view->contextDeleteArtworkID().has_value());
    EXPECT_EQ(store->snapshot().artworks.images.size(), 3);
    requestDelete();
    box = find<QMessageBox>(QStringLiteral("works.deleteConfirm"));
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("works.deleteConfirm.delete")), Qt::LeftButton);
    settle();
    EXPECT_EQ(order(), (QStringList{"plain1", "plain4"}));
    // plain3 was the artwork in the inspector, so deleting it must clear that id as well.
    EXPECT_FALSE(store->worksInspectorArtworkID().has_value());
    EXPECT_EQ(stored(projectId).artworks.images.size(), 2);
}

// Compares paint counts before and after a change to one title. With 15 cards, a repaint of the
// whole grid would show up on the 14 others.
TEST_F(WorksViewTest, AnEditRepaintsOnlyTheCardOfThatArtwork)
{
    putArtworks(15);
    openView();
    // Every card repaints when its thumbnail load comes back: the baseline follows them.
    ASSERT_TRUE(waitUntil([] { return ArtworkThumbnailCache::shared().loadsInFlight() == 0; }));
    settle();
    QHash<QString, qint64> paints;
    // Counts are compared with this baseline and not with fixed numbers, since how often a card
    // was painted while opening is not determined.
    for (const QString& id : view->grid()->ids())
        paints.insert(id, view->grid()->card(id)->paintCount);
    store->updateArtwork(QStringLiteral("plain4"), [](Artwork& a) { a.title = QStringLiteral("Renamed"); });
    settle();
    for (const QString& id : view->grid()->ids()) {
        if (id == QStringLiteral("plain4"))
            EXPECT_GT(view->grid()->card(id)->paintCount, paints.value(id));
        else
            EXPECT_EQ(view->grid()->card(id)->paintCount, paints.value(id)) << id.toStdString();
    }
    // The new title has to reach the accessible name too, not just the painted card.
    EXPECT_EQ(view->grid()->card(QStringLiteral("plain4"))->accessibleName(), QStringLiteral("Renamed"));
}

TEST_F(WorksViewTest, TheCountPillRestsOnceItIsPaintedUntilItsTextChanges)
{
    putArtworks(3);
    openView();
    auto* pill = find<QLabel>(QStringLiteral("works.capacity"));
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(pill->isVisibleTo(view.get()));
    // Counts paint events and returns false, so the label still paints itself. It is destroyed
    // before TearDown destroys the label; Qt then drops it from the label's filters.
    struct PaintCount : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } paints;
    pill->installEventFilter(&paints);
    // repaint() paints at once, without the event loop, so the count must be exactly 1 on the next
    // line.
    pill->repaint();
    ASSERT_EQ(paints.count, 1);
    // Painting asks for no further paint: an idle screen stays idle.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 1);

    putArtworks(1);
    EXPECT_EQ(pill->text(), QStringLiteral("4 / 15 artworks"));
    // A new text may cause more than one paint, so the test asks for at least one more and takes
    // the count reached as the new baseline.
    const int afterChange = paints.count;
    EXPECT_GT(afterChange, 1);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, afterChange);
}

// The picker is built directly, with the library's artworks as content, and two callbacks record
// what it reports: one for cancelling, one for the ticked ids.
TEST_F(WorksViewTest, TheVaultPickerOffersTheArtworksOfOtherProjectsAndReportsTheTickedOnes)
{
    addArtworks(3);
    const QStringList alpha = order();
    store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    ASSERT_FALSE(store->snapshot().documents.isEmpty());

    QStringList added;
    bool cancelled = false;
    const Task<QList<ReusableArtworkAsset>> library = store->libraryArtworks();
    // The result is dereferenced below, so the task has to be finished first.
    ASSERT_TRUE(waitUntil([&] { return library.isFinished(); }));
    WorksFromQuorvanePicker::Content content;
    for (const ReusableArtworkAsset& asset : *library.result())
        content.artworks.append(asset.artwork);
    content.addLabel = QStringLiteral("Add");
    WorksFromQuorvanePicker picker(*store, {[&] { cancelled = true; }, [&](const QStringList& ids) { added = ids; }});
    picker.setContent(content);
    picker.resize(700, 500);
    picker.show();
    QCoreApplication::processEvents();
    auto* add = picker.findChild<QAbstractButton*>(QStringLiteral("works.vaultPicker.add"));
    ASSERT_NE(add, nullptr);
    // Nothing is ticked yet, so there is nothing to add.
    EXPECT_FALSE(add->isEnabled());
    auto* list = picker.findChild<QListView*>(QStringLiteral("works.vaultPicker.list"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), alpha.size());
    for (int i = 0; i < alpha.size(); ++i)
        EXPECT_EQ(list->model()->index(i, 0).data(Qt::UserRole + 1).toString(), QStringLiteral("works.vaultPicker.artwork.") + alpha.at(i));
    // Clicks go to the viewport, because that is the widget of an item view that receives them. An
    // empty rectangle means the row has no place on screen, and a click on its centre would prove
    // nothing.
    auto click = [&](int i) {
        const QRect row = picker.rowRect(alpha.at(i));
        ASSERT_FALSE(row.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    };
    // Rows 0 and 2 are clicked once, row 1 twice. The second click takes its tick away again,
    // which leaves 0 and 2.
    click(0);
    click(2);
    click(1);
    click(1);
    EXPECT_EQ(list->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    // Compared as sets, so the order in which the picker reports the ids is left open.
    EXPECT_EQ(QSet<QString>(added.begin(), added.end()), (QSet<QString>{alpha.at(0), alpha.at(2)}));

    // Sent to the picker itself, which has to report a cancel through its own callback.
    QTest::keyClick(&picker, Qt::Key_Escape);
    EXPECT_TRUE(cancelled);
}

// A screen reader reads each row of the vault picker as the row shows it: an untitled artwork
// by its other lines, never by its id, and one that shows no text at all as the grid names an
// untitled card, in the interface language.
TEST_F(WorksViewTest, TheVaultPickerReadsEachRowAsItShowsIt)
{
    // French makes the fallback name differ from an English one, so the last row shows whether the
    // language is respected.
    store->setUiLanguage(QStringLiteral("fr"));
    const auto artwork = [](const char* id, const char* title, const char* medium, const char* year) {
        Artwork a;
        a.id = QString::fromLatin1(id);
        a.title = QString::fromUtf8(title);
        a.medium = QString::fromUtf8(medium);
        a.year = QString::fromUtf8(year);
        return a;
    };
    WorksFromQuorvanePicker::Content content;
    content.artworks = {artwork("AD8F15AC-1", "Nocturne", "Huile sur toile", "2021"),
                        artwork("AD8F15AC-2", "  ", "Encre", "2019"), artwork("AD8F15AC-3", "", " ", "")};
    // Height comes first in the spoken size: 50 high and 40 wide is read as "50 x 40 cm".
    content.artworks[1].artworkHeight = QStringLiteral("50");
    content.artworks[1].artworkWidth = QStringLiteral("40");
    WorksFromQuorvanePicker picker(*store, {[] {}, [](const QStringList&) {}});
    picker.setContent(content);
    picker.resize(700, 500);
    picker.show();
    QCoreApplication::processEvents();
    auto* list = picker.findChild<QListView*>(QStringLiteral("works.vaultPicker.list"));
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->childCount(), 3);
    // A title or medium made of spaces counts as empty. The second row therefore begins with its
    // medium, and the third has no text left and is named by its position: index 2 gives number 3.
    const QStringList expected{QStringLiteral("Nocturne, Huile sur toile, 2021"),
                               QStringLiteral("Encre, 50 x 40 cm, 2019"), QStringLiteral("Œuvre 3")};
    for (int i = 0; i < rows->childCount(); ++i)
        EXPECT_EQ(rows->child(i)->text(QAccessible::Name), expected.at(i)) << i;
}

// The vault entry depends on the project having documents. The test opens the menu with them and
// again after removing them, then moves on to the unit selector.
TEST_F(WorksViewTest, TheAddMenuOffersTheVaultWithADocumentAndTheUnitSelectorWritesTheStore)
{
    openView();
    bool posted = false;
    // The menu entry only posts a notification, so an observer is what shows that it was
    // triggered.
    NotificationCenter::defaultCenter().addObserver(notification::openVaultArtworkPanel, view.get(),
                                                    [&](const QVariant&) { posted = true; });
    ASSERT_FALSE(store->snapshot().documents.isEmpty());
    QMenu* menu = view->openAddMenu();
    ASSERT_NE(menu->findChild<QAction*>(QStringLiteral("works.add_choice.vault")), nullptr);
    menu->findChild<QAction*>(QStringLiteral("works.add_choice.vault"))->trigger();
    EXPECT_TRUE(posted);
    menu->close();
    EXPECT_TRUE(shown(QStringLiteral("works.addFromLibrary")));

    probe(*store).publishSnapshot([](StudioSnapshot& s) { s.documents.clear(); });
    settle();
    // The menu is opened anew, since the entries are checked against the state at opening.
    menu = view->openAddMenu();
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("works.add_choice.vault")), nullptr);
    menu->findChild<QAction*>(QStringLiteral("works.add_choice.create"))->trigger();
    menu->close();
    ASSERT_EQ(dialogs.open.size(), 1);
    EXPECT_TRUE(dialogs.open.first().multiple);
    // An empty answer stands for a cancelled dialog. The pending request must be cleared all the
    // same, or it would stay behind for the next pick.
    dialogs.answerMany({});
    EXPECT_FALSE(view->pickerRequest().has_value());
    EXPECT_FALSE(shown(QStringLiteral("works.addFromLibrary")));

    auto* units = find<PopoverValueSelector>(QStringLiteral("works.units"));
    ASSERT_NE(units, nullptr);
    units->choose(QVariant::fromValue(int(UnitSystem::in)));
    // Checked before settle(): the choice has to reach the store at once, while the name the
    // selector shows is read after the view has refreshed.
    EXPECT_EQ(store->snapshot().artworks.unit, UnitSystem::in);
    settle();
    EXPECT_EQ(units->shownName(units->selection()), QStringLiteral("Unit: Inches"));
}
