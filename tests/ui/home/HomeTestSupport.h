/*
 * Gives the home screen tests a fixture with a real store, plus helpers that open the screen, find
 * and click its widgets, and read back what was saved. SetUp fixes motion, appearance and the
 * interface clock before the store is made. A test calls openHome before find or click, since both
 * search the open screen.
 */
#pragma once

#include "store/StoreTestSupport.h"
#include "platform/InterfaceTime.h"
#include "ui/home/HomeView.h"
#include "ui/home/HomeWidgets.h"
#include "ui/home/ProfileEditors.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {

// A real store on a temporary data folder with one project.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        AppPalette::setAppearance(Appearance::light);
        interfaceTime::setManual(true);
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
    }
    void TearDown() override
    {
        // The view was built on *store, so it has to go before the store does.
        home.reset();
        interfaceTime::setManual(false);
        store.reset();
    }

    HomeView* openHome(bool onboarding = false, QSize size = {1100, 800})
    {
        home = std::make_unique<HomeView>(*store, onboarding);
        home->resize(size);
        home->show();
        settle();
        return home.get();
    }

    void settle()
    {
        // Handling one event can post another, so a single pass may not be enough.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    template <class W = QWidget>
    W* find(const QString& name) const
    {
        // Hidden widgets with the same name are passed over.
        for (W* widget : home->findChildren<W*>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    void click(const QString& name)
    {
        QWidget* widget = find(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        // Clicks at most 10 pixels from the left edge: a widget 300 wide is hit at 10, one 12 wide
        // at 6.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(qMin(widget->width() / 2, 10), widget->height() / 2));
        settle();
    }

    void setDetails(const std::function<void(ArtistDetails&)>& edit)
    {
        test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) { edit(s.details); });
        settle();
    }

    // What the database holds for the project once the writes under way are done, read on
    // a new connection.
    StudioSnapshot stored()
    {
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return env.reloadedSnapshot(projectId);
    }

    // Members are destroyed in reverse order, so the environment outlives the store and the
    // screen.
    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<HomeView> home;
    QString projectId;
};

}  // namespace quorvane::test
