#include "model/Json.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace quorvane {

using json = nlohmann::json;
using Kind = JsonDecodingError::Kind;

namespace {

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::dataCorrupted: return QStringLiteral("dataCorrupted");
    case Kind::keyNotFound: return QStringLiteral("keyNotFound");
    case Kind::valueNotFound: return QStringLiteral("valueNotFound");
    case Kind::typeMismatch: return QStringLiteral("typeMismatch");
    }
    return {};
}

}  // namespace

JsonDecodingError::JsonDecodingError(Kind kind_, QString path_, const QString& detail)
    : std::runtime_error((kindName(kind_) + QStringLiteral(" at \"") + path_ + QStringLiteral("\": ") + detail)
                             .toStdString()),
      kind(kind_),
      path(std::move(path_))
{
}

namespace {

[[noreturn]] void fail(Kind kind, const QString& path, const QString& detail)
{
    throw JsonDecodingError(kind, path, detail);
}

QString typeName(const json& value)
{
    return QString::fromLatin1(value.type_name());
}

[[noreturn]] void mismatch(const QString& path, const char* expected, const json& found)
{
    fail(Kind::typeMismatch, path,
         QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), typeName(found)));
}

QString keyPath(const QString& path, const char* key)
{
    return path.isEmpty() ? QString::fromUtf8(key) : path + QLatin1Char('.') + QString::fromUtf8(key);
}

QString keyPath(const QString& path, const QString& key)
{
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString indexPath(const QString& path, qsizetype index)
{
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

// Encoding and decoding of one value type. `decode` receives a value that is present
// and not null; the record layer handles missing keys and nulls.
template <class T>
struct Codec;

template <>
struct Codec<QString> {
    static json encode(const QString& value, DateCoding) { return value.toStdString(); }
    static QString decode(const json& value, const QString& path, DateCoding)
    {
        if (!value.is_string())
            mismatch(path, "a string", value);
        return QString::fromStdString(value.get_ref<const std::string&>());
    }
};

template <>
struct Codec<qint64> {
    static json encode(qint64 value, DateCoding) { return static_cast<std::int64_t>(value); }
    static qint64 decode(const json& value, const QString& path, DateCoding)
    {
        // nlohmann would truncate 1.5 to 1 silently: only integers are integers.
        if (!value.is_number_integer())
            mismatch(path, "an integer", value);
        if (value.is_number_unsigned()
            && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            fail(Kind::dataCorrupted, path, QStringLiteral("number does not fit a 64-bit integer"));
        }
        return value.get<std::int64_t>();
    }
};

template <>
struct Codec<double> {
    static json encode(double value, DateCoding) { return value; }
    static double decode(const json& value, const QString& path, DateCoding)
    {
        if (!value.is_number())
            mismatch(path, "a number", value);
        return value.get<double>();
    }
};

template <>
struct Codec<bool> {
    static json encode(bool value, DateCoding) { return value; }
    static bool decode(const json& value, const QString& path, DateCoding)
    {
        if (!value.is_boolean())
            mismatch(path, "a boolean", value);
        return value.get<bool>();
    }
};

template <>
struct Codec<Instant> {
    static json encode(Instant value, DateCoding dates)
    {
        switch (dates) {
        case DateCoding::millisecondsSince1970: return value.millisecondsSince1970();
        case DateCoding::secondsSinceReference: return value.secondsSinceReference();
        case DateCoding::iso8601: return value.toIso8601().toStdString();
        }
        return nullptr;
    }
    static Instant decode(const json& value, const QString& path, DateCoding dates)
    {
        switch (dates) {
        case DateCoding::millisecondsSince1970:
            if (!value.is_number())
                mismatch(path, "a number", value);
            return Instant::fromSecondsSince1970(value.get<double>() / 1000.0);
        case DateCoding::secondsSinceReference:
            if (!value.is_number())
                mismatch(path, "a number", value);
            return Instant(value.get<double>());
        case DateCoding::iso8601: {
            if (!value.is_string())
                mismatch(path, "a string", value);
            const auto parsed = Instant::fromIso8601(QString::fromStdString(value.get_ref<const std::string&>()));
            if (!parsed)
                fail(Kind::dataCorrupted, path, QStringLiteral("date string is not in ISO 8601 format"));
            return *parsed;
        }
        }
        fail(Kind::dataCorrupted, path, QStringLiteral("unknown date coding"));
    }
};

template <class E>
    requires std::is_enum_v<E>
struct Codec<E> {
    static json encode(E value, DateCoding) { return toRaw(value).toStdString(); }
    static E decode(const json& value, const QString& path, DateCoding)
    {
        if (!value.is_string())
            mismatch(path, "a string", value);
        const QString raw = QString::fromStdString(value.get_ref<const std::string&>());
        const auto parsed = fromRaw<E>(raw);
        if (!parsed)
            fail(Kind::dataCorrupted, path, QStringLiteral("\"%1\" is no raw value of the enumeration").arg(raw));
        return *parsed;
    }
};

template <class T>
struct Codec<QList<T>> {
    static json encode(const QList<T>& list, DateCoding dates)
    {
        json out = json::array();
        for (const T& element : list)
            out.push_back(Codec<T>::encode(element, dates));
        return out;
    }
    static QList<T> decode(const json& value, const QString& path, DateCoding dates)
    {
        if (!value.is_array())
            mismatch(path, "an array", value);
        QList<T> out;
        out.reserve(qsizetype(value.size()));
        for (std::size_t i = 0; i < value.size(); ++i) {
            const QString elementPath = indexPath(path, qsizetype(i));
            const json& element = value[i];
            if (element.is_null())
                fail(Kind::valueNotFound, elementPath, QStringLiteral("null where a value is required"));
            out.append(Codec<T>::decode(element, elementPath, dates));
        }
        return out;
    }
};

// A CV entry: an object whose values are all strings.
template <>
struct Codec<CVEntry> {
    static json encode(const CVEntry& entry, DateCoding)
    {
        json out = json::object();
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            out[it.key().toStdString()] = it.value().toStdString();
        return out;
    }
    static CVEntry decode(const json& value, const QString& path, DateCoding dates)
    {
        if (!value.is_object())
            mismatch(path, "an object", value);
        CVEntry entry;
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            const QString valuePath = keyPath(path, key);
            if (it.value().is_null())
                fail(Kind::valueNotFound, valuePath, QStringLiteral("null where a value is required"));
            entry.insert(key, Codec<QString>::decode(it.value(), valuePath, dates));
        }
        return entry;
    }
};

// Records: each lists its fields once, in declared order, for both directions.
template <class T>
struct Fields;

template <class R, class T>
concept RecordOf = std::is_same_v<std::remove_const_t<R>, T>;

#define QUORVANE_FIELDS(T)                 \
    template <>                            \
    struct Fields<T> {                     \
        template <RecordOf<T> R, class V>  \
        static void visit(R& r, V& v)

QUORVANE_FIELDS(ArtistDetails)
{
    v("firstName", r.firstName);
    v("lastName", r.lastName);
    v("artistName", r.artistName);
    v("nameDisplayMode", r.nameDisplayMode);
    v("address", r.address);
    v("zipcode", r.zipcode);
    v("currentCity", r.currentCity);
    v("country", r.country);
    v("website", r.website);
    v("email", r.email);
    v("phone", r.phone);
    v("birthYear", r.birthYear);
    v("birthPlace", r.birthPlace);
    v("birthCountry", r.birthCountry);
}
};

QUORVANE_FIELDS(CVData)
{
    v("education", r.education);
    v("soloExhibitions", r.soloExhibitions);
    v("groupExhibitions", r.groupExhibitions);
    v("artFairs", r.artFairs);
    v("commissions", r.commissions);
    v("workExperiences", r.workExperiences);
    v("collections", r.collections);
    v("grantsAwards", r.grantsAwards);
    v("residencies", r.residencies);
    v("press", r.press);
    v("bibliography", r.bibliography);
    v("representationEntries", r.representationEntries);
}
};

QUORVANE_FIELDS(Artwork)
{
    forEachArtworkField([&](const char* key, auto, auto& field) { v(key, field); }, r);
}
};

QUORVANE_FIELDS(ArtworksData)
{
    v("unit", r.unit);
    v("layoutMode", r.layoutMode);
    v("images", r.images);
}
};

QUORVANE_FIELDS(ProjectArtwork)
{
    v("projectId", r.projectId);
    v("artworkId", r.artworkId);
    v("order", r.order);
}
};

QUORVANE_FIELDS(Document)
{
    v("id", r.id);
    v("projectId", r.projectId);
    v("type", r.type);
    v("title", r.title);
    v("orientation", r.orientation);
    v("createdAt", r.createdAt);
    v("updatedAt", r.updatedAt);
}
};

QUORVANE_FIELDS(DocumentArtworkLink)
{
    v("id", r.id);
    v("documentId", r.documentId);
    v("artworkId", r.artworkId);
    v("position", r.position);
}
};

QUORVANE_FIELDS(Project)
{
    v("id", r.id);
    v("kind", r.kind);
    v("catalogueKind", r.catalogueKind);
    v("projectName", r.projectName);
    v("projectTitle", r.projectTitle);
    v("projectYear", r.projectYear);
    v("locale", r.locale);
    v("currency", r.currency);
    v("unit", r.unit);
    v("orientation", r.orientation);
    v("createdAt", r.createdAt);
    v("updatedAt", r.updatedAt);
}
};

QUORVANE_FIELDS(StudioSnapshot)
{
    v("details", r.details);
    v("detailsCreatedAt", r.detailsCreatedAt);
    v("detailsUpdatedAt", r.detailsUpdatedAt);
    v("cv", r.cv);
    v("cvCreatedAt", r.cvCreatedAt);
    v("cvUpdatedAt", r.cvUpdatedAt);
    v("cvTitle", r.cvTitle);
    v("statement", r.statement);
    v("statementCreatedAt", r.statementCreatedAt);
    v("statementUpdatedAt", r.statementUpdatedAt);
    v("statementTitle", r.statementTitle);
    v("projectStatement", r.projectStatement);
    v("projectStatementCreatedAt", r.projectStatementCreatedAt);
    v("projectStatementUpdatedAt", r.projectStatementUpdatedAt);
    v("projectStatementTitle", r.projectStatementTitle);
    v("biography", r.biography);
    v("biographyCreatedAt", r.biographyCreatedAt);
    v("biographyUpdatedAt", r.biographyUpdatedAt);
    v("biographyTitle", r.biographyTitle);
    v("artworks", r.artworks);
    v("artworksCreatedAt", r.artworksCreatedAt);
    v("artworksUpdatedAt", r.artworksUpdatedAt);
    v("documents", r.documents);
    v("documentArtworkLinks", r.documentArtworkLinks);
}
};

#undef QUORVANE_FIELDS

struct FieldEncoder {
    json& out;
    DateCoding dates;

    template <class F>
    void operator()(const char* key, const F& field)
    {
        out[key] = Codec<F>::encode(field, dates);
    }

    // An optional without a value leaves its key out; JSON has no form for a
    // non-finite number, so such an aspect is written as absent rather than as null.
    template <class F>
    void operator()(const char* key, const std::optional<F>& field)
    {
        if (!field)
            return;
        if constexpr (std::is_same_v<F, double>) {
            if (!std::isfinite(*field))
                return;
        }
        out[key] = Codec<F>::encode(*field, dates);
    }
};

struct FieldDecoder {
    const json& object;
    const QString& path;
    DateCoding dates;

    const json* find(const char* key) const
    {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    template <class F>
    void operator()(const char* key, F& field)
    {
        const json* value = find(key);
        if (!value)
            fail(Kind::keyNotFound, keyPath(path, key), QStringLiteral("no value for the required key"));
        if (value->is_null())
            fail(Kind::valueNotFound, keyPath(path, key), QStringLiteral("null where a value is required"));
        field = Codec<F>::decode(*value, keyPath(path, key), dates);
    }

    template <class F>
    void operator()(const char* key, std::optional<F>& field)
    {
        const json* value = find(key);
        if (!value || value->is_null()) {
            field.reset();
            return;
        }
        field = Codec<F>::decode(*value, keyPath(path, key), dates);
    }
};

template <class T>
    requires requires { sizeof(Fields<T>); }
struct Codec<T> {
    static json encode(const T& record, DateCoding dates)
    {
        json out = json::object();
        FieldEncoder encoder{out, dates};
        Fields<T>::visit(record, encoder);
        return out;
    }
    static T decode(const json& value, const QString& path, DateCoding dates)
    {
        if (!value.is_object())
            mismatch(path, "an object", value);
        T record;
        FieldDecoder decoder{value, path, dates};
        Fields<T>::visit(record, decoder);
        return record;
    }
};

template <class T>
T decodeTop(const json& value, DateCoding dates)
{
    if (value.is_null())
        fail(Kind::valueNotFound, QString(), QStringLiteral("null where a value is required"));
    return Codec<T>::decode(value, QString(), dates);
}

}  // namespace

json parseJson(const QByteArray& utf8)
{
    // The parser takes a NUL byte for the end of the text and would ignore what
    // follows; JSON allows none anywhere (in strings it must be escaped).
    if (utf8.contains('\0'))
        fail(Kind::dataCorrupted, QString(), QStringLiteral("the data is not valid JSON"));
    json parsed = json::parse(utf8.cbegin(), utf8.cend(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        fail(Kind::dataCorrupted, QString(), QStringLiteral("the data is not valid JSON"));
    return parsed;
}

#define QUORVANE_JSON_CODED(T)                                                              \
    template <>                                                                             \
    json toJson<T>(const T& value, DateCoding dates) { return Codec<T>::encode(value, dates); } \
    template <>                                                                             \
    T fromJson<T>(const json& value, DateCoding dates) { return decodeTop<T>(value, dates); }

QUORVANE_JSON_CODED(Project)
QUORVANE_JSON_CODED(StudioSnapshot)
QUORVANE_JSON_CODED(ArtistDetails)
QUORVANE_JSON_CODED(CVData)
QUORVANE_JSON_CODED(CVEntry)
QUORVANE_JSON_CODED(Artwork)
QUORVANE_JSON_CODED(ArtworksData)
QUORVANE_JSON_CODED(ProjectArtwork)
QUORVANE_JSON_CODED(Document)
QUORVANE_JSON_CODED(DocumentArtworkLink)
QUORVANE_JSON_CODED(QList<Artwork>)
QUORVANE_JSON_CODED(QList<Document>)
QUORVANE_JSON_CODED(QList<DocumentArtworkLink>)
QUORVANE_JSON_CODED(QList<ProjectArtwork>)
QUORVANE_JSON_CODED(ProjectKind)
QUORVANE_JSON_CODED(CatalogueKind)
QUORVANE_JSON_CODED(UnitSystem)
QUORVANE_JSON_CODED(ArtworkLayoutMode)
QUORVANE_JSON_CODED(ArtworkStatus)
QUORVANE_JSON_CODED(DocumentType)
QUORVANE_JSON_CODED(DocumentOrientation)
QUORVANE_JSON_CODED(PdfFormat)
QUORVANE_JSON_CODED(ExportImageQuality)
QUORVANE_JSON_CODED(ImageDerivativeKind)

#undef QUORVANE_JSON_CODED

}  // namespace quorvane
