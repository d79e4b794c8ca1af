/*
 * Converts the records of a package to JSON values and back. The encoders fill objects key by key,
 * leave out the key of an absent optional and throw JsonEncodingError for a number JSON cannot
 * hold; packageJsonText() then turns a value into text. The decoders walk the parsed value through
 * Reader, which carries the key path, so that a JsonDecodingError names the exact place of a
 * missing, null or mistyped value. Artwork fields go through forEachArtworkField() in both
 * directions, so one table decides which keys are written and read. Other keys are spelled out on
 * both sides and have to be changed together.
 */
#include "transfer/PackageFormat.h"

#include <cmath>
#include <limits>

namespace quorvane {

using json = nlohmann::json;
using Kind = JsonDecodingError::Kind;

// The base class is initialised before the member, so the message is built from `path_` while it
// still holds its text; only then is it moved into `path`.
JsonEncodingError::JsonEncodingError(QString path_)
    : std::runtime_error(("invalid value at \"" + path_ + "\": JSON cannot hold it").toStdString()), path(std::move(path_))
{
}

// The id goes in as it is, without escaping. validateArtworkEntries() compares each entry's media
// file with this result, so a change here also changes which packages are accepted.
QString packagedMediaPath(const QString& artworkId)
{
    return package_names::originalMediaPrefix + artworkId + package_names::imageExtension;
}

// --- encoding ---------------------------------------------------------------------------

namespace {

// nlohmann expects its strings to be UTF-8, which is what toStdString() gives.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A plain text is written even when empty, which keeps "empty" and "absent" apart: the overload
// for optionals writes no key at all when there is no value.
void putText(json& out, const char* key, const QString& value)
{
    out[key] = utf8(value);
}

void putText(json& out, const char* key, const std::optional<QString>& value)
{
    if (value)
        out[key] = utf8(*value);
}

void putInteger(json& out, const char* key, const std::optional<qint64>& value)
{
    // qint64 and std::int64_t can be different types of the same width, so the cast names the one
    // nlohmann stores by default.
    if (value)
        out[key] = std::int64_t(*value);
}

// nlohmann would write NaN or an infinity as null without complaint, and the value would be lost
// on reading. The check turns that into an error that names the field, such as
// "manifest.json.project.createdAt".
void putNumber(json& out, const char* key, double value, const QString& path)
{
    if (!std::isfinite(value))
        throw JsonEncodingError(path + QLatin1Char('.') + QLatin1String(key));
    out[key] = value;
}

void putNumber(json& out, const char* key, const std::optional<double>& value, const QString& path)
{
    if (value)
        putNumber(out, key, *value, path);
}

// A field by its type, for the records that list their fields in a table.
void putField(json& out, const char* key, const QString& value, const QString&)
{
    putText(out, key, value);
}
// The overload is picked at compile time from the field's type. Each one has a counterpart in
// Reader::read(), so a new field type in the table needs both.
void putField(json& out, const char* key, const std::optional<QString>& value, const QString&)
{
    putText(out, key, value);
}
void putField(json& out, const char* key, const std::optional<qint64>& value, const QString&)
{
    putInteger(out, key, value);
}
void putField(json& out, const char* key, const std::optional<double>& value, const QString& path)
{
    putNumber(out, key, value, path);
}
// A bool has no absent state, so its key is always written, and reading requires it.
void putField(json& out, const char* key, bool value, const QString&)
{
    out[key] = value;
}
void putField(json& out, const char* key, qint64 value, const QString&)
{
    out[key] = std::int64_t(value);
}
// Stored as the raw text of the status; Reader::read() turns it back with fromRaw().
void putField(json& out, const char* key, const std::optional<ArtworkStatus>& value, const QString&)
{
    if (value)
        putText(out, key, toRaw(*value));
}

}  // namespace

// Tests the range in floating point before the conversion, because turning a double outside the
// int64 range into an integer is undefined in C++. For example, 1e16 seconds are 1e19
// milliseconds, beyond the limit of about 9.22e18, and throw with `path`.
qint64 packageMilliseconds(Instant instant, const QString& path)
{
    const double ms = instant.secondsSince1970() * 1000.0;
    // 2^63 is exactly representable; anything at or beyond it cannot be truncated to int64.
    constexpr double limit = 9223372036854775808.0;
    // NaN compares false with everything, so it needs the isfinite() test. The lower bound itself
    // is allowed, since -2^63 fits an int64 while 2^63 does not.
    if (!std::isfinite(ms) || ms >= limit || ms < -limit)
        throw JsonEncodingError(path);
    return instant.millisecondsSince1970();
}

std::optional<qint64> packageMilliseconds(const std::optional<Instant>& instant, const QString& path)
{
    if (!instant)
        return std::nullopt;
    return packageMilliseconds(*instant, path);
}

// Dividing as a double keeps the fraction: 1500 becomes 1.5 seconds, where an integer division
// would give 1.
std::optional<Instant> instantFromPackageMilliseconds(const std::optional<qint64>& ms)
{
    if (!ms)
        return std::nullopt;
    return Instant::fromSecondsSince1970(double(*ms) / 1000.0);
}

// `path` serves error messages only and never appears in the output. Absent optionals, such as the
// catalogue kind or the currency, leave no key behind.
json encodeManifest(const QuorvanePackageManifestV1& m)
{
    const QString path = QStringLiteral("manifest.json");
    json app = json::object();
    putText(app, "name", m.app.name);
    putText(app, "edition", m.app.edition);
    putText(app, "platform", m.app.platform);

    const auto& p = m.project;
    json project = json::object();
    putText(project, "id", p.id);
    putText(project, "kind", p.kind);
    putText(project, "catalogueKind", p.catalogueKind);
    putText(project, "projectName", p.projectName);
    putText(project, "projectTitle", p.projectTitle);
    putText(project, "projectYear", p.projectYear);
    putText(project, "locale", p.locale);
    putText(project, "unit", p.unit);
    putText(project, "currency", p.currency);
    // Manifest dates are seconds since the reference date, not milliseconds since 1970 like the
    // "...Ms" fields of the project data. decodeManifest() hands the same number to Instant, so
    // both sides have to keep this unit and epoch.
    if (p.createdAt)
        putNumber(project, "createdAt", p.createdAt->secondsSinceReference(), path + QStringLiteral(".project"));
    if (p.updatedAt)
        putNumber(project, "updatedAt", p.updatedAt->secondsSinceReference(), path + QStringLiteral(".project"));

    json counts = json::object();
    counts["artworks"] = std::int64_t(m.counts.artworks);
    counts["media"] = std::int64_t(m.counts.media);
    counts["textBlocks"] = std::int64_t(m.counts.textBlocks);

    json out = json::object();
    putText(out, "format", m.format);
    out["formatVersion"] = std::int64_t(m.formatVersion);
    putText(out, "exportedAt", m.exportedAt);
    // The parts are moved, so they must be complete by now; the objects are empty shells
    // afterwards.
    out["app"] = std::move(app);
    out["project"] = std::move(project);
    out["counts"] = std::move(counts);
    return out;
}

// Shared by the stand-alone form and the "backupReminder" key of the project data. The three times
// are left out when unset, while the other six keys are always there, as the decoder requires.
json encodeBackupReminder(const BackupReminderDataFileV1& r)
{
    json out = json::object();
    putInteger(out, "lastExportAtMs", r.lastExportAtMs);
    out["changesSinceLastExport"] = std::int64_t(r.changesSinceLastExport);
    putInteger(out, "lastReminderAtMs", r.lastReminderAtMs);
    putInteger(out, "dismissedUntilMs", r.dismissedUntilMs);
    out["strongReminderShown"] = r.strongReminderShown;
    out["remindersEnabled"] = r.remindersEnabled;
    putText(out, "frequency", r.frequency);
    out["remindBeforeLargeEdits"] = r.remindBeforeLargeEdits;
    out["sessionSignificantChanges"] = std::int64_t(r.sessionSignificantChanges);
    return out;
}

json encodeProjectData(const ProjectDataFileV1& d)
{
    const QString path = QStringLiteral("project.json");
    // The document dates are checked up front because toJson() is given no path to report. A bad
    // date in the third document is thrown as "project.json.documents[2].updatedAt".
    for (qsizetype i = 0; i < d.documents.size(); ++i) {
        const Document& document = d.documents[i];
        const QString documentPath = path + QStringLiteral(".documents[%1]").arg(i);
        if (!std::isfinite(document.createdAt.secondsSinceReference()))
            throw JsonEncodingError(documentPath + QStringLiteral(".createdAt"));
        if (!std::isfinite(document.updatedAt.secondsSinceReference()))
            throw JsonEncodingError(documentPath + QStringLiteral(".updatedAt"));
    }

    json out = json::object();
    out["details"] = toJson(d.details);
    out["cv"] = toJson(d.cv);
    putText(out, "cvTitle", d.cvTitle);
    putText(out, "statement", d.statement);
    putText(out, "statementTitle", d.statementTitle);
    putText(out, "projectStatement", d.projectStatement);
    putText(out, "projectStatementTitle", d.projectStatementTitle);
    putText(out, "biography", d.biography);
    putText(out, "biographyTitle", d.biographyTitle);
    out["unit"] = toJson(d.unit);
    out["projectOrientation"] = toJson(d.projectOrientation);
    out["layoutMode"] = toJson(d.layoutMode);
    // The dates inside documents use seconds since the reference date, and decodeProjectData() has
    // to ask for the same coding. With the default of milliseconds since 1970 it would read wrong
    // dates.
    out["documents"] = toJson(d.documents, DateCoding::secondsSinceReference);
    out["documentArtworkLinks"] = toJson(d.documentArtworkLinks);
    putInteger(out, "detailsCreatedAtMs", d.detailsCreatedAtMs);
    putInteger(out, "detailsUpdatedAtMs", d.detailsUpdatedAtMs);
    putInteger(out, "cvCreatedAtMs", d.cvCreatedAtMs);
    putInteger(out, "cvUpdatedAtMs", d.cvUpdatedAtMs);
    putInteger(out, "statementCreatedAtMs", d.statementCreatedAtMs);
    putInteger(out, "statementUpdatedAtMs", d.statementUpdatedAtMs);
    putInteger(out, "projectStatementCreatedAtMs", d.projectStatementCreatedAtMs);
    putInteger(out, "projectStatementUpdatedAtMs", d.projectStatementUpdatedAtMs);
    putInteger(out, "biographyCreatedAtMs", d.biographyCreatedAtMs);
    putInteger(out, "biographyUpdatedAtMs", d.biographyUpdatedAtMs);
    putInteger(out, "artworksCreatedAtMs", d.artworksCreatedAtMs);
    putInteger(out, "artworksUpdatedAtMs", d.artworksUpdatedAtMs);
    putInteger(out, "lastProjectDataExportAtMs", d.lastProjectDataExportAtMs);
    putInteger(out, "lastProjectDataImportAtMs", d.lastProjectDataImportAtMs);
    // An absent reminder leaves out the whole object, so the decoder can tell it from one with
    // default values.
    if (d.backupReminder)
        out["backupReminder"] = encodeBackupReminder(*d.backupReminder);
    return out;
}

json encodeArtworkEntries(const QList<PackagedArtwork>& entries)
{
    json out = json::array();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const PackagedArtwork& e = entries[i];
        const QString path = QStringLiteral("artworks.json[%1]").arg(i);
        json o = json::object();
        // `uses` carries its flags in its type, so the test is settled at compile time. For a
        // field without the packaged bit the call is discarded and never instantiated, which means
        // such a field may have a type that no putField() overload takes.
        forEachArtworkField(
            [&](const char* key, auto uses, const auto& value) {
                if constexpr ((decltype(uses)::value & artwork_field::packaged) != 0)
                    putField(o, key, value, path);
            },
            e);
        // Written apart from the table; decodeArtworkEntries() reads it separately too.
        putText(o, "originalMediaFile", e.originalMediaFile);
        out.push_back(std::move(o));
    }
    return out;
}

// The keys come from the model's own coding, whereas decodeProjectArtworks() reads "projectId",
// "artworkId" and "order" by name, so the two must agree.
json encodeProjectArtworks(const QList<ProjectArtwork>& records)
{
    return toJson(records);
}

json encodeLabelOverrideEntries(const QList<LabelOverrideDataFileV1Entry>& entries)
{
    json out = json::array();
    for (const LabelOverrideDataFileV1Entry& e : entries) {
        json o = json::object();
        putText(o, "scope", e.scope);
        putText(o, "locale", e.locale);
        putText(o, "key", e.key);
        putText(o, "value", e.value);
        out.push_back(std::move(o));
    }
    return out;
}

QByteArray packageJsonText(const json& value)
{
    // Object keys come out sorted (nlohmann keeps objects ordered by key).
    return QByteArray::fromStdString(value.dump(2, ' ', false, json::error_handler_t::strict));
}

// --- decoding ---------------------------------------------------------------------------

namespace {

[[noreturn]] void fail(Kind kind, const QString& path, const QString& detail)
{
    throw JsonDecodingError(kind, path, detail);
}

// Names both sides of the conflict. For a fraction where a whole number belongs, the detail reads
// "expected an integer, found number".
[[noreturn]] void mismatch(const QString& path, const char* expected, const json& found)
{
    fail(Kind::typeMismatch, path,
         QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), QLatin1String(found.type_name())));
}

// One JSON object being decoded, with the key path for errors.
class Reader {
public:
    // The message uses m_path because `path` has been moved from by then. The check is needed as
    // find() on a value that is no object simply finds nothing, and each key would then be
    // reported as missing instead of the real cause.
    Reader(const json& object, QString path) : m_object(object), m_path(std::move(path))
    {
        if (!object.is_object())
            mismatch(m_path, "an object", object);
    }

    // The top level has an empty path, so its keys stand alone: "format" there,
    // "project.createdAt" inside the project.
    QString keyPath(const char* key) const
    {
        return m_path.isEmpty() ? QString::fromLatin1(key) : m_path + QLatin1Char('.') + QLatin1String(key);
    }

    // The value of an optional key; none when missing or null.
    const json* optional(const char* key) const
    {
        const auto it = m_object.find(key);
        if (it == m_object.end() || it->is_null())
            return nullptr;
        return &*it;
    }

    // Missing and null are separate errors here, unlike in optional(), which treats both as
    // absent.
    const json& required(const char* key) const
    {
        const auto it = m_object.find(key);
        if (it == m_object.end())
            fail(Kind::keyNotFound, keyPath(key), QStringLiteral("no value for the required key"));
        if (it->is_null())
            fail(Kind::valueNotFound, keyPath(key), QStringLiteral("null where a value is required"));
        return *it;
    }

    static QString text(const json& value, const QString& path)
    {
        if (!value.is_string())
            mismatch(path, "a string", value);
        return QString::fromStdString(value.get_ref<const std::string&>());
    }

    // nlohmann's parser stores non-negative integers as unsigned, and get() would silently wrap
    // one above the int64 maximum into a negative number. So 9223372036854775807 is accepted and
    // 9223372036854775808 is dataCorrupted. A number written as 1.0 is a floating-point value and
    // counts as a mismatch.
    static qint64 integer(const json& value, const QString& path)
    {
        if (!value.is_number_integer())
            mismatch(path, "an integer", value);
        if (value.is_number_unsigned()
            && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            fail(Kind::dataCorrupted, path, QStringLiteral("number does not fit a 64-bit integer"));
        return value.get<std::int64_t>();
    }

    // Integers are accepted as well, so a date written as 5 reads as 5.0.
    static double number(const json& value, const QString& path)
    {
        if (!value.is_number())
            mismatch(path, "a number", value);
        return value.get<double>();
    }

    static bool boolean(const json& value, const QString& path)
    {
        if (!value.is_boolean())
            mismatch(path, "a boolean", value);
        return value.get<bool>();
    }

    QString text(const char* key) const { return text(required(key), keyPath(key)); }
    qint64 integer(const char* key) const { return integer(required(key), keyPath(key)); }
    bool boolean(const char* key) const { return boolean(required(key), keyPath(key)); }

    // Only a missing or null value gives none. One of the wrong type still throws, so damaged data
    // is not mistaken for an absent field.
    std::optional<QString> optionalText(const char* key) const
    {
        const json* value = optional(key);
        return value ? std::optional(text(*value, keyPath(key))) : std::nullopt;
    }
    std::optional<qint64> optionalInteger(const char* key) const
    {
        const json* value = optional(key);
        return value ? std::optional(integer(*value, keyPath(key))) : std::nullopt;
    }
    std::optional<double> optionalNumber(const char* key) const
    {
        const json* value = optional(key);
        return value ? std::optional(number(*value, keyPath(key))) : std::nullopt;
    }

    // A field by its type: required unless optional.
    void read(const char* key, QString& field) const { field = text(key); }
    void read(const char* key, qint64& field) const { field = integer(key); }
    void read(const char* key, bool& field) const { field = boolean(key); }
    void read(const char* key, std::optional<QString>& field) const { field = optionalText(key); }
    void read(const char* key, std::optional<qint64>& field) const { field = optionalInteger(key); }
    void read(const char* key, std::optional<double>& field) const { field = optionalNumber(key); }
    // The value must be text if it is there, but text for which fromRaw() gives nothing leaves the
    // field empty instead of failing the whole decode.
    void read(const char* key, std::optional<ArtworkStatus>& field) const
    {
        const std::optional<QString> raw = optionalText(key);
        field = raw ? fromRaw<ArtworkStatus>(*raw) : std::nullopt;
    }

    // A record of the model, decoded by the model's strict coding.
    template <class T>
    T model(const char* key, DateCoding dates = DateCoding::millisecondsSince1970) const
    {
        // The default coding suits records without dates or with milliseconds; callers whose
        // encoder used another DateCoding must pass it.
        return decodeModel<T>(required(key), keyPath(key), dates);
    }

    template <class T>
    std::optional<T> optionalModel(const char* key, DateCoding dates = DateCoding::millisecondsSince1970) const
    {
        const json* value = optional(key);
        return value ? std::optional(decodeModel<T>(*value, keyPath(key), dates)) : std::nullopt;
    }

private:
    // The model reports paths relative to the value it decodes; prefix them with ours.
    template <class T>
    static T decodeModel(const json& value, const QString& path, DateCoding dates)
    {
        // Joins the two paths: "details" and "name" give "details.name", "documents" and "[2].id"
        // give "documents[2].id", and an empty inner path leaves ours alone.
        try {
            return fromJson<T>(value, dates);
        } catch (const JsonDecodingError& error) {
            const QString inner = error.path;
            const QString full = inner.isEmpty() ? path
                : inner.startsWith(QLatin1Char('[')) ? path + inner
                                                     : path + QLatin1Char('.') + inner;
            // Keeps only the detail that follows the quoted path in the message. The new exception
            // adds the full path itself, so the relative one would otherwise appear inside it.
            // This ties the line to the wording of JsonDecodingError's message.
            const QString what = QString::fromUtf8(error.what());
            throw JsonDecodingError(error.kind, full, what.mid(what.indexOf(QStringLiteral("\": ")) + 3));
        }
    }

    // A reference, not a copy: the parsed value must outlive the Reader, and the pointers and
    // references that optional() and required() return point into it.
    const json& m_object;
    QString m_path;
};

// Decodes the elements in order and gives up at the first bad one, so there is never a partial
// list. The index becomes part of the path: with an empty `path`, a missing key in the third label
// override is reported as "[2].key". `decodeElement` is never called with null.
template <class T, class F>
QList<T> decodeList(const json& value, const QString& path, F decodeElement)
{
    if (value.is_null())
        fail(Kind::valueNotFound, path, QStringLiteral("null where a value is required"));
    if (!value.is_array())
        mismatch(path, "an array", value);
    QList<T> out;
    out.reserve(qsizetype(value.size()));
    for (std::size_t i = 0; i < value.size(); ++i) {
        const QString elementPath = path + QStringLiteral("[%1]").arg(i);
        if (value[i].is_null())
            fail(Kind::valueNotFound, elementPath, QStringLiteral("null where a value is required"));
        out.append(decodeElement(value[i], elementPath));
    }
    return out;
}

// Reader would call a null document a type mismatch; asking first reports it as valueNotFound, as
// for a null inside the document.
void requireValue(const json& value, const QString& path)
{
    if (value.is_null())
        fail(Kind::valueNotFound, path, QStringLiteral("null where a value is required"));
}

// Takes the path so that the same code serves both places: errors read "frequency" for a reminder
// on its own and "backupReminder.frequency" within the project data.
BackupReminderDataFileV1 decodeBackupReminderAt(const json& value, const QString& path)
{
    const Reader r(value, path);
    BackupReminderDataFileV1 out;
    out.lastExportAtMs = r.optionalInteger("lastExportAtMs");
    out.changesSinceLastExport = r.integer("changesSinceLastExport");
    out.lastReminderAtMs = r.optionalInteger("lastReminderAtMs");
    out.dismissedUntilMs = r.optionalInteger("dismissedUntilMs");
    out.strongReminderShown = r.boolean("strongReminderShown");
    out.remindersEnabled = r.boolean("remindersEnabled");
    out.frequency = r.text("frequency");
    out.remindBeforeLargeEdits = r.boolean("remindBeforeLargeEdits");
    out.sessionSignificantChanges = r.integer("sessionSignificantChanges");
    return out;
}

}  // namespace

// Checks presence and type only. The format, its version and the counts are passed on as read,
// with no comparison against expected values.
QuorvanePackageManifestV1 decodeManifest(const json& value)
{
    requireValue(value, QString());
    const Reader r(value, QString());
    QuorvanePackageManifestV1 m;
    m.format = r.text("format");
    m.formatVersion = r.integer("formatVersion");
    m.exportedAt = r.text("exportedAt");

    // Each nested object gets a Reader with its own path prefix; required() makes a missing part
    // fail before any of its fields is read.
    const Reader app(r.required("app"), r.keyPath("app"));
    m.app.name = app.text("name");
    m.app.edition = app.text("edition");
    m.app.platform = app.text("platform");

    const Reader p(r.required("project"), r.keyPath("project"));
    m.project.id = p.text("id");
    m.project.kind = p.text("kind");
    m.project.catalogueKind = p.optionalText("catalogueKind");
    m.project.projectName = p.text("projectName");
    m.project.projectTitle = p.text("projectTitle");
    m.project.projectYear = p.text("projectYear");
    m.project.locale = p.text("locale");
    m.project.unit = p.text("unit");
    m.project.currency = p.optionalText("currency");
    // The condition tests whether there is a value, not what it is, so a date of 0 seconds is
    // kept.
    if (const auto seconds = p.optionalNumber("createdAt"))
        m.project.createdAt = Instant(*seconds);
    if (const auto seconds = p.optionalNumber("updatedAt"))
        m.project.updatedAt = Instant(*seconds);

    const Reader c(r.required("counts"), r.keyPath("counts"));
    m.counts.artworks = c.integer("artworks");
    m.counts.media = c.integer("media");
    m.counts.textBlocks = c.integer("textBlocks");
    return m;
}

BackupReminderDataFileV1 decodeBackupReminder(const json& value)
{
    requireValue(value, QString());
    return decodeBackupReminderAt(value, QString());
}

// Texts and settings read with text() or model() must be present, while the optional ones fall
// back to a default, so data without those keys still decodes. Limits, ids and links are not
// looked at here; validateProjectData() does that.
ProjectDataFileV1 decodeProjectData(const json& value)
{
    requireValue(value, QString());
    const Reader r(value, QString());
    ProjectDataFileV1 d;
    d.details = r.model<ArtistDetails>("details");
    d.cv = r.model<CVData>("cv");
    // The default replaces a missing or null title only; an empty title stays empty. The project
    // statement's title has no such default and is required.
    d.cvTitle = r.optionalText("cvTitle").value_or(QStringLiteral("CV"));
    d.statement = r.text("statement");
    d.statementTitle = r.optionalText("statementTitle").value_or(QStringLiteral("Artist statement"));
    d.projectStatement = r.text("projectStatement");
    d.projectStatementTitle = r.text("projectStatementTitle");
    d.biography = r.text("biography");
    d.biographyTitle = r.optionalText("biographyTitle").value_or(QStringLiteral("Biography"));
    d.unit = r.model<UnitSystem>("unit");
    d.projectOrientation = r.optionalModel<DocumentOrientation>("projectOrientation").value_or(DocumentOrientation::portrait);
    d.layoutMode = r.model<ArtworkLayoutMode>("layoutMode");
    // Missing lists become empty ones. The date coding has to match the one encodeProjectData()
    // passes for this key.
    d.documents = r.optionalModel<QList<Document>>("documents", DateCoding::secondsSinceReference).value_or(QList<Document>());
    d.documentArtworkLinks = r.optionalModel<QList<DocumentArtworkLink>>("documentArtworkLinks").value_or(QList<DocumentArtworkLink>());
    // The times stay optional integers, so an unset one remains distinct from 0, which is the
    // start of 1970.
    d.detailsCreatedAtMs = r.optionalInteger("detailsCreatedAtMs");
    d.detailsUpdatedAtMs = r.optionalInteger("detailsUpdatedAtMs");
    d.cvCreatedAtMs = r.optionalInteger("cvCreatedAtMs");
    d.cvUpdatedAtMs = r.optionalInteger("cvUpdatedAtMs");
    d.statementCreatedAtMs = r.optionalInteger("statementCreatedAtMs");
    d.statementUpdatedAtMs = r.optionalInteger("statementUpdatedAtMs");
    d.projectStatementCreatedAtMs = r.optionalInteger("projectStatementCreatedAtMs");
    d.projectStatementUpdatedAtMs = r.optionalInteger("projectStatementUpdatedAtMs");
    d.biographyCreatedAtMs = r.optionalInteger("biographyCreatedAtMs");
    d.biographyUpdatedAtMs = r.optionalInteger("biographyUpdatedAtMs");
    d.artworksCreatedAtMs = r.optionalInteger("artworksCreatedAtMs");
    d.artworksUpdatedAtMs = r.optionalInteger("artworksUpdatedAtMs");
    d.lastProjectDataExportAtMs = r.optionalInteger("lastProjectDataExportAtMs");
    d.lastProjectDataImportAtMs = r.optionalInteger("lastProjectDataImportAtMs");
    // The nested reminder may be absent, but once present its own required keys apply, and one
    // missing fails the whole project data.
    if (const json* reminder = r.optional("backupReminder"))
        d.backupReminder = decodeBackupReminderAt(*reminder, r.keyPath("backupReminder"));
    return d;
}

QList<PackagedArtwork> decodeArtworkEntries(const json& value)
{
    return decodeList<PackagedArtwork>(value, QString(), [](const json& element, const QString& path) {
        const Reader r(element, path);
        PackagedArtwork e;
        // The same table and the same packaged bit as in encodeArtworkEntries(), so a field is
        // read exactly when it is written. The type of the field decides whether its key is
        // required.
        forEachArtworkField(
            [&](const char* key, auto uses, auto& field) {
                if constexpr ((decltype(uses)::value & artwork_field::packaged) != 0)
                    r.read(key, field);
            },
            e);
        e.originalMediaFile = r.optionalText("originalMediaFile");
        return e;
    });
}

// Any 64-bit order is taken here, negative ones included; the range and uniqueness are enforced by
// validateProjectArtworks().
QList<ProjectArtwork> decodeProjectArtworks(const json& value)
{
    return decodeList<ProjectArtwork>(value, QString(), [](const json& element, const QString& path) {
        const Reader r(element, path);
        ProjectArtwork record;
        record.projectId = r.text("projectId");
        record.artworkId = r.text("artworkId");
        record.order = r.integer("order");
        return record;
    });
}

QList<LabelOverrideDataFileV1Entry> decodeLabelOverrideEntries(const json& value)
{
    return decodeList<LabelOverrideDataFileV1Entry>(value, QString(), [](const json& element, const QString& path) {
        const Reader r(element, path);
        // The values fill the members by position, and since all four are texts, a swapped pair
        // would still compile. Braces evaluate from left to right, so the first missing key in
        // this order is the one reported.
        return LabelOverrideDataFileV1Entry{r.text("scope"), r.text("locale"), r.text("key"), r.text("value")};
    });
}

}  // namespace quorvane
