/*
 * Unit tests for shell parts that need no window: notifications, the interface clock, raw enum
 * strings, document readers and web links. Most build their own objects, but the window reset test
 * goes through the default notification center and the standard user defaults, and the clock test
 * switches a process-wide clock to manual. A test that touches such shared state ties its observer
 * to a local object or switches the state back at its end. The raw strings are written out here
 * instead of taken from the code, so a changed spelling shows up as a failure.
 */
#include "app/AppLinks.h"
#include "app/WorkspaceTypes.h"
#include "platform/Bundle.h"
#include "platform/InterfaceTime.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "plugin/updater/UpdriftUpdateAvailability.h"
#include "workspace/RootTabView.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace quorvane {
namespace {

// The first observer removes the second in the middle of a post, so the second must be skipped in
// that same pass, while the later context observer still runs.
TEST(NotificationCenter, DeliversSynchronouslyInOrderUntilRemovedOrGone)
{
    NotificationCenter center;
    QStringList seen;
    auto context = std::make_unique<QObject>();
    // Declared ahead of the first observer because that lambda captures it by reference and reads
    // it at post time, when it already holds the real token.
    NotificationCenter::Token second = 0;
    center.addObserver(QStringLiteral("n"), nullptr, [&](const QVariant& o) {
        seen << "first:" + o.toString();
        center.removeObserver(second);  // takes effect at once for the rest of this post
    });
    second = center.addObserver(QStringLiteral("n"), nullptr, [&](const QVariant&) { seen << "second"; });
    center.addObserver(QStringLiteral("n"), context.get(), [&](const QVariant&) { seen << "context"; });
    center.addObserver(QStringLiteral("other"), nullptr, [&](const QVariant&) { seen << "other"; });
    center.post(QStringLiteral("n"), QStringLiteral("x"));
    EXPECT_EQ(seen, (QStringList{"first:x", "context"}));
    // Destroying the context object ends its observer without a removeObserver call. The next post
    // has no object, and an invalid QVariant turns into an empty string, hence "first:". It also
    // removes the second token again, which has to be harmless.
    context.reset();
    seen.clear();
    center.post(QStringLiteral("n"));
    EXPECT_EQ(seen, (QStringList{"first:"}));
}

TEST(NotificationNames, RawStrings)
{
    EXPECT_EQ(notification::appCommand, QStringLiteral("com.quorvane.app.command"));
    EXPECT_EQ(notification::requestProjectImportPicker, QStringLiteral("com.quorvane.app.requestProjectImportPicker"));
    EXPECT_EQ(notification::requestNewTextDocument, QStringLiteral("com.quorvane.app.requestNewTextDocument"));
    EXPECT_EQ(notification::selectTab, QStringLiteral("com.quorvane.catalyst.selectTab"));
    EXPECT_EQ(notification::commitTextDocumentDraft, QStringLiteral("com.quorvane.catalyst.commitTextDocumentDraft"));
    EXPECT_EQ(notification::openPortfolioExportSheet, QStringLiteral("com.quorvane.catalyst.openPortfolioExportSheet"));
    EXPECT_EQ(notification::openTitleCustomizationPanel,
              QStringLiteral("com.quorvane.catalyst.openTitleCustomizationPanel"));
    EXPECT_EQ(notification::openVaultArtworkPanel, QStringLiteral("com.quorvane.catalyst.openVaultArtworkPanel"));
    EXPECT_EQ(notification::requestCleanWindowReset, QStringLiteral("com.quorvane.catalyst.requestCleanWindowReset"));
}

TEST(NotificationCenter, CleanWindowResetDropsTheWindowSizeKeyThenAsks)
{
    UserDefaults::standard().setBool(QStringLiteral("quorvane.catalyst.firstLaunchWindowSizeApplied.v1"), true);
    int posted = 0;
    // Observers on the default center outlive a test unless their context dies. This one goes away
    // with the function and takes its reference to posted along.
    QObject context;
    NotificationCenter::defaultCenter().addObserver(notification::requestCleanWindowReset, &context,
                                                    [&](const QVariant&) {
                                                        // Checked inside the observer to prove the order:
                                                        // the key must be gone before the notification goes
                                                        // out, since whoever resets the window may read it
                                                        // at once.
                                                        EXPECT_FALSE(UserDefaults::standard().boolValue(
                                                            QStringLiteral("quorvane.catalyst.firstLaunchWindowSizeApplied.v1")));
                                                        ++posted;
                                                    });
    requestCleanWindowReset();
    EXPECT_EQ(posted, 1);
}

TEST(InterfaceTime, ManualClockRunsWhatFallsDueInOrder)
{
    interfaceTime::setManual(true);
    QStringList ran;
    auto context = std::make_unique<QObject>();
    // Registered first but due last, so the expected order can come from the due times alone and
    // not from the order of registration.
    interfaceTime::singleShot(300, nullptr, [&] { ran << "300"; });
    interfaceTime::singleShot(100, nullptr, [&] { ran << "100"; });
    interfaceTime::singleShot(100, context.get(), [&] { ran << "100 with context"; });
    interfaceTime::singleShot(200, context.get(), [&] { ran << "200 gone"; });
    // At 150 both shots due at 100 have run, in the order they were registered, since equal times
    // keep that order.
    interfaceTime::advance(150);
    EXPECT_EQ(ran, (QStringList{"100", "100 with context"}));
    context.reset();
    // The clock reaches exactly 300, and a shot due at that moment runs. The one due at 200 is
    // dropped because its context is gone, and it doesn't stay in the pending count either.
    interfaceTime::advance(150);
    EXPECT_EQ(ran, (QStringList{"100", "100 with context", "300"}));
    EXPECT_EQ(interfaceTime::pendingCount(), 0);
    // Manual mode is global, so leaving it on would stop the timers of later tests in this
    // process.
    interfaceTime::setManual(false);
}

TEST(WorkspaceTypes, RawValuesAreExact)
{
    // The lists are compared by index with allCases, so they fix the order of the cases as well as
    // their spelling.
    const QStringList tabs = {"studio", "cv", "bio", "statement", "works", "settings"};
    for (int i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(toRaw(allCases<TabKey>()[i]), tabs[i]);
        EXPECT_EQ(fromRaw<TabKey>(tabs[i]), allCases<TabKey>()[i]);
    }
    const QStringList modes = {"studio", "artwork", "settings", "preview", "exportPdf"};
    for (int i = 0; i < modes.size(); ++i)
        EXPECT_EQ(fromRaw<InspectorMode>(modes[i]), allCases<InspectorMode>()[i]);
    const QStringList confirmations = {"deleteData", "deleteDataFinal", "devReset"};
    for (int i = 0; i < confirmations.size(); ++i)
        EXPECT_EQ(fromRaw<SettingsDestructiveConfirmation>(confirmations[i]),
                  allCases<SettingsDestructiveConfirmation>()[i]);
    // Matching is exact: another letter case, a space at either end and an empty string give no
    // value. "exportPDF" is the menu command's spelling, while the inspector mode is "exportPdf".
    for (const char* bad : {"Studio", " cv", "works ", "", "exportPDF", "DeleteData"}) {
        EXPECT_FALSE(fromRaw<TabKey>(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(fromRaw<InspectorMode>(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(fromRaw<SettingsDestructiveConfirmation>(QString::fromLatin1(bad))) << bad;
    }
    // 4 is the last valid raw number, so 5 and -1 test the values just outside the range.
    EXPECT_EQ(updriftUpdateAvailabilityFromRaw(4), UpdriftUpdateAvailability::installing);
    EXPECT_FALSE(updriftUpdateAvailabilityFromRaw(5));
    EXPECT_FALSE(updriftUpdateAvailabilityFromRaw(-1));
}

TEST(WorkspaceTypes, DocumentsReadRegularFilesOnly)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("a.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.7");
    f.close();
    EXPECT_EQ(InspectorExportDocument::read(f.fileName()).data, QByteArray("%PDF-1.7"));
    // A directory and a missing path both give empty data instead of an error, so a caller can't
    // tell them from an empty file.
    EXPECT_TRUE(InspectorExportDocument::read(dir.path()).data.isEmpty());
    EXPECT_TRUE(ProjectDataDocument::read(dir.filePath(QStringLiteral("missing"))).data.isEmpty());
    EXPECT_EQ(InspectorExportDocument::readableContentTypes(),
              (QStringList{"application/pdf", "application/octet-stream"}));
    const QStringList package = ProjectDataDocument::readableContentTypes();
    ASSERT_EQ(package.size(), 2);
    EXPECT_EQ(package[1], QStringLiteral("application/octet-stream"));
}

TEST(AppLinks, ResolutionFromTheBundleInformation)
{
    const QString key = AppLinks::docsKey;
    const QString fallback = AppLinks::docsDefault;
    struct Case {
        QJsonValue value;
        QString expected;
    };
    // Surrounding spaces are trimmed before the address is judged. Blank text, a number, text that
    // is no URL and schemes other than http and https end at the default.
    const Case cases[] = {
        {QJsonValue(QJsonValue::Undefined), fallback},
        {QJsonValue(QStringLiteral("  ")), fallback},
        {QJsonValue(QStringLiteral("\n")), fallback},
        {QJsonValue(42), fallback},
        {QJsonValue(QStringLiteral("  https://example.org/help  ")), QStringLiteral("https://example.org/help")},
        {QJsonValue(QStringLiteral("http://example.org/docs")), QStringLiteral("http://example.org/docs")},
        {QJsonValue(QStringLiteral("not a url at all")), fallback},
        // Only web pages: a file or another handler's address falls back to the default.
        {QJsonValue(QStringLiteral("file:///etc/passwd")), fallback},
        {QJsonValue(QStringLiteral("javascript:alert(1)")), fallback},
        {QJsonValue(QStringLiteral("smb://host/share")), fallback},
    };
    for (const Case& c : cases) {
        QJsonObject info;
        // The undefined row leaves the key out entirely and so stands for a bundle without the
        // entry.
        if (!c.value.isUndefined())
            info.insert(key, c.value);
        const Bundle bundle(QStringLiteral("/nowhere"), info);
        EXPECT_EQ(AppLinks::resolvedURL(bundle, key, fallback), QUrl(c.expected)) << c.value.toVariant().toString().toStdString();
    }
    // The app's own four links must pass the same check as configured ones, or opening them would
    // be refused.
    for (const QUrl& url : {AppLinks::supportURL(), AppLinks::docsURL(), AppLinks::termsURL(), AppLinks::privacyURL()})
        EXPECT_TRUE(AppLinks::isOpenableWebLink(url)) << url.toString().toStdString();
    EXPECT_FALSE(AppLinks::openExternalLink(QUrl(QStringLiteral("file:///tmp/x"))));
}

}  // namespace
}  // namespace quorvane
