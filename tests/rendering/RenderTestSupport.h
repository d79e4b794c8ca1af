#pragma once

#include "store/StoreTestSupport.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

namespace quorvane::test {

// A PDF opened with poppler, independently of the code under test.
struct PdfFacts {
    bool opened = false;
    int pages = 0;
    QSizeF firstPageSize;
    QString text;  // all pages
};
PdfFacts readPdf(const QByteArray& data);

// A render executor that draws only when the test says so. Each drawing asked for is
// held with its name; `finish` runs it (or hands back a given result).
class ManualRenderer {
public:
    struct Pending {
        QString name;
        std::function<PdfRenderResult()> draw;
        Task<PdfRenderResult> task;
    };

    void install(AppStore& store);
    int count() const { return int(m_pending.size()); }
    const QString& name(int i) const { return m_pending.at(i).name; }
    // Runs the real drawing of request `i` and finishes it.
    void finish(int i);
    // Finishes request `i` with `result` without drawing.
    void finishWith(int i, const PdfRenderResult& result);

private:
    std::vector<Pending> m_pending;
};

// A store on a temporary folder with one saved project. Its delays run on real timers, or
// on the environment's manual clock (env.clock) for a test that moves time itself.
struct RenderFixture {
    enum class Time { real, manual };
    explicit RenderFixture(Time time = Time::real);
    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
};

PdfRenderResult fakeResult(const char* text);

// Fills the fixture's project: details, CV, the three texts, and `artworkCount`
// artworks whose web derivatives (JPEG, 800 x 600) lie in the media folder, all linked
// to the first document in list order.
void populate(RenderFixture& f, int artworkCount);
// The path of an artwork's web derivative in the fixture's media folder.
QString webDerivativePath(const RenderFixture& f, const QString& id);
QByteArray jpegBytes(int width, int height);

// Waits for a task (main thread) and returns its value.
template <class T>
T await(const Task<T>& task, int timeoutMs = 20000)
{
    std::optional<T> value;
    QObject context;
    task.then(&context, [&](const T& v) { value = v; });
    waitUntil([&] { return value.has_value(); }, timeoutMs);
    if (!value)
        throw std::runtime_error("task did not finish");
    return *value;
}

}  // namespace quorvane::test
