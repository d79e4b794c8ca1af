// The Studio's details in the real window with real keys: a change made elsewhere while a
// field is open stands (a web CV import, an edit through another road), what the artist typed
// stands, and every field and card shows what is stored, in the store and in the database.

#include "ShellTestSupport.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/StoreTestSupport.h"
#include "ui/home/HomeModel.h"
#include "ui/kit/Wizard.h"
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

// Every text field of the details: its stored value, a value stored elsewhere, a key to type.
struct TextField {
    const char* id;
    const char* section;
    const char* before;
    const char* elsewhere;
    const char* key;
};

const TextField kTextFields[] = {
    {"firstName", "identity", "Ana", "Else", "x"},
    {"lastName", "identity", "Berg", "Lind", "x"},
    {"artistName", "identity", "A. Berg", "E. L.", "x"},
    {"birthYear", "birthDetails", "1980", "1975", "5"},
    {"birthPlace", "birthDetails", "Oslo", "Bergen", "x"},
    {"birthCountry", "birthDetails", "Norway", "Sweden", "x"},
    {"email", "contact", "ana@ana.example", "else@else.example", "x"},
    {"website", "contact", "www.ana.example", "www.else.example", "x"},
    {"phone", "contact", "+47 11 22", "+47 99 88", "5"},
    {"address", "postalAddress", "Storgata 1", "Kirkegata 2", "x"},
    {"zipcode", "postalAddress", "0150", "5003", "5"},
    {"currentCity", "postalAddress", "Oslo", "Bergen", "x"},
    {"country", "postalAddress", "Norway", "Sweden", "x"},
};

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

    // The section's cards (or its wizard), from the dashboard.
    void openSection(const DetailsField& f) { openSection(f.section); }
    void openSection(const char* section)
    {
        click(QStringLiteral("studio.dashboard.identityAction"));
        click(QStringLiteral("studio.profile.section.") + QString::fromLatin1(section));
    }

    // The field's input, once its card was clicked.
    QLineEdit* openField(const DetailsField& f) { return openField(key(f)); }
    QLineEdit* openField(const QString& id)
    {
        click(QStringLiteral("detailsCard.") + id);
        auto* input = find<QLineEdit>(QStringLiteral("detailsEditor.input.") + id);
        if (!input)
            input = find<QLineEdit>(QStringLiteral("detailsEditor.numeric.") + id);
        if (input)
            QTest::mouseClick(input, Qt::LeftButton);
        return input;
    }

    // What the field's card shows.
    QString card(const DetailsField& f) { return card(key(f)); }
    QString card(const QString& id)
    {
        QWidget* widget = find(QStringLiteral("detailsCard.") + id);
        const QList<QLabel*> labels = widget ? widget->findChildren<QLabel*>() : QList<QLabel*>{};
        return labels.size() == 2 ? labels.at(1)->text() : QString();
    }

    // Every field of the details in the store, and in the database on a connection of its own.
    void expectAllStored(const QMap<QString, QString>& expected, const char* road)
    {
        const DetailsValues inStore = detailsValues(store().snapshot().details);
        const DetailsValues inDatabase = detailsValues(reopened());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            EXPECT_EQ(inStore.value(it.key()), it.value()) << it.key().toStdString() << ": " << road << ", the store";
            EXPECT_EQ(inDatabase.value(it.key()), it.value())
                << it.key().toStdString() << ": " << road << ", the database";
        }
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

// A field typed into and undone (Ctrl+Z) back to the value it was given holds nothing typed:
// a change made elsewhere shows in it, and Return writes nothing over that change.
TEST_F(StudioDetailsWindow, AFieldUndoneToItsValueFollowsTheStore)
{
    QMap<QString, QString> before;
    for (const TextField& f : kTextFields)
        before.insert(QString::fromLatin1(f.id), QString::fromUtf8(f.before));
    for (const TextField& f : kTextFields) {
        SCOPED_TRACE(f.id);
        const QString id = QString::fromLatin1(f.id);
        const QString elsewhere = QString::fromUtf8(f.elsewhere);
        store().updateArtistDetails(before);
        ASSERT_TRUE(waitForSavesToSettle(store()));
        click(QStringLiteral("sidebar.studio"));
        ASSERT_NO_FATAL_FAILURE(openSection(f.section));
        QLineEdit* input = openField(id);
        ASSERT_NE(input, nullptr);
        QTest::keyClick(input, Qt::Key_End);
        QTest::keyClicks(input, QString::fromLatin1(f.key));
        settle();
        ASSERT_EQ(input->text(), before.value(id) + QString::fromLatin1(f.key));
        QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
        settle();
        ASSERT_EQ(input->text(), before.value(id)) << "Ctrl+Z";
        store().updateArtistDetails({{id, elsewhere}});
        settle();
        EXPECT_EQ(input->text(), elsewhere) << "the change made elsewhere";
        QTest::keyClick(input, Qt::Key_Return);
        settle();
        QMap<QString, QString> expected = before;
        expected.insert(id, elsewhere);
        expectAllStored(expected, "Return");
        EXPECT_EQ(card(id), elsewhere);
    }
}

// A section without content is filled step by step: after Next and Back each step shows what
// was stored (a year out of range dropped, spaces tidied), a value stored elsewhere while a
// step is up shows at once and stands, and what was typed stands beside it.
TEST_F(StudioDetailsWindow, TheWizardsStepsShowWhatWasStored)
{
    struct Case {
        const char* name;
        const char* section;
        const char* step;
        const char* typed;      // typed into the step, or null
        const char* elsewhere;  // stored elsewhere while the step is up, or null
        const char* stored;
        const char* otherStep = nullptr;  // an earlier step whose value is stored elsewhere meanwhile
        const char* otherValue = nullptr;
    };
    const Case cases[] = {
        {"a year out of range", "birthDetails", "birthYear", "2099", nullptr, ""},
        {"a year before the range", "birthDetails", "birthYear", "1849", nullptr, ""},
        {"spaces", "birthDetails", "birthPlace", "  Oslo   Nord  ", nullptr, "Oslo Nord"},
        {"the address stored elsewhere", "postalAddress", "address", nullptr, "Kirkegata 2", "Kirkegata 2"},
        {"the city stored elsewhere", "postalAddress", "currentCity", nullptr, "Bergen", "Bergen"},
        {"the city typed, the address stored elsewhere", "postalAddress", "currentCity", "Tromsø", nullptr, "Tromsø",
         "address", "Kirkegata 2"},
    };
    QMap<QString, QString> empty;
    for (const TextField& f : kTextFields)
        empty.insert(QString::fromLatin1(f.id), QString());
    empty.insert(QStringLiteral("firstName"), QStringLiteral("Ana"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString step = QString::fromLatin1(c.step);
        store().updateArtistDetails(empty);
        ASSERT_TRUE(waitForSavesToSettle(store()));
        click(QStringLiteral("sidebar.studio"));
        ASSERT_NO_FATAL_FAILURE(openSection(c.section));
        auto* host = shown(QStringLiteral("profileSectionWizard"));
        ASSERT_NE(host, nullptr);
        auto* wizard = host->findChild<WizardFlowView*>();
        ASSERT_NE(wizard, nullptr);
        for (int i = 0; wizard->currentStep().id != step && i < 5; ++i)
            ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("wizard.next")));
        ASSERT_EQ(wizard->currentStep().id, step);
        QLineEdit* field = wizard->lineField();
        ASSERT_NE(field, nullptr);
        if (c.typed) {
            field->setFocus();
            QTest::keyClicks(field, QString::fromUtf8(c.typed));
        }
        if (c.elsewhere)
            store().updateArtistDetails({{step, QString::fromUtf8(c.elsewhere)}});
        if (c.otherStep)
            store().updateArtistDetails({{QString::fromLatin1(c.otherStep), QString::fromUtf8(c.otherValue)}});
        settle();
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed ? c.typed : c.elsewhere)) << "before Next";
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("wizard.next")));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("profileSectionWizard.back")));
        ASSERT_EQ(wizard->currentStep().id, step);
        EXPECT_EQ(wizard->lineField()->text(), QString::fromUtf8(c.stored)) << "after Next and Back";
        QMap<QString, QString> expected = {{step, QString::fromUtf8(c.stored)}};
        if (c.otherStep) {
            const QString other = QString::fromLatin1(c.otherStep);
            expected.insert(other, QString::fromUtf8(c.otherValue));
            for (int i = 0; wizard->currentStep().id != other && i < 5; ++i)
                ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("profileSectionWizard.back")));
            ASSERT_EQ(wizard->currentStep().id, other);
            EXPECT_EQ(wizard->lineField()->text(), QString::fromUtf8(c.otherValue)) << "the other step";
        }
        expectAllStored(expected, "Next and Back");
    }
}

}  // namespace
}  // namespace quorvane::test
