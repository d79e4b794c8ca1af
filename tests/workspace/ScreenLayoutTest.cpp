// Screens of the real window laid out as drawn: the studio dashboard below its top bar, Save PDF
// at the export sheet's trailing edge, and the sidebar's rows with their titles whole.

#include "ShellTestSupport.h"

#include "ui/portfolio/PortfolioExportSheetView.h"
#include "workspace/WorkspaceSidebarView.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLabel>

namespace quorvane::test {
namespace {

class ScreenLayout : public ShellTest {
protected:
    void TearDown() override
    {
        store().setUiLanguage(QStringLiteral("en"));
        ShellTest::TearDown();
    }
    // A widget's top and bottom edges in the window.
    int topOf(const QWidget* widget) { return widget->mapTo(window.get(), QPoint(0, 0)).y(); }
    int bottomOf(const QWidget* widget) { return widget->mapTo(window.get(), QPoint(0, widget->height())).y(); }
};

// Studio with the inspector closed, the inspector opened on Works (Studio's width changes
// while it is hidden), back to Studio: the dashboard starts below the top bar, its first
// caption shown.
TEST_F(ScreenLayout, TheDashboardStartsBelowTheTopBarAfterAWidthChangeOnAnotherTab)
{
    click(QStringLiteral("sidebar.studio"));
    if (root().state().isDesktopInspectorPresented())
        click(QStringLiteral("toolbar.inspectorToggle"));
    ASSERT_FALSE(root().state().isDesktopInspectorPresented());
    QWidget* bar = shown(QStringLiteral("content.baseline.studio"));
    ASSERT_NE(bar, nullptr);
    const auto expectBelowTheBar = [&](const char* when) {
        SCOPED_TRACE(when);
        QWidget* dashboard = shown(QStringLiteral("studio.dashboard.scroll"));
        QWidget* identity = shown(QStringLiteral("studio.dashboard.identity"));
        ASSERT_NE(dashboard, nullptr);
        ASSERT_NE(identity, nullptr);
        ASSERT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->height(), 40);
        EXPECT_GE(topOf(dashboard), bottomOf(bar));
        EXPECT_GT(topOf(identity), bottomOf(bar));
        // The identity card's caption is its first line, drawn from its top.
        const QLabel* caption = identity->findChild<QLabel*>();
        ASSERT_NE(caption, nullptr);
        EXPECT_TRUE(caption->isVisible());
        EXPECT_FALSE(caption->text().isEmpty());
        EXPECT_GT(topOf(caption), bottomOf(bar));
    };
    expectBelowTheBar("first shown");
    const int studioWidth = find(QStringLiteral("screen.studio"))->width();

    click(QStringLiteral("sidebar.works"));
    click(QStringLiteral("toolbar.inspectorToggle"));
    ASSERT_TRUE(root().state().isDesktopInspectorPresented());
    click(QStringLiteral("sidebar.studio"));
    ASSERT_NE(find(QStringLiteral("screen.studio"))->width(), studioWidth) << "no width change";
    expectBelowTheBar("after the inspector opened on Works");
}

// Save PDF at the trailing end of the footer, 220 wide, 24 from the sheet's edge, with the
// room before it empty; at the smallest window and a wide one.
TEST_F(ScreenLayout, SavePdfStandsAtTheTrailingEdgeOfTheExportSheet)
{
    click(QStringLiteral("toolbar.portfolioExport"));
    PortfolioExportSheetView* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        settle();
        sheet = window->findChild<PortfolioExportSheetView*>();
        return sheet && sheet->isVisible();
    }));
    // The smallest window's sheet (about 1,000 wide), and one 1,400 wide.
    const int inset = window->width() - sheet->width();
    for (const int windowWidth : {MainWindow::minimumWidth, 1400 + inset}) {
        window->resize(windowWidth, 900);
        settle();
        SCOPED_TRACE(sheet->width());
        auto* save = sheet->findChild<QAbstractButton*>(QStringLiteral("portfolioExport.export"));
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isVisible());
        const QRect onSheet(save->mapTo(sheet, QPoint(0, 0)), save->size());
        EXPECT_EQ(onSheet.width(), 220);
        EXPECT_EQ(sheet->width() - (onSheet.x() + onSheet.width()), 24) << onSheet.x();
        EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("portfolioExport.charactersWithoutFont"))->isVisible());
    }
}

// The sidebar at the smallest window, the statement group open, in every language: each row
// draws its whole title, on a second line where one is too short, inside the row, and the
// whole row answers a click and is read by its whole title.
TEST_F(ScreenLayout, EverySidebarRowShowsItsWholeTitle)
{
    window->resize(window->minimumSize());
    click(QStringLiteral("sidebar.statement"));
    auto* sidebar = find<WorkspaceSidebarView>(QStringLiteral("workspace.sidebar"));
    ASSERT_NE(sidebar, nullptr);
    bool wrapped = false;
    for (const char* language : {"es", "fr", "it", "de", "en"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(chooseLanguage(language));
        settle();
        int previousBottom = 0;
        for (SidebarRow* row : sidebar->findChildren<SidebarRow*>()) {
            if (!row->isVisible())
                continue;
            SCOPED_TRACE(row->objectName().toStdString());
            const QString title = row->text();
            const QStringList lines = row->property("shownLines").toStringList();
            EXPECT_EQ(lines.join(QLatin1Char(' ')), title) << lines.join(QLatin1Char('|')).toStdString();
            wrapped = wrapped || lines.size() > 1;
            // The title, wrapped at the room the row gives it, fits inside the row.
            const QRectF room = row->property("titleRect").toRectF();
            EXPECT_TRUE(QRectF(row->rect()).contains(room));
            QFont bold = row->font();
            bold.setWeight(QFont::DemiBold);
            const QRectF needed = QFontMetricsF(bold).boundingRect(QRectF(room.topLeft(), QSizeF(room.width(), 1000)),
                                                                   Qt::TextWordWrap | Qt::AlignLeft, title);
            EXPECT_LE(needed.width(), room.width()) << title.toStdString();
            EXPECT_LE(needed.height(), room.height() + 0.5) << title.toStdString();
            // Rows one under the other, none over the next.
            EXPECT_GE(row->y(), previousBottom);
            previousBottom = row->y() + row->height();
            EXPECT_EQ(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), title);
        }
        // A click on the last line of a wrapped row chooses it.
        for (const char* id : {"sidebar.statement.project", "sidebar.statement.artist"}) {
            auto* row = find<SidebarRow>(QString::fromLatin1(id));
            const QRectF room = row->property("titleRect").toRectF();
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(int(room.left()) + 4, int(room.bottom()) - 3));
            settle();
            EXPECT_TRUE(row->isChecked()) << id;
        }
    }
    EXPECT_TRUE(wrapped) << "no title needed a second line";
}

}  // namespace
}  // namespace quorvane::test
