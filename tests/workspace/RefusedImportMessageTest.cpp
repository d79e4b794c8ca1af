// A file that is no package, chosen with File › Import in the real window: the message on
// screen says why in the interface language, in every language, and follows a change of it.

#include "ShellTestSupport.h"

#include "model/LocalizedStrings.h"
#include "store/StoreTestSupport.h"
#include "transfer/PackageArchive.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Toast.h"

#include <QFile>
#include <QLabel>
#include <QRandomGenerator>

namespace quorvane::test {
namespace {

// The language is passed in, so the expected text does not depend on the one the interface shows.
QString inLanguage(const char* key, const QString& language)
{
    return localizedString(QString::fromLatin1(key), language);
}

class RefusedImportMessage : public ShellTest {
protected:
    // The test ends with Italian chosen, or with some other language after an early return, so
    // English is set again before the base class takes the window down.
    void TearDown() override
    {
        store().setUiLanguage(QStringLiteral("en"));
        ShellTest::TearDown();
    }
    // The banner's texts as shown: its title, then its message.
    QStringList bannerTexts()
    {
        // The banner must exist here, which importRefused has waited for. Labels come in child
        // order, and the comparison with the expected list relies on the title standing before the
        // message.
        QStringList shown;
        for (const QLabel* label : toastBanner()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(toastBanner()) && !label->text().isEmpty())
                shown.append(label->text());
        }
        return shown;
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // Comparing the count catches a short write. The file is closed when the function returns,
        // so the bytes are on disk before an import reads them.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }
    // A package of the open project whose one artwork has an identifier the file system takes
    // for no file name (100 three-byte letters).
    QByteArray packageWithAnUnusableName()
    {
        // The wait for exactly one image relies on a project that starts with no artworks; first()
        // below then names the one just added.
        store().addArtworkImageData({png()});
        EXPECT_TRUE(waitUntil([&] {
            settle();
            return store().snapshot().artworks.images.size() == 1;
        }));
        StudioSnapshot snapshot = store().snapshot();
        // In UTF-8 this makes 300 bytes, more than the 255 that common Linux file systems allow in
        // one name.
        const QString id(100, QChar(0x5B57));
        const QString old = snapshot.artworks.images.first().id;
        snapshot.artworks.images.first().id = id;
        // Links to the artwork take the new identifier too; otherwise they would name an artwork
        // the package does not hold.
        for (DocumentArtworkLink& link : snapshot.documentArtworkLinks) {
            if (link.artworkId == old)
                link.artworkId = id;
        }
        const QByteArray image = png();
        // The picture comes from the lambda, whatever artwork is asked for, so the changed
        // identifier need not be known to the store.
        return QuorvaneTransferService().exportProject(store().project(), snapshot, {}, std::nullopt, std::nullopt,
                                                       std::nullopt,
                                                       [image](const Artwork&) { return std::optional(image); });
    }
    // Ctrl+Shift+I, the file chosen in the dialog, until the import has ended in an error.
    void importRefused(const QString& path)
    {
        choosePackage(dialogs, path);
        // An error toast left from an earlier import could meet this condition too soon, so the
        // test closes each banner before it imports again.
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return !store().isImportingProjectPackage() && store().errorToast()
                   && store().errorToast()->style == ToastStyle::error && toastBanner() && toastBanner()->isVisible();
        }));
    }

    ScriptedFileDialogs dialogs;
};

TEST_F(RefusedImportMessage, SaysWhyInTheInterfaceLanguage)
{
    QByteArray noise(4096, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run. 4096 / 4 = 1024 numbers fill the whole
    // array; a size that is no multiple of 4 would leave its tail uninitialized.
    QRandomGenerator(154).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    PackageArchiveWriter brokenJson;
    // The archive is well formed but its manifest stops after a comma, so the failure lies in the
    // JSON and not in the package around it.
    ASSERT_TRUE(brokenJson.addFile(QStringLiteral("manifest.json"), QByteArray("{\"format\": \"quorvane\", "), true));
    struct Case {
        const char* name;
        QString path;
        const char* descriptionKey;
    };
    const Case cases[] = {
        {"random bytes", writeFile(QStringLiteral("noise.quorvane"), noise), "error.operation_failed"},
        {"broken JSON", writeFile(QStringLiteral("broken.quorvane"), brokenJson.finish().value_or(QByteArray())),
         "error.data_unreadable"},
        {"a name that cannot be a file", writeFile(QStringLiteral("long-name.quorvane"), packageWithAnUnusableName()),
         "error.file_name_invalid"},
    };
    // Building the third case added an artwork to the open project; its save ends before the first
    // import. The identifier kept next shows later that a refused import leaves the same project
    // open.
    ASSERT_TRUE(waitForSavesToSettle(store()));
    const QString project = store().project().id;
    // Two texts are expected: the title, then one message of two lines, the general sentence above
    // the reason for this case.
    const auto expected = [](const Case& c, const QString& language) {
        return QStringList{inLanguage("toast.error_title", language),
                           inLanguage("error.import_invalid_project", language) + QLatin1Char('\n')
                               + inLanguage(c.descriptionKey, language)};
    };
    // English comes last, so the change to Italian after the loop is a real one.
    for (const char* code : {"fr", "de", "it", "es", "en"}) {
        const QString language = QString::fromLatin1(code);
        ASSERT_NO_FATAL_FAILURE(chooseLanguage(code));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + code);
            ASSERT_NO_FATAL_FAILURE(importRefused(c.path));
            const QString message = bannerTexts().join(QLatin1Char('\n'));
            EXPECT_EQ(bannerTexts(), expected(c, language)) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("error 0")));
            EXPECT_FALSE(message.contains(QStringLiteral("QuorvaneTransferError")));
            // English is left out because its own message rightly holds the English reason.
            if (language != QLatin1String("en")) {
                EXPECT_FALSE(message.contains(inLanguage(c.descriptionKey, QStringLiteral("en"))));
            }
            EXPECT_EQ(store().project().id, project);
            // Closing the banner makes the next importRefused wait for an error of its own.
            QTest::mouseClick(toastBanner()->findChild<IconButton*>(QStringLiteral("toast.close")), Qt::LeftButton);
            settle();
        }
    }

    // A message on screen follows a change of language.
    ASSERT_NO_FATAL_FAILURE(importRefused(cases[1].path));
    // Settings opens and closes over the banner, which has to stay up; its labels are then read
    // afresh and must be Italian without a second import.
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("it"));
    ASSERT_TRUE(toastBanner()->isVisible());
    EXPECT_EQ(bannerTexts(), expected(cases[1], QStringLiteral("it")));
}

}  // namespace
}  // namespace quorvane::test
