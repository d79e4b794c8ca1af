// The Studio's details in the real window with real keys: a change made elsewhere while a
// field is open stands (a web CV import, an edit through another road), what the artist typed
// stands, and every field and card shows what is stored, in the store and in the database.

#include "ShellTestSupport.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/StoreTestSupport.h"
#include "webcv/WebCVTestFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>

namespace quorvane::test {
namespace {

// A field of the details, where it is edited, its values and what the store keeps of a typed one.
struct DetailsField {
    const char* id;
    const char* section;
    const char* before;     // stored when the test begins
    const char* elsewhere;  // stored by another road while the field is open
    const char* typed;      // typed into the emptied field
    const char* kept;       // what the store keeps of it
};

const DetailsField kFields[] = {
    {"firstName", "identity", "Ana", "Imported", "Eva", "Eva"},
    {"lastName", "identity", "Berg", "Person", "Lind", "Lind"},
    {"artistName", "identity", "A. Berg", "I. P.", "E. L.", "E. L."},
    {"currentCity", "postalAddress", "Oslo", "Bergen", "Tromsø", "Tromsø"},
    {"website", "contact", "www.ana.example", "www.imported.example",
     "https://www.ana-ruiz.example/works/night", "www.ana-ruiz.example"},
    {"email", "contact", "ana@ana.example", "imported@imp.example", "eva@lind.example", "eva@lind.example"},
    {"phone", "contact", "+47 11 22", "+47 99 88", "+47 55 66", "+47 55 66"},
};

QString key(const DetailsField& f) { return QString::fromLatin1(f.id); }

class StudioDetailsWindow : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        window->activateWindow();
        settle();
    }

    QMap<QString, QString> values(const char* DetailsField::*which)
    {
        QMap<QString, QString> out;
        for (const DetailsField& f : kFields)
            out.insert(key(f), QString::fromUtf8(f.*which));
        return out;
    }

    // The fields' values as `which` gives them, stored, and the Studio's dashboard shown.
    void storeDetails(const char* DetailsField::*which)
    {
        store().updateArtistDetails(values(which));
        ASSERT_TRUE(waitForSavesToSettle(store()));
        click(QStringLiteral("sidebar.studio"));
    }

    // The section's cards, from the dashboard.
    void openSection(const DetailsField& f)
    {
        click(QStringLiteral("studio.dashboard.identityAction"));
        click(QStringLiteral("studio.profile.section.") + QString::fromLatin1(f.section));
    }

    // The field's input, once its card was clicked.
    QLineEdit* openField(const DetailsField& f)
    {
        click(QStringLiteral("detailsCard.") + key(f));
        auto* input = find<QLineEdit>(QStringLiteral("detailsEditor.input.") + key(f));
        if (!input)
            input = find<QLineEdit>(QStringLiteral("detailsEditor.numeric.") + key(f));
        if (input)
            QTest::mouseClick(input, Qt::LeftButton);
        return input;
    }

    // What the field's card shows.
    QString card(const DetailsField& f)
    {
        QWidget* widget = find(QStringLiteral("detailsCard.") + key(f));
        const QList<QLabel*> labels = widget ? widget->findChildren<QLabel*>() : QList<QLabel*>{};
        return labels.size() == 2 ? labels.at(1)->text() : QString();
    }

    // What the database holds, read on a connection of its own.
    ArtistDetails reopened()
    {
        EXPECT_TRUE(waitForSavesToSettle(store()));
        SQLiteSnapshotRepository repository(
            std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("Quorvane/quorvane.sqlite"))),
            booted.storage.mediaStore->directory());
        return repository.load(store().project().id).second.details;
    }

    // The field's value in the store and in the database.
    void expectStored(const DetailsField& f, const QString& value, const char* road)
    {
        ArtistDetails stored = store().snapshot().details;
        EXPECT_EQ(detailsValue(stored, f), value) << f.id << ": " << road << ", the store";
        stored = reopened();
        EXPECT_EQ(detailsValue(stored, f), value) << f.id << ": " << road << ", the database";
    }

    static QString detailsValue(const ArtistDetails& d, const DetailsField& f)
    {
        const QMap<QString, QString> all = {
            {"firstName", d.firstName}, {"lastName", d.lastName}, {"artistName", d.artistName},
            {"currentCity", d.currentCity}, {"website", d.website}, {"email", d.email}, {"phone", d.phone}};
        return all.value(key(f));
    }

    // Imports a web CV whose identity replaces the open project's.
    void importIdentity()
    {
        ScriptedFileDialogs dialogs;
        const QString path = dir.filePath(QStringLiteral("web-cv.json"));
        {
            QJsonObject details;
            for (const DetailsField& f : kFields)
                details.insert(key(f), QString::fromUtf8(f.elsewhere));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(webCVFile(QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact))));
        }
        click(QStringLiteral("sidebar.cv"));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.import.action")));
        dialogs.answer(path);
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return shown(QStringLiteral("cv.import.identity.replace")) != nullptr;
        }));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.import.identity.replace")));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cv.import.confirm")));
        ASSERT_TRUE(waitUntil([&] { return store().snapshot().details.firstName == QStringLiteral("Imported"); }));
        ASSERT_TRUE(waitForSavesToSettle(store()));
    }
};

// A field opened, nothing typed; the CV tab imports a web CV that replaces the identity; back
// on the Studio tab the imported values stand, and the field opened again shows them.
TEST_F(StudioDetailsWindow, AWebCVImportWhileAFieldIsOpenStands)
{
    for (const DetailsField& f : kFields) {
        SCOPED_TRACE(f.id);
        ASSERT_NO_FATAL_FAILURE(storeDetails(&DetailsField::before));
        ASSERT_NO_FATAL_FAILURE(openSection(f));
        ASSERT_NE(openField(f), nullptr);
        ASSERT_NO_FATAL_FAILURE(importIdentity());
        click(QStringLiteral("sidebar.studio"));
        expectStored(f, QString::fromUtf8(f.elsewhere), "the import");
        ASSERT_NO_FATAL_FAILURE(openSection(f));
        EXPECT_EQ(card(f), QString::fromUtf8(f.elsewhere));
        QLineEdit* input = openField(f);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->text(), QString::fromUtf8(f.elsewhere));
        QTest::keyClick(input, Qt::Key_Return);
        settle();
        expectStored(f, QString::fromUtf8(f.elsewhere), "Return after the import");
    }
}

// A field open and untouched while its value changes elsewhere: it shows the new value; Ctrl+Z
// and Return write nothing, nor does typing into another field, whose own value is stored.
TEST_F(StudioDetailsWindow, AChangeMadeElsewhereWhileTheEditorIsOpenStands)
{
    for (const DetailsField& f : kFields) {
        SCOPED_TRACE(f.id);
        // Another field of the same section, to type into.
        const DetailsField* other = nullptr;
        for (const DetailsField& o : kFields) {
            if (&o != &f && QLatin1String(o.section) == QLatin1String(f.section))
                other = &o;
        }
        ASSERT_NO_FATAL_FAILURE(storeDetails(&DetailsField::before));
        ASSERT_NO_FATAL_FAILURE(openSection(f));
        QLineEdit* input = openField(f);
        ASSERT_NE(input, nullptr);
        store().updateArtistDetails({{key(f), QString::fromUtf8(f.elsewhere)}});
        settle();
        EXPECT_EQ(input->text(), QString::fromUtf8(f.elsewhere)) << "the open field";
        QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(input->text(), QString::fromUtf8(f.elsewhere)) << "Ctrl+Z";
        QTest::keyClick(input, Qt::Key_Return);
        settle();
        expectStored(f, QString::fromUtf8(f.elsewhere), "Ctrl+Z and Return");
        EXPECT_EQ(card(f), QString::fromUtf8(f.elsewhere));

        if (!other)
            continue;
        QLineEdit* second = openField(*other);
        ASSERT_NE(second, nullptr);
        QTest::keyClick(second, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(second, QString::fromUtf8(other->typed));
        click(QStringLiteral("detailsEditor.done"));
        expectStored(*other, QString::fromUtf8(other->kept), "typed into another field");
        expectStored(f, QString::fromUtf8(f.elsewhere), "another field typed");
        EXPECT_EQ(card(f), QString::fromUtf8(f.elsewhere));
        EXPECT_EQ(card(*other), QString::fromUtf8(other->kept));
    }
}

// Typed and Done: what the store keeps (the website's host) is stored and on its card.
TEST_F(StudioDetailsWindow, DoneShowsWhatTheStoreKept)
{
    for (const DetailsField& f : kFields) {
        SCOPED_TRACE(f.id);
        ASSERT_NO_FATAL_FAILURE(storeDetails(&DetailsField::before));
        ASSERT_NO_FATAL_FAILURE(openSection(f));
        QLineEdit* input = openField(f);
        ASSERT_NE(input, nullptr);
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QString::fromUtf8(f.typed));
        click(QStringLiteral("detailsEditor.done"));
        expectStored(f, QString::fromUtf8(f.kept), "Done");
        EXPECT_EQ(card(f), QString::fromUtf8(f.kept));
    }
}

}  // namespace
}  // namespace quorvane::test
