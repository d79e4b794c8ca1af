/*
 * Boots a real store in a temporary folder, shows the main window over it and lets tests drive it
 * with simulated clicks and keys. Widgets are looked up by object name, and most helpers end in
 * settle() so that the interface has caught up; work that finishes later is awaited with
 * waitUntil. A failed ASSERT leaves just the helper it stands in, so callers wrap helpers in
 * ASSERT_NO_FATAL_FAILURE where going on would make no sense. Timed interface steps need
 * advance(), as the clock is manual from SetUp to TearDown.
 */
#pragma once

#include "workspace/CatalystUpdriftAdapter.h"
#include "app/OverlayLayer.h"
#include "common/SnapshotEdits.h"
#include "store/Thumbnails.h"
#include "common/TestSupport.h"
#include "platform/InterfaceTime.h"
#include "platform/NotificationCenter.h"
#include "store/AppBoot.h"
#include "store/AppStore.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Toast.h"
#include "ui/kit/PopoverSelectors.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"
#include "workspace/WorkspacePanels.h"
#include "workspace/WorkspaceState.h"
#include "workspace/WorkspaceToolbar.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quorvane::test {

// A small PNG of one colour, as an image file the artist adds.
inline QByteArray png(QColor colour = Qt::darkCyan)
{
    // A new QImage holds undefined pixels until it is filled.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The real window with the interface layer's chrome over a real store on a temporary data
// folder, in English, with immediate transitions and the interface clock in the test's hands.
class ShellTest : public ::testing::Test {
protected:
    // Motion, clock and language are set before the store and window are built, so both start with
    // them. A derived SetUp should check HasFatalFailure() after calling this one, since a failed
    // ASSERT here does not stop it.
    void SetUp() override
    {
        setReduceMotion(true);
        interfaceTime::setManual(true);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        defaults->setString(QStringLiteral("quorvane.uiLanguage"), QStringLiteral("en"));
        booted = bootAppStore(StorageLocations{dir.filePath(QStringLiteral("Quorvane")),
                                               dir.filePath(QStringLiteral("fallback"))},
                              *defaults);
        window = std::make_unique<MainWindow>(store(), updates);
        window->resize(1400, 900);
        window->show();
        // Key presses go to the window or its focused widget, which needs an active window.
        QApplication::setActiveWindow(window.get());
        settle();
        // Tests can count on an open project: if the boot gave none, or just the shell, Alpha is
        // created.
        if (store().isProjectShellActive() || store().project().id.isEmpty()) {
            ASSERT_TRUE(store().createProject(QStringLiteral("Alpha")));
            settle();
        }
    }
    void TearDown() override
    {
        // Thumbnail work still under way ends before the store goes.
        waitUntil([&] {
            return probe(store().thumbnails()).inFlightDocumentPdfThumbLoads().isEmpty() && probe(store().thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty();
        });
        // The window works on the store, so it goes first; the store itself lives on until the
        // fixture is destroyed.
        window.reset();
        interfaceTime::setManual(false);
    }

    AppStore& store() { return *booted.store; }
    RootTabView& root() { return *window->root(); }
    OverlayLayer& overlay() { return *root().overlayLayer(); }

    void settle()
    {
        // Handling one event may post others, hence three rounds. This does not wait for timers or
        // other threads.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    template <class W = QWidget>
    W* find(const QString& name)
    {
        // Gives the first match, hidden or not, or null if no widget of type W has the name.
        return window->findChild<W*>(name);
    }
    // Fails if the first widget of that name is hidden; clickShown() suits names that occur more
    // than once.
    void click(const QString& name)
    {
        auto* widget = find(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        ASSERT_TRUE(widget->isVisible()) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // The shown widget of that name (a card may stand on two pages).
    QWidget* shown(const QString& name)
    {
        for (QWidget* widget : window->findChildren<QWidget*>(name)) {
            if (widget->isVisible())
                return widget;
        }
        // Null also serves as an answer: tests use it to check that a control is not offered.
        return nullptr;
    }
    void clickShown(const QString& name)
    {
        QWidget* widget = shown(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    void advance(int ms)
    {
        interfaceTime::advance(ms);
        settle();
    }
    // Ctrl+Shift+I over whatever is open, `path` chosen in its file dialog.
    void choosePackage(ScriptedFileDialogs& dialogs, const QString& path)
    {
        QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        // The picker opens after a delay on the manual clock, so without this step the wait below
        // would run out.
        advance(RootTabView::importPickerDelayMs);
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return !dialogs.open.isEmpty();
        }));
        dialogs.answer(path);
    }
    AppToastBanner* toastBanner()
    {
        // Looked up on each call; null while the window has no toast host.
        auto* host = window->findChild<AppToastHost*>();
        return host ? host->banner() : nullptr;
    }
    // Opens the project through the toolbar's project menu and its open dialog.
    void open(const QString& id)
    {
        // The list is read again first, so that projects created during the test have a row in the
        // dialog.
        ASSERT_TRUE(refreshProjectList(store()));
        settle();
        auto* toolbar = find<WorkspaceToolbar>(QStringLiteral("toolbar.project"));
        ASSERT_NE(toolbar, nullptr);
        const QList<PopoverActionItem> items = toolbar->projectMenuActions();
        ASSERT_GE(items.size(), 2);
        // The open command is taken by position, as the menu's second entry; reordering the menu
        // breaks this helper.
        items[1].action();
        settle();
        click(QStringLiteral("overlay.projectOpen.row.") + id);
        // The project may open after the click has returned.
        ASSERT_TRUE(waitUntil([&] { return store().project().id == id; }));
        settle();
    }
    // Settings opened with Ctrl+, over whatever is open, `code` chosen there, Settings closed.
    void chooseLanguage(const char* code)
    {
        QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
        settle();
        auto* selector = find<ExportLanguagePopoverSelector>(QStringLiteral("settings.interfaceLanguage"));
        ASSERT_NE(selector, nullptr) << "Ctrl+, opened no settings";
        ASSERT_TRUE(selector->isVisible());
        // The choice is made on the selector directly, without its menu. The panel may be rebuilt
        // by it, so the selector is not used again and the close button is looked up afresh.
        selector->choose(QString::fromLatin1(code));
        click(QStringLiteral("settings.close"));
        settle();
        ASSERT_EQ(store().currentUILanguage(), QString::fromLatin1(code));
    }

    // Members are destroyed in reverse order: the window before the adapter and store it was
    // given, and the folder last, once nothing above it has files there.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    BootedAppStore booted;
    CatalystUpdriftAdapter updates;
    std::unique_ptr<MainWindow> window;
};

}  // namespace quorvane::test
