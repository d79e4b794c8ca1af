#include "model/ExportFileNaming.h"

#include <gtest/gtest.h>

#include "common/TestSupport.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace quorvane;
namespace N = ExportFileNaming;

namespace {

ArtistDetails named(const QString& first, const QString& last, const QString& artist, const QString& mode)
{
    ArtistDetails d;
    d.firstName = first;
    d.lastName = last;
    d.artistName = artist;
    d.nameDisplayMode = mode;
    return d;
}

}  // namespace

TEST(ExportFileNaming, FileNamesForEveryKindAndLanguage)
{
    const ArtistDetails d = named(QStringLiteral("Zoé"), QStringLiteral("Müller"), QString(), QStringLiteral("legal"));
    const Instant at = Instant::now();
    const QString date = N::dateStamp(at);
    struct Case {
        const char* language;
        ExportFileKind kind;
        const char* word;
    };
    using K = ExportFileKind;
    const Case cases[] = {
        {"en", K::portfolio, "portfolio"}, {"fr", K::portfolio, "portfolio"}, {"de", K::cv, "cv"},
        {"es", K::cv, "cv"},
        {"en", K::biography, "biography"}, {"fr", K::biography, "biographie"}, {"it", K::biography, "biografia"},
        {"es", K::biography, "biografia"}, {"de", K::biography, "biografie"},
        {"en", K::statement, "artist-statement"}, {"fr", K::statement, "demarche-artistique"},
        {"it", K::statement, "statement-artista"}, {"es", K::statement, "declaracion-artistica"},
        {"de", K::statement, "kuenstlerisches-statement"},
        {"en", K::projectStatement, "project-statement"}, {"fr", K::projectStatement, "statement-de-projet"},
        {"it", K::projectStatement, "project-statement"}, {"es", K::projectStatement, "project-statement"},
        {"de", K::projectStatement, "project-statement"},
        // Language cleaning: case and blanks go, a region part gives English.
        {" DE \n", K::statement, "kuenstlerisches-statement"}, {"de-CH", K::statement, "artist-statement"},
        {"fr_FR", K::biography, "biography"}, {"", K::biography, "biography"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(N::fileName(c.kind, d, QString::fromUtf8(c.language), at),
                  QStringLiteral("zoe-muller-") + QString::fromUtf8(c.word) + QLatin1Char('-') + date +
                      QStringLiteral(".pdf"));
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(date).hasMatch()) << date.toStdString();
}

TEST(ExportFileNaming, NameSourceAndSlug)
{
    struct Case {
        ArtistDetails d;
        const char* slug;
    };
    const Case cases[] = {
        // Accents fold, the slashed O (no decomposition) becomes a hyphen merged with the blank.
        {named(QString(), QString(), QStringLiteral("Élodie Øster"), QStringLiteral("artist")), "elodie-ster"},
        {named(QString(), QString(), QStringLiteral("\"Nox\""), QStringLiteral("artist")), "nox"},
        {named(QStringLiteral("Ana"), QStringLiteral("Vale"), QString(), QStringLiteral("both")), "ana-vale"},
        {named(QStringLiteral("Ana"), QStringLiteral("Vale"), QStringLiteral("Nox"), QStringLiteral("both")),
         "ana-nox-vale"},
        // Mode artist with no artist name falls back to the full legal name.
        {named(QStringLiteral(" Ana \n"), QStringLiteral("Vale"), QString(), QStringLiteral("artist")), "ana-vale"},
        // Legal mode with no legal name falls back to the artist name.
        {named(QString(), QString(), QStringLiteral("Nox"), QStringLiteral("legal")), "nox"},
        {named(QString(), QString(), QString(), QStringLiteral("legal")), "quorvane"},
        {named(QStringLiteral("!!!"), QStringLiteral("?"), QString(), QStringLiteral("legal")), "quorvane"},
        // Dotless i is a letter of its own, not an accented i; dotted capital I folds to i.
        {named(QStringLiteral("Çağrı"), QStringLiteral("ŞAHİN"), QString(), QStringLiteral("legal")), "cagr-sahin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d.artistName.toStdString() + "|" + c.d.firstName.toStdString());
        EXPECT_EQ(N::slug(N::artistNameSource(c.d), N::kArtistSlugMaximumLength), QString::fromUtf8(c.slug));
    }
    EXPECT_EQ(N::artistNameSource(ArtistDetails{}), QStringLiteral("quorvane"));
    EXPECT_EQ(N::fileName(ExportFileKind::cv, ArtistDetails{}, QStringLiteral("en"), Instant(0)),
              QStringLiteral("quorvane-cv-") + N::dateStamp(Instant(0)) + QStringLiteral(".pdf"));
}

TEST(ExportFileNaming, SlugIsCutAtTheMaximumLength)
{
    // 70 letters: cut to 60.
    const QString seventy(70, QLatin1Char('a'));
    EXPECT_EQ(N::slug(seventy, 60), QString(60, QLatin1Char('a')));
    // The 60th character is a hyphen: trimmed away, 59 left.
    const QString hyphenAt60 = QString(59, QLatin1Char('b')) + QStringLiteral(" ccccccccccc");
    EXPECT_EQ(N::slug(hyphenAt60, 60), QString(59, QLatin1Char('b')));
    // No maximum, or one of 0, keeps everything.
    EXPECT_EQ(N::slug(seventy), seventy);
    EXPECT_EQ(N::slug(seventy, 0), seventy);
    // Accented letters count as one character after folding.
    EXPECT_EQ(N::slug(QString(70, QChar(0x00E9)), 60), QString(60, QLatin1Char('e')));
    EXPECT_EQ(N::slug(QStringLiteral("--A  b__C--")), QStringLiteral("a-b-c"));
    EXPECT_EQ(N::slug(QStringLiteral("日本")), QStringLiteral("quorvane"));
    EXPECT_EQ(N::slug(QStringLiteral("Anna Weiß STRAẞE")), QStringLiteral("anna-weiss-strasse"));
}

TEST(ExportFileNaming, DateIsTheLocalCalendarDate)
{
    const QTimeZone paris("Europe/Paris");
    ASSERT_TRUE(paris.isValid());
    // 23:30 on 31 December in Paris: the Paris date, not Tokyo's and not a shifted one.
    const QDateTime local(QDate(2024, 12, 31), QTime(23, 30), paris);
    const Instant at = Instant::fromMillisecondsSince1970(local.toMSecsSinceEpoch());
    EXPECT_EQ(N::dateStamp(at, paris, QCalendar()), QStringLiteral("2024-12-31"));
    const QTimeZone tokyo("Asia/Tokyo");
    EXPECT_EQ(N::dateStamp(at, tokyo, QCalendar()), QStringLiteral("2025-01-01"));
    EXPECT_EQ(N::dateStamp(at, QTimeZone::utc(), QCalendar()), QStringLiteral("2024-12-31"));

    // Another calendar gives its own year, month and day.
    const QCalendar julian(QCalendar::System::Julian);
    EXPECT_EQ(N::dateStamp(at, paris, julian), QStringLiteral("2024-12-18"));

    // Instants out of any calendar's reach never misbehave.
    EXPECT_FALSE(N::dateStamp(Instant(1e300), paris, QCalendar()).isEmpty());
}
