// Another program that owns the clipboard of the X display it runs on, as a browser or a mail
// client does after a copy. Each line on its standard input (UTF-8, hex-encoded) becomes the
// clipboard's text, and once it owns it, it prints "owns <n>", n counting every time it took
// the clipboard. Each time a program reads the text it takes the clipboard again, with the
// same text, so that the reader sees the owner change under it; on the line "sync" it does
// what is left of that and prints "owned <n>". It runs until its input ends.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <utility>
#include <unistd.h>

namespace {

QString g_text;
int g_owned = 0;
bool g_read = false;

void own();

// After a read of the text: the clipboard taken again, with the same text.
void takeAgain()
{
    if (std::exchange(g_read, false))
        own();
}

// The clipboard's text, taken again once it has been read.
class OwnedText : public QMimeData {
public:
    OwnedText() { setText(g_text); }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        if (type == QLatin1String("text/plain") && !std::exchange(g_read, true))
            QTimer::singleShot(0, qApp, takeAgain);
        return QMimeData::retrieveData(type, preferred);
    }
};

void own()
{
    QGuiApplication::clipboard()->setMimeData(new OwnedText);
    ++g_owned;
}

void report(const char* what)
{
    std::printf("%s %d\n", what, g_owned);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "sync") {
                takeAgain();
                report("owned");
                continue;
            }
            g_text = QString::fromUtf8(QByteArray::fromHex(line));
            g_read = false;
            own();
            report(QGuiApplication::clipboard()->ownsClipboard() ? "owns" : "not the owner");
        }
    });
    return app.exec();
}
