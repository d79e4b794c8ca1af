/*
 * Fills a store with sample content for the portfolio UI tests and gives them ways to change the
 * export language, look at stored titles, make title writes fail and read rendered PDFs. SetUp
 * goes through the store's own calls, the test body works on the result, and TearDown lets
 * background work end before the members are destroyed. Database reads first drain the save queue,
 * so a test sees what was written and not what is still pending. A derived fixture that owns
 * widgets on the store drops them before it calls this TearDown.
 */
#pragma once

#include "common/SnapshotEdits.h"
#include "store/Thumbnails.h"
#include "store/StoreTestSupport.h"

#include "pdf/canvas/PdfReader.h"
#include "platform/InterfaceTime.h"
#include "storage/SnapshotRepository.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "common/ServiceProbes.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvane::test {

// A real store on a temporary data folder with one project that has an artist, a
// biography, a statement and one CV entry.
class PortfolioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        AppPalette::setAppearance(Appearance::light);
        ThumbnailsProbe::recordThumbnailRefreshes(true);  // the title tests read which thumbnails were asked for
        store = env.makeStore(clock.function());
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(store->createProject(QStringLiteral("Alpha")));
        store->updateArtistDetails({{QStringLiteral("firstName"), QStringLiteral("Ada")},
                                    {QStringLiteral("lastName"), QStringLiteral("Nord")},
                                    {QStringLiteral("nameDisplayMode"), QStringLiteral("legal")}});
        store->setBiography(QStringLiteral("Born in Lyon, lives in Marseille."));
        store->setArtistStatement(QStringLiteral("I paint the light of harbours."));
        store->addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("MFA")},
                                                    {QStringLiteral("institution"), QStringLiteral("Beaux-Arts")},
                                                    {QStringLiteral("year"), QStringLiteral("2015")}});
    }
    void TearDown() override
    {
        interfaceTime::setManual(false);
        // Thumbnail work still under way ends before the store goes.
        waitUntil([&] {
            return probe(store->thumbnails()).inFlightDocumentPdfThumbLoads().isEmpty() && probe(store->thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty();
        }, 15000);
        // An unanswered dialog gets "no choice" while the store still exists. The loop relies on
        // `answer` taking the dialog out of `open`.
        while (!dialogs.open.isEmpty())
            dialogs.answer(std::nullopt);
        // Objects given to deleteLater wait for a DeferredDelete event, which processEvents does
        // not deliver here. Several passes are made because a destructor may call deleteLater on
        // further objects.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs several rounds so that work queued by a handler in one round gets its turn in a later
    // one. It does not wait for worker threads; use `waitUntil` for those.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    void setExportLocale(const QString& locale)
    {
        // Changes a copy of the current options, so that the paper format and title switches a
        // test set earlier stay as they are.
        ExportOptions o = store->exportOptions();
        o.exportLocale = locale;
        store->setExportOptions(o);
    }

    // What the database holds, once the writes queued before have run.
    std::optional<QString> storedOverride(const QString& scope, const QString& locale, const QString& key)
    {
        store->saves().drainSaveQueue();
        // nullopt means that nothing is stored, while an empty string is a stored value: a title
        // that was reset reads back as one.
        return env.repository->labelOverride(scope, locale, key);
    }

    // Makes every write of a label override under `scope` fail inside the database, until
    // `allowLabelWrites`.
    void failLabelWrites(const QString& scope)
    {
        auto repo = env.repository;
        // A TEMP trigger belongs to the connection that creates it, so it is made on the
        // repository's own database. Inserts and updates both need one, since a title may be new
        // or already stored. For "portfolio" the names are fail_INSERT_portfolio and
        // fail_UPDATE_portfolio, and `allowLabelWrites` must build the same names to drop them.
        repo->onQueue([&] {
            for (const char* when : {"INSERT", "UPDATE"}) {
                repo->database().exec(QStringLiteral("CREATE TEMP TRIGGER fail_%1_%2 BEFORE %1 ON main.label_overrides "
                                                     "WHEN NEW.scope = '%2' BEGIN SELECT RAISE(ABORT, 'disk is full'); END;")
                                          .arg(QLatin1String(when), scope));
            }
        });
    }
    void allowLabelWrites(const QString& scope)
    {
        auto repo = env.repository;
        repo->onQueue([&] {
            for (const char* when : {"INSERT", "UPDATE"})
                repo->database().exec(QStringLiteral("DROP TRIGGER temp.fail_%1_%2;").arg(QLatin1String(when), scope));
        });
    }

    // The text of every page of a PDF.
    static QString pdfText(const QByteArray& data)
    {
        const PdfReader reader(data);
        QString all;
        // The line break keeps the last word of a page from running into the first word of the
        // next.
        for (int i = 0; i < reader.pageCount(); ++i)
            all += reader.pageText(i) + QLatin1Char('\n');
        return all;
    }

    PdfRenderResult await(Task<PdfRenderResult> task)
    {
        std::optional<PdfRenderResult> result;
        task.then(nullptr, [&](const PdfRenderResult& r) { result = r; });
        // A timeout is recorded as a failure and the caller gets a default result, so the test
        // goes on. ASSERT_TRUE can't be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(PdfRenderResult{});
    }

    // Members are destroyed in reverse order: the store goes before the environment, the clock and
    // the dialogs.
    ScriptedFileDialogs dialogs;
    FakeClock clock;
    StoreEnvironment env;
    std::unique_ptr<AppStore> store;
};

}  // namespace quorvane::test
