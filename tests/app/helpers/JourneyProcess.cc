// The program's entry, driven as the artist would through its window, for the journey
// steps that need a real process. Once the window is shown it opens the biography and:
//   quit  types a sentence, prints "typed" and quits with Ctrl+Q 100 ms later;
//   type  types a word every 40 ms (" w1", " w2", ...) and prints "E <n> <ms>" once word n
//         is in, with the time on the monotonic clock, until it is killed;
//   read  prints "bio:" and the biography the editor shows, then quits with Ctrl+Q.

#include "JourneySupport.h"
#include "ProgramProcess.h"

#include "ui/kit/Kit.h"
#include "workspace/AppEntry.h"
#include "workspace/MainWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

void report(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace quorvane;
    QApplication app(argc, argv);
    setReduceMotion(true);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    int typed = 0;
    QTimer typing;
    return runApplication(app, [&](MainWindow& window, AppStore&) {
        QApplication::setActiveWindow(&window);
        test::clickShown(&window, QStringLiteral("sidebar.bio"));
        auto* editor = test::shownWidget<QPlainTextEdit>(&window, QStringLiteral("textDocument.editor.bio"));
        if (!editor) {
            report(QStringLiteral("no biography editor"));
            QCoreApplication::exit(2);
            return;
        }
        QTest::mouseClick(editor->viewport(), Qt::LeftButton);
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        const auto quit = [editor] { QTest::keyClick(editor, Qt::Key_Q, Qt::ControlModifier); };
        if (mode == QLatin1String("read")) {
            report(QStringLiteral("bio:") + editor->toPlainText());
            quit();
        } else if (mode == QLatin1String("quit")) {
            QTest::keyClicks(editor, QStringLiteral("Low tide at noon."));
            report(QStringLiteral("typed"));
            QTimer::singleShot(100, editor, quit);
        } else if (mode == QLatin1String("type")) {
            QObject::connect(&typing, &QTimer::timeout, editor, [&typed, editor] {
                QTest::keyClicks(editor, QStringLiteral(" w%1").arg(++typed));
                report(QStringLiteral("E %1 %2").arg(typed).arg(test::monotonicMs()));
            });
            typing.start(40);
        }
    });
}
