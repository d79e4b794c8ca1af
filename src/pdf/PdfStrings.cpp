/*
 * Looks up the fixed texts printed in PDFs by key and language, and puts values into their
 * placeholders. A constant array holds one row per key with a column per language; the first
 * lookup that gets past the overrides turns it into one hash per language, which later lookups
 * only read. text() goes from the user's overrides through the locale's tables to English and at
 * last to the key itself. fill() starts from whatever text() returns, so placeholders in an
 * override are replaced as well.
 */
#include "pdf/PdfStrings.h"

#include <QHash>

namespace quorvane {

namespace {

// One key with its text in each language. A null cell makes no entry in that language's table, so
// text() moves on to its next fallback: the cover title has no "es" cell and comes out there as
// the English "Portfolio".
struct Row {
    const char* key;
    const char* en;
    const char* fr;
    const char* es;  // nullptr: the table lacks the key
    const char* it;
    const char* de;
};

// clang-format off
const Row kRows[] = {
    {"pdf.cover.portfolio_title", "Portfolio", "Portfolio", nullptr, nullptr, nullptr},
    {"pdf.cover.artist_name_fallback", "Artist Name", "Nom de l'artiste", nullptr, nullptr, nullptr},
    {"pdf.statement.title", "Artist Statement", "Démarche artistique", "Declaración artística", "Dichiarazione artistica", "Künstlerisches Statement"},
    {"pdf.project_statement.title", "Project Statement", "Démarche de projet", "Declaración de proyecto", "Dichiarazione di progetto", "Projektstatement"},
    {"pdf.biography.title", "Biography", "Biographie", "Biografía", "Biografia", "Biografie"},
    {"pdf.portfolio.section.statement_title", "Artist Statement", "Démarche artistique", "Declaración artística", "Dichiarazione artistica", "Künstlerisches Statement"},
    {"pdf.portfolio.section.project_statement_title", "Project Statement", "Démarche de projet", "Declaración de proyecto", "Dichiarazione di progetto", "Projektstatement"},
    {"pdf.portfolio.section.biography_title", "Biography", "Biographie", "Biografía", "Biografia", "Biografie"},
    {"pdf.toc.title", "Table of Contents", "Table des matières", "Índice", "Indice", "Inhaltsverzeichnis"},
    {"pdf.toc.project_statement", "Project Statement", "Démarche de projet", "Declaración de proyecto", "Dichiarazione di progetto", "Projektstatement"},
    {"pdf.toc.statement", "Artist Statement", "Démarche artistique", "Declaración artística", "Dichiarazione artistica", "Künstlerisches Statement"},
    {"pdf.toc.biography", "Biography", "Biographie", "Biografía", "Biografia", "Biografie"},
    {"pdf.toc.cv", "Curriculum Vitae", "Curriculum Vitae", "Currículum", "Curriculum Vitae", "Lebenslauf"},
    {"pdf.toc.artworks", "Selected Works", "Œuvres sélectionnées", "Obras seleccionadas", "Opere selezionate", "Ausgewählte Werke"},
    {"pdf.toc.contact", "Contact", "Contact", "Contacto", "Contatti", "Kontakt"},
    {"pdf.cv.intro.born", "b. {year}", "{year}", "{year}", "{year}", "{year}"},
    {"pdf.cv.intro.born_in", "Born in {place}", "{place}", "{place}", "{place}", "{place}"},
    {"pdf.cv.intro.born_year_dash_location", "b. {year} \u2014 {location}", "{year} \u2014 {location}", "{year} \u2014 {location}", "{year} \u2014 {location}", "{year} \u2014 {location}"},
    {"pdf.cv.intro.lives_and_works_in", "Lives and works in {location}", "Vit et travaille à {location}", "Vive y trabaja en {location}", "Vive e lavora a {location}", "Lebt und arbeitet in {location}"},
    {"pdf.cv.section.education", "Education", "Formation", "Educación", "Istruzione", "Ausbildung"},
    {"pdf.cv.section.solo_exhibitions", "Selected solo exhibitions", "Expositions personnelles", "Exposiciones individuales", "Mostre personali", "Einzelausstellungen"},
    {"pdf.cv.section.group_exhibitions", "Selected group exhibitions", "Expositions collectives", "Exposiciones colectivas", "Mostre collettive", "Gruppenausstellungen"},
    {"pdf.cv.section.art_fairs", "Art fairs", "Foires d'art", "Ferias de arte", "Fiere d'arte", "Kunstmessen"},
    {"pdf.cv.section.commissions", "Commissions", "Commandes", "Comisiones", "Commissioni", "Aufträge"},
    {"pdf.cv.section.work_experience", "Work experience", "Expérience professionnelle", "Experiencia profesional", "Esperienza professionale", "Berufserfahrung"},
    {"pdf.cv.section.collections", "Selected collections", "Collections", "Colecciones", "Collezioni", "Sammlungen"},
    {"pdf.cv.section.grants_awards", "Grants & awards", "Bourses et prix", "Becas y premios", "Borse e premi", "Stipendien und Preise"},
    {"pdf.cv.section.residencies", "Residencies", "Résidences", "Residencias", "Residenze", "Residenzen"},
    {"pdf.cv.section.press", "Selected press", "Presse", "Prensa", "Stampa", "Presse"},
    {"pdf.cv.section.bibliography", "Bibliography", "Bibliographie", "Bibliografía", "Bibliografia", "Bibliografie"},
    {"pdf.cv.section.representation", "Representation", "Représentation", "Representación", "Rappresentanza", "Vertretung"},
    {"pdf.press.in_outlet", "in {outlet}", "dans {outlet}", "en {outlet}", "in {outlet}", "in {outlet}"},
};
// clang-format on

using Table = QHash<QString, QString>;

// Built once; read-only afterwards (function-local statics are initialised thread-safely).
const QHash<QString, Table>& tables()
{
    static const QHash<QString, Table> all = [] {
        QHash<QString, Table> t;
        for (const Row& row : kRows) {
            const QString key = QString::fromUtf8(row.key);
            // These codes are the table names that text() searches by, so a new language needs
            // both a column in Row and a pair here.
            const std::pair<const char*, const char*> cells[] = {
                {"en", row.en}, {"fr", row.fr}, {"es", row.es}, {"it", row.it}, {"de", row.de}};
            for (const auto& [lang, text] : cells) {
                // A null cell has to stay out of the table: an entry with an empty string would
                // count as a hit in text() and stop the fallback to English.
                if (text)
                    t[QString::fromLatin1(lang)].insert(key, QString::fromUtf8(text));
            }
        }
        return t;
    }();
    return all;
}

}  // namespace

QString PdfStrings::text(const QString& key) const
{
    // An override applies whatever the locale is. An empty one counts as none, so the table's text
    // comes back when the user's title is emptied.
    auto o = overrides.constFind(key);
    if (o != overrides.constEnd() && !o->isEmpty())
        return *o;
    const auto& all = tables();
    // A missing table and a missing key both give nullopt, so the steps below can treat an unknown
    // language and an untranslated key alike.
    auto lookIn = [&](const QString& table) -> std::optional<QString> {
        auto t = all.constFind(table);
        if (t == all.constEnd())
            return std::nullopt;
        auto e = t->constFind(key);
        if (e == t->constEnd())
            return std::nullopt;
        return *e;
    };
    // The tables are named by two lower-case letters, so "fr_CA" misses here and finds "fr" in the
    // next step. The match is case-sensitive: "FR" misses both times and ends in English.
    if (auto hit = lookIn(locale))
        return *hit;
    if (auto hit = lookIn(locale.left(2)))
        return *hit;
    if (auto hit = lookIn(QStringLiteral("en")))
        return *hit;
    // An unknown key stays visible in the output instead of leaving a gap.
    return key;
}

QString PdfStrings::fill(const QString& key, const QMap<QString, QString>& values) const
{
    // One pass over the template: a value put in is never searched again, so a "{year}"
    // typed in a place prints as typed.
    const QString pattern = text(key);
    QString result;
    result.reserve(pattern.size());
    qsizetype at = 0;
    // Each round copies the text before a placeholder, then its value, and moves `at` past the
    // "}". With year 1980, "b. {year}" has its "{" at 3 and its "}" at 8: "b. " and "1980" are
    // appended, `at` becomes 9, the length of the pattern, and the loop ends.
    while (at < pattern.size()) {
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), at);
        // -1 stands for a missing "{" as well as for a "{" that is never closed; in both cases the
        // rest of the pattern is copied as it is.
        const qsizetype close = open < 0 ? -1 : pattern.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            result += QStringView(pattern).mid(at);
            break;
        }
        const auto value = values.constFind(pattern.mid(open + 1, close - open - 1));
        if (value == values.constEnd()) {
            // Not a placeholder of these values: kept, and the search goes on after its "{".
            result += QStringView(pattern).mid(at, open + 1 - at);
            // Going on after the "{" rather than after the "}" lets a placeholder behind a stray
            // brace still be found: "{a {year}" is first looked up as "a {year", then as "year".
            at = open + 1;
            continue;
        }
        result += QStringView(pattern).mid(at, open - at);
        result += *value;
        at = close + 1;
    }
    return result;
}

}  // namespace quorvane
