// The works grid as it is seen and used: the hover card keeps its size and its rows
// through presses, resizes and edits; the drag preview shows the card's own picture; the
// cards are a list for the keyboard and for assistive technology; the empty page's add
// buttons take their width on the first show.

#include "WorksTestSupport.h"
#include "store/Thumbnails.h"
#include "common/ServiceProbes.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QEnterEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace quorvane;
using namespace quorvane::test;

namespace {

QStringList texts(const QList<QLabel*>& labels)
{
    QStringList out;
    for (QLabel* l : labels)
        out.append(l->text());
    return out;
}

}  // namespace

TEST_F(WorksViewTest, TheHoverCardKeepsItsSizeAndItsRowsThroughPressesResizesAndEdits)
{
    putArtworks(3);
    openView();
    WorksDesktopGrid* grid = view->grid();
    auto* first = grid->card(QStringLiteral("plain0"));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(first, &enter);
    settle();
    QWidget* card = grid->hoverMetaCard();

    // Every row shown at its full size, inside a card that holds them all.
    auto expectWhole = [&](const QStringList& rows) {
        ASSERT_TRUE(card->isVisible());
        const QList<QLabel*> labels = card->findChildren<QLabel*>();
        EXPECT_EQ(texts(labels), rows);
        int height = 0;
        for (QLabel* l : labels) {
            EXPECT_TRUE(l->isVisible()) << l->text().toStdString();
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
            EXPECT_GE(l->height(), l->sizeHint().height()) << l->text().toStdString();
            EXPECT_TRUE(card->rect().contains(l->geometry())) << l->text().toStdString();
            height += l->sizeHint().height();
        }
        EXPECT_GT(card->height(), height);
    };
    expectWhole({"Plain 0", "20 x 10 cm", "2020"});
    const QSize hovered = card->size();

    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    expectWhole({"Plain 0", "20 x 10 cm", "2020"});
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    expectWhole({"Plain 0", "20 x 10 cm", "2020"});
    view->resize(1000, 760);
    settle();
    expectWhole({"Plain 0", "20 x 10 cm", "2020"});
    EXPECT_EQ(card->size(), hovered);

    // An edit of the hovered artwork rebuilds the rows while the card is shown.
    store->updateArtwork(QStringLiteral("plain0"), [](Artwork& a) {
        a.title = QStringLiteral("A much longer title for the hovered artwork");
        a.medium = QStringLiteral("Oil on linen");
    });
    settle();
    expectWhole({"A much longer title for the hovered artwork", "Oil on linen", "20 x 10 cm", "2020"});
    EXPECT_GT(card->width(), hovered.width());

    // A description stored with other line breaks (a package keeps texts as they came) shows
    // each as a line of its own.
    store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    store->updateArtwork(QStringLiteral("plain0"), [](Artwork& a) {
        a.artworkText = QStringLiteral("One\vTwo\r\nThree\u2029Four");
    });
    settle();
    expectWhole({"A much longer title for the hovered artwork", "Oil on linen", "20 x 10 cm", "2020",
                 "One\nTwo\nThree\nFour"});
}

// A wheel scroll moves the cards under a still pointer: the hover card goes with the card that
// left the pointer, and the card now under it is the hovered one, before the mouse moves.
TEST_F(WorksViewTest, AWheelScrollUnderAStillPointerHoversTheCardNowUnderIt)
{
    putArtworks(12);
    openView(QSize(900, 420));
    WorksDesktopGrid* grid = view->grid();
    auto* scroll = qobject_cast<QAbstractScrollArea*>(grid->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "nothing to scroll";
    WorksDesktopGridCard* first = grid->card(QStringLiteral("plain0"));
    const QPoint pointer = first->mapToGlobal(first->rect().center());
    // The pointer leaves no window of a later test under it.
    const auto away = qScopeGuard([] { QCursor::setPos(-10000, -10000); });
    QTest::mouseMove(first, first->rect().center());
    settle();
    ASSERT_EQ(grid->hoveredArtworkID(), QStringLiteral("plain0"));
    ASSERT_TRUE(grid->hoverMetaCard()->isVisible());

    // Notch by notch to the end of the page, the pointer still: after each, the card under the
    // pointer is the hovered one, with the hover card below it, or none.
    QScrollBar* bar = scroll->verticalScrollBar();
    bool left = false;
    for (int notch = 0; notch < 40 && bar->value() < bar->maximum(); ++notch) {
        SCOPED_TRACE(notch);
        QWidget* at = QApplication::widgetAt(pointer);
        QWheelEvent wheel(at->mapFromGlobal(pointer), pointer, {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As the window system delivers it: to the widget under the pointer, which passes it
        // up to the scroll area.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(at, &wheel);
        settle();
        WorksDesktopGridCard* under = nullptr;
        for (QWidget* w = QApplication::widgetAt(pointer); w && !under; w = w->parentWidget())
            under = qobject_cast<WorksDesktopGridCard*>(w);
        left = left || under != first;
        for (const QString& id : grid->ids())
            EXPECT_EQ(grid->card(id)->isHovering(), grid->card(id) == under) << id.toStdString();
        if (!under) {
            EXPECT_FALSE(grid->hoveredArtworkID().has_value());
            EXPECT_FALSE(grid->hoverMetaCard()->isVisible());
            continue;
        }
        EXPECT_EQ(grid->hoveredArtworkID(), under->artwork().id);
        ASSERT_TRUE(grid->hoverMetaCard()->isVisible());
        EXPECT_EQ(grid->hoverMetaCard()->findChildren<QLabel*>().value(0)->text(), under->artwork().title);
        EXPECT_GE(grid->hoverMetaCard()->geometry().top(), under->geometry().bottom());
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(left) << "the first card never left the pointer";
}

TEST_F(WorksViewTest, ACardsThumbnailHasAVisibleEdgeInBothAppearances)
{
    putArtworks(1);
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(int(appearance));
        AppPalette::setAppearance(appearance);
        openView();
        WorksDesktopGridCard* card = view->grid()->card(QStringLiteral("plain0"));
        const QImage face = card->grab().toImage();
        // The middle of the thumbnail's top and left edges against the page behind them.
        const QColor background = AppPalette::background();
        for (const QPoint at : {QPoint(face.width() / 2, 0), QPoint(0, card->width())}) {
            const QColor edge = face.pixelColor(at);
            EXPECT_GT(std::abs(edge.red() - background.red()) + std::abs(edge.green() - background.green())
                          + std::abs(edge.blue() - background.blue()),
                      40);
        }
    }
}

TEST_F(WorksViewTest, TheFirstDragPreviewShowsThePictureTheCardShows)
{
    // No page thumbnail is made meanwhile: the cards show their images.
    for (int i = 0; i < 64; ++i) {
        bool granted = false;
        probe(store->thumbnails()).standalonePdfThumbLimiter()->acquire([&] { granted = true; });
        if (!granted)
            break;
    }
    addArtworks(2);
    openView();
    const QString id = order().at(1);
    WorksDesktopGridCard* card = view->grid()->card(id);
    ASSERT_TRUE(waitUntil([&] { return !card->thumb().image().isNull() && card->thumb().imageOpacity() >= 1; }));

    const QImage preview = view->grid()->dragPreview(id).toImage();
    ASSERT_FALSE(preview.isNull());
    // The thumbnail area of the preview: mostly the card's picture (dark cyan), at once.
    const QColor picture(Qt::darkCyan);
    const qreal dpr = preview.devicePixelRatio();
    const QRect area = QRect(18 * dpr, 18 * dpr, 116 * dpr, 160 * dpr);
    int drawn = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = preview.pixelColor(x, y);
            drawn += std::abs(c.red() - picture.red()) + std::abs(c.green() - picture.green())
                    + std::abs(c.blue() - picture.blue()) < 30;
        }
    }
    EXPECT_GT(drawn, area.width() * area.height() * 3 / 4);
    EXPECT_TRUE(view->grid()->dragPreview(QStringLiteral("unknown")).isNull());
}

TEST_F(WorksViewTest, ACardShowsItsNewPictureOnceTheImageIsReplaced)
{
    // No page thumbnail is made meanwhile: the card shows the image itself.
    for (int i = 0; i < 64; ++i) {
        bool granted = false;
        probe(store->thumbnails()).standalonePdfThumbLimiter()->acquire([&] { granted = true; });
        if (!granted)
            break;
    }
    addArtworks(1);
    openView();
    const QString id = order().at(0);
    WorksDesktopGridCard* card = view->grid()->card(id);
    // The middle of the thumbnail is about `color` (the stored image is a JPEG of it).
    const auto shows = [&](QColor color) {
        const QImage face = card->grab().toImage();
        const QColor c =
            face.pixelColor(face.width() / 2, int(card->width() / works::kA4PortraitRatio / 2 * face.devicePixelRatio()));
        return std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) + std::abs(c.blue() - color.blue())
            < 12;
    };
    ASSERT_TRUE(waitUntil([&] { return !card->thumb().image().isNull() && card->thumb().imageOpacity() >= 1; }));
    EXPECT_TRUE(shows(Qt::darkCyan));
    EXPECT_TRUE(shows(Qt::darkCyan));  // painted again from what it kept

    const QString before = card->thumb().viewKey();
    bool replaced = false;
    store->replaceArtworkImage(id, bytesOf(image("red.png", 20, 30, Qt::red)), [&] { replaced = true; });
    ASSERT_TRUE(waitUntil([&] {
        return replaced && card->thumb().viewKey() != before && card->thumb().loadedKey() == card->thumb().viewKey()
            && card->thumb().imageOpacity() >= 1;
    }));
    settle();
    EXPECT_TRUE(shows(Qt::red));
}

TEST_F(WorksViewTest, CardsAreOneTabStopArrowsMoveTheFocusAndSpaceOrReturnSelect)
{
    putArtworks(8);
    openView();
    QApplication::setActiveWindow(view.get());
    WorksDesktopGrid* grid = view->grid();
    auto cardAt = [&](int i) { return grid->card(QStringLiteral("plain%1").arg(i)); };
    auto focused = [] { return qobject_cast<WorksDesktopGridCard*>(QApplication::focusWidget()); };

    // Tab from the toolbar reaches the first card, not the scroll area, and leaves the grid
    // with the next Tab.
    find(QStringLiteral("works.selectMode"))->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 20 && !focused(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(QApplication::focusWidget()));
    }
    ASSERT_EQ(focused(), cardAt(0));
    QTest::keyClick(cardAt(0), Qt::Key_Tab);
    EXPECT_FALSE(focused());
    cardAt(0)->setFocus(Qt::TabFocusReason);

    // The card below is the one in the same column on the next row.
    const struct {
        Qt::Key key;
        std::function<bool(const QWidget* from, const QWidget* to)> landed;
    } moves[] = {
        {Qt::Key_Right, [&](const QWidget*, const QWidget* to) { return to == cardAt(1); }},
        {Qt::Key_Down,
         [](const QWidget* from, const QWidget* to) { return to->x() == from->x() && to->y() > from->y(); }},
        {Qt::Key_Up, [&](const QWidget*, const QWidget* to) { return to == cardAt(1); }},
        {Qt::Key_Left, [&](const QWidget*, const QWidget* to) { return to == cardAt(0); }},
        {Qt::Key_Left, [&](const QWidget*, const QWidget* to) { return to == cardAt(0); }},  // the first stays
        {Qt::Key_End, [&](const QWidget*, const QWidget* to) { return to == cardAt(7); }},
        {Qt::Key_Home, [&](const QWidget*, const QWidget* to) { return to == cardAt(0); }},
    };
    for (const auto& move : moves) {
        QWidget* from = focused();
        QTest::keyClick(from, move.key);
        ASSERT_TRUE(focused());
        EXPECT_TRUE(move.landed(from, focused())) << move.key;
    }

    // Space selects for the inspector; the item says so, with its position.
    QTest::keyClick(focused(), Qt::Key_Right);
    QTest::keyClick(focused(), Qt::Key_Right);
    QTest::keyClick(focused(), Qt::Key_Space);
    settle();
    EXPECT_EQ(store->worksInspectorArtworkID(), QStringLiteral("plain2"));
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(cardAt(2));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("Plain 2"));
    // The warning pill of an artwork without its image is read too; a complete one has none.
    EXPECT_EQ(item->text(QAccessible::Description), QStringLiteral("3 of 8, Incomplete"));
    store->updateArtwork(QStringLiteral("plain2"), [](Artwork& a) { a.imagePath = QStringLiteral("plain2.jpg"); });
    settle();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(cardAt(2))->text(QAccessible::Description),
              QStringLiteral("3 of 8"));
    EXPECT_TRUE(item->state().selectable);
    EXPECT_TRUE(item->state().selected);
    EXPECT_TRUE(item->state().focused);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(cardAt(1))->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(grid)->role(), QAccessible::List);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(grid)->text(QAccessible::Name), QStringLiteral("Artworks"));

    // In selection mode Return and Space toggle; the press action does what a click does.
    view->enterSelectionMode();
    settle();
    cardAt(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cardAt(2), Qt::Key_Return);
    EXPECT_EQ(view->selectedArtworkIDs(), QSet<QString>{QStringLiteral("plain2")});
    QTest::keyClick(cardAt(2), Qt::Key_Space);
    EXPECT_TRUE(view->selectedArtworkIDs().isEmpty());
    QAccessibleInterface* fifth = QAccessible::queryAccessibleInterface(cardAt(4));
    fifth->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(view->selectedArtworkIDs(), QSet<QString>{QStringLiteral("plain4")});
    settle();
    EXPECT_TRUE(fifth->state().selected);
}

// A screen reader reads the cards in the order the grid shows them, after renames, a move
// and a card hovered (raised above its neighbours), each with its own position.
TEST_F(WorksViewTest, AScreenReaderReadsTheCardsInTheGridsOrder)
{
    putArtworks(5);
    openView();
    WorksDesktopGrid* grid = view->grid();
    // What the screen reader reads: the grid's items, in its order.
    const auto heard = [&] {
        QStringList names;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            if (item->role() != QAccessible::ListItem)
                continue;
            // Its position, without the warning read after it.
            const QString position = item->text(QAccessible::Description).section(QStringLiteral(", "), 0, 0);
            names.append(item->text(QAccessible::Name) + QStringLiteral(" (") + position + QStringLiteral(")"));
            EXPECT_EQ(list->indexOfChild(item), i);
        }
        return names;
    };
    // What is shown: the cards row by row, each row from the left.
    const auto seen = [&] {
        QList<WorksDesktopGridCard*> cards = grid->findChildren<WorksDesktopGridCard*>();
        std::sort(cards.begin(), cards.end(), [](const QWidget* a, const QWidget* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        QStringList names;
        for (qsizetype i = 0; i < cards.size(); ++i)
            names.append(cards[i]->artwork().title + QStringLiteral(" (%1 of %2)").arg(i + 1).arg(cards.size()));
        return names;
    };
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"renamed", [&] {
             store->updateArtwork(QStringLiteral("plain1"), [](Artwork& a) { a.title = QStringLiteral("Nebel"); });
             store->updateArtwork(QStringLiteral("plain4"), [](Artwork& a) { a.title = QStringLiteral("Quadrat"); });
         }},
        {"the last moved second", [&] { store->moveArtworks({4}, 1); }},
        {"a card hovered", [&] {
             QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
             QCoreApplication::sendEvent(grid->card(QStringLiteral("plain0")), &enter);
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        settle();
        EXPECT_EQ(heard(), seen());
    }
    EXPECT_EQ(seen().value(1), QStringLiteral("Quadrat (2 of 5)"));
}

TEST_F(WorksViewTest, TheEmptyPagesAddButtonsTakeTheirWidthOnTheFirstShow)
{
    // As in the window: the screen is made inside a workspace already shown.
    QWidget workspace;
    auto* layout = new QVBoxLayout(&workspace);
    layout->setContentsMargins(0, 0, 0, 0);
    workspace.resize(1200, 800);
    workspace.show();
    settle();
    auto* works = new WorksView(model(), &workspace);
    layout->addWidget(works);
    works->show();
    settle();

    QWidget* page = works->findChild<QWidget*>(QStringLiteral("works.empty"));
    auto* add = works->findChild<QWidget*>(QStringLiteral("works.add"));
    auto* library = works->findChild<QWidget*>(QStringLiteral("works.addFromLibrary"));
    ASSERT_TRUE(page->isVisible());
    ASSERT_TRUE(add->isVisible());
    ASSERT_TRUE(library->isVisible());
    // Inside the page's insets of 20, the row is clamp(w - 48, 0, 560) wide and centred.
    for (int width : {1200, 620}) {
        SCOPED_TRACE(width);
        workspace.resize(width, 800);
        settle();
        const int row = std::clamp(page->width() - 40 - 48, 0, 560);
        EXPECT_EQ(row == 560, width == 1200);
        EXPECT_EQ(add->width(), (row - 10) / 2);
        EXPECT_EQ(library->width(), (row - 10) / 2);
        EXPECT_EQ(add->mapTo(page, QPoint()).x(), (page->width() - row) / 2);
    }
}

// An artwork two projects share has one page thumbnail file, laid out with each project's
// own layout: back in the first project its card never shows the other project's page.
TEST_F(WorksViewTest, ASharedArtworksCardShowsTheOpenProjectsPageAfterASwitch)
{
    addArtworks(1);
    const QString id = order().at(0);
    store->updateArtwork(id, [](Artwork& a) {
        a.title = QStringLiteral("Harbour");
        a.artworkText = QStringLiteral("Oil on linen, painted over three winters at the harbour. ").repeated(6);
    });
    openView();
    Thumbnails& thumbs = store->thumbnails();
    // The card shows the page made for the open project's layout (the refreshes wait on the
    // store's clock, moved on here).
    const auto pageShown = [&] {
        env.clock->advanceMs(100);
        const std::optional<QString> current = thumbs.currentArtworkThumbnailSignature(id, store->exportOptions().format);
        WorksDesktopGridCard* card = view->grid()->card(id);
        return card && current && store->artworkPdfThumbGeneratedSignatureByID().value(id) == *current
               && probe(thumbs).standalonePdfThumbTasks().isEmpty() && !card->thumb().image().isNull()
               && card->thumb().loadedKey() == card->thumb().viewKey();
    };
    ASSERT_TRUE(waitUntil(pageShown));
    const QImage alphaPage = view->grid()->card(id)->thumb().image();

    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    Task<QList<ReusableArtworkAsset>> library = store->libraryArtworks();
    ASSERT_TRUE(waitUntil([&] { return library.isFinished(); }));
    ASSERT_TRUE(library.result() && !library.result()->isEmpty());
    ASSERT_EQ(store->addArtworksFromLibrary({library.result()->first()}), 1);
    store->setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
    settle();
    ASSERT_TRUE(waitUntil(pageShown));
    const QImage betaPage = view->grid()->card(id)->thumb().image();
    ASSERT_NE(betaPage, alphaPage);

    ASSERT_TRUE(store->openProject(projectId));
    bool sawBeta = false;
    ASSERT_TRUE(waitUntil([&] {
        settle();
        if (WorksDesktopGridCard* card = view->grid()->card(id); card && card->thumb().image() == betaPage)
            sawBeta = true;
        return pageShown();
    }));
    EXPECT_FALSE(sawBeta);
    EXPECT_NE(view->grid()->card(id)->thumb().image(), betaPage);
}
