// Two projects share one CV, and one of them takes a copy of its own through a web CV import:
// the CV tab of each project, in the real window, offers to detach only a CV that another
// project still uses.

#include "ShellTestSupport.h"
#include "common/OtherProgram.h"
#include "storage/UnwrittenSaves.h"
#include "store/StoreTestSupport.h"
#include "webcv/WebCVTestFiles.h"

#include <QFile>
#include <QFileInfo>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class SharedCVWindow : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        // Alpha's CV, then Beta, which uses it.
        alpha = store().project().id;
        store().addCvEntry(CVSectionKey::groupExhibitions, {{"year", "2019"}, {"title", "Group show"}});
        ASSERT_TRUE(waitForSavesToSettle(store()));
        ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
        beta = store().project().id;
        QList<ReusableCVAsset> offered;
        ASSERT_TRUE(waitUntil([&] { return !(offered = store().reusableCVAssets()).isEmpty(); }));
        ASSERT_TRUE(store().reuseCVAsset(offered.first()));
        ASSERT_TRUE(waitForSavesToSettle(store()));
        settle();
    }


    // Imports a web CV file into the open project's CV through the CV tab.
    void importWebCV()
    {
        ScriptedFileDialogs dialogs;
        const QString path = dir.filePath(QStringLiteral("web-cv.json"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(webCVFile(QStringLiteral(R"({"firstName":"Anna","lastName":"Berg"})"),
                                 webCVObject({{"soloExhibitions", R"([{"year":"2021","title":"Solo show","venue":"Kunsthall"}])"}})));
        }
        click(QStringLiteral("sidebar.cv"));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.import.action")));
        dialogs.answer(path);
        // The sheet's rows are made off the interface thread.
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return shown(QStringLiteral("cv.import.cv.replace")) != nullptr;
        }));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.import.cv.replace")));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.import.confirm")));
        ASSERT_TRUE(waitUntil([&] { return store().cvEntries(CVSectionKey::soloExhibitions).size() == 1; }));
        ASSERT_TRUE(waitForSavesToSettle(store()));
    }

    // Whether the CV tab of the open project offers Detach, once the read it started is in.
    bool offersDetach()
    {
        click(QStringLiteral("sidebar.cv"));
        EXPECT_TRUE(waitForSavesToSettle(store()));
        store().saves().drainSaveQueue();  // the read runs behind the saves
        settle();
        return shown(QStringLiteral("cv.detach")) != nullptr;
    }

    QString alpha;
    QString beta;
};

// The owner takes a copy: the CV Beta still links is Beta's alone.
TEST_F(SharedCVWindow, AfterTheOwnerTookItsOwnCopyTheOtherProjectNoLongerOffersDetach)
{
    EXPECT_TRUE(offersDetach()) << "Beta uses Alpha's CV";
    ASSERT_NO_FATAL_FAILURE(open(alpha));
    EXPECT_FALSE(offersDetach()) << "Alpha owns its CV";
    ASSERT_NO_FATAL_FAILURE(importWebCV());
    EXPECT_FALSE(offersDetach()) << "Alpha after its import";

    ASSERT_NO_FATAL_FAILURE(open(beta));
    EXPECT_FALSE(offersDetach()) << "Beta's CV is used by no other project";
    EXPECT_EQ(store().cvEntries(CVSectionKey::groupExhibitions).size(), 1);  // the CV it had
}

// The user takes a copy: neither project offers Detach any more.
TEST_F(SharedCVWindow, AfterTheOtherProjectTookItsOwnCopyNeitherOffersDetach)
{
    EXPECT_TRUE(offersDetach()) << "Beta uses Alpha's CV";
    ASSERT_NO_FATAL_FAILURE(importWebCV());
    EXPECT_FALSE(offersDetach()) << "Beta after its import";

    ASSERT_NO_FATAL_FAILURE(open(alpha));
    EXPECT_FALSE(offersDetach()) << "Alpha owns its CV";
    EXPECT_EQ(store().cvEntries(CVSectionKey::soloExhibitions).size(), 0);  // not imported here
}

// Beta takes a copy (Detach), then Alpha a new CV: the CV Alpha made is used by no project and
// still offered for reuse. Beside another program's lock Beta reuses it: Detach is not offered
// while the reuse waits, nor once it landed, nor after a reopen.
TEST_F(SharedCVWindow, ACVItsOwnerLeftIsNotOfferedForDetachWhileItsReuseWaitsNorAfter)
{
    ASSERT_TRUE(offersDetach()) << "Beta uses Alpha's CV";
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.detach")));
    ASSERT_TRUE(waitForSavesToSettle(store()));
    ASSERT_NO_FATAL_FAILURE(open(alpha));
    const QString left = store().cvLabelScope();
    ASSERT_TRUE(store().createTextDocument(SaveSection::cv));
    ASSERT_TRUE(waitForSavesToSettle(store()));
    ASSERT_NO_FATAL_FAILURE(open(beta));
    std::optional<ReusableCVAsset> offered;
    ASSERT_TRUE(waitUntil([&] {
        for (const ReusableCVAsset& asset : store().reusableCVAssets()) {
            if (QStringLiteral("cv-asset:") + asset.id == left)
                offered = asset;
        }
        return offered.has_value();
    })) << "the CV Alpha left is not offered";

    booted.storage.repository->limitWaitForOtherPrograms(200);
    DatabaseHolder other(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite")), QStringLiteral("BEGIN IMMEDIATE;"));
    ASSERT_TRUE(other.holds()) << other.failure().toStdString();
    ASSERT_TRUE(store().reuseCVAsset(*offered));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(unwrittenSavesPath(booted.storage.mediaStore->directory())); }))
        << "the reuse did not wait for the lock";
    EXPECT_FALSE(offersDetach()) << "while the reuse waits";
    ASSERT_TRUE(store().saves().linkWaits(beta, SaveSection::cv));
    ASSERT_TRUE(other.letGo());
    ASSERT_TRUE(waitUntil([&] { return !store().saves().linkWaits(beta, SaveSection::cv); }));
    EXPECT_EQ(store().cvLabelScope(), left) << "the reuse did not land";
    EXPECT_FALSE(offersDetach()) << "once the reuse landed";
    ASSERT_NO_FATAL_FAILURE(open(alpha));
    ASSERT_NO_FATAL_FAILURE(open(beta));
    EXPECT_FALSE(offersDetach()) << "after a reopen";
}

}  // namespace
