#pragma once

#include "store/StoreTestSupport.h"
#include "ui/cv/CVEditorView.h"
#include "platform/InterfaceTime.h"
#include "ui/kit/Delay.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {

// A real store on a temporary data folder with one project, and the CV tab on it.
class CVEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        AppPalette::setAppearance(Appearance::light);
        store = env.makeStore();
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        projectId = store->project().id;
    }
    void TearDown() override
    {
        view.reset();
        interfaceTime::setManual(false);
        store.reset();
    }

    void openView(WebCVFileReader reader = {})
    {
        view = std::make_unique<CVEditorView>(*store, nullptr, std::move(reader));
        view->setObjectName(QStringLiteral("screen.cv"));
        view->resize(1100, 800);
        view->show();
        settle();
    }

    // Lets queued refreshes and focus moves run, and brings the widgets up to the state
    // even when a loaded machine delays the queued refresh.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        if (view) {
            view->refreshNow();
            QCoreApplication::processEvents();
        }
    }

    template <class W = QWidget>
    W* find(const QString& name) const
    {
        return view->findChild<W*>(name);
    }

    // The shown widget of that name (the import card stands on two pages).
    QWidget* shown(const QString& name) const
    {
        for (QWidget* widget : view->findChildren<QWidget*>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    void click(const QString& name)
    {
        QWidget* widget = shown(name);
        if (!widget)
            widget = find(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        ASSERT_TRUE(widget->isVisible()) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }

    void addEntries(CVSectionKey section, const QList<CVEntry>& entries)
    {
        for (const CVEntry& entry : entries)
            store->addCvEntry(section, entry);
        settle();
    }

    // What the database holds, read on a new connection.
    StudioSnapshot stored()
    {
        store->flushPendingSaves(true);
        EXPECT_TRUE(waitForSavesToSettle(*store));
        return env.reloadedSnapshot(projectId);
    }

    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<CVEditorView> view;
    QString projectId;
};

}  // namespace quorvane::test
