/*
 * Checks how a Bundle reads Info.json from its folder and picks its plug-ins folder from an entry
 * there. The tests write the JSON into a temporary folder, build a Bundle on that folder and
 * compare its answers. The last test goes through Bundle::main(), which a property on the
 * application object redirects.
 */
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Opening with WriteOnly truncates, so a second call replaces the earlier JSON. The file is closed
// on return, before a Bundle reads it. A failed open ends only this helper, not the calling test.
void writeInfo(const QString& dir, const QByteArray& json)
{
    QFile f(QDir(dir).filePath(QStringLiteral("Info.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
}

TEST(Bundle, ReadsInfoJsonBesideTheProgram)
{
    QTemporaryDir dir;
    writeInfo(dir.path(), R"({"CFBundleShortVersionString": "2.1", "QUORVANE_DOCS_URL": "",
                              "QuorvanePlugInsDirectory": "lib/quorvane/PlugIns", "n": 3})");
    const Bundle b = Bundle::fromDirectory(dir.path());
    EXPECT_EQ(b.bundlePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(b.stringForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")), QStringLiteral("2.1"));
    EXPECT_FALSE(b.stringForInfoDictionaryKey(QStringLiteral("QUORVANE_DOCS_URL")));
    // A number is not turned into text: the string lookup finds nothing, while the object lookup
    // below gives 3.
    EXPECT_FALSE(b.stringForInfoDictionaryKey(QStringLiteral("n")));
    EXPECT_EQ(b.objectForInfoDictionaryKey(QStringLiteral("n")).toInt(), 3);
    EXPECT_FALSE(b.objectForInfoDictionaryKey(QStringLiteral("missing")).isValid());
    EXPECT_EQ(b.builtInPlugInsPath(), QDir::cleanPath(dir.path() + QStringLiteral("/lib/quorvane/PlugIns")));
}

TEST(Bundle, PlugInsOverrideOutsideTheBundleFallsBackToItsOwnFolder)
{
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("PlugIns"));
    // The paths are judged once resolved: "lib/../.." ends at the parent folder and "sub/../../x"
    // beside the bundle. The bundle folder itself, ".", is refused too.
    for (const char* outside : {"../lib/quorvane/PlugIns", "/usr/lib", "lib/../..", ".", "sub/../../x"}) {
        writeInfo(dir.path(), QByteArray(R"({"QuorvanePlugInsDirectory": ")") + outside + "\"}");
        EXPECT_EQ(Bundle::fromDirectory(dir.path()).builtInPlugInsPath(), own) << outside;
    }
}

TEST(Bundle, MissingOrBrokenInfoReadsAsEmpty)
{
    QTemporaryDir dir;
    EXPECT_TRUE(Bundle::fromDirectory(dir.path()).infoDictionary().isEmpty());
    EXPECT_EQ(Bundle::fromDirectory(dir.path()).builtInPlugInsPath(), dir.filePath(QStringLiteral("PlugIns")));
    writeInfo(dir.path(), "{ not json");
    EXPECT_TRUE(Bundle::fromDirectory(dir.path()).infoDictionary().isEmpty());
    // Valid JSON, but an array has no keys to look up.
    writeInfo(dir.path(), "[1, 2]");
    EXPECT_TRUE(Bundle::fromDirectory(dir.path()).infoDictionary().isEmpty());
    // Without a folder there is nothing to fall back to, unlike the missing file above.
    EXPECT_FALSE(Bundle().builtInPlugInsPath());
}

TEST(Bundle, MainIsTheProgramFolderUnlessATestPointsElsewhere)
{
    EXPECT_EQ(Bundle::main().bundlePath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
    QTemporaryDir dir;
    writeInfo(dir.path(), R"({"CFBundleShortVersionString": "9"})");
    qApp->setProperty(Bundle::mainBundlePathProperty, dir.path());
    // EXPECT rather than ASSERT, so a mismatch still reaches the reset below.
    EXPECT_EQ(Bundle::main().stringForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")),
              QStringLiteral("9"));
    // An invalid QVariant removes the dynamic property; left set, it would point later tests in
    // this process at a deleted folder.
    qApp->setProperty(Bundle::mainBundlePathProperty, QVariant());
}

}  // namespace
}  // namespace quorvane
