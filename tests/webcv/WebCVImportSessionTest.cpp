/*
 * Drives WebCVImportSession against a fake host and follows an import from file to store. A load
 * reads the file on another thread, checks that the project is still the same and lets the host
 * prepare a plan. The test then sets the two choices, and commit hands them to the host, which
 * reports the result through a completion callback. Much of the code deals with timing: results
 * that arrive late, data that changes meanwhile, and a session that is reset or destroyed before
 * the work ends.
 */
#include "webcv/WebCVFileReading.h"
#include "webcv/WebCVImportPlanning.h"
#include "webcv/WebCVImportSession.h"

#include "WebCVTestFiles.h"
#include "common/TestSupport.h"
#include "store/CurrentProject.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <condition_variable>
#include <mutex>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvane {
namespace {

using test::waitUntil;
using test::webCVFile;
using test::webCVObject;
using C = WebCVImportChoice;

// Stands in for the store: current data, a prepare step that plans the bytes, and
// an apply step that the test finishes by hand.
class FakeHost : public WebCVImportHost {
public:
    // Tests change this to act as a switch to another project while a load or a prepared import
    // exists.
    QString projectID = "P1";
    ArtistDetails details;
    CVData cv;
    QString cvTitle = "CV";
    // The CV counts as shared when its owner is another project, or when more than one project is
    // linked to it. With these defaults it is not shared.
    QString ownerID = "P1";
    QStringList linkedProjects = {"P1"};
    // When set, preparing fails with this exception, which lets a test choose the error the
    // session has to translate.
    std::optional<std::exception_ptr> prepareError;
    QList<QByteArray> prepared;
    // Completions the session is waiting for. A commit stays under way until the test takes one
    // out and calls it, with nullptr for success or an exception for failure.
    QList<std::function<void(std::exception_ptr)>> applies;
    // Recorded with identity first and the CV second.
    QList<std::pair<C, C>> appliedChoices;

    QString currentProjectID() const override { return projectID; }
    ArtistDetails currentDetails() const override { return details; }
    CVData currentCV() const override { return cv; }
    QString currentCVTitle() const override { return cvTitle; }

    WebCVPreparedImport prepareWebCVImport(const QByteArray& data) override
    {
        // Recorded before anything can throw, so the list also counts files that fail to parse.
        // FailuresMapToOneKey relies on this.
        prepared.append(data);
        if (prepareError)
            std::rethrow_exception(*prepareError);
        WebCVPreparedImport p;
        p.plan = makeWebCVImportPlan(data, details, cv, 2025);
        p.project.id = projectID;
        p.cvTitle = cvTitle;
        p.context.project.id = projectID;
        p.context.ownerID = ownerID;
        p.context.linkedProjects = linkedProjects;
        // An arbitrary value that applyWebCVImport checks, to show that the session hands back the
        // same prepared import it received.
        p.native = 42;
        return p;
    }

    // Only stores the completion and returns, so a test can look at the session in the middle of a
    // commit.
    void applyWebCVImport(const WebCVPreparedImport& p, C identity, C cvChoice,
                          std::function<void(std::exception_ptr)> completion) override
    {
        EXPECT_EQ(std::any_cast<int>(p.native), 42);
        appliedChoices.append({identity, cvChoice});
        applies.append(std::move(completion));
    }
};

class WebCVImportSessionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeHost host;
    // Takes the host by reference, so it must be declared after it: members are built in this
    // order and destroyed in reverse.
    WebCVImportSession session{host};

    // An existing file of the same name is replaced. The file is closed on return, which flushes
    // the bytes before a test reads them.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A failed ASSERT leaves only this helper, not the calling test, so the checks after it still
    // run.
    void loadAndWait(const QString& path, const QString& projectID = "P1")
    {
        session.load(QUrl::fromLocalFile(path), projectID);
        ASSERT_TRUE(waitUntil([&] { return !session.isLoading(); }));
    }
};

// A file that is too large raises WebCVImportError, one that cannot be read raises
// WebCVFileReadError. The session shows a different message for the two.
TEST_F(WebCVImportSessionTest, ReadsOnlyRegularFilesWithinTheLimit)
{
    // The limit is inclusive: a file of exactly this size is read, and one more byte is refused.
    QByteArray exact(kWebCVMaximumFileSize, ' ');
    EXPECT_EQ(readWebCVFile(write("exact.json", exact)).size(), kWebCVMaximumFileSize);
    EXPECT_THROW(readWebCVFile(write("over.json", exact + " ")), WebCVImportError);
    EXPECT_EQ(readWebCVFile(write("empty.json", {})), QByteArray());
    // The second argument replaces the default limit, so three bytes pass and four do not.
    EXPECT_EQ(readWebCVFile(write("small.json", "abc"), 3), QByteArray("abc"));
    EXPECT_THROW(readWebCVFile(write("four.json", "abcd"), 3), WebCVImportError);
    EXPECT_THROW(readWebCVFile(dir.filePath("missing.json")), WebCVFileReadError);
    EXPECT_THROW(readWebCVFile(dir.path()), WebCVFileReadError);
    EXPECT_THROW(readWebCVFile(QString()), WebCVFileReadError);

    // A FIFO without a writer would block a plain read for ever.
    const QString fifo = dir.filePath("pipe.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_THROW(readWebCVFile(fifo), WebCVFileReadError);
    // This device delivers bytes without end, so it must be refused by its type and not by its
    // size.
    EXPECT_THROW(readWebCVFile("/dev/zero"), WebCVFileReadError);

    // A symbolic link to a regular file is read.
    const QString target = write("target.json", "xyz");
    ASSERT_TRUE(QFile::link(target, dir.filePath("link.json")));
    EXPECT_EQ(readWebCVFile(dir.filePath("link.json")), QByteArray("xyz"));
}

// With both choices on keep there is a preview but nothing to confirm. Choosing replace for one
// group is enough to allow the commit.
TEST_F(WebCVImportSessionTest, LoadPreparesWithBothChoicesOnKeep)
{
    loadAndWait(write("cv.json", webCVFile(R"({"firstName":"Anna"})")));
    ASSERT_TRUE(session.prepared());
    EXPECT_EQ(session.errorKey(), std::nullopt);
    EXPECT_EQ(session.filename(), QStringLiteral("cv.json"));
    EXPECT_EQ(session.identity(), C::keep);
    EXPECT_EQ(session.cv(), C::keep);
    EXPECT_FALSE(session.canConfirm());
    EXPECT_EQ(session.selectionPreview()->replacesIdentity, false);
    session.setIdentity(C::replace);
    EXPECT_TRUE(session.canConfirm());
    EXPECT_EQ(session.selectionPreview()->details.firstName, QStringLiteral("Anna"));
    EXPECT_FALSE(session.isIdentityIdentical());
    EXPECT_FALSE(session.isSharedCV());
}

// Checks which message key the session shows for a failure, whether it comes from reading, parsing
// or the store.
TEST_F(WebCVImportSessionTest, FailuresMapToOneKey)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* key;
    };
    const Case cases[] = {
        {"over the limit", QByteArray(kWebCVMaximumFileSize + 1, ' '), "cv.import.error.size"},
        {"not json", "not json", "cv.import.error.invalid"},
        {"empty", "", "cv.import.error.invalid"},
        {"duplicate key", webCVFile(R"({"a":1,"a":2})"), "cv.import.error.invalid"},
    };
    // The session and the file name are reused, so a load also has to replace the error left by
    // the one before.
    for (const auto& c : cases) {
        loadAndWait(write("f.json", c.bytes));
        EXPECT_EQ(session.errorKey(), QString(c.key)) << c.name;
        EXPECT_FALSE(session.prepared()) << c.name;
    }
    // The over-size file never reached the prepare step; the empty one did.
    EXPECT_EQ(host.prepared.size(), 3);
    // The bytes at index 0 are from "not json", so index 1 belongs to the empty file. An empty
    // file is therefore a parse error, not a read error.
    EXPECT_EQ(host.prepared[1], QByteArray());

    loadAndWait(dir.filePath("missing.json"));
    EXPECT_EQ(session.errorKey(), QStringLiteral("cv.import.error.readOrSave"));

    const QString fifo = dir.filePath("pipe.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    loadAndWait(fifo);
    EXPECT_EQ(session.errorKey(), QStringLiteral("cv.import.error.readOrSave"));

    using K = WebCVPersistenceError;
    // Two kinds share the context message, the other two have their own.
    const std::pair<K, const char*> persistence[] = {
        {K::unsupportedRepository, "cv.import.error.context"},
        {K::unavailableContext, "cv.import.error.context"},
        {K::stalePreview, "cv.import.error.stale"},
        {K::importInProgress, "cv.import.error.busy"},
    };
    const QString valid = write("valid.json", webCVFile());
    for (const auto& [kind, key] : persistence) {
        host.prepareError = std::make_exception_ptr(StorageError::webCV(kind));
        loadAndWait(valid);
        EXPECT_EQ(session.errorKey(), QString(key));
    }
    // A storage error outside the import kinds falls back to the general message, as does the
    // plain runtime_error below.
    host.prepareError = std::make_exception_ptr(StorageError::statementFailed(5));
    loadAndWait(valid);
    EXPECT_EQ(session.errorKey(), QStringLiteral("cv.import.error.readOrSave"));
    host.prepareError = std::make_exception_ptr(std::runtime_error("disk"));
    loadAndWait(valid);
    EXPECT_EQ(session.errorKey(), QStringLiteral("cv.import.error.readOrSave"));

    EXPECT_EQ(WebCVImportSession::localizedErrorKey(std::make_exception_ptr(WebCVImportError::incompatibleSelection())),
              QStringLiteral("cv.import.error.invalid"));
    EXPECT_EQ(WebCVImportSession::localizedErrorKey(std::make_exception_ptr(WebCVImportError::tooDeep())),
              QStringLiteral("cv.import.error.invalid"));
    // An int is not a std::exception, so the mapping must also cope with thrown values of
    // unrelated types.
    EXPECT_EQ(WebCVImportSession::localizedErrorKey(std::make_exception_ptr(42)),
              QStringLiteral("cv.import.error.readOrSave"));
}

// A reader whose reads of "slow" paths wait until the test opens the gate.
class GatedReader {
public:
    // Lets go a read that is still waiting when a test returns early from a failed ASSERT.
    ~GatedReader() { open(); }

    // The returned function keeps a pointer to this object, so the gate must outlive the reads
    // that use it. Paths without "slow" are read at once.
    WebCVFileReader reader()
    {
        return [this](const QString& path) {
            if (path.contains("slow")) {
                std::unique_lock lock(m_mutex);
                // The condition is tested before waiting, so a read that starts after open() does
                // not block.
                m_condition.wait(lock, [&] { return m_open; });
            }
            return readWebCVFile(path);
        };
    }

    void open()
    {
        {
            // The inner scope releases the mutex before the notification, so a woken reader can
            // take it straight away.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// Starts a second load while the first is still reading. The late first result must change
// nothing, whether it is a plan or an error, which is why the test runs twice.
TEST_F(WebCVImportSessionTest, OnlyTheLatestLoadPublishes)
{
    for (const bool firstFails : {false, true}) {
        GatedReader gate;
        WebCVImportSession gated(host, gate.reader());
        // Both rounds share the host, so the list is emptied for the count of one at the end to
        // hold.
        host.prepared.clear();
        const QString slow = firstFails ? dir.filePath("slow-missing.json")
                                        : write("slow.json", webCVFile(R"({"firstName":"First"})"));
        gated.load(QUrl::fromLocalFile(slow), "P1");
        gated.load(QUrl::fromLocalFile(write("second.json", webCVFile(R"({"firstName":"Second"})"))), "P1");
        ASSERT_TRUE(waitUntil([&] { return !gated.isLoading(); }));

        // The first read ends only now, after the second was published.
        gate.open();
        // Gives the late result time to arrive. That nothing changes can only be seen by waiting
        // for a while.
        test::spin(200);
        EXPECT_EQ(gated.errorKey(), std::nullopt) << firstFails;
        ASSERT_TRUE(gated.prepared());
        EXPECT_EQ(gated.prepared()->plan.proposedDetails.firstName, QStringLiteral("Second"));
        EXPECT_EQ(gated.filename(), QStringLiteral("second.json"));
        EXPECT_EQ(host.prepared.size(), 1);
    }
}

// A reset ends the loading state at once, although the read itself goes on. Its result must be
// dropped later, and the file name stays.
TEST_F(WebCVImportSessionTest, ResetOrphansALoadUnderWay)
{
    GatedReader gate;
    WebCVImportSession gated(host, gate.reader());
    gated.load(QUrl::fromLocalFile(write("slow.json", webCVFile())), "P1");
    EXPECT_TRUE(gated.isLoading());
    EXPECT_EQ(gated.filename(), QStringLiteral("slow.json"));
    gated.reset();
    EXPECT_FALSE(gated.isLoading());
    gate.open();
    test::spin(200);
    EXPECT_FALSE(gated.isLoading());
    EXPECT_FALSE(gated.prepared());
    EXPECT_EQ(gated.errorKey(), std::nullopt);
    EXPECT_EQ(gated.filename(), QStringLiteral("slow.json"));
    EXPECT_TRUE(host.prepared.isEmpty());
}

// The project changes after load() was called with "P1". The session must notice before preparing,
// so the host receives no bytes.
TEST_F(WebCVImportSessionTest, ProjectSwitchDuringReadIsStale)
{
    session.load(QUrl::fromLocalFile(write("cv.json", webCVFile())), "P1");
    host.projectID = "P2";
    ASSERT_TRUE(waitUntil([&] { return !session.isLoading(); }));
    EXPECT_EQ(session.errorKey(), QStringLiteral("cv.import.error.stale"));
    EXPECT_TRUE(host.prepared.isEmpty());
}

// Staleness is worked out from the host's present data, not remembered: each change below makes
// the import stale, and once the old values are back it is valid again.
TEST_F(WebCVImportSessionTest, StaleAndSharedChecks)
{
    loadAndWait(write("cv.json", webCVFile(R"({"firstName":"Anna"})")));
    session.setCV(C::replace);
    ASSERT_TRUE(session.canConfirm());

    host.details.firstName = "Edited";
    EXPECT_TRUE(session.isStale());
    EXPECT_FALSE(session.canConfirm());
    host.details = {};
    host.cvTitle = "My CV";
    EXPECT_TRUE(session.isStale());
    host.cvTitle = "CV";
    host.cv.press = {CVEntry{{"id", "x"}}};
    EXPECT_TRUE(session.isStale());
    host.cv = {};
    host.projectID = "P9";
    EXPECT_TRUE(session.isStale());
    host.projectID = "P1";
    EXPECT_FALSE(session.isStale());

    host.linkedProjects = {"P1", "P2"};
    loadAndWait(write("cv.json", webCVFile()));
    EXPECT_TRUE(session.isSharedCV());
    host.linkedProjects = {"P1"};
    // A single linked project is not enough to make the CV unshared, because the owner is a
    // different one.
    host.ownerID = "P0";
    loadAndWait(write("cv.json", webCVFile()));
    EXPECT_TRUE(session.isSharedCV());

    // Identical identity: the file proposes exactly the current details.
    host.ownerID = "P1";
    // The file has no detail keys, so it proposes empty fields and keeps the postal code. With
    // otherwise default details that equals what is stored.
    host.details = {};
    host.details.zipcode = "1000";
    loadAndWait(write("cv.json", webCVFile()));
    EXPECT_TRUE(session.isIdentityIdentical());
}

// A number as year blocks the CV. While the CV is set to replace, there is no preview and no
// commit, even if the identity choice is valid.
TEST_F(WebCVImportSessionTest, BlockedGroupCannotBeConfirmed)
{
    loadAndWait(write("cv.json", webCVFile("{}", webCVObject({{"press", R"([{"year":5}])"}}))));
    session.setCV(C::replace);
    EXPECT_FALSE(session.canConfirm());
    EXPECT_EQ(session.selectionPreview(), std::nullopt);
    session.setIdentity(C::replace);
    EXPECT_FALSE(session.canConfirm());
    session.setCV(C::keep);
    EXPECT_TRUE(session.canConfirm());

    bool called = false;
    session.setCV(C::replace);
    // A refused commit reports false before it returns, which is why the flag can be checked right
    // after the call. The host is not asked to apply anything.
    session.commit([&](bool ok) {
        called = true;
        EXPECT_FALSE(ok);
    });
    EXPECT_TRUE(called);
    EXPECT_TRUE(host.applies.isEmpty());
}

// Follows one prepared import through a failed commit and a second, successful one.
TEST_F(WebCVImportSessionTest, CommitSuccessFailureAndResetDuringCommit)
{
    loadAndWait(write("cv.json", webCVFile(R"({"firstName":"Anna"})")));
    session.setIdentity(C::replace);

    std::optional<bool> result;
    session.commit([&](bool ok) { result = ok; });
    EXPECT_TRUE(session.isCommitting());
    EXPECT_FALSE(session.canConfirm());
    ASSERT_EQ(host.applies.size(), 1);
    EXPECT_EQ(host.appliedChoices[0], std::make_pair(C::replace, C::keep));

    // A reset during the commit changes nothing.
    session.reset();
    EXPECT_TRUE(session.isCommitting());
    EXPECT_TRUE(session.prepared());
    EXPECT_EQ(session.identity(), C::replace);

    // A failed apply keeps the prepared import and the choices.
    host.applies.takeFirst()(std::make_exception_ptr(StorageError::webCV(WebCVPersistenceError::importInProgress)));
    // The completion reports the failure to the caller of commit as well, while the session keeps
    // what is needed to try again.
    EXPECT_EQ(result, false);
    EXPECT_FALSE(session.isCommitting());
    EXPECT_EQ(session.errorKey(), QStringLiteral("cv.import.error.busy"));
    EXPECT_TRUE(session.prepared());
    EXPECT_EQ(session.identity(), C::replace);

    // A second confirm succeeds.
    result.reset();
    session.commit([&](bool ok) { result = ok; });
    // Starting a new commit clears the error of the previous attempt, before the new result is
    // known.
    EXPECT_EQ(session.errorKey(), std::nullopt);
    host.applies.takeFirst()(nullptr);
    EXPECT_EQ(result, true);
    // Success drops the prepared import, so it cannot be committed twice. The choices and the file
    // name remain.
    EXPECT_FALSE(session.prepared());
    EXPECT_FALSE(session.isCommitting());
    EXPECT_EQ(session.identity(), C::replace);
    EXPECT_EQ(session.filename(), QStringLiteral("cv.json"));
}

// The host can hold a completion longer than the session lives. Calling it then must not touch the
// destroyed session, so the test passes by running to its end.
TEST_F(WebCVImportSessionTest, CompletionAfterTheSessionIsGone)
{
    std::function<void(std::exception_ptr)> pending;
    {
        WebCVImportSession shortLived(host);
        shortLived.load(QUrl::fromLocalFile(write("cv.json", webCVFile())), "P1");
        ASSERT_TRUE(waitUntil([&] { return !shortLived.isLoading(); }));
        shortLived.setIdentity(C::replace);
        shortLived.commit();
        ASSERT_EQ(host.applies.size(), 1);
        pending = host.applies.takeFirst();
        // Another load still reading when the session goes away.
        shortLived.load(QUrl::fromLocalFile(write("cv2.json", webCVFile())), "P1");
    }
    pending(nullptr);
    // Leaves time for the second read to finish after the session's destruction.
    test::spin(100);
}

// Keys named in the given order come first, and a named key the entry lacks, like venue, is
// skipped. The others follow alphabetically, and id is left out.
TEST(WebCVImportSessionStatic, OrderedEntryKeys)
{
    const CVEntry entry = {{"id", "1"}, {"year", "2020"}, {"title", "T"}, {"zeta", "z"}, {"alpha", "a"}};
    EXPECT_EQ(WebCVImportSession::orderedEntryKeys(entry, {"year", "title", "venue"}),
              (QStringList{"year", "title", "alpha", "zeta"}));
    EXPECT_EQ(WebCVImportSession::orderedEntryKeys({}, {"year"}), QStringList());
}

}  // namespace
}  // namespace quorvane
