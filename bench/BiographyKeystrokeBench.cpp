// One keystroke in the biography's editor inside the window, through to its repaint, beside a
// bare QPlainTextEdit of the same font, width and text in the same process: what the window
// adds to the editor's own layout. The text is one paragraph of 20,000 characters, or
// paragraphs of 480; the key is typed at its end or in its middle. The same for a text with a
// line break every 40 characters stored as each kind of break (a line feed, a vertical tab,
// U+2028, CR LF, U+2029), beside a bare editor holding the same lines as line feeds.
#include "common/SnapshotEdits.h"
#include "model/ArtistDetails.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppBoot.h"
#include "store/AppStore.h"
#include "ui/documents/PlatformTextEditor.h"
#include "ui/kit/Kit.h"
#include "workspace/CatalystUpdriftAdapter.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvane;

namespace {

// Words of several lengths, `paragraph` characters to a paragraph, one short of the limit so
// that the key typed is kept.
QString biography(qsizetype paragraph, const QString& lineBreak = QStringLiteral("\n"))
{
    const QString words = QStringLiteral("The painter works in oil on linen and paper, in series over years; ");
    QString text;
    while (text.size() < kLongTextLimit - 1) {
        const qsizetype start = text.size();
        while (text.size() - start < paragraph && text.size() < kLongTextLimit - 1)
            text += words.at((text.size() - start) % words.size());
        if (text.size() + lineBreak.size() < kLongTextLimit)
            text += lineBreak;
        else
            break;
    }
    return text.left(kLongTextLimit - 1);
}

// The kinds of stored line break, by the benchmark's argument.
QString storedBreak(qint64 kind)
{
    static const QStringList kinds{QStringLiteral("\n"), QStringLiteral("\v"), QString(QChar(0x2028)),
                                   QStringLiteral("\r\n"), QString(QChar(0x2029))};
    return kinds.value(kind);
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// One key typed at the end of the text (range 1 is 0) or in its middle (1), and taken back
// out of the timing.
void typeKeys(benchmark::State& state, QPlainTextEdit* editor)
{
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(state.range(1) == 0 ? editor->document()->characterCount() - 1
                                           : editor->document()->characterCount() / 2);
    editor->setTextCursor(cursor);
    settle();
    for (auto _ : state) {
        QTest::keyClick(editor, Qt::Key_A);
        settle();
        state.PauseTiming();
        QTest::keyClick(editor, Qt::Key_Backspace);
        settle();
        state.ResumeTiming();
    }
}

struct Window {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    BootedAppStore booted;
    CatalystUpdriftAdapter updates;
    std::unique_ptr<MainWindow> window;
    PlatformTextEditor* editor = nullptr;

    explicit Window(const QString& text)
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        defaults->setString(QStringLiteral("quorvane.uiLanguage"), QStringLiteral("en"));
        booted = bootAppStore(
            StorageLocations{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("fallback"))}, *defaults);
        AppStore& store = *booted.store;
        window = std::make_unique<MainWindow>(store, updates);
        window->resize(1400, 900);
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
        if (store.isProjectShellActive() || store.project().id.isEmpty())
            store.createProject(QStringLiteral("Alpha"));
        test::openStoredSnapshot(store, *booted.storage.repository, [&](StudioSnapshot& s) { s.biography = text; });
        window->root()->selectTab(TabKey::bio);
        settle();
        editor = window->findChild<PlatformTextEditor*>(QStringLiteral("textDocument.editor.bio"));
    }
};

void keystrokeInWindow(benchmark::State& state, const QString& text)
{
    Window window(text);
    if (!window.editor || typedText(window.editor) != text) {
        state.SkipWithError("the biography's editor did not show the text");
        return;
    }
    typeKeys(state, window.editor);
}

// The editor alone, its text as wide as in the window and in the same font, every line break
// a line feed.
void keystrokeInBareEditor(benchmark::State& state, const QString& text)
{
    Window window(text);
    if (!window.editor) {
        state.SkipWithError("the biography's editor is missing");
        return;
    }
    QPlainTextEdit bare;
    bare.setFrameShape(QFrame::NoFrame);
    bare.setFont(window.editor->font());
    bare.document()->setDocumentMargin(0);
    bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bare.setPlainText(inLines(text));
    bare.resize(window.editor->viewport()->size());
    window.window->hide();
    bare.show();
    QApplication::setActiveWindow(&bare);
    settle();
    typeKeys(state, &bare);
}

void BM_KeystrokeInWindow(benchmark::State& state)
{
    keystrokeInWindow(state, biography(state.range(0)));
}
BENCHMARK(BM_KeystrokeInWindow)->ArgsProduct({{20000, 480}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_KeystrokeInBareEditor(benchmark::State& state)
{
    keystrokeInBareEditor(state, biography(state.range(0)));
}
BENCHMARK(BM_KeystrokeInBareEditor)->ArgsProduct({{20000, 480}, {0, 1}})->Unit(benchmark::kMillisecond);

// Lines of 40 characters; the first argument is the kind of break (see storedBreak).
void BM_KeystrokeOverStoredBreaksInWindow(benchmark::State& state)
{
    keystrokeInWindow(state, biography(40, storedBreak(state.range(0))));
}
BENCHMARK(BM_KeystrokeOverStoredBreaksInWindow)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_KeystrokeOverStoredBreaksInBareEditor(benchmark::State& state)
{
    keystrokeInBareEditor(state, biography(40, storedBreak(state.range(0))));
}
BENCHMARK(BM_KeystrokeOverStoredBreaksInBareEditor)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
