// Texts already on screen when the interface language changes through Settings: a message
// posted in English, the section titles panel's banner and the web CV import sheet take the new
// language, in what they show and in what a screen reader reads.

#include "ShellTestSupport.h"

#include "common/OtherProgram.h"
#include "model/LocalizedStrings.h"
#include "store/StoreEditing.h"
#include "store/StoreTestSupport.h"
#include "ui/cv/CVSections.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Toast.h"
#include "ui/portfolio/TextDocumentTitleCustomizationSheet.h"
#include "webcv/WebCVTestFiles.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>

namespace quorvane::test {
namespace {

QString inLanguage(const QString& key, const char* language, const QVariantList& arguments = {})
{
    const QString code = QString::fromLatin1(language);
    return arguments.isEmpty() ? localizedString(key, code) : localizedFormat(key, code, arguments);
}

// What a screen reader reads as the name of `widget`.
QString spokenName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// A banner's title and message as it shows them, and what a screen reader reads of it.
struct BannerTexts {
    QString title;
    QString message;
    QString spoken;
    QString closeName;
};

BannerTexts bannerTexts(AppToastBanner* banner)
{
    QStringList shown;
    for (const QLabel* label : banner->findChildren<QLabel*>()) {
        if (label->isVisibleTo(banner) && !label->text().isEmpty())
            shown.append(label->text());
    }
    shown.resize(2);
    return {shown[0], shown[1], spokenName(banner),
            banner->findChild<IconButton*>(QStringLiteral("toast.close"))->accessibleName()};
}

void expectBanner(AppToastBanner* banner, const QString& title, const QString& message, const char* language)
{
    SCOPED_TRACE(language);
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(banner->isVisible());
    const BannerTexts shown = bannerTexts(banner);
    EXPECT_EQ(shown.title, title);
    EXPECT_EQ(shown.message, message);
    EXPECT_EQ(shown.spoken, title + QStringLiteral(". ") + message);
    EXPECT_EQ(shown.closeName, inLanguage(QStringLiteral("common.close"), language));
}

class LanguageOfShownTexts : public ShellTest {
protected:
    void TearDown() override
    {
        store().setUiLanguage(QStringLiteral("en"));
        ShellTest::TearDown();
    }
    QString databasePath() const { return dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite")); }
};

// The answer to a duplicate, done or refused because another program holds the database, on
// screen while the language changes twice: its title, its words and its spoken name follow,
// and it stays until closed.
TEST_F(LanguageOfShownTexts, AMessageOnScreenTakesTheNewLanguage)
{
    const QString name = projectDisplayName(store().project());
    struct Case {
        const char* name;
        const char* titleKey;
        std::function<QString(const char*)> message;
        bool refused;
    };
    const Case cases[] = {
        {"done", "toast.success_title",
         [&](const char* language) {
             return inLanguage(QStringLiteral("inspector.project.duplicate.done"), language, {name});
         },
         false},
        {"refused beside another program", "toast.error_title",
         [](const char* language) { return inLanguage(QStringLiteral("storage.database.busy.refused"), language); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DatabaseHolder> other;
        if (c.refused) {
            booted.storage.repository->limitWaitForOtherPrograms(100);
            other = std::make_unique<DatabaseHolder>(databasePath(), QStringLiteral("BEGIN EXCLUSIVE;"));
            ASSERT_TRUE(other->holds()) << other->failure().toStdString();
        }
        root().selectTab(TabKey::studio);
        settle();
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("studio.inspector.duplicate")));
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return toastBanner() && toastBanner()->isVisible()
                   && bannerTexts(toastBanner()).title == inLanguage(QString::fromLatin1(c.titleKey), "en");
        }));
        if (other) {
            ASSERT_TRUE(other->letGo());
        }
        ASSERT_NO_FATAL_FAILURE(
            expectBanner(toastBanner(), inLanguage(QString::fromLatin1(c.titleKey), "en"), c.message("en"), "en"));
        for (const char* language : {"fr", "de"}) {
            ASSERT_NO_FATAL_FAILURE(chooseLanguage(language));
            ASSERT_NO_FATAL_FAILURE(expectBanner(toastBanner(), inLanguage(QString::fromLatin1(c.titleKey), language),
                                                 c.message(language), language));
        }
        QTest::mouseClick(toastBanner()->findChild<IconButton*>(QStringLiteral("toast.close")), Qt::LeftButton);
        settle();
        EXPECT_FALSE(toastBanner()->isVisible());
        ASSERT_NO_FATAL_FAILURE(chooseLanguage("en"));
    }
}

// The CV's section titles panel after a Save and after a Reset: its banner's title, message
// (the section named in the new language) and close button's name follow the language.
TEST_F(LanguageOfShownTexts, TheSectionTitlesPanelsBannerTakesTheNewLanguage)
{
    store().addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("MFA")}});
    store().addCvEntry(CVSectionKey::press, {{QStringLiteral("title"), QStringLiteral("Review")}});
    ASSERT_TRUE(waitForSavesToSettle(store()));
    click(QStringLiteral("sidebar.cv"));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("inspector.editTitles")));
    auto* sheet = window->findChild<TextDocumentTitleCustomizationSheet*>();
    ASSERT_NE(sheet, nullptr);

    struct Case {
        const char* button;
        std::function<QString(const char*)> message;
    };
    const Case cases[] = {
        {"titleCustomization.save.cv.education",
         [](const char* language) { return inLanguage(QStringLiteral("edit_titles.toast.saved"), language); }},
        {"titleCustomization.reset.cv.education",
         [](const char* language) {
             return inLanguage(QStringLiteral("edit_titles.toast.reset"), language,
                               {inLanguage(cvSectionTitleKey(CVSectionKey::education), language)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_NO_FATAL_FAILURE(clickShown(QString::fromLatin1(c.button)));
        const QString title = QStringLiteral("toast.success_title");
        ASSERT_NO_FATAL_FAILURE(expectBanner(sheet->banner(), inLanguage(title, "en"), c.message("en"), "en"));
        for (const char* language : {"it", "es"}) {
            ASSERT_NO_FATAL_FAILURE(chooseLanguage(language));
            ASSERT_EQ(window->findChild<TextDocumentTitleCustomizationSheet*>(), sheet);
            ASSERT_NO_FATAL_FAILURE(expectBanner(sheet->banner(), inLanguage(title, language), c.message(language), language));
        }
        ASSERT_NO_FATAL_FAILURE(chooseLanguage("en"));
    }
}

// The web CV import sheet open while the language changes: every label it shows is read by its
// words of the moment, its title's included.
TEST_F(LanguageOfShownTexts, TheWebCvSheetsLabelsAreReadInTheNewLanguage)
{
    const QString path = dir.filePath(QStringLiteral("my-cv.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(webCVFile(QStringLiteral(R"({"firstName":"Anna","lastName":"Berg"})"),
                         webCVObject({{"soloExhibitions", R"([{"year":"2021","title":"Solo show","venue":"Kunsthall"}])"}})));
    file.close();
    click(QStringLiteral("sidebar.cv"));
    ScriptedFileDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.import.action")));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !dialogs.open.isEmpty();
    }));
    dialogs.answer(path);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return shown(QStringLiteral("cv.import.cv.replace")) != nullptr;
    }));
    QWidget* sheet = shown(QStringLiteral("cv.import.sheet"));
    ASSERT_NE(sheet, nullptr);

    const auto expectRead = [&](const char* language) {
        SCOPED_TRACE(language);
        const QString title = inLanguage(QStringLiteral("cv.import.title"), language);
        bool titleShown = false;
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            titleShown = titleShown || label->text() == title;
            EXPECT_EQ(spokenName(label), label->text());
        }
        EXPECT_TRUE(titleShown);
    };
    expectRead("en");
    for (const char* language : {"de", "it"}) {
        ASSERT_NO_FATAL_FAILURE(chooseLanguage(language));
        ASSERT_EQ(shown(QStringLiteral("cv.import.sheet")), sheet);
        expectRead(language);
    }
}

}  // namespace
}  // namespace quorvane::test
