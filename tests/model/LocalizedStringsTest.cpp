/*
 * Checks the interface texts in English, French, Italian, German and Spanish: which keys each
 * language holds, the exact wording of chosen rows, and how a lookup falls back. One test reads
 * the JSON tables straight from the source folder and compares them with the joined table the
 * lookup uses; the others go through the lookup functions alone. The last part covers the steps
 * after a lookup, where placeholders are filled and a text kept by its key is turned into words
 * for a given language.
 */
#include "model/LocalizedStrings.h"

#include <gtest/gtest.h>

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <thread>

using namespace quorvane;

namespace {

// Collects the placeholders of a text in the order they stand, so comparing two lists checks
// number, kind and order at once. "%d entries in %d sections" gives "%d", "%d"; "%.1f MB" gives
// "%.1f".
QStringList placeholders(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("%(@|d|\\.1f)"));
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    return found;
}

}  // namespace

TEST(LocalizedStrings, EnglishTableHasTheReferenceKeys)
{
    const QStringList en = localizedKeys(QStringLiteral("en"));
    // A floor rather than an exact count: new texts may be added freely, while a table that fails
    // to load or loses many keys is noticed.
    EXPECT_GE(en.size(), 690);
    EXPECT_EQ(localizedString(QStringLiteral("works.count"), QStringLiteral("en")), QStringLiteral("%@ / 15 artworks"));
    EXPECT_EQ(localizedString(QStringLiteral("cv.import.summary"), QStringLiteral("en")),
              QStringLiteral("%d entries in %d sections"));
}

// The main table and every screen area's table are joined into one; a key in two of them would
// silently take whichever comes last.
TEST(LocalizedStrings, NoKeyIsInTwoTablesOfOneLanguage)
{
    // Here QUORVANE_SOURCE_DIR is the macro, a string literal joined to the rest of the path when
    // compiling, not the environment variable of the same name.
    const QDir texts(QStringLiteral(QUORVANE_SOURCE_DIR "/src/model/texts"));
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("de"),
                                QStringLiteral("es")}) {
        // The main table is "texts/<language>.json" and an area's table is
        // "texts/<area>/<language>.json". An area without a table for this language is passed
        // over.
        QStringList files{texts.filePath(lang + QStringLiteral(".json"))};
        for (const QString& area : texts.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFile::exists(texts.filePath(area + QLatin1Char('/') + lang + QStringLiteral(".json"))))
                files << texts.filePath(area + QLatin1Char('/') + lang + QStringLiteral(".json"));
        QHash<QString, QString> owner;
        int total = 0;
        for (const QString& path : files) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
            // Text that is not valid JSON also ends here, because the failed parse gives an empty
            // object.
            ASSERT_FALSE(table.isEmpty()) << path.toStdString();
            for (const QString& key : table.keys()) {
                // `owner` maps each key to the file it was last seen in, so that a failure can
                // name both files.
                EXPECT_FALSE(owner.contains(key)) << key.toStdString() << " in " << path.toStdString() << " and "
                                                  << owner.value(key).toStdString();
                owner.insert(key, path);
            }
            total += table.size();
        }
        // The sum of the single tables must match the joined table. With tables of 3 and 2 keys
        // the lookup must know 5; a key they share would leave 4, and a table that is not joined
        // in would leave 3 or 2. This also catches an area folder added to the sources but not to
        // the lookup.
        EXPECT_EQ(localizedKeys(lang).size(), total) << lang.toStdString();
    }
}

TEST(LocalizedStrings, EveryLanguageHasTheEnglishKeysButThePhonePlaceholderWithTheSamePlaceholders)
{
    QSet<QString> expected;
    for (const QString& k : localizedKeys(QStringLiteral("en")))
        expected.insert(k);
    // The one key that is allowed in English alone; LookupFallbacks checks what a lookup of it
    // gives in French.
    expected.remove(QStringLiteral("cvcfg.field.phone.placeholder"));
    for (const QString& lang : {QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("de"), QStringLiteral("es")}) {
        SCOPED_TRACE(lang.toStdString());
        const QStringList keys = localizedKeys(lang);
        QSet<QString> actual(keys.begin(), keys.end());
        // Compared as sets, so the order of keys is free, but a key that is missing and a key
        // English does not have both fail.
        EXPECT_EQ(actual, expected);
        for (const QString& key : keys) {
            // Arguments are filled in by position, so a translation has to keep the order of the
            // placeholders too. Swapping "%@" and "%d" fails here; swapping two "%d" cannot be
            // seen, so a translator must still keep the meaning of each in its place.
            EXPECT_EQ(placeholders(localizedString(key, lang)), placeholders(localizedString(key, QStringLiteral("en"))))
                << key.toStdString();
        }
    }
}

TEST(LocalizedStrings, TellingRows)
{
    struct Row { const char* key; const char* fr; const char* it; const char* de; const char* es; };
    // The rows differ in what they show: texts with placeholders, a plain word, an example city
    // that changes with the language, and a word that is the same in all four.
    const Row rows[] = {
        {"works.count", "%@ / 15 œuvres", "%@ / 15 opere", "%@ / 15 Werke", "%@ / 15 obras"},
        {"cv.import.summary", "%d lignes dans %d sections", "%d voci in %d sezioni", "%d Einträge in %d Abschnitten",
         "%d entradas en %d secciones"},
        {"common.cancel", "Annuler", "Annulla", "Abbrechen", "Cancelar"},
        {"home.details.placeholder.current_city", "Paris", "Milano", "Berlin", "Madrid"},
        {"tab.studio", "Studio", "Studio", "Studio", "Studio"},
    };
    for (const Row& r : rows) {
        const QString key = QString::fromUtf8(r.key);
        // The expected texts hold letters such as "œ" and "ä", so they are decoded as UTF-8;
        // Latin-1 would turn each into two wrong characters.
        EXPECT_EQ(localizedString(key, QStringLiteral("fr")), QString::fromUtf8(r.fr));
        EXPECT_EQ(localizedString(key, QStringLiteral("it")), QString::fromUtf8(r.it));
        EXPECT_EQ(localizedString(key, QStringLiteral("de")), QString::fromUtf8(r.de));
        EXPECT_EQ(localizedString(key, QStringLiteral("es")), QString::fromUtf8(r.es));
    }
}

// Rows whose wording was once off in one language: the whole row, all five languages.
namespace {

// A key with its text in each of the five languages.
struct WordedRow { const char* key; const char* en; const char* fr; const char* it; const char* de; const char* es; };

// Looks up each row's key in the five languages and compares the whole text. The array is taken by
// reference so that its length N is deduced and the loop can walk it; as a pointer it would lose
// its length. A failure prints the key and the language, since one row makes five checks on the
// same source line.
template <std::size_t N>
void expectWorded(const WordedRow (&rows)[N])
{
    for (const WordedRow& r : rows) {
        const QString key = QString::fromUtf8(r.key);
        const std::pair<const char*, const char*> texts[] = {
            {"en", r.en}, {"fr", r.fr}, {"it", r.it}, {"de", r.de}, {"es", r.es}};
        for (const auto& [language, text] : texts)
            EXPECT_EQ(localizedString(key, QString::fromLatin1(language)), QString::fromUtf8(text))
                << r.key << " " << language;
    }
}

}  // namespace

TEST(LocalizedStrings, RowsOnceWordedOtherwise)
{
    // Some words are the same in two languages, such as "Modification" in English and French. For
    // those a row cannot tell a French text from a fall back to the English one.
    const WordedRow rows[] = {
        {"inspector.project.portfolio_title", "Portfolio title", "Titre du portfolio", "Titolo del portfolio",
         "Portfolio-Titel", "Título del portfolio"},
        {"inspector.project.table.creation", "Creation", "Création", "Creazione", "Erstellt", "Creación"},
        {"inspector.project.table.modification", "Modification", "Modification", "Modifica", "Geändert",
         "Modificación"},
        {"inspector.project.rename", "Rename", "Renommer", "Rinomina", "Umbenennen", "Renombrar"},
        {"toast.info_title", "Import in progress", "Import en cours", "Importazione in corso", "Import läuft",
         "Importación en curso"},
        {"toast.success_title", "Done", "OK", "Fatto", "Fertig", "Listo"},
        {"backup.reminder.soft.cta_export", "Export project", "Exporter le projet", "Esporta progetto",
         "Projekt exportieren", "Exportar proyecto"},
        {"settings.desktop.app_version", "App version", "Version de l'application", "Versione dell'app",
         "App-Version", "Versión de la app"},
    };
    expectWorded(rows);
}

// The package import's toasts: their step, summary and error texts had been reworded in four
// languages ("Lecture du paquet...", "Lebenslauf und Biografie werden importiert...").
TEST(LocalizedStrings, PackageImportToastTexts)
{
    // The lookup returns the text unfilled, so the "%@" is part of what is expected. The
    // comparison is exact, and the three dots are three separate characters: a table that uses the
    // single ellipsis character fails.
    const WordedRow rows[] = {
        {"import.toast.step.parsing", "Reading package...", "Lecture du package...", "Lettura del pacchetto...",
         "Paket wird gelesen...", "Leyendo paquete..."},
        {"import.toast.step.hydrating", "Importing artworks in progress...", "Import des œuvres en cours...",
         "Importazione opere in corso...", "Werke werden importiert...", "Importando obras en curso..."},
        {"import.toast.step.applying", "Importing CV/Bio in progress...", "Import CV/Bio en cours...",
         "Importazione CV/Bio in corso...", "CV/Bio werden importiert...", "Importando CV/Bio en curso..."},
        {"import.toast.step.done", "Import complete.", "Import terminé.", "Importazione completata.",
         "Import abgeschlossen.", "Importación completada."},
        {"import.toast.found.cv", "%@ CV found", "%@ CV trouvé", "%@ CV trovato", "%@ CV gefunden",
         "%@ CV encontrado"},
        {"import.toast.found.bio", "%@ biography found", "%@ bio trouvée", "%@ biografia trovata",
         "%@ Biografie gefunden", "%@ biografía encontrada"},
        {"import.toast.imported.cv", "%@ CV imported", "%@ CV importé", "%@ CV importato", "%@ CV importiert",
         "%@ CV importado"},
        {"import.toast.imported.bio", "%@ biography imported", "%@ bio importée", "%@ biografia importata",
         "%@ Biografie importiert", "%@ biografía importada"},
        {"warn.artworks_limit", "Limit reached: 15 artworks.", "Limite atteinte : 15 œuvres.",
         "Limite raggiunto: 15 opere.", "Limit erreicht: 15 Werke.", "Límite alcanzado: 15 obras."},
        {"error.import_invalid_project",
         "This file could not be imported. Please make sure it is a valid .quorvane file exported from Quorvane.",
         "Ce fichier n'a pas pu être importé. Vérifiez qu'il s'agit d'un fichier .quorvane valide exporté depuis "
         "Quorvane.",
         "Impossibile importare questo file. Verifica che sia un file .quorvane valido esportato da Quorvane.",
         "Diese Datei konnte nicht importiert werden. Bitte stelle sicher, dass es eine gültige .quorvane-Datei "
         "ist, die aus Quorvane exportiert wurde.",
         "No se pudo importar este archivo. Asegúrate de que sea un archivo .quorvane válido exportado desde "
         "Quorvane."},
    };
    expectWorded(rows);
}

// German speaks to the artist as "Sie": no familiar pronoun, and no request in the familiar
// form ("Bitte versuche es erneut"). The package refusal keeps its fixed wording (checked above).
TEST(LocalizedStrings, GermanAddressesTheArtistOneWay)
{
    // This text contains "Bitte stelle sicher", which the pattern below would report, so its key
    // is passed over.
    const QString fixedWording = QStringLiteral("error.import_invalid_project");
    // The first half finds the familiar pronouns as whole words. The second finds "Bitte" followed
    // by a word ending in "e", unless "Sie" comes next. "Bitte versuche es erneut" matches,
    // because "versuche" ends in "e" and "es" follows. "Bitte versuchen Sie es erneut" does not,
    // because the word ends in "n".
    static const QRegularExpression familiar(
        QStringLiteral("\\b(du|dich|dir|dein|deine|deinen|deinem|deiner|deines)\\b|\\bBitte \\p{Ll}+e\\b(?! Sie\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    // Counts the texts with a capitalised "Sie", each text once however often the word stands in
    // it. Without this count the test would also pass on an empty key list, where the loop checks
    // nothing.
    int formal = 0;
    for (const QString& key : localizedKeys(QStringLiteral("de"))) {
        if (key == fixedWording)
            continue;
        const QString text = localizedString(key, QStringLiteral("de"));
        EXPECT_FALSE(familiar.match(text).hasMatch()) << key.toStdString() << ": " << text.toStdString();
        formal += text.contains(QRegularExpression(QStringLiteral("\\bSie\\b"))) ? 1 : 0;
    }
    EXPECT_GT(formal, 20);  // the form the tables do use
}

// A lookup ignores upper and lower case and drops a region part, so "fr-FR" and "FR" both find the
// French table. A language without a table, or no language at all, gives English. Export file
// names follow another rule: there "de-CH" gives the English word.
TEST(LocalizedStrings, LookupFallbacks)
{
    const QString cancel = QStringLiteral("common.cancel");
    EXPECT_EQ(localizedString(cancel, QStringLiteral("fr-FR")), QStringLiteral("Annuler"));
    EXPECT_EQ(localizedString(cancel, QStringLiteral("FR")), QStringLiteral("Annuler"));
    EXPECT_EQ(localizedString(cancel, QStringLiteral("pt-BR")), QStringLiteral("Cancel"));
    EXPECT_EQ(localizedString(cancel, QString()), QStringLiteral("Cancel"));
    // Only English holds it, and its text is empty: the empty text comes back, not the key.
    EXPECT_EQ(localizedString(QStringLiteral("cvcfg.field.phone.placeholder"), QStringLiteral("fr")), QString());
    // A key no table holds comes back as it is.
    EXPECT_EQ(localizedString(QStringLiteral("no.such.key"), QStringLiteral("de")), QStringLiteral("no.such.key"));
}

// Two threads ask for the same text at once, so that loading the tables has to cope with more than
// one caller. Each thread writes a string of its own, and both are read after the joins, so the
// test itself shares nothing unguarded. An empty result would mean that neither the text nor the
// key came back.
TEST(LocalizedStrings, ConcurrentFirstLookupsAgree)
{
    QString a, b;
    std::thread t1([&] { a = localizedString(QStringLiteral("tab.works"), QStringLiteral("de")); });
    std::thread t2([&] { b = localizedString(QStringLiteral("tab.works"), QStringLiteral("de")); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.isEmpty());
}

TEST(LocalizedStrings, FillPlaceholdersInOrderWithoutPrintf)
{
    EXPECT_EQ(fillPlaceholders(QStringLiteral("%d entries in %d sections"), {3, 2}),
              QStringLiteral("3 entries in 2 sections"));
    EXPECT_EQ(fillPlaceholders(QStringLiteral("%@ / 15 artworks"), {QStringLiteral("7")}),
              QStringLiteral("7 / 15 artworks"));
    EXPECT_EQ(fillPlaceholders(QStringLiteral("%.1f MB"), {2.24}, QStringLiteral("en")), QStringLiteral("2.2 MB"));
    EXPECT_EQ(fillPlaceholders(QStringLiteral("%.1f Mo"), {2.5}, QStringLiteral("fr")), QStringLiteral("2,5 Mo"));
    // Missing arguments and unknown conversions stay harmless.
    EXPECT_EQ(fillPlaceholders(QStringLiteral("%@ and %s %n 100%%"), {}), QStringLiteral(" and %s %n 100%"));
}

// A text kept by its key is made whole in the language asked for: its arguments that are texts
// of their own and its counts too, not only the sentence around them.
TEST(LocalizedStrings, AnInterfaceTextIsMadeWholeInTheLanguageAskedFor)
{
    // The first argument is itself a text kept by its key, so it is looked up in the same language
    // as the sentence: "Catalogue" in English, "Katalog" in German. "Tides" is a plain string and
    // stays as it is in both.
    const InterfaceText deleted = InterfaceText::fromKey(
        QStringLiteral("inspector.project.delete.done"),
        {QVariant::fromValue(InterfaceText::fromKey(QStringLiteral("inspector.project.type.catalogue"))),
         QStringLiteral("Tides")});
    // The count is kept as a number and is only grouped when the language is known: 20000 becomes
    // "20,000" in English and "20.000" in German. The blanks in the checks below make sure that it
    // is the whole number and not the end of a longer one.
    const InterfaceText shortened = InterfaceText::fromKey(QStringLiteral("textdoc.truncated"),
                                                           {QVariant::fromValue(InterfaceText::number(20000))});
    // The parts are joined with a line break. The verbatim part passes through with its "%"
    // untouched.
    const InterfaceText both = InterfaceText::lines({deleted, InterfaceText::verbatim(QStringLiteral("50% & more"))});
    EXPECT_EQ(deleted.in(QStringLiteral("en")), QStringLiteral("The Catalogue \"Tides\" was deleted."));
    EXPECT_EQ(deleted.in(QStringLiteral("de")), QStringLiteral("Katalog \u201ETides\u201C wurde gel\u00F6scht."));
    EXPECT_TRUE(shortened.in(QStringLiteral("en")).contains(QStringLiteral(" 20,000 ")));
    EXPECT_TRUE(shortened.in(QStringLiteral("de")).contains(QStringLiteral(" 20.000 ")));
    EXPECT_EQ(both.in(QStringLiteral("de")), deleted.in(QStringLiteral("de")) + QStringLiteral("\n50% & more"));
    // Texts are told apart by what they are made of, not by their words in one language.
    EXPECT_EQ(deleted, InterfaceText::fromKey(QStringLiteral("inspector.project.delete.done"),
                                              {QVariant::fromValue(InterfaceText::fromKey(
                                                   QStringLiteral("inspector.project.type.catalogue"))),
                                               QStringLiteral("Tides")}));
    // Both would read the same in English, yet they are not equal: the first can still be given in
    // German, the second is fixed to its English words.
    EXPECT_NE(InterfaceText::fromKey(QStringLiteral("storage.database.busy")),
              InterfaceText::verbatim(localizedString(QStringLiteral("storage.database.busy"), QStringLiteral("en"))));
}

TEST(LocalizedStrings, StartUpAndDamageTextsInEveryLanguage)
{
    for (const char* language : {"en", "fr", "it", "de", "es"}) {
        SCOPED_TRACE(language);
        const QString lang = QString::fromLatin1(language);
        const QString recovery = localizedString(QStringLiteral("storage.recovery.archived"), lang);
        const QString fallback = localizedString(QStringLiteral("storage.fallback.temporary"), lang);
        const QString damaged = localizedString(QStringLiteral("storage.database.damaged"), lang);
        for (const QString& text : {recovery, fallback, damaged}) {
            EXPECT_FALSE(text.isEmpty());
            // A key that no table holds comes back as itself, so a text starting with "storage."
            // means that the key is missing.
            EXPECT_FALSE(text.startsWith(QStringLiteral("storage.")));
        }
        // The archive path is the recovery text's one argument; the others take none.
        EXPECT_EQ(recovery.count(QStringLiteral("%@")), 1);
        // A stray placeholder here would be filled with nothing and leave a gap in the sentence.
        EXPECT_EQ(fallback.count(QStringLiteral("%@")), 0);
        EXPECT_EQ(damaged.count(QStringLiteral("%@")), 0);
        // The path has to come through unchanged, since it tells the user where the archive lies.
        EXPECT_TRUE(fillPlaceholders(recovery, {QStringLiteral("/data/Recovery/x")}, lang)
                        .contains(QStringLiteral("/data/Recovery/x")));
        // A language without this text would fall back to the English one, which the two checks in
        // the loop above let pass.
        if (lang != QLatin1String("en"))
            EXPECT_NE(fallback, localizedString(QStringLiteral("storage.fallback.temporary"), QStringLiteral("en")));
    }
}
