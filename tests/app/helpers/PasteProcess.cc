// The program's entry with its window, for a paste from another program on a real X display.
// Once the window is shown it opens the biography, clicks into it and prints "ready"; on each
// line "paste" on its standard input it presses Ctrl+V at the end of the biography and prints
// "stored <hex>", the biography the store then holds (UTF-8, hex-encoded); on "quit" it quits
// with Ctrl+Q. It prints "changed" each time it learns that the clipboard changed hands: the
// X connection's time is then that of the change, as after a key the artist pressed.

#include "JourneySupport.h"

#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "workspace/AppEntry.h"
#include "workspace/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void report(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace quorvane;
    QApplication app(argc, argv);
    setReduceMotion(true);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &app, [](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            report("changed");
    });
    return runApplication(app, [&](MainWindow& window, AppStore& store) {
        QApplication::setActiveWindow(&window);
        test::clickShown(&window, QStringLiteral("sidebar.bio"));
        auto* editor = test::shownWidget<QPlainTextEdit>(&window, QStringLiteral("textDocument.editor.bio"));
        if (!editor) {
            report("no biography editor");
            QCoreApplication::exit(2);
            return;
        }
        QTest::mouseClick(editor->viewport(), Qt::LeftButton);
        QObject::connect(&input, &QSocketNotifier::activated, editor, [&, editor] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input.setEnabled(false);
                return;
            }
            pending.append(buffer, n);
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line == "paste") {
                    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
                    report("stored " + store.snapshot().biography.toUtf8().toHex());
                } else if (line == "quit") {
                    QTest::keyClick(editor, Qt::Key_Q, Qt::ControlModifier);
                }
            }
        });
        report("ready");
    });
}
