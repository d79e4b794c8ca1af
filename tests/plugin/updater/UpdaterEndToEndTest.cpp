// The update framework with the plug-in's delegate, against a feed in a local file
// or on a loopback server, answered by a scripted user.
#include "UpdaterTestSupport.h"

#include "plugin/updater/UpdriftUpdateDelegate.h"
#include "plugin/updater/framework/StandardUpdaterController.h"
#include "plugin/updater/framework/LaunchArguments.h"
#include "plugin/updater/framework/UpdateFeed.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using A = UpdriftUpdateAvailability;
namespace u = updater;

// bounded(256) gives 0 to 255, so each byte value can occur. The contents differ from run to run,
// and tests must compare with the array they kept.
QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

// The ASSERT macros need a void function and leave just this one: after a failed write the test is
// marked as failed, but the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // WriteOnly empties an existing file first, which lets a test replace the feed or the program
    // file under the same path.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so a comparison with the payload fails in the
// ordinary way.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden entries count too, so a leftover dot file is noticed. A folder that does not exist also
// gives an empty list.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A tiny HTTP server on 127.0.0.1: serves fixed paths; with `stall`, sends the
// headers and only part of a body, then waits.
class LoopbackServer : public QObject {
public:
    // Response bodies by request path, such as /feed.json. A path without an entry is answered
    // with 404.
    QMap<QByteArray, QByteArray> files;
    // The stalled path needs an entry in files as well, because the lookup that leads to 404 comes
    // first.
    QByteArray stallPath;

    LoopbackServer()
    {
        // Port 0 lets the system pick a free port; url() reads the chosen one back.
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // Moves the socket from the QTcpServer to this object, where it stays until the
                // LoopbackServer is destroyed, even after its answer has been sent.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
            }
        });
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }

private:
    void answer(QTcpSocket* s)
    {
        // A request may arrive in pieces, so bytes are gathered until the blank line that ends the
        // headers. Connections share this one buffer, so requests have to come one after another.
        m_request += s->readAll();
        if (!m_request.contains("\r\n\r\n"))
            return;
        // The request line has the form method, path, version: from "GET /feed.json HTTP/1.1" the
        // second word is /feed.json.
        const QByteArray path = m_request.split(' ').value(1);
        m_request.clear();
        if (!files.contains(path)) {
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            return;
        }
        const QByteArray body = files.value(path);
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                 "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        // The headers have already promised the full length and the connection stays open, so the
        // client keeps waiting. Of the 204800 byte payload, 51200 bytes are sent.
        if (path == stallPath) {
            s->write(body.left(body.size() / 4));
            return;
        }
        s->write(body);
        // Qt closes the connection only after the bytes still waiting have been written, so the
        // body is not cut off.
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_request;
};

// Joins a real controller to temporary folders, a test key and a scripted user. A test writes a
// feed, builds a configuration, calls start(), sets the driver's choice and calls check(); then it
// reads the delegate's state, the driver's record and the folders. The controller is declared
// after the delegate and the settings so that it is destroyed before them.
struct UpdaterEndToEnd : ::testing::Test {
    QTemporaryDir dir;
    test::Ed25519TestKey key;
    // Its content has no meaning: the tests rely on its bytes, its length of 204800 and the
    // signature made over it.
    QByteArray payload = randomBytes(200 * 1024);
    UpdriftUpdateDelegate delegate;
    // Owned by the controller. Each start() replaces it, so values noted on the old driver are
    // gone and the pointer must not be kept across that call.
    test::ScriptedUserDriver* driver = nullptr;
    // The program's settings, lent to the updater.
    std::unique_ptr<UserDefaults> settings;
    std::unique_ptr<u::StandardUpdaterController> controller;
    int blockCalls = 0;

    QString path(const QString& name) const { return dir.filePath(name); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The updater's temporary and download folders, made here so that tests can look into them
        // for leftovers.
        QDir(dir.path()).mkpath(QStringLiteral("work"));
        QDir(dir.path()).mkpath(QStringLiteral("downloads"));
        writeFile(path(QStringLiteral("Quorvane-2.0.AppImage")), payload);
        settings = std::make_unique<UserDefaults>(path(QStringLiteral("defaults.ini")));
        delegate.stateDidChange = [this] { ++blockCalls; };
    }

    // Builds one feed entry. The signature comes in as raw bytes and is written as Base64; the
    // length becomes a JSON number, which as a double is exact for whole numbers up to 2^53.
    static QJsonObject item(const QString& version, const QString& url, qint64 length,
                            const QByteArray& signature)
    {
        return QJsonObject{{QStringLiteral("version"), version},
                           {QStringLiteral("url"), url},
                           {QStringLiteral("length"), static_cast<double>(length)},
                           {QStringLiteral("edSignature"), QString::fromLatin1(signature.toBase64())},
                           {QStringLiteral("title"), QStringLiteral("Quorvane ") + version}};
    }

    QString payloadURL() const
    {
        return QUrl::fromLocalFile(path(QStringLiteral("Quorvane-2.0.AppImage"))).toString();
    }

    // A feed file offering version 2.0 (or `items` when given).
    QUrl writeFeed(QJsonArray items = {})
    {
        if (items.isEmpty())
            items.append(item(QStringLiteral("2.0"), payloadURL(), payload.size(), key.sign(payload)));
        // An entry older than the host's 1.0 ends each feed, so the updater has an outdated item
        // to pass over in each test that uses this helper.
        items.append(item(QStringLiteral("0.9"), payloadURL(), payload.size(), key.sign(payload)));
        // The path is the same for each call, so a later call replaces the feed that a started
        // controller already points to.
        const QString feed = path(QStringLiteral("feed.json"));
        writeFile(feed, QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson());
        return QUrl::fromLocalFile(feed);
    }

    // A setup in which a check succeeds; tests change single fields to get their case. It needs
    // SetUp to have created settings. No install target is set, so an update is handed to the user
    // as a file.
    u::UpdaterConfiguration configuration(const QUrl& feed) const
    {
        u::UpdaterConfiguration c;
        c.hostVersion = QStringLiteral("1.0");
        c.feedUrl = feed;
        c.publicEdKey = key.publicKey();
        c.preferences = std::make_shared<test::LentPreferences>(*settings);
        c.downloadsDirectory = path(QStringLiteral("downloads"));
        c.temporaryDirectory = path(QStringLiteral("work"));
        c.allowLocalURLsForTesting = true;
        return c;
    }

    // Can be called again within a test: the delegate and the stored settings carry over, while
    // the controller, the driver and its record are new.
    void start(const u::UpdaterConfiguration& c)
    {
        auto d = std::make_unique<test::ScriptedUserDriver>();
        // Taken before the move, after which d is null.
        driver = d.get();
        // The one delegate object fills both delegate parameters. The new controller is built
        // before the assignment destroys the previous one, so for a moment both refer to it.
        controller = std::make_unique<u::StandardUpdaterController>(c, &delegate, &delegate, std::move(d));
        controller->startUpdater();
    }

    // One user-initiated check, run until its session ends.
    void check()
    {
        ASSERT_TRUE(controller->updater().canCheckForUpdates());
        controller->checkForUpdates();
        // Without this, a check that never began would pass the wait below at once and look
        // finished.
        ASSERT_TRUE(controller->updater().sessionInProgress());
        ASSERT_TRUE(test::waitUntil([&] { return !controller->updater().sessionInProgress(); }));
        EXPECT_TRUE(controller->updater().canCheckForUpdates());
    }

    // Looks at the newest error alone, since the record grows over several checks with one driver.
    // The emptiness test comes first because last() needs at least one element.
    void expectLastError(int code)
    {
        ASSERT_FALSE(driver->errors.isEmpty());
        EXPECT_EQ(driver->errors.last().domain, u::errorDomain);
        EXPECT_EQ(driver->errors.last().code, code);
    }
};

TEST_F(UpdaterEndToEnd, NoNewerVersionIsNoUpdateFoundAndUpToDate)
{
    // 1.0 equals the host version and the added 0.9 is older, so the feed is readable but has
    // nothing to offer.
    start(configuration(writeFeed(QJsonArray{
        item(QStringLiteral("1.0"), payloadURL(), payload.size(), key.sign(payload))})));
    check();
    EXPECT_EQ(delegate.state.availability, A::upToDate);
    EXPECT_TRUE(driver->events.contains(QStringLiteral("notFound")));
    // Finding nothing also reaches the driver as an error with a code of its own, next to the
    // notFound event.
    expectLastError(u::noUpdateError);
    EXPECT_GT(blockCalls, 0);
}

// A check that could not run says so; it never answers "up to date" nor offers anything.
TEST_F(UpdaterEndToEnd, WithoutAFeedAddressOrAPublicKeyTheCheckFails)
{
    // The first round has a key but no feed address; the second has a feed that offers 2.0 but no
    // key to verify it with.
    for (const bool withFeed : {false, true}) {
        SCOPED_TRACE(withFeed ? "feed without a key" : "no feed");
        auto c = configuration(withFeed ? writeFeed() : QUrl());
        if (withFeed)
            c.publicEdKey.clear();
        start(c);
        // The scripted user would accept an offer, so the empty downloads folder shows that the
        // check stopped before one was made.
        driver->choice = u::installChoice;
        check();
        EXPECT_EQ(delegate.state.availability, A::failed);
        expectLastError(u::notConfiguredError);
        EXPECT_FALSE(driver->events.contains(QStringLiteral("notFound")));
        EXPECT_FALSE(driver->events.contains(QStringLiteral("found")));
        EXPECT_TRUE(entries(path(QStringLiteral("downloads"))).isEmpty());
    }
}

TEST_F(UpdaterEndToEnd, OnlyHTTPSFeedsAreReadOutsideTests)
{
    auto c = configuration(writeFeed());
    // The feed file is the same one that other tests read successfully; its file address alone
    // makes the check fail now.
    c.allowLocalURLsForTesting = false;
    start(c);
    check();
    EXPECT_EQ(delegate.state.availability, A::failed);
    expectLastError(u::insecureURLError);
    EXPECT_TRUE(driver->offered.isEmpty());
}

TEST_F(UpdaterEndToEnd, NewerVersionIsOfferedAndRemindMeLaterKeepsItAvailable)
{
    start(configuration(writeFeed()));
    // Dismissing ends the session without a download or an error, and unlike a skip it leaves the
    // state at available.
    driver->choice = u::dismissChoice;
    check();
    ASSERT_EQ(driver->offered.size(), 1);
    EXPECT_EQ(driver->offered[0].version, QStringLiteral("2.0"));
    EXPECT_EQ(delegate.state.availability, A::available);
    EXPECT_TRUE(driver->errors.isEmpty());
    EXPECT_TRUE(entries(path(QStringLiteral("downloads"))).isEmpty());
}

TEST_F(UpdaterEndToEnd, InstallHandsTheVerifiedFileToTheUser)
{
    start(configuration(writeFeed()));
    driver->choice = u::installChoice;
    // False because the configuration names no program file to replace. This is the branch that
    // hands the file over instead of installing it.
    ASSERT_FALSE(controller->updater().allowsAutomaticUpdates());
    check();
    EXPECT_EQ(delegate.state.availability, A::installing);
    ASSERT_FALSE(driver->handedOverFile.isEmpty());
    // The file must lie directly in the downloads folder, not in a folder below it. The work
    // folder has to be empty again afterwards.
    EXPECT_EQ(QFileInfo(driver->handedOverFile).absolutePath(),
              QFileInfo(path(QStringLiteral("downloads"))).absoluteFilePath());
    EXPECT_EQ(readFile(driver->handedOverFile), payload);
    EXPECT_TRUE(entries(path(QStringLiteral("work"))).isEmpty());
}

TEST_F(UpdaterEndToEnd, BadSignatureIsRefusedAndTheDownloadDeleted)
{
    QByteArray forged = key.sign(payload);
    // Flips one bit in the fourth byte. The signature keeps its length and still decodes, so it
    // can be refused only by verifying it against the payload.
    forged[3] = static_cast<char>(forged[3] ^ 0x40);
    start(configuration(writeFeed(QJsonArray{
        item(QStringLiteral("2.0"), payloadURL(), payload.size(), forged)})));
    driver->choice = u::installChoice;
    check();
    EXPECT_EQ(delegate.state.availability, A::failed);
    expectLastError(u::signatureError);
    EXPECT_TRUE(driver->handedOverFile.isEmpty());
    EXPECT_TRUE(entries(path(QStringLiteral("downloads"))).isEmpty());
    EXPECT_TRUE(entries(path(QStringLiteral("work"))).isEmpty());
}

TEST_F(UpdaterEndToEnd, SignatureFromAnotherKeyOrWrongLengthIsRefused)
{
    // Makes a genuine signature over the same payload, but with a key the configuration does not
    // hold.
    const test::Ed25519TestKey otherKey;
    struct Case {
        const char* name;
        qint64 length;
        QByteArray signature;
        int error;
    };
    // The file has 204800 bytes, so the wrong lengths are 204801 and 204799. Both come with the
    // right signature, which shows that the length is judged separately and has its own error.
    const std::vector<Case> cases{
        {"other key", payload.size(), otherKey.sign(payload), u::signatureError},
        {"announced longer", payload.size() + 1, key.sign(payload), u::downloadLengthError},
        {"announced shorter", payload.size() - 1, key.sign(payload), u::downloadLengthError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new start() for each case gives an empty driver record, so the last error belongs to
        // this case.
        start(configuration(
            writeFeed(QJsonArray{item(QStringLiteral("2.0"), payloadURL(), c.length, c.signature)})));
        driver->choice = u::installChoice;
        check();
        EXPECT_EQ(delegate.state.availability, A::failed);
        expectLastError(c.error);
        EXPECT_TRUE(entries(path(QStringLiteral("downloads"))).isEmpty());
        EXPECT_TRUE(entries(path(QStringLiteral("work"))).isEmpty());
    }
}

TEST_F(UpdaterEndToEnd, SkipIsUpToDateAndTheVersionIsNotOfferedAgainButANewerOneIs)
{
    start(configuration(writeFeed()));
    driver->choice = u::skipChoice;
    check();
    EXPECT_EQ(delegate.state.availability, A::upToDate);
    // The skip is remembered by version in the lent settings, which is how the next check can know
    // of it.
    EXPECT_EQ(settings->stringValue(u::skippedVersionKey), QStringLiteral("2.0"));

    driver->choice = u::dismissChoice;
    check();
    // Still the single offer from the first check: the record runs on over both, and the second
    // added nothing.
    EXPECT_EQ(driver->offered.size(), 1);
    EXPECT_EQ(delegate.state.availability, A::upToDate);
    expectLastError(u::noUpdateError);

    // Replaces the feed in place, without a new start(), so the next check has to read it again.
    // The skipped 2.0 is still listed, but 2.1 is a different version and may be offered.
    writeFeed(QJsonArray{item(QStringLiteral("2.1"), payloadURL(), payload.size(), key.sign(payload)),
                         item(QStringLiteral("2.0"), payloadURL(), payload.size(), key.sign(payload))});
    check();
    ASSERT_EQ(driver->offered.size(), 2);
    EXPECT_EQ(driver->offered[1].version, QStringLiteral("2.1"));
    EXPECT_EQ(delegate.state.availability, A::available);
}

TEST_F(UpdaterEndToEnd, LoopbackFeedAndDownloadInstall)
{
    // Created before the feed because the feed contains the download address, and with it the
    // port.
    LoopbackServer server;
    server.files.insert("/update.bin", payload);
    const QByteArray feed = QJsonDocument(QJsonObject{
        {QStringLiteral("items"), QJsonArray{item(QStringLiteral("2.0"), server.url("/update.bin"),
                                                   payload.size(), key.sign(payload))}}}).toJson();
    server.files.insert("/feed.json", feed);
    start(configuration(QUrl(server.url("/feed.json"))));
    driver->choice = u::installChoice;
    check();
    EXPECT_EQ(delegate.state.availability, A::installing);
    // The name comes from the last part of the download address, not from the version or title in
    // the feed.
    EXPECT_EQ(QFileInfo(driver->handedOverFile).fileName(), QStringLiteral("update.bin"));
    EXPECT_EQ(readFile(driver->handedOverFile), payload);
}

TEST_F(UpdaterEndToEnd, MissingFeedIsAFailure)
{
    // No files are set, so the feed request gets a 404 answer.
    LoopbackServer server;
    start(configuration(QUrl(server.url("/feed.json"))));
    check();
    EXPECT_EQ(delegate.state.availability, A::failed);
    expectLastError(u::feedError);
}

TEST_F(UpdaterEndToEnd, CancelledDownloadIsNoneAndLeavesNothing)
{
    LoopbackServer server;
    server.files.insert("/update.bin", payload);
    // A quarter of the file arrives and then nothing more, so the download is still unfinished
    // when the user cancels.
    server.stallPath = "/update.bin";
    const QByteArray feed = QJsonDocument(QJsonObject{
        {QStringLiteral("items"), QJsonArray{item(QStringLiteral("2.0"), server.url("/update.bin"),
                                                   payload.size(), key.sign(payload))}}}).toJson();
    server.files.insert("/feed.json", feed);
    start(configuration(QUrl(server.url("/feed.json"))));
    driver->choice = u::installChoice;
    driver->cancelOnFirstProgress = true;
    check();
    EXPECT_TRUE(driver->events.contains(QStringLiteral("download"))) << driver->events.join(QLatin1Char(' ')).toStdString();
    // Cancelling is neither a failure nor a refusal of the version: the state goes back to none
    // and the driver receives no error.
    EXPECT_EQ(delegate.state.availability, A::none);
    EXPECT_TRUE(driver->errors.isEmpty());
    EXPECT_TRUE(driver->handedOverFile.isEmpty());
    EXPECT_TRUE(entries(path(QStringLiteral("work"))).isEmpty());
    EXPECT_TRUE(entries(path(QStringLiteral("downloads"))).isEmpty());
}

TEST_F(UpdaterEndToEnd, SelfContainedInstallReplacesTheProgramFile)
{
    const QString program = path(QStringLiteral("Quorvane.AppImage"));
    writeFile(program, "old program");
    // The downloaded payload is written without the execute permission, so the isExecutable check
    // below shows that the installed file was given it.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto c = configuration(writeFeed());
    // Naming a program file is what turns allowsAutomaticUpdates to true here and leads to
    // replacement instead of a hand-over.
    c.installTargetPath = program;
    start(c);
    ASSERT_TRUE(controller->updater().allowsAutomaticUpdates());
    driver->choice = u::installChoice;
    // The question must still be asked, as the event below shows, but the scripted user declines
    // it.
    driver->relaunch = false;
    check();
    EXPECT_EQ(delegate.state.availability, A::installing);
    EXPECT_TRUE(driver->events.contains(QStringLiteral("relaunch?")));
    EXPECT_EQ(readFile(program), payload);
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_TRUE(entries(path(QStringLiteral("work"))).isEmpty());
}

TEST_F(UpdaterEndToEnd, FlagsAndPreferences)
{
    // No feed is needed here, as a check that fails also opens and closes a session.
    start(configuration(QUrl()));
    u::Updater& updater = controller->updater();
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    updater.setAutomaticallyChecksForUpdates(true);
    updater.setAutomaticallyDownloadsUpdates(true);
    // Read from the lent settings and not from the updater, to show that the setters store their
    // values there.
    EXPECT_EQ(settings->boolValue(u::automaticChecksKey), true);
    EXPECT_EQ(settings->boolValue(u::automaticUpdateKey), true);

    int canCheckChanges = 0, sessionChanges = 0;
    QObject::connect(&updater, &u::Updater::canCheckForUpdatesChanged, [&] { ++canCheckChanges; });
    QObject::connect(&updater, &u::Updater::sessionInProgressChanged, [&] { ++sessionChanges; });
    check();
    // One change when the session opens and one when it closes: can-check goes from true to false
    // and back, the session flag from false to true and back. A repeated signal without a change
    // would make the count larger.
    EXPECT_EQ(canCheckChanges, 2);
    EXPECT_EQ(sessionChanges, 2);
}

TEST_F(UpdaterEndToEnd, NotStartedCannotCheck)
{
    // Built by hand because the fixture's start() would also call startUpdater(). The feed is a
    // good one, so the missing start is what holds the check back.
    auto d = std::make_unique<test::ScriptedUserDriver>();
    u::StandardUpdaterController c(configuration(writeFeed()), &delegate, &delegate, std::move(d));
    EXPECT_FALSE(c.updater().canCheckForUpdates());
    c.checkForUpdates();
    EXPECT_FALSE(c.updater().sessionInProgress());
}

TEST(UpdateFeed, ChoosesTheNewestNewerUnskippedValidItem)
{
    // 64 bytes is the size of an Ed25519 signature. The content is filler, as parsing looks at the
    // form of an item and verifies nothing.
    const QByteArray sig = QByteArray(64, 'x').toBase64();
    // Two of the six entries are usable, 1.10 and 1.9. The others lack a signature, give a
    // fractional length, have an empty version or are no object; each is dropped without spoiling
    // the rest of the feed.
    const QByteArray json = R"({"items": [
        {"version": "1.10", "url": "https://example.invalid/a", "length": 10, "edSignature": ")" + sig + R"("},
        {"version": "1.9", "url": "https://example.invalid/b", "length": 10, "edSignature": ")" + sig + R"("},
        {"version": "3.0", "url": "https://example.invalid/c", "length": 10},
        {"version": "4.0", "url": "https://example.invalid/d", "length": 1.5, "edSignature": ")" + sig + R"("},
        {"version": "", "url": "https://example.invalid/e", "length": 10, "edSignature": ")" + sig + R"("},
        "junk"
    ]})";
    const auto feed = u::UpdateFeed::parse(json);
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->items.size(), 2);
    // Versions are compared number by number: 10 is greater than 9, although as text 1.10 would
    // sort before 1.9.
    EXPECT_EQ(feed->bestUpdate(QStringLiteral("1.2"), {})->version, QStringLiteral("1.10"));
    // With 1.10 skipped, the choice falls to the next newest version that is still above 1.2.
    EXPECT_EQ(feed->bestUpdate(QStringLiteral("1.2"), QStringLiteral("1.10"))->version, QStringLiteral("1.9"));
    // 1.10.0 counts as equal to 1.10, so neither item is newer.
    EXPECT_FALSE(feed->bestUpdate(QStringLiteral("1.10.0"), {}));
    // Here the whole feed is rejected: the top level is no object, items is no array, or the text
    // is not JSON. Single bad items, as above, are not enough for that.
    EXPECT_FALSE(u::UpdateFeed::parse("[]"));
    EXPECT_FALSE(u::UpdateFeed::parse("{\"items\": 3}"));
    EXPECT_FALSE(u::UpdateFeed::parse("not json"));
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST_F(UpdaterEndToEnd, ScheduledCheckLeavesAFoundUpdateToTheProgramAndShowsNothingElse)
{
    start(configuration(writeFeed()));
    // Opens a session just as a check by the user does, so the same wait applies; the difference
    // lies in what the driver is told.
    controller->updater().checkForUpdatesInBackground();
    ASSERT_TRUE(controller->updater().sessionInProgress());
    ASSERT_TRUE(test::waitUntil([&] { return !controller->updater().sessionInProgress(); }));
    EXPECT_EQ(delegate.state.availability, A::available);
    // The delegate's state alone carries the news. It also lets the later check offer the same
    // version, since nothing was skipped.
    EXPECT_TRUE(driver->offered.isEmpty());
    // A check the user starts then shows it.
    driver->choice = u::dismissChoice;
    check();
    EXPECT_EQ(driver->offered.size(), 1);

    // With nothing new, or nothing to check, a scheduled check says nothing to the user.
    const QUrl nothingNew =
        writeFeed(QJsonArray{item(QStringLiteral("1.0"), payloadURL(), payload.size(), key.sign(payload))});
    // Each round gets a new driver with an empty record, while the delegate carries over. Its
    // state is available at first, so the rounds really have to change it, to upToDate and then to
    // failed.
    for (const auto& [feed, availability] : {std::pair{nothingNew, A::upToDate}, std::pair{QUrl(), A::failed}}) {
        start(configuration(feed));
        controller->updater().checkForUpdatesInBackground();
        ASSERT_TRUE(test::waitUntil([&] { return !controller->updater().sessionInProgress(); }));
        EXPECT_EQ(delegate.state.availability, availability);
        // The same two outcomes give the driver an error when the user starts the check, as the
        // earlier tests show.
        EXPECT_TRUE(driver->errors.isEmpty());
        EXPECT_FALSE(driver->events.contains(QStringLiteral("notFound")));
    }
}

TEST(UpdaterConfiguration, ReadsTheBundleInformation)
{
    // 32 bytes, the size of an Ed25519 public key; the bundle stores it as Base64.
    const QByteArray key(32, '\x07');
    const Bundle bundle(QStringLiteral("/nowhere"),
                        QJsonObject{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4.2")},
                                    {QStringLiteral("QuorvaneUpdateFeedURL"), QStringLiteral("https://updates.example/feed.json")},
                                    {QStringLiteral("QuorvaneUpdatePublicEDKey"), QString::fromLatin1(key.toBase64())}});
    const auto c = u::UpdaterConfiguration::fromBundle(bundle);
    EXPECT_EQ(c.hostVersion, QStringLiteral("1.4.2"));
    EXPECT_EQ(c.feedUrl, QUrl(QStringLiteral("https://updates.example/feed.json")));
    EXPECT_EQ(c.publicEdKey, key);
    EXPECT_FALSE(c.allowLocalURLsForTesting);

    // Eight Base64 characters with one padding sign make 5 bytes, not 32. Such a key is dropped
    // and left empty, and a check with an empty key fails as not configured.
    const auto bad = u::UpdaterConfiguration::fromBundle(Bundle(
        QStringLiteral("/nowhere"), QJsonObject{{QStringLiteral("QuorvaneUpdatePublicEDKey"), QStringLiteral("c2hvcnQ=")}}));
    EXPECT_TRUE(bad.publicEdKey.isEmpty());
    EXPECT_TRUE(bad.feedUrl.isEmpty());
}

TEST(UpdaterConfiguration, OnlyHTTPSUnlessLocalAddressesAreAllowedForTests)
{
    u::UpdaterConfiguration c;
    const QStringList https{QStringLiteral("https://updates.example/a")};
    const QStringList local{QStringLiteral("file:///tmp/feed.json"), QStringLiteral("http://127.0.0.1:8080/feed.json")};
    // Refused with the switch on or off: plain http or ftp to another host, localhost given by
    // name, an address without a scheme, and https without a host.
    const QStringList never{QStringLiteral("http://updates.example/a"), QStringLiteral("ftp://updates.example/a"),
                            QStringLiteral("http://localhost/a"), QStringLiteral("feed.json"), QStringLiteral("https:///a")};
    for (const QString& s : https)
        EXPECT_TRUE(c.isAllowedURL(QUrl(s))) << s.toStdString();
    for (const QString& s : local + never)
        EXPECT_FALSE(c.isAllowedURL(QUrl(s))) << s.toStdString();
    c.allowLocalURLsForTesting = true;
    for (const QString& s : local)
        EXPECT_TRUE(c.isAllowedURL(QUrl(s))) << s.toStdString();
    for (const QString& s : never)
        EXPECT_FALSE(c.isAllowedURL(QUrl(s))) << s.toStdString();
}

TEST(LaunchArguments, KeyValuePairsAfterTheProgram)
{
    // The first entry is the program and is passed over. -A takes 1, -C takes x, the second -A
    // replaces 1 with 2, and -D has no value after it and is dropped. --b does not swallow -C as
    // its value, or x would not end up under C.
    const QVariantMap d = u::launchArgumentDomain(
        {QStringLiteral("quorvane"), QStringLiteral("-A"), QStringLiteral("1"), QStringLiteral("--b"),
         QStringLiteral("-C"), QStringLiteral("x"), QStringLiteral("-A"), QStringLiteral("2"), QStringLiteral("-D")});
    EXPECT_EQ(d.value(QStringLiteral("A")), QVariant(QStringLiteral("2")));
    EXPECT_EQ(d.value(QStringLiteral("C")), QVariant(QStringLiteral("x")));
    EXPECT_FALSE(d.contains(QStringLiteral("D")));
    // Removing a single dash from --b would give this key.
    EXPECT_FALSE(d.contains(QStringLiteral("-b")));
    EXPECT_TRUE(u::launchArgumentDomain({QStringLiteral("quorvane")}).isEmpty());
}

}  // namespace
}  // namespace quorvane
