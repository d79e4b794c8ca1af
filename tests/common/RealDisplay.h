#pragma once

// A drag with the mouse through the window system's own drag and drop. The offscreen platform
// ends every drag at once, so a test that drags within a widget runs again in a child of its
// own executable on an X server of its own (Xvfb), where the drag's loop takes the mouse's
// moves and its release as the artist's.

#include <QCoreApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane::test {

// Whether a drag runs here (not on the offscreen platform).
inline bool dragsRunHere()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

// The test under way run again by this executable on an X server of its own: empty when it
// passed there, else what it printed; nullopt when no Xvfb is installed. Only a hang reaches
// the ceiling.
inline std::optional<QString> failureOnAnXServer(int ceilingMs = 30 * 60 * 1000)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return std::nullopt;
    QProcess server;
    // Xvfb takes a free display and prints its number once it accepts clients.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray display;
    QElapsedTimer waited;
    waited.start();
    while (!display.endsWith('\n') && server.state() != QProcess::NotRunning && waited.elapsed() < ceilingMs) {
        server.waitForReadyRead(100);
        display += server.readAllStandardOutput();
    }
    if (!display.endsWith('\n'))
        return QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(server.readAllStandardError());
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    const bool ended = child.waitForFinished(ceilingMs);
    const QString printed = QString::fromUtf8(child.readAll());
    server.terminate();
    server.waitForFinished(ceilingMs);
    if (ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && printed.contains(QLatin1String("[  PASSED  ] 1 test")))
        return QString();
    return ended ? printed : QStringLiteral("the child hung:\n") + printed;
}

// Drags with the mouse through `widget`'s window as the window system delivers the mouse: a
// press at `from` (in `widget`), a move to `start` (in `widget`) that starts a drag of `owner`,
// then, once the drag's own loop runs, moves to where `to` says (in the window) and the release
// there. `to` is asked at each step: what is dragged over may move while the drag runs (a layout
// put off until then), and the drop is where the mouse is released. False when no drag started.
inline bool dragWithMouse(QWidget* widget, QPoint from, QPoint start, QObject* owner, std::function<QPoint()> to)
{
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    // A drag that ended before may wait to be deleted: only a new one is this drag's.
    QList<QPointer<QDrag>> before;
    for (QDrag* old : owner->findChildren<QDrag*>())
        before.append(old);
    const QPointer<QObject> source(owner);
    auto dragged = std::make_shared<bool>(false);
    auto drop = std::make_shared<std::function<void()>>();
    *drop = [=] {
        if (!source || *dragged)
            return;
        bool running = false;
        for (QDrag* d : source->findChildren<QDrag*>())
            running = running || !before.contains(d);
        if (!running) {
            QTimer::singleShot(0, window, *drop);
            return;
        }
        *dragged = true;
        QTest::mouseMove(window, to());
        QTimer::singleShot(0, window, [window, to] {
            QTest::mouseMove(window, to());
            QTimer::singleShot(0, window, [window, to] { QTest::mouseRelease(window, Qt::LeftButton, {}, to()); });
        });
    };
    const QPoint pressed = widget->mapTo(top, from);
    QTest::mousePress(window, Qt::LeftButton, {}, pressed);
    QTimer::singleShot(0, window, *drop);
    // Returns once the drag has ended.
    QTest::mouseMove(window, widget->mapTo(top, start));
    *drop = nullptr;  // what waits for the drag holds it
    if (*dragged)
        return true;
    *dragged = true;  // no more waiting for it
    QTest::mouseRelease(window, Qt::LeftButton, {}, pressed);
    return false;
}

// Drags the editor's selection with the mouse and drops it at `position` of its document: a
// press on the selection's middle, a move that starts the drag, the release on the place.
inline bool dragSelection(QPlainTextEdit* editor, int position)
{
    const QTextCursor selection = editor->textCursor();
    QTextCursor inside(editor->document());
    inside.setPosition((selection.selectionStart() + selection.selectionEnd() + 1) / 2);
    QTextCursor place(editor->document());
    place.setPosition(position);
    QPointer<QWidget> viewport = editor->viewport();
    const QPoint pressed = editor->cursorRect(inside).center();
    // The move that starts the drag stays in the viewport: one out of it starts the editor's
    // scrolling, whose timer would start another drag.
    const int distance = 3 * QGuiApplication::styleHints()->startDragDistance();
    QPoint start = pressed;
    for (const QPoint step : {QPoint(distance, 0), QPoint(-distance, 0), QPoint(0, distance), QPoint(0, -distance)}) {
        if (viewport->rect().contains(pressed + step)) {
            start = pressed + step;
            break;
        }
    }
    // The drag's object is the viewport's while it runs.
    return dragWithMouse(viewport, pressed, start, viewport, [=] {
        return viewport ? viewport->mapTo(viewport->window(), editor->cursorRect(place).center()) : QPoint();
    });
}

}  // namespace quorvane::test

// Runs the test under way again on an X server of its own, unless this is one, and ends it
// here with that run's outcome.
#define QUORVANE_RUN_ON_AN_X_SERVER()                                                                  \
    if (!::quorvane::test::dragsRunHere()) {                                                          \
        const std::optional<QString> failure = ::quorvane::test::failureOnAnXServer();               \
        if (!failure)                                                                                 \
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";           \
        EXPECT_TRUE(failure->isEmpty()) << failure->toStdString();                                   \
        return;                                                                                       \
    }
