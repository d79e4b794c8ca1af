// The CV tab: the empty state with the import card, the overview, an open section with its
// entries shown, edited inline and moving, the entry wizard, the long-CV badge and its
// popover, and the web CV import sheet loading, ready with issues, incompatible and failed.

#include "Screenshots.h"

#include "SeedProject.h"
#include "platform/InterfaceTime.h"
#include "store/AppStore.h"
#include "ui/cv/CVEditorView.h"
#include "ui/cv/CVEditorViewModel.h"
#include "ui/cv/WebCVImportSheet.h"
#include "ui/kit/Delay.h"
#include "ui/kit/FileDialogs.h"
#include "webcv/WebCVImportSession.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

namespace quorvane {

namespace {

// Holds the project's CV while other pages swap it. The cv-empty page fills it, and cv-overview
// and the two long-CV pages read it, so cv-empty has to run before them; until then it is a
// default-made CVData.
CVData& savedCV()
{
    static CVData cv;
    return cv;
}

// Selects the CV tab before looking the view up, so a page or cleanup that calls this also brings
// the tab to the front.
CVEditorView* cvView(ShotContext& c)
{
    c.root.selectTab(TabKey::cv);
    return c.window.findChild<CVEditorView*>();
}

// Waits without blocking the interface: queued events, timers and results from other threads are
// still delivered between the tests of `done`. When the time runs out it returns normally, so a
// caller that must know the outcome has to test the condition again.
void spinUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits the full time, since the condition given to spinUntil is never met.
void spin(int ms)
{
    spinUntil([] { return false; }, ms);
}

// Opens the stored project again with its CV exchanged; the edit touches no other part of the
// snapshot.
void setCV(ShotContext& c, const CVData& cv)
{
    openStoredProject(c.store, [&](StudioSnapshot& s) { s.cv = cv; });
}

// The overview, nothing open or edited.
void toOverview(CVEditorView* view)
{
    // Inline editing and the wizard are ended first, so nothing is left open over the section when
    // the view goes back.
    view->finishInlineEditing();
    view->cancelWizard();
    if (view->expandedSectionID()) {
        view->navigateBack();
        // Going back may not be finished when navigateBack returns, so this waits until no section
        // counts as expanded, for two seconds at most. With no section open the whole step is
        // skipped.
        spinUntil([view] { return !view->expandedSectionID(); }, 2000);
    }
    view->refreshNow();
}

// Writes the bytes to the temporary folder and returns the path: notes.json becomes
// quorvane-shot-notes.json there. A file of that name from an earlier run is overwritten. The
// QFile closes when the function returns, so the content is complete before anyone opens the path.
QString sampleFile(const QString& name, const QByteArray& bytes)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString path = QDir(folder).filePath(QStringLiteral("quorvane-shot-") + name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// The parts are joined as plain text, so `details` and `cv` must each be complete JSON values.
// `extra` lands inside the outer object right after `cv`, so when it isn't empty it has to begin
// with a comma.
QByteArray webCVFile(const QByteArray& details, const QByteArray& cv, const QByteArray& extra = {})
{
    return "{\"kind\":\"quorvane.cv-session\",\"schemaVersion\":1,\"details\":" + details + ",\"cv\":" + cv + extra + "}";
}

// Both arguments are JSON arrays with their brackets, "[]" for none. The other ten lists are
// written out empty, so the object has the same set of keys whatever is passed.
QByteArray cvObject(const QByteArray& solo, const QByteArray& education)
{
    return "{\"soloExhibitions\":" + solo + ",\"groupExhibitions\":[],\"artFairs\":[],\"commissions\":[],"
           "\"residencies\":[],\"education\":" + education + ",\"workExperiences\":[],\"collections\":[],"
           "\"grantsAwards\":[],\"press\":[],\"bibliography\":[],\"representationEntries\":[]}";
}

// A small file with both parts filled: personal details, and a CV with two solo exhibitions and
// one education entry. The adjoining raw strings join into one text, so the commas at their ends
// belong to the JSON.
QByteArray readyFile()
{
    return webCVFile(R"({"firstName":"Anna","lastName":"Berg","currentCity":"Oslo","currentCountry":"Norway",)"
                     R"("website":"https://anna-berg.example/portfolio","birthYear":"1849"})",
                     cvObject(R"([{"year":"2021","title":"Tidevann","venue":"Kunsthall Oslo","place":"Oslo"},)"
                              R"({"year":"2019","title":"Salt and Iron","venue":"Galleri F 15","place":"Moss"}])",
                              R"([{"year":"2004","majorDegree":"MFA","institution":"Oslo National Academy of the Arts"}])"));
}

// Brings the import panel up on `bytes` through the file dialogs, as a pick does.
void importThroughPicker(CVEditorView* view, const QString& name, const QByteArray& bytes, bool waitForPlan)
{
    // A panel left from an earlier import is closed and the view returns to the overview, so the
    // same starting point holds for the pages that import.
    view->closeImportPanel();
    toOverview(view);
    ScriptedFileDialogs dialogs;
    view->startWebCVImport();
    // The request for a file may come after startWebCVImport has returned, so it is awaited before
    // it is answered. The scripted dialogs live on the stack and must stay in place until then.
    spinUntil([&] { return !dialogs.open.isEmpty(); }, 2000);
    dialogs.answer(sampleFile(name, bytes));
    // Loading also ends when the file can't be used, so this serves the failing pages too. Without
    // the wait the function returns while the session may still be reading.
    if (waitForPlan)
        spinUntil([view] { return !view->importSession().isLoading(); });
}

// The pages share one view and one store, and some build on what an earlier page left behind, so
// their order in this list matters.
QList<ShotPage> cvPages()
{
    QList<ShotPage> pages;
    pages.append({QStringLiteral("cv-empty"),
                  [](ShotContext& c) {
                      // The CV is kept before setCV replaces it with the empty one; the other way
                      // round the project's entries would be lost to the later pages.
                      savedCV() = c.store.snapshot().cv;
                      CVEditorView* view = cvView(c);
                      toOverview(view);
                      setCV(c, CVData::empty());
                      view->hide();
                      view->show();
                  },
                  {}, {}});
    pages.append({QStringLiteral("cv-overview"),
                  [](ShotContext& c) {
                      setCV(c, savedCV());
                      toOverview(cvView(c));
                  },
                  {}, {}});
    pages.append({QStringLiteral("cv-section"),
                  [](ShotContext& c) {
                      CVEditorView* view = cvView(c);
                      toOverview(view);
                      view->expandSection(CVSectionKey::soloExhibitions);
                  },
                  {}, {}});
    pages.append({QStringLiteral("cv-section-inline"),
                  [](ShotContext& c) {
                      // This page doesn't open the section itself: it relies on cv-section, just
                      // before it, having left the solo exhibitions open. Index 1 is the second
                      // entry.
                      CVEditorView* view = cvView(c);
                      view->beginInlineEditing(CVSectionKey::soloExhibitions, 1, QStringLiteral("title"),
                                               c.store.cvEntries(CVSectionKey::soloExhibitions).value(1));
                  },
                  {}, [](ShotContext& c) { cvView(c)->finishInlineEditing(); }});
    pages.append({QStringLiteral("cv-section-inline-multiline"),
                  [](ShotContext& c) {
                      CVEditorView* view = cvView(c);
                      toOverview(view);
                      view->expandSection(CVSectionKey::workExperiences);
                      // Gives the opened section 50 ms of event handling before an entry in it is
                      // edited.
                      spin(50);
                      view->beginInlineEditing(CVSectionKey::workExperiences, 0, QStringLiteral("roleResponsibilities"),
                                               c.store.cvEntries(CVSectionKey::workExperiences).value(0));
                  },
                  {}, [](ShotContext& c) { cvView(c)->finishInlineEditing(); }});
    pages.append({QStringLiteral("cv-section-moving"),
                  [](ShotContext& c) {
                      CVEditorView* view = cvView(c);
                      toOverview(view);
                      view->expandSection(CVSectionKey::soloExhibitions);
                      spin(50);
                      // With the interface clock under manual control the move starts but doesn't
                      // run on by itself, so the picture catches it in the same phase on each run.
                      interfaceTime::setManual(true);
                      const QList<CVEntry> entries = c.store.cvEntries(CVSectionKey::soloExhibitions);
                      // The entry at index 1 moves by -1, up to index 0. The cleanup undoes this
                      // with the same call from index 0 and +1.
                      view->startEntryMove(CVSectionKey::soloExhibitions, 1, entries.size(), entries.value(1), -1);
                  },
                  {},
                  [](ShotContext& c) {
                      // The clock is moved on until the entry has changed places, because the way
                      // back below starts from index 0.
                      interfaceTime::advance(130);
                      // Put the entry back where it was.
                      CVEditorView* view = cvView(c);
                      // The list is read again after the move: the entry that was second is now
                      // the first, and it is that one which has to go back.
                      const QList<CVEntry> entries = c.store.cvEntries(CVSectionKey::soloExhibitions);
                      view->startEntryMove(CVSectionKey::soloExhibitions, 0, entries.size(), entries.value(0), 1);
                      interfaceTime::advance(1000);
                      // Manual time is switched off last, after the return move has had its 1000
                      // ms; left on, the animations of the later pages would stand still.
                      interfaceTime::setManual(false);
                  }});
    pages.append({QStringLiteral("cv-section-settling"),
                  [](ShotContext& c) {
                      CVEditorView* view = cvView(c);
                      toOverview(view);
                      view->expandSection(CVSectionKey::soloExhibitions);
                      spin(50);
                      interfaceTime::setManual(true);
                      const QList<CVEntry> entries = c.store.cvEntries(CVSectionKey::soloExhibitions);
                      view->startEntryMove(CVSectionKey::soloExhibitions, 1, entries.size(), entries.value(1), -1);
                      // Unlike the page before, the clock goes on to the point where the entries
                      // have changed places but the animation isn't over.
                      interfaceTime::advance(130);  // moved, settling
                  },
                  {},
                  [](ShotContext& c) {
                      // The settling is given time to finish before the move back begins, so the
                      // two don't overlap.
                      interfaceTime::advance(1000);
                      // Put the entry back where it was.
                      CVEditorView* view = cvView(c);
                      const QList<CVEntry> entries = c.store.cvEntries(CVSectionKey::soloExhibitions);
                      view->startEntryMove(CVSectionKey::soloExhibitions, 0, entries.size(), entries.value(0), 1);
                      interfaceTime::advance(1000);
                      interfaceTime::setManual(false);
                  }});
    pages.append({QStringLiteral("cv-wizard"),
                  [](ShotContext& c) {
                      CVEditorView* view = cvView(c);
                      toOverview(view);
                      view->expandSection(CVSectionKey::education);
                      view->openWizard(CVWizardPayload::edit(CVSectionKey::education, 0,
                                                             c.store.cvEntries(CVSectionKey::education).value(0)));
                  },
                  {}, [](ShotContext& c) { cvView(c)->cancelWizard(); }});
    // Shared by the badge page and the popover page, which both need the same overlong CV. It
    // extends a copy, so the kept CV stays as it was and running this twice doesn't pile up
    // entries.
    auto longCV = [](ShotContext& c) {
        CVEditorView* view = cvView(c);
        toOverview(view);
        CVData cv = savedCV();
        for (int i = 0; i < 90; ++i) {
            // The whole-number division puts four exhibitions in a year: i = 0 to 3 give 2023, i =
            // 4 gives 2022, and the last, i = 89, gives 2023 - 22 = 2001.
            cv.groupExhibitions.append({{"year", QString::number(2023 - i / 4)},
                                        {"title", QStringLiteral("Group exhibition %1").arg(i + 1)},
                                        {"venue", QStringLiteral("Kunstverein")},
                                        {"place", QStringLiteral("Hamburg")}});
        }
        setCV(c, cv);
        // The warning depends on the length of the PDF and isn't there as soon as the CV is set,
        // so it is awaited before the view is refreshed.
        spinUntil([view] { return view->viewModel().hasLongPdfWarning(); });
        view->refreshNow();
    };
    pages.append({QStringLiteral("cv-long-badge"), longCV, {}, {}});
    pages.append({QStringLiteral("cv-long-popover"), longCV,
                  [](ShotContext& c, QPoint& topLeft) -> QWidget* {
                      CVEditorView* view = cvView(c);
                      view->showLongHelp();
                      QWidget* popover = view->longHelpPopover();
                      if (popover)
                          topLeft = c.window.mapFromGlobal(popover->pos());
                      return popover;
                  },
                  [](ShotContext& c) {
                      CVEditorView* view = cvView(c);
                      view->setShowLongHelpPopover(false);
                      // The project's own CV comes back here, after the second of the two long-CV
                      // pages; the badge page has no cleanup and leaves the long one in place.
                      setCV(c, savedCV());
                  }});
    pages.append({QStringLiteral("cv-import-loading"),
                  [](ShotContext& c) {
                      // A large file: its reading and planning take a moment.
                      QByteArray entries;
                      for (int i = 0; i < 20000; ++i) {
                          // The comma goes before each entry but the first, as i = 0 counts as
                          // false. The brackets that make the 20000 objects an array are added
                          // where the file is put together.
                          entries += (i ? "," : "") + QByteArray(R"({"year":"2020","title":"Show )")
                                     + QByteArray::number(i) + R"(","venue":"Gallery"})";
                      }
                      // The last argument is false: waiting for the plan would end the very state
                      // this page is to show.
                      importThroughPicker(cvView(c), QStringLiteral("large-cv.json"),
                                          webCVFile("{}", cvObject("[" + entries + "]", "[]")), false);
                  },
                  {},
                  [](ShotContext& c) {
                      CVEditorView* view = cvView(c);
                      // The import is allowed to finish before its panel is closed, so no loading
                      // is still under way when the next page starts its own.
                      spinUntil([view] { return !view->importSession().isLoading(); });
                      view->closeImportPanel();
                  }});
    pages.append({QStringLiteral("cv-import-ready"),
                  [](ShotContext& c) {
                      CVEditorView* view = cvView(c);
                      importThroughPicker(view, QStringLiteral("anna-berg-cv.json"), readyFile(), true);
                      // The choice is made once the plan is there, which the `true` above ensures
                      // by waiting for the loading to end.
                      view->importSession().setCV(WebCVImportChoice::replace);
                  },
                  {}, [](ShotContext& c) { cvView(c)->closeImportPanel(); }});
    pages.append({QStringLiteral("cv-import-details"),
                  [](ShotContext& c) {
                      CVEditorView* view = cvView(c);
                      importThroughPicker(view, QStringLiteral("anna-berg-cv.json"), readyFile(), true);
                      view->importSheet()->setShowDetails(true);
                      // The details have a preview that is made separately from the plan, so it
                      // needs a wait of its own.
                      spinUntil([view] { return !view->importSheet()->isPreviewPending(); });
                  },
                  {},
                  [](ShotContext& c) {
                      // The details are folded while the sheet is still open, before the panel is
                      // closed.
                      cvView(c)->importSheet()->setShowDetails(false);
                      cvView(c)->closeImportPanel();
                  }});
    pages.append({QStringLiteral("cv-import-incompatible"),
                  [](ShotContext& c) {
                      // The file is valid JSON with the usual parts; what sets it apart are the
                      // two additional top-level keys, language and theme, passed with their
                      // leading comma.
                      importThroughPicker(cvView(c), QStringLiteral("cv-from-a-newer-generator.json"),
                                          webCVFile(R"({"firstName":"Anna"})", cvObject("[]", "[]"),
                                                    R"(,"language":"fr","theme":"dark")"),
                                          true);
                  },
                  {}, [](ShotContext& c) { cvView(c)->closeImportPanel(); }});
    pages.append({QStringLiteral("cv-import-error"),
                  [](ShotContext& c) {
                      // The text opens a brace but isn't JSON, so reading fails. The wait still
                      // ends, because a failed session is no longer loading.
                      importThroughPicker(cvView(c), QStringLiteral("notes.json"), "{ this is not a CV", true);
                  },
                  {}, [](ShotContext& c) { cvView(c)->closeImportPanel(); }});
    return pages;
}

}  // namespace

QUORVANE_SCREENSHOT_PAGES(40, cvPages);

}  // namespace quorvane
