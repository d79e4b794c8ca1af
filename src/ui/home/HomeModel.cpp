/*
 * Turns a studio snapshot and the artist's details into what the home screens show: dashboard
 * state, editor fields, wizard steps, summary cards, dates and onboarding layout. Nearly all of it
 * is free functions that compute from their arguments, so the caller passes in the language and
 * the current time and calls again when either changes. The one object with state, HomeViewModel,
 * listens to the store and announces changed snapshots while it is active. Profile data passes
 * through string-keyed DetailsValues, so the key lists, the value map and the field tables must
 * use the same spellings. The editor, the wizard and the content checks all build on those tables.
 */
#include "ui/home/HomeModel.h"

#include "model/LocalizedStrings.h"
#include "store/AppStore.h"
#include "store/StoreEditing.h"
#include "store/StoreTypes.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace quorvane {

namespace {

QString text(const QString& key, const QString& language)
{
    return localizedString(key, language);
}

// Both string types hold UTF-16, so the buffer can be reinterpreted unit by unit. The length is
// passed because ICU's buffer need not end in a null, and QString copies the units, so the result
// outlives `s`.
QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::Locale icuLocale(const QString& language)
{
    // An empty language code falls back to English, so the ICU formatters get a named language
    // here.
    const QString code = language.isEmpty() ? QStringLiteral("en") : language;
    return icu::Locale(code.toUtf8().constData());
}

}  // namespace

// --- Dashboard summary --------------------------------------------------------------------

HomeViewModel::HomeViewModel(AppStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_last(store.snapshot())
{
    // Passing `this` as context ends the connection when the view model is destroyed. The
    // comparison drops store signals that leave the snapshot equal to the last one seen.
    connect(&store, &AppStore::snapshotChanged, this, [this] {
        if (!m_active || m_store.snapshot() == m_last)
            return;
        // Stored before the signal goes out, so a handler that triggers another snapshotChanged is
        // compared with the new state and does not announce it twice.
        m_last = m_store.snapshot();
        Q_EMIT objectWillChange();
    });
}

// Going from inactive to active takes the present snapshot as the baseline, so changes made in
// between emit no signal afterwards; whoever activates the model has to read the current state
// itself. A repeated call with true leaves the baseline alone.
void HomeViewModel::setActive(bool active)
{
    if (active && !m_active)
        m_last = m_store.snapshot();
    m_active = active;
}

// Depends on the arguments alone. The count of complete artworks comes from the caller, while
// every other figure is derived from the snapshot.
StudioDashboardSummary HomeViewModel::dashboardSummary(const StudioSnapshot& snapshot, qint64 completeArtworkCount,
                                                       std::optional<qint64> artworkLimit)
{
    StudioDashboardSummary s;
    const bool hasIdentity = !isBlank(snapshot.details.displayName());
    s.totalArtworks = snapshot.artworks.images.size();
    // Keeps the caller's count within 0 and the number of images: with 5 images, 7 becomes 5 and
    // -1 becomes 0. The later subtraction and the progress figures rely on that range.
    s.completeArtworks = std::min(std::max<qint64>(completeArtworkCount, 0), s.totalArtworks);
    s.hasBiography = !isBlank(snapshot.biography);
    const bool hasStatement = !isBlank(snapshot.statement);
    const bool hasProjectStatement = !isBlank(snapshot.projectStatement);
    s.hasCV = cvHasEntries(snapshot.cv);
    // Five items count toward completion. The project statement is not one of them, and a single
    // complete artwork is enough for the artworks item.
    s.completedCount = int(hasIdentity) + int(s.completeArtworks > 0) + int(s.hasBiography) + int(hasStatement)
                       + int(s.hasCV);
    // A project statement alone is enough to leave `empty`: completedCount is then still 0, yet
    // the state is `partial`. The 5 below must match the number of terms in the sum above.
    if (!hasIdentity && s.totalArtworks == 0 && !s.hasBiography && !hasProjectStatement && !hasStatement && !s.hasCV)
        s.readiness = StudioDashboardReadiness::empty;
    else if (s.completedCount == 5)
        s.readiness = StudioDashboardReadiness::ready;
    else
        s.readiness = StudioDashboardReadiness::partial;
    using A = StudioDashboardNextAction;
    // The order of the tests is the priority, and the first gap wins. completeArtworks can only be
    // chosen when images exist, and the final branch is reached only when all five counted items
    // are present, the same condition as `ready`.
    if (!hasIdentity)
        s.nextAction = A::addIdentity;
    else if (s.totalArtworks == 0)
        s.nextAction = A::addArtworks;
    else if (s.completeArtworks == 0)
        s.nextAction = A::completeArtworks;
    else if (!s.hasBiography)
        s.nextAction = A::addBiography;
    else if (!hasStatement)
        s.nextAction = A::addStatement;
    else if (!s.hasCV)
        s.nextAction = A::addCV;
    else
        s.nextAction = A::exportPortfolio;
    s.incompleteArtworks = std::max<qint64>(s.totalArtworks - s.completeArtworks, 0);
    // Ranges from 0 to 2 and, unlike completedCount, includes the project statement.
    s.statementCount = int(hasProjectStatement) + int(hasStatement);
    // Without a limit this is false. Reaching the limit exactly counts: 10 images with a limit of
    // 10 gives true.
    s.artworkLimitReached = artworkLimit && s.totalArtworks >= *artworkLimit;
    return s;
}

// These names are pieces of text keys, so changing one also means changing the matching keys in
// the string tables.
QString nextActionKeyName(StudioDashboardNextAction action)
{
    switch (action) {
    case StudioDashboardNextAction::addIdentity: return QStringLiteral("identity");
    case StudioDashboardNextAction::addArtworks: return QStringLiteral("artworks");
    case StudioDashboardNextAction::completeArtworks: return QStringLiteral("complete_artworks");
    case StudioDashboardNextAction::addBiography: return QStringLiteral("biography");
    case StudioDashboardNextAction::addStatement: return QStringLiteral("statement");
    case StudioDashboardNextAction::addCV: return QStringLiteral("cv");
    case StudioDashboardNextAction::exportPortfolio: return QStringLiteral("export");
    }
    return {};
}

QString nextActionTextKey(StudioDashboardNextAction action, const QString& suffix)
{
    // The suffix is appended as it stands and must bring its own dot: addCV with ".title" gives
    // "studio.dashboard.action.cv.title".
    return QStringLiteral("studio.dashboard.action.") + nextActionKeyName(action) + suffix;
}

// --- Artist details vocabulary -------------------------------------------------------------

QString toRaw(ProfileSection section)
{
    // profileSectionFromRaw finds a section by comparing against these strings, so they must stay
    // distinct.
    switch (section) {
    case ProfileSection::identity: return QStringLiteral("identity");
    case ProfileSection::birthDetails: return QStringLiteral("birthDetails");
    case ProfileSection::contact: return QStringLiteral("contact");
    case ProfileSection::postalAddress: return QStringLiteral("postalAddress");
    }
    return {};
}

// Reverses toRaw by trying each listed section, so the two cannot drift apart. The match is exact
// and case-sensitive, and unknown text gives nullopt. A new section is found only once it is in
// allProfileSections.
std::optional<ProfileSection> profileSectionFromRaw(const QString& raw)
{
    for (ProfileSection s : allProfileSections()) {
        if (toRaw(s) == raw)
            return s;
    }
    return std::nullopt;
}

// The order here is the order in which previousProfileSection and nextProfileSection step through
// the sections.
QList<ProfileSection> allProfileSections()
{
    return {ProfileSection::identity, ProfileSection::birthDetails, ProfileSection::contact,
            ProfileSection::postalAddress};
}

std::optional<ProfileSection> previousProfileSection(ProfileSection section)
{
    const int i = allProfileSections().indexOf(section);
    // Index 0 has no predecessor, and a section not in the list has index -1; both fail `i > 0`
    // and give nullopt.
    return i > 0 ? std::optional(allProfileSections().at(i - 1)) : std::nullopt;
}

std::optional<ProfileSection> nextProfileSection(ProfileSection section)
{
    const QList<ProfileSection> all = allProfileSections();
    const int i = all.indexOf(section);
    // For postalAddress the index is 3, and 3 + 1 is not below the size of 4, so the last section
    // has no successor.
    return i + 1 < all.size() ? std::optional(all.at(i + 1)) : std::nullopt;
}

QString sectionTitleKey(ProfileSection section)
{
    switch (section) {
    case ProfileSection::identity: return QStringLiteral("home.artist_profile.identity");
    case ProfileSection::birthDetails: return QStringLiteral("home.artist_profile.birth_details");
    case ProfileSection::contact: return QStringLiteral("home.artist_profile.contact");
    case ProfileSection::postalAddress: return QStringLiteral("home.artist_profile.address");
    }
    return {};
}

// The full set of profile keys, built once on first use and valid until the program ends, so the
// reference may be kept. detailsValues has to supply the same keys, since completedDetailsValues
// drops whatever is not listed here.
const QStringList& detailKeys()
{
    static const QStringList keys{
        QStringLiteral("firstName"),   QStringLiteral("lastName"),    QStringLiteral("artistName"),
        QStringLiteral("nameDisplayMode"), QStringLiteral("address"), QStringLiteral("zipcode"),
        QStringLiteral("currentCity"), QStringLiteral("country"),     QStringLiteral("website"),
        QStringLiteral("email"),       QStringLiteral("phone"),       QStringLiteral("birthYear"),
        QStringLiteral("birthPlace"),  QStringLiteral("birthCountry")};
    return keys;
}

DetailsValues detailsValues(const ArtistDetails& d)
{
    return {{QStringLiteral("firstName"), d.firstName},     {QStringLiteral("lastName"), d.lastName},
            {QStringLiteral("artistName"), d.artistName},   {QStringLiteral("nameDisplayMode"), d.nameDisplayMode},
            {QStringLiteral("address"), d.address},         {QStringLiteral("zipcode"), d.zipcode},
            {QStringLiteral("currentCity"), d.currentCity}, {QStringLiteral("country"), d.country},
            {QStringLiteral("website"), d.website},         {QStringLiteral("email"), d.email},
            {QStringLiteral("phone"), d.phone},             {QStringLiteral("birthYear"), d.birthYear},
            {QStringLiteral("birthPlace"), d.birthPlace},   {QStringLiteral("birthCountry"), d.birthCountry}};
}

// Builds a map with exactly the keys of detailKeys: unknown keys are dropped and missing ones
// added as empty text, or "legal" for the name mode. A key that is present with an empty value
// stays empty, even for the name mode.
DetailsValues completedDetailsValues(const DetailsValues& values)
{
    DetailsValues out;
    for (const QString& key : detailKeys()) {
        if (values.contains(key))
            out.insert(key, values.value(key));
        else
            out.insert(key, key == QLatin1String("nameDisplayMode") ? QStringLiteral("legal") : QString());
    }
    return out;
}

// Names the fields whose text counts as content. nameDisplayMode is left out of identity because
// it has a default value, which would make an otherwise empty section look filled in.
QStringList sectionContentKeys(ProfileSection section)
{
    switch (section) {
    case ProfileSection::identity:
        return {QStringLiteral("firstName"), QStringLiteral("lastName"), QStringLiteral("artistName")};
    case ProfileSection::birthDetails:
        return {QStringLiteral("birthYear"), QStringLiteral("birthPlace"), QStringLiteral("birthCountry")};
    case ProfileSection::contact:
        return {QStringLiteral("email"), QStringLiteral("website"), QStringLiteral("phone")};
    case ProfileSection::postalAddress:
        return {QStringLiteral("address"), QStringLiteral("zipcode"), QStringLiteral("currentCity"),
                QStringLiteral("country")};
    }
    return {};
}

bool sectionHasContent(ProfileSection section, const DetailsValues& values)
{
    // Each value is trimmed before joining, so fields holding only spaces count as empty. Keys
    // missing from the map add nothing.
    QString joined;
    for (const QString& key : sectionContentKeys(section))
        joined += values.value(key).trimmed();
    return !joined.isEmpty();
}

bool DetailsEditorField::operator==(const DetailsEditorField& other) const
{
    // The options are compared only for option fields; leftover options on a text field do not
    // make two fields differ. qHash must follow the same rule.
    return id == other.id && label == other.label && placeholder == other.placeholder && keyboard == other.keyboard
           && isOptions == other.isOptions && (!isOptions || options == other.options);
}

// Hashes the same members that operator== compares, as equal fields must have equal hashes. A
// member added to one belongs in the other too.
size_t qHash(const DetailsEditorField& field, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, field.id);
    seed = combine(seed, field.label);
    seed = combine(seed, field.placeholder);
    seed = combine(seed, int(field.keyboard));
    // Returns before the options, which equality ignores for text fields. The 0 here and the 1
    // below keep the two kinds of field apart in the hash.
    if (!field.isOptions)
        return combine(seed, 0);
    seed = combine(seed, 1);
    seed = combine(seed, field.options.size());
    for (const DetailsEditorOption& option : field.options) {
        seed = combine(seed, option.id);
        seed = combine(seed, option.title);
    }
    return seed;
}

namespace {

// One row of the field tables. The pointers refer to string literals, so rows can be copied freely
// without owning anything.
struct FieldSpec {
    const char* id;
    const char* labelKey;
    const char* placeholder;  // a text key, or a literal when `literal`
    bool literal;
    WizardKeyboard keyboard;
};

// Row order is the order of the editor fields and of the wizard steps. The ids must be spelled as
// in detailKeys, because values are looked up by them.
QList<FieldSpec> fieldSpecs(ProfileSection section)
{
    using K = WizardKeyboard;
    switch (section) {
    case ProfileSection::identity:
        return {{"firstName", "home.details.first_name", "home.details.placeholder.first_name", false, K::standard},
                {"lastName", "home.details.last_name", "home.details.placeholder.last_name", false, K::standard},
                {"artistName", "home.details.artist_name", "home.details.placeholder.artist_name", false, K::standard},
                {"nameDisplayMode", "home.details.name_display_mode", "", true, K::standard}};
    case ProfileSection::birthDetails:
        return {{"birthYear", "home.details.birth_year", "1989", true, K::numberPad},
                {"birthPlace", "home.details.birth_place", "home.details.placeholder.birth_place", false, K::standard},
                {"birthCountry", "home.details.birth_country", "home.details.placeholder.birth_country", false,
                 K::standard}};
    case ProfileSection::contact:
        return {{"email", "home.details.email", "home.details.placeholder.email", false, K::emailAddress},
                {"website", "home.details.website", "home.details.placeholder.website", false, K::emailAddress},
                {"phone", "home.details.phone", "+33 ...", true, K::phonePad}};
    case ProfileSection::postalAddress:
        return {{"address", "home.details.address", "home.details.placeholder.address", false, K::standard},
                {"zipcode", "home.details.zipcode", "75000", true, K::standard},
                {"currentCity", "home.details.current_city", "home.details.placeholder.current_city", false,
                 K::standard},
                {"country", "home.details.country", "home.details.placeholder.country", false, K::standard}};
    }
    return {};
}

// The ids are the values stored under nameDisplayMode, and "legal" is also the default in
// completedDetailsValues. Only the titles depend on the language.
QList<DetailsEditorOption> nameModeOptions(const QString& language)
{
    return {{QStringLiteral("legal"), text(QStringLiteral("home.details.name_mode.legal"), language)},
            {QStringLiteral("artist"), text(QStringLiteral("home.details.name_mode.artist"), language)},
            {QStringLiteral("both"), text(QStringLiteral("home.details.name_mode.both"), language)}};
}

}  // namespace

// Texts are resolved during the call, so the list has to be built again after a change of
// language.
QList<DetailsEditorField> detailsFields(ProfileSection section, const QString& language)
{
    QList<DetailsEditorField> fields;
    for (const FieldSpec& spec : fieldSpecs(section)) {
        DetailsEditorField f;
        f.id = QString::fromLatin1(spec.id);
        f.label = text(QString::fromLatin1(spec.labelKey), language);
        // A literal placeholder such as "75000" is used as written in every language. The name
        // mode's empty literal means it has no placeholder.
        f.placeholder = spec.literal ? QString::fromLatin1(spec.placeholder)
                                     : text(QString::fromLatin1(spec.placeholder), language);
        f.keyboard = spec.keyboard;
        if (f.id == QLatin1String("nameDisplayMode")) {
            f.isOptions = true;
            f.options = nameModeOptions(language);
        }
        fields.append(f);
    }
    return fields;
}

// Derived from detailsFields, so the wizard and the editor share ids, labels, placeholders and
// order. Each step also gets the length cap that belongs to its field id.
QList<WizardStep> wizardSteps(ProfileSection section, const QString& language)
{
    QList<WizardStep> steps;
    for (const DetailsEditorField& f : detailsFields(section, language)) {
        WizardStep step;
        step.id = f.id;
        step.label = f.label;
        step.placeholder = f.placeholder;
        step.keyboard = f.keyboard;
        step.multilineMinHeight = 180;
        step.cap = artistDetailCap(f.id);
        if (f.isOptions) {
            step.help = text(QStringLiteral("home.details.name_display_mode_help"), language);
            QList<WizardOption> options;
            // The option ids are carried over unchanged, so a choice made in the wizard is stored
            // with the same value as one made in the editor.
            for (const DetailsEditorOption& o : f.options)
                options.append({o.id, o.title, std::nullopt});
            step.kind = WizardFieldKind::choices(options);
        } else {
            step.kind = WizardFieldKind::text();
        }
        steps.append(step);
    }
    return steps;
}

QList<WizardStep> identityWizardSteps(const QString& l) { return wizardSteps(ProfileSection::identity, l); }
QList<WizardStep> birthDetailsWizardSteps(const QString& l) { return wizardSteps(ProfileSection::birthDetails, l); }
QList<WizardStep> contactWizardSteps(const QString& l) { return wizardSteps(ProfileSection::contact, l); }
QList<WizardStep> postalAddressWizardSteps(const QString& l) { return wizardSteps(ProfileSection::postalAddress, l); }

// Gives the trimmed value, or the option's title for an option field. An empty value shows the
// placeholder, and a dash when there is none, as for the name mode.
QString detailsDisplayText(const DetailsEditorField& field, const DetailsValues& values)
{
    const QString t = values.value(field.id).trimmed();
    if (t.isEmpty())
        return field.placeholder.isEmpty() ? QStringLiteral("\u2014") : field.placeholder;
    if (field.isOptions) {
        for (const DetailsEditorOption& o : field.options) {
            if (o.id == t)
                return o.title;
        }
    }
    // Also reached by an option field whose stored id matches no option; the raw id is then shown.
    return t;
}

// Uses the same trimmed test as detailsDisplayText, so a caller can tell a placeholder from a
// stored value that reads the same, such as the birth year "1989".
bool detailsValueIsEmpty(const DetailsEditorField& field, const DetailsValues& values)
{
    return values.value(field.id).trimmed().isEmpty();
}

// --- Identity lines and labels -------------------------------------------------------------

QStringList identityParts(const ArtistDetails& d)
{
    // Each a value of one line, shown on one line also when it was stored with a break.
    const auto field = oneLineValue;
    QStringList parts;
    if (const QString name = field(d.displayName()); !name.isEmpty())
        parts.append(name);
    const QString city = field(d.currentCity);
    const QString country = field(d.country);
    // City and country appear only as a pair: "Lyon" with "France" gives "Lyon, France", while
    // either one alone adds no line.
    if (!city.isEmpty() && !country.isEmpty())
        parts.append(city + QStringLiteral(", ") + country);
    if (const QString email = field(d.email); !email.isEmpty())
        parts.append(email);
    if (const QString website = field(d.website); !website.isEmpty())
        parts.append(website);
    return parts;
}

QString identityTitle(const ArtistDetails& details, const QString& language)
{
    const QString name = details.displayName().trimmed();
    return name.isEmpty() ? text(QStringLiteral("studio.dashboard.identity_missing"), language) : name;
}

QString summaryLabel(const QString& kind, qint64 count, const QString& language)
{
    // Only a count of exactly 1 takes the singular key: "cv" with 1 gives "studio.summary.cv.one",
    // while 0 and 2 both use ".other".
    return text(QStringLiteral("studio.summary.") + kind + (count == 1 ? QStringLiteral(".one") : QStringLiteral(".other")),
                language);
}

// Needs all five values at once. displayName() is tested rather than the separate name fields, so
// the name counts in the form it is displayed in.
bool isArtistDetailsComplete(const ArtistDetails& d)
{
    for (const QString& v : {d.displayName(), d.currentCity, d.country, d.email, d.website}) {
        if (isBlank(v))
            return false;
    }
    return true;
}

bool hasIdentityContent(const ArtistDetails& details)
{
    return hasArtistIdentityContent(details);
}

// The first line becomes the title and the rest is split into a body and a footer of the last
// lines. An empty list gives an empty title and no paragraphs.
StartDetailsText startDetailsText(const QStringList& lines)
{
    StartDetailsText out;
    out.title = lines.value(0);
    const QStringList rest = lines.mid(1);
    const qsizetype n = rest.size();
    // With one line left it goes to the body; two are split one and one; from three on, the footer
    // takes the last two. Lines A, B, C, D, E give title A, body B and C, footer D and E.
    const qsizetype footerCount = n <= 1 ? 0 : (n == 2 ? 1 : 2);
    const QString body = rest.mid(0, n - footerCount).join(QLatin1Char('\n'));
    const QString footer = rest.mid(n - footerCount).join(QLatin1Char('\n'));
    for (const QString& p : {body, footer}) {
        if (!p.isEmpty())
            out.paragraphs.append(p);
    }
    return out;
}

// --- Dates and figures ---------------------------------------------------------------------

QString mediumDateText(Instant date, const QString& language)
{
    // ICU hands over ownership of the formatter, which the unique_ptr releases. Creation can
    // return null, and the text is then empty.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icuLocale(language)));
    if (!format)
        return {};
    icu::UnicodeString out;
    // UDate counts milliseconds since 1970, hence the factor of 1000.
    format->format(UDate(date.secondsSince1970() * 1000.0), out);
    return fromIcu(out);
}

// Words the distance from `now` to `date`: a negative difference reads as past, a positive one as
// future. An ICU failure gives an empty string.
QString relativeDateText(Instant date, Instant now, const QString& language)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icuLocale(language), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    // The constructor reports failure only through `status`, so it has to be checked before the
    // formatter is used.
    if (U_FAILURE(status))
        return {};
    const double delta = date.secondsSinceReference() - now.secondsSinceReference();
    const double magnitude = std::abs(delta);
    icu::UnicodeString out;
    if (magnitude < 1) {
        formatter.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
        return U_FAILURE(status) ? QString() : fromIcu(out);
    }
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Ordered from largest to smallest, because the loop takes the first unit that fits. Months
    // count as 30 days and years as 365. The one-second row catches whatever remains, since
    // differences below 1 were handled above.
    static const Unit units[] = {{365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH},
                                 {7 * 86400.0, UDAT_REL_UNIT_WEEK},    {86400.0, UDAT_REL_UNIT_DAY},
                                 {3600.0, UDAT_REL_UNIT_HOUR},         {60.0, UDAT_REL_UNIT_MINUTE},
                                 {1.0, UDAT_REL_UNIT_SECOND}};
    for (const Unit& u : units) {
        if (magnitude >= u.seconds) {
            // Truncates toward zero and keeps the sign: 13 days ago is -1.86 weeks and becomes -1,
            // not -2. At 364 days the year does not fit yet, so the result is -12 months.
            const double value = std::trunc(delta / u.seconds);
            // For some offsets this overload prefers a word to a number where the language has
            // one, such as "yesterday" for -1 day.
            formatter.format(value, u.unit, out, status);
            break;
        }
    }
    return U_FAILURE(status) ? QString() : fromIcu(out);
}

QString summaryDateHelper(std::optional<Instant> createdAt, std::optional<Instant> updatedAt, Instant projectCreatedAt,
                          Instant now, const QString& language)
{
    // A missing creation date falls back to the update date and then to the project's. With only
    // an update date, start and last coincide, so the text uses the "created" key.
    const Instant start = createdAt ? *createdAt : (updatedAt ? *updatedAt : projectCreatedAt);
    const Instant last = updatedAt ? *updatedAt : start;
    const QString relative = relativeDateText(last, now, language);
    // Differences of up to 2 seconds, in either direction, still count as creation, so two
    // timestamps written in the same save do not read as a modification.
    const bool modified = std::abs(last.secondsSinceReference() - start.secondsSinceReference()) > 2.0;
    const QString key = modified ? QStringLiteral("studio.summary.modified_relative")
                                 : QStringLiteral("studio.summary.created_relative");
    return localizedFormat(key, language, {relative});
}

qint64 statementCount(const StudioSnapshot& snapshot)
{
    return int(!isBlank(snapshot.statement)) + int(!isBlank(snapshot.projectStatement));
}

namespace {

// A missing date is ignored rather than treated as early; the result is empty only when both are
// missing. `latest` follows the same rule.
std::optional<Instant> earliest(std::optional<Instant> a, std::optional<Instant> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return a->secondsSinceReference() <= b->secondsSinceReference() ? a : b;
}

std::optional<Instant> latest(std::optional<Instant> a, std::optional<Instant> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return a->secondsSinceReference() >= b->secondsSinceReference() ? a : b;
}

}  // namespace

// Treats the two statements as one item that runs from the earlier creation to the later update,
// matching the single card they share.
QString statementsDateHelper(const StudioSnapshot& s, Instant projectCreatedAt, Instant now, const QString& language)
{
    return summaryDateHelper(earliest(s.statementCreatedAt, s.projectStatementCreatedAt),
                             latest(s.statementUpdatedAt, s.projectStatementUpdatedAt), projectCreatedAt, now,
                             language);
}

// Only content that exists gets a card, in the order CV, biography, statements, artworks, so an
// empty project gives an empty list. The CV and the biography count as 1 whatever their length.
QList<StudioSummaryCard> currentProjectSummaryCards(const StudioSnapshot& s, Instant projectCreatedAt, Instant now,
                                                   const QString& language)
{
    QList<StudioSummaryCard> cards;
    auto card = [&](const char* id, const char* kind, qint64 count, const QString& helper) {
        cards.append({QString::fromLatin1(id), count, summaryLabel(QString::fromLatin1(kind), count, language), helper});
    };
    if (cvHasEntries(s.cv))
        card("current-cv", "cv", 1, summaryDateHelper(s.cvCreatedAt, s.cvUpdatedAt, projectCreatedAt, now, language));
    if (!isBlank(s.biography))
        card("current-bio", "bio", 1,
             summaryDateHelper(s.biographyCreatedAt, s.biographyUpdatedAt, projectCreatedAt, now, language));
    if (const qint64 n = statementCount(s); n > 0)
        card("current-statement", "statement", n, statementsDateHelper(s, projectCreatedAt, now, language));
    if (!s.artworks.images.isEmpty())
        card("current-artworks", "artworks", s.artworks.images.size(),
             summaryDateHelper(s.artworksCreatedAt, s.artworksUpdatedAt, projectCreatedAt, now, language));
    return cards;
}

// Counts of zero or less get no card, and all cards share one helper text. The "library-" prefix
// keeps these ids distinct from the "current-" ids of the project cards.
QList<StudioSummaryCard> librarySummaryCards(const LibraryKPIOverview& stats, const QString& language)
{
    QList<StudioSummaryCard> cards;
    const QString helper = text(QStringLiteral("studio.kpi.library_helper"), language);
    auto card = [&](const char* id, const char* kind, qint64 count) {
        if (count > 0)
            cards.append({QString::fromLatin1(id), count, summaryLabel(QString::fromLatin1(kind), count, language),
                          helper});
    };
    card("library-cv", "cv", stats.cvCount);
    card("library-bio", "bio", stats.bioCount);
    card("library-statement", "statement", stats.statementCount);
    card("library-artworks", "artworks", stats.artworksCount);
    return cards;
}

// --- First-run wizard rules ----------------------------------------------------------------

std::optional<QString> firstRunStepCounter(const QString& stepId, const QString& language)
{
    // The literal "3" below must match the length of this list. The name mode step is not listed
    // and so gets no counter.
    static const QStringList counted{QStringLiteral("firstName"), QStringLiteral("lastName"),
                                     QStringLiteral("artistName")};
    const int i = counted.indexOf(stepId);
    if (i < 0)
        return std::nullopt;
    // The index starts at 0 and the display at 1: lastName has index 1 and shows as step 2 of 3.
    return localizedFormat(QStringLiteral("wizard.step_of"), language, {QString::number(i + 1), QStringLiteral("3")});
}

// The title has to agree with firstRunAdvance: "continue" where the step submits, "next" where
// another step follows. nullopt means there is no special title for this step.
std::optional<QString> firstRunPrimaryTitle(const QString& stepId, const WizardValues& values, const QString& language)
{
    if (stepId == QLatin1String("artistName"))
        return text(values.value(QStringLiteral("artistName")).trimmed().isEmpty() ? QStringLiteral("wizard.continue")
                                                                                   : QStringLiteral("wizard.next"),
                    language);
    if (stepId == QLatin1String("nameDisplayMode"))
        return text(QStringLiteral("wizard.continue"), language);
    return std::nullopt;
}

// Overrides the advance on two steps only and returns nullopt for the others. Without an artist
// name the name mode step is skipped and the wizard submits at once.
std::optional<WizardAdvanceDecision> firstRunAdvance(const QString& stepId, int index, int stepCount,
                                                     const WizardValues& values)
{
    if (stepId == QLatin1String("artistName")) {
        if (values.value(QStringLiteral("artistName")).trimmed().isEmpty())
            return WizardAdvanceDecision::submit();
        // Keeps the target on an existing step: with 4 steps, index 2 goes to 3 and index 3 stays
        // at 3. A count of 0 gives 0 rather than -1.
        return WizardAdvanceDecision::next(std::min(index + 1, std::max(stepCount - 1, 0)));
    }
    if (stepId == QLatin1String("nameDisplayMode"))
        return WizardAdvanceDecision::submit();
    return std::nullopt;
}

// --- Onboarding animation ------------------------------------------------------------------

double onboardingEase(double p)
{
    // The ends are returned exactly, without running the solver. In between, the curve is a cubic
    // Bézier with control points (0.5, 0) and (0, 1).
    if (p <= 0)
        return 0;
    if (p >= 1)
        return 1;
    // `x` maps the curve parameter to time and `dx` is its derivative, so the two must be changed
    // together.
    auto x = [](double u) { return 3 * 0.5 * u * (1 - u) * (1 - u) + u * u * u; };
    auto dx = [](double u) { return 1.5 * (1 - u) * (1 - u) - 3 * u * (1 - u) + 3 * u * u; };
    double u = p;
    // Newton's method finds the parameter whose x equals `p`; the clamp holds an overshooting step
    // inside the curve, and the slope test avoids dividing by almost zero. For p = 0.5 it settles
    // near u = 0.756, which returns about 0.85: fast at first, then a long settling.
    for (int i = 0; i < 6; ++i) {
        const double d = dx(u);
        if (std::abs(d) < 0.000001)
            break;
        u = std::clamp(u - (x(u) - p) / d, 0.0, 1.0);
    }
    return 3 * (1 - u) * u * u + u * u * u;
}

// Gives the elapsed share of the window from a to b: t = 1.5 between 1 and 3 is 0.25. An empty or
// reversed window becomes a step at b, which also avoids dividing by zero.
double windowProgress(double t, double a, double b)
{
    if (b > a)
        return std::clamp((t - a) / (b - a), 0.0, 1.0);
    return t >= b ? 1.0 : 0.0;
}

// Computes a whole frame from the elapsed time alone, so frames can be skipped or asked for in any
// order. Time is held between 0 and t7, and marks outside their phase keep the defaults of
// OnboardingFrame.
OnboardingFrame onboardingFrameAt(double elapsed, const OnboardingTimeline& tl)
{
    OnboardingFrame f;
    const double t = std::min(std::max(elapsed, 0.0), tl.t7());
    f.t = t;
    for (int k = 0; k < 4; ++k) {
        // Card k starts k staggers late: with a stagger of 0.1 and an entry of 0.5, card 2 moves
        // from 0.2 to 0.7. The same eased value drives opacity and position, so both finish
        // together.
        const double start = k * tl.stagger;
        const double q = onboardingEase(windowProgress(t, start, start + tl.enter));
        f.cardOpacity[k] = q;
        f.cardX[k] = tl.startX[k] + (tl.finalX[k] - tl.startX[k]) * q;
    }
    if (t > tl.t1() && t < tl.t6()) {
        const double sweep = windowProgress(t, tl.t1(), tl.t2());
        const double pause = windowProgress(t, tl.t2(), tl.t3());
        const double blink = windowProgress(t, tl.t3(), tl.t4());
        const double h = tl.docHeight;
        // Keeps the line inside the document: at a height of 100 it runs from 0 through 48.5 at
        // half sweep to 97, where the upper bound cuts off 98.5.
        f.scanOffset = std::max(0.0, std::min(sweep * h - 1.5, h - 3));
        // Splits the blink into eight slots and shows the line in the even ones: 0.3 falls in slot
        // 2 and is visible, 0.4 in slot 3 and is hidden. A finished blink gives 8, so the line
        // then stays visible until t6.
        const int n = int(std::floor(8 * std::clamp(blink, 0.0, 1.0)));
        f.scanVisible = pause < 1 || !(sweep > 0.99) || n % 2 == 0;
    }
    if (t > tl.t4() && t < tl.t5()) {
        f.spinnerVisible = true;
        // One full turn and a further 60 degrees over the phase, at constant speed.
        f.spinnerDegrees = windowProgress(t, tl.t4(), tl.t5()) * 420.0;
    }
    // The bounds are strict, so at t7 itself the check is no longer set, as in
    // onboardingRestingFrame.
    if (t > tl.t6() && t < tl.t7()) {
        f.checkVisible = true;
        f.checkOpacity = windowProgress(t, tl.t6(), tl.t7());
    }
    return f;
}

// The end state without playing the animation: cards opaque at their final positions, and no scan
// line, spinner or check set.
OnboardingFrame onboardingRestingFrame(const OnboardingTimeline& tl)
{
    OnboardingFrame f;
    f.t = tl.t7();
    for (int k = 0; k < 4; ++k) {
        f.cardOpacity[k] = 1;
        f.cardX[k] = tl.finalX[k];
    }
    return f;
}

OnboardingMetrics onboardingMetrics(double H, bool large)
{
    OnboardingMetrics m;
    // `c` says how far to compress: 0 from a height of 860 up, 1 at 620 or below, and 0.5 at 740.
    // Each size below shrinks linearly with it down to its own floor; at 740 topSpacer is 20 - 8 =
    // 12.
    const double c = H >= 860 ? 0.0 : std::clamp((860 - H) / 240, 0.0, 1.0);
    m.c = c;
    m.topSpacer = std::max(20 - 16 * c, 0.0);
    // The frame size depends only on `large`; a lower height reduces animationScale instead, from
    // 0.8 to 0.62.
    m.frameWidth = large ? 440 : 368;
    m.frameHeight = large ? 576 : 484;
    m.animationScale = std::max(0.8 - 0.18 * c, 0.62);
    m.animationBottom = std::max(28 - 12 * c, 12.0);
    m.kicker = std::max(15 - 2 * c, 11.0);
    m.kickerBottom = std::max(16 - 8 * c, 8.0);
    // The floor matters for the small layout: 28 - 6 would give 22 at full compression, but the
    // size stops at 24 from a height of 700 down. The large layout ends at 28 and never reaches
    // it.
    m.headline = std::max((large ? 34 : 28) - 6 * c, 24.0);
    m.headlineBottom = std::max(8 - 4 * c, 4.0);
    m.subline = std::max(19 - 3 * c, 15.0);
    m.sublineTop = std::max(4 - 2 * c, 0.0);
    m.sublineBottom = std::max(32 - 16 * c, 14.0);
    m.cta = std::max(17 - c, 16.0);
    m.ctaBottom = std::max(12 - 6 * c, 6.0);
    m.helper = std::max(15 - 2 * c, 11.0);
    m.helperBottom = std::max(6 - 2 * c, 4.0);
    m.skip = std::max(15 - c, 13.0);
    m.chevron = std::max(12 - c, 11.0);
    m.skipTop = std::max(32 - 18 * c, 10.0);
    m.skipBottom = std::max(12 - 6 * c, 6.0);
    m.bottomSpacer = std::max(16 - 14 * c, 0.0);
    return m;
}

}  // namespace quorvane
