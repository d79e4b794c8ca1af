// How long the interface thread stays away from its event loop on the roads of the
// interface that handle large files and lists: saving a 200 MiB export, and opening the
// field preview of a 5,000-entry web CV file, switching its CV choice and confirming its
// import (the backup is BackupStallBench.cpp). Each benchmark reports "stall_ms", the longest gap between two
// ticks of a 1 ms timer while the road ran (goal: under 50 ms), and "stall_cpu_ms", the
// most processor time the interface thread spent between two ticks. Run on an idle machine; a
// busy one inflates every figure.

#include "BenchSupport.h"
#include "StallMeter.h"
#include "WebCVTestFiles.h"
#include "ui/cv/WebCVBackgroundPlanning.h"
#include "ui/cv/WebCVImportSheet.h"
#include "ui/cv/WebCVPreviewList.h"
#include "ui/export/ExportViewModel.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/SavePanel.h"
#include "webcv/WebCVImportSession.h"
#include "webcv/WebCVReader.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

using namespace quorvane;

namespace {

using bench::randomBytes;
using bench::StallFigures;
using bench::StallMeter;
using bench::waitFor;
using bench::waitUntil;

void report(benchmark::State& state, const StallFigures& stall)
{
    state.counters["stall_ms"] = stall.wallMs;
    state.counters["stall_cpu_ms"] = stall.cpuMs;
}

// A one-page PDF that carries `padding` bytes in an unused stream: a large export.
QByteArray largePdf(qsizetype padding)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>");
    object("<< /Length 0 >>\nstream\n\nendstream");
    object("<< /Length " + QByteArray::number(padding) + " >>\nstream\n" + randomBytes(padding, 7) + "\nendstream");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

void BM_SaveExportStall(benchmark::State& state)
{
    bench::TemporarySite site;
    QWidget window;
    window.resize(400, 300);
    window.show();
    ScriptedFileDialogs dialogs;
    // A window has shown its texts before any save: the text tables are read by then.
    uiText(*site.store, QStringLiteral("export.save_dialog_title"));
    const ExportFilePayload payload{QUuid::createUuid(), largePdf(200 << 20), QStringLiteral("portfolio.pdf")};
    if (!isUsablePdf(payload.data)) {
        state.SkipWithError("the PDF does not open");
        return;
    }
    const QString out = site.dir.filePath(QStringLiteral("saved.pdf"));
    StallMeter meter;
    StallFigures stall;
    for (auto _ : state) {
        QFile::remove(out);
        meter.start();
        if (!offerExportForSaving(*site.store, payload)
            || !waitUntil([&] { return !dialogs.open.isEmpty() || !FileSavePanel::hasActiveSession(); })
            || dialogs.open.isEmpty()) {
            state.SkipWithError("no save dialog");
            return;
        }
        dialogs.answer(out);
        waitUntil([] { return !FileSavePanel::hasActiveSession(); });
        meter.stop();
        if (QFileInfo(out).size() != payload.data.size()) {
            state.SkipWithError("the file was not saved");
            return;
        }
        stall.add(meter);
    }
    report(state, stall);
}

// The planning of a 5,000-entry file, done, and its sheet shown.
struct PreviewSite {
    PreviewSite()
    {
        if (!site.store->createProject(QStringLiteral("CV")))
            throw std::runtime_error("cannot create a project");
        QStringList entries;
        for (int i = 0; i < kWebCVMaximumEntries; ++i) {
            entries.append(QStringLiteral(R"({"year":"%1","title":"Exhibition number %2","venue":"Kunsthalle",)"
                                          R"("place":"Basel","country":"Switzerland"})")
                               .arg(1990 + i % 30)
                               .arg(i));
        }
        const QString path = site.dir.filePath(QStringLiteral("cv.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(test::webCVFile(QStringLiteral(R"({"firstName":"Anna","lastName":"Berg"})"),
                                   test::webCVObject({{"groupExhibitions", "[" + entries.join(",") + "]"}})));
        file.close();
        planning = std::make_unique<WebCVBackgroundPlanning>(*site.store);
        session = std::make_unique<WebCVImportSession>(*planning, planning->planningReader());
        session->load(QUrl::fromLocalFile(path), site.store->project().id);
        if (!waitUntil([&] { return !session->isLoading(); }) || !session->prepared())
            throw std::runtime_error("the file was not planned");
        sheet = std::make_unique<WebCVImportSheet>(*site.store, *session, [] {});
        sheet->resize(900, 800);
        sheet->show();
        waitFor(200);
    }
    bench::TemporarySite site;
    std::unique_ptr<WebCVBackgroundPlanning> planning;
    std::unique_ptr<WebCVImportSession> session;
    std::unique_ptr<WebCVImportSheet> sheet;
};

// Runs `action` from the event loop and keeps the meter on while the list lays out.
void measure(StallFigures& figures, const std::function<void()>& action)
{
    StallMeter meter;
    meter.start();
    QTimer::singleShot(5, action);
    waitFor(1500);
    meter.stop();
    figures.add(meter);
}

void BM_WebCVPreviewOpenStall(benchmark::State& state)
{
    PreviewSite site;
    site.session->setCV(WebCVImportChoice::replace);
    waitFor(200);
    StallFigures stall;
    for (auto _ : state) {
        site.sheet->setShowDetails(false);
        waitFor(100);
        measure(stall, [&] { site.sheet->setShowDetails(true); });
    }
    report(state, stall);
    state.counters["rows"] = site.sheet->previewList() ? site.sheet->previewList()->model()->rowCount() : 0;
}

void BM_WebCVPreviewSwitchStall(benchmark::State& state)
{
    PreviewSite site;
    site.sheet->setShowDetails(true);
    waitFor(1500);
    StallFigures stall;
    for (auto _ : state) {
        for (WebCVImportChoice choice : {WebCVImportChoice::replace, WebCVImportChoice::keep})
            measure(stall, [&] { site.session->setCV(choice); });
    }
    report(state, stall);
}

// Confirming the import of the 5,000 entries, until the store publishes them.
void BM_WebCVImportApplyStall(benchmark::State& state)
{
    StallFigures stall;
    for (auto _ : state) {
        state.PauseTiming();
        PreviewSite site;
        site.session->setCV(WebCVImportChoice::replace);
        site.session->setIdentity(WebCVImportChoice::replace);
        waitFor(200);
        state.ResumeTiming();
        std::optional<bool> applied;
        StallMeter meter;
        meter.start();
        site.session->commit([&](bool ok) { applied = ok; });
        waitUntil([&] { return applied.has_value(); });
        waitFor(300);
        meter.stop();
        if (!applied || !*applied || site.site.store->snapshot().cv.groupExhibitions.size() != kWebCVMaximumEntries) {
            state.SkipWithError("the import was not applied");
            return;
        }
        stall.add(meter);
    }
    report(state, stall);
}

}  // namespace

BENCHMARK(BM_SaveExportStall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WebCVPreviewOpenStall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WebCVPreviewSwitchStall)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_WebCVImportApplyStall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
