#include "webcv/WebCVReader.h"

#include "webcv/WebCVSections.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace quorvane {

namespace {

using Json = nlohmann::json;

const QString kEnvelopeFailure = QStringLiteral("kind/schemaVersion/details/cv");

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
bool isValidUtf8(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (size - i < length)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

bool isJsonWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What the reader keeps of a container.
enum class Role {
    envelope,  // every member
    details,   // every member; containers as summaries
    cv,        // every member; section arrays in full
    section,   // elements up to and including the first that is not an object
    entry,     // every member; containers as summaries
    summary,   // type and child count only
};

bool isSectionKey(const QString& key)
{
    for (const auto& section : webCVSections()) {
        if (section.fileKey == key)
            return true;
    }
    return false;
}

// One pass over the tokens: repeated keys (under canonical equivalence) and depth,
// building only the parts of the document that the import reads.
class ScanHandler : public nlohmann::json_sax<Json> {
public:
    std::optional<WebCVImportError> error;
    std::optional<WebCVValue> root;

    bool null() override { return scalar(WebCVValue{}); }

    bool boolean(bool value) override
    {
        WebCVValue v;
        v.type = WebCVValue::Type::boolean;
        v.boolean = value;
        return scalar(std::move(v));
    }

    bool number_integer(number_integer_t value) override { return number(double(value)); }
    bool number_unsigned(number_unsigned_t value) override { return number(double(value)); }
    bool number_float(number_float_t value, const string_t&) override { return number(value); }

    bool string(string_t& value) override
    {
        WebCVValue v;
        v.type = WebCVValue::Type::string;
        if (parentKeepsChildren())
            v.string = QString::fromStdString(value);
        else
            v.childCount = value.empty() ? 0 : 1;  // enough to tell whether it has content
        return scalar(std::move(v));
    }

    bool binary(binary_t&) override { return fail(WebCVImportError::invalidJSON()); }

    bool start_object(std::size_t) override { return open(WebCVValue::Type::object); }
    bool start_array(std::size_t) override { return open(WebCVValue::Type::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& value) override
    {
        Frame& frame = m_frames.back();
        const QString key = QString::fromStdString(value);
        const QString canonical = key.normalized(QString::NormalizationForm_C);
        if (frame.keys.contains(canonical))
            return fail(WebCVImportError::duplicateKey(key));
        frame.keys.insert(canonical);
        frame.pendingKey = key;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return fail(WebCVImportError::invalidJSON());
    }

private:
    struct Frame {
        WebCVValue value;
        Role role = Role::summary;
        QSet<QString> keys;
        QString pendingKey;
        bool sectionStopped = false;
    };

    std::vector<Frame> m_frames;

    bool fail(WebCVImportError e)
    {
        if (!error)
            error = std::move(e);
        return false;
    }

    bool depthAllowed() const { return int(m_frames.size()) <= kWebCVMaximumDepth; }

    bool parentKeepsChildren() const
    {
        if (m_frames.empty())
            return true;
        const Frame& parent = m_frames.back();
        switch (parent.role) {
        case Role::envelope:
        case Role::details:
        case Role::cv:
        case Role::entry:
            return true;
        case Role::section:
            return !parent.sectionStopped;
        case Role::summary:
            return false;
        }
        return false;
    }

    Role roleOfNewContainer(WebCVValue::Type type) const
    {
        if (m_frames.empty())
            return type == WebCVValue::Type::object ? Role::envelope : Role::summary;
        if (!parentKeepsChildren())
            return Role::summary;
        const Frame& parent = m_frames.back();
        switch (parent.role) {
        case Role::envelope:
            if (parent.pendingKey == QLatin1String("details") && type == WebCVValue::Type::object)
                return Role::details;
            if (parent.pendingKey == QLatin1String("cv") && type == WebCVValue::Type::object)
                return Role::cv;
            return Role::summary;
        case Role::cv:
            return type == WebCVValue::Type::array && isSectionKey(parent.pendingKey) ? Role::section : Role::summary;
        case Role::section:
            return type == WebCVValue::Type::object ? Role::entry : Role::summary;
        case Role::details:
        case Role::entry:
        case Role::summary:
            return Role::summary;
        }
        return Role::summary;
    }

    void attach(WebCVValue&& value)
    {
        if (m_frames.empty()) {
            root = std::move(value);
            return;
        }
        Frame& parent = m_frames.back();
        ++parent.value.childCount;
        if (!parentKeepsChildren())
            return;
        const bool isObject = value.type == WebCVValue::Type::object;
        parent.value.keys.push_back(parent.value.type == WebCVValue::Type::object ? parent.pendingKey : QString());
        parent.value.children.push_back(std::move(value));
        // The plan stops at the first element that is not an entry; later elements
        // are never read.
        if (parent.role == Role::section && !isObject)
            parent.sectionStopped = true;
    }

    bool number(double value)
    {
        WebCVValue v;
        v.type = WebCVValue::Type::number;
        v.number = value;
        return scalar(std::move(v));
    }

    bool scalar(WebCVValue&& value)
    {
        if (!depthAllowed())
            return fail(WebCVImportError::tooDeep());
        attach(std::move(value));
        return true;
    }

    bool open(WebCVValue::Type type)
    {
        if (!depthAllowed())
            return fail(WebCVImportError::tooDeep());
        Frame frame;
        frame.role = roleOfNewContainer(type);
        frame.value.type = type;
        m_frames.push_back(std::move(frame));
        return true;
    }

    bool close()
    {
        WebCVValue value = std::move(m_frames.back().value);
        m_frames.pop_back();
        attach(std::move(value));
        return true;
    }
};

// The set of transport keys and the JSON type each must have.
std::optional<WebCVValue::Type> transportType(const QString& key)
{
    static const QHash<QString, WebCVValue::Type> types = {
        {QStringLiteral("exportedAt"), WebCVValue::Type::string},
        {QStringLiteral("exportLang"), WebCVValue::Type::string},
        {QStringLiteral("generatorVersion"), WebCVValue::Type::string},
        {QStringLiteral("exporterVersion"), WebCVValue::Type::string},
        {QStringLiteral("exportSource"), WebCVValue::Type::string},
        {QStringLiteral("exportId"), WebCVValue::Type::string},
        {QStringLiteral("languageChosen"), WebCVValue::Type::boolean},
        {QStringLiteral("toolStarted"), WebCVValue::Type::boolean},
        {QStringLiteral("metadata"), WebCVValue::Type::object},
        {QStringLiteral("_meta"), WebCVValue::Type::object},
    };
    const auto it = types.constFind(key);
    if (it == types.constEnd())
        return std::nullopt;
    return *it;
}

bool isRequiredKey(const QString& key)
{
    return key == QLatin1String("kind") || key == QLatin1String("schemaVersion") || key == QLatin1String("details")
        || key == QLatin1String("cv");
}

}  // namespace

bool WebCVValue::hasContent() const
{
    switch (type) {
    case Type::null: return false;
    case Type::boolean:
    case Type::number: return true;
    case Type::string: return !string.isEmpty() || childCount > 0;
    case Type::array:
    case Type::object: return childCount > 0;
    }
    return false;
}

const WebCVValue* WebCVValue::member(const QString& key) const
{
    if (type != Type::object)
        return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return &children[i];
    }
    return nullptr;
}

std::vector<QString> WebCVValue::sortedKeys() const
{
    std::vector<QString> sorted = keys;
    std::sort(sorted.begin(), sorted.end(), webCVScalarLess);
    return sorted;
}

bool webCVHasContent(const WebCVValue* value)
{
    return value && value->hasContent();
}

bool webCVScalarLess(const QString& a, const QString& b)
{
    // UTF-16 order puts U+E000..U+FFFF after surrogates; scalar order does not.
    const auto key = [](QChar c) -> uint {
        const uint u = c.unicode();
        if (u >= 0xD800 && u <= 0xDFFF)
            return u + 0x2000;
        if (u >= 0xE000)
            return u - 0x800;
        return u;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return key(a[i]) < key(b[i]);
    }
    return a.size() < b.size();
}

WebCVEnvelope readWebCVEnvelope(const QByteArray& data)
{
    if (data.size() > kWebCVMaximumFileSize)
        throw WebCVImportError::tooLarge();
    if (!isValidUtf8(data))
        throw WebCVImportError::invalidJSON();

    // The document must be an object or an array; this also refuses a byte-order
    // mark, which the parser below would skip.
    qsizetype first = 0;
    while (first < data.size() && isJsonWhitespace(data[first]))
        ++first;
    if (first == data.size() || (data[first] != '{' && data[first] != '['))
        throw WebCVImportError::invalidJSON();

    const char* begin = data.constData();
    const char* end = begin + data.size();
    // Syntax first, so a broken file is invalid JSON whatever else is wrong with it.
    if (!Json::accept(begin, end))
        throw WebCVImportError::invalidJSON();

    ScanHandler scan;
    const bool scanned = Json::sax_parse(begin, end, &scan);
    if (scan.error)
        throw *scan.error;
    if (!scanned || !scan.root)
        throw WebCVImportError::invalidJSON();

    WebCVValue& root = *scan.root;
    const WebCVValue* kind = root.member(QStringLiteral("kind"));
    const WebCVValue* version = root.member(QStringLiteral("schemaVersion"));
    const WebCVValue* details = root.member(QStringLiteral("details"));
    const WebCVValue* cv = root.member(QStringLiteral("cv"));
    if (!root.isObject() || !kind || !kind->isString() || kind->string != QLatin1String("quorvane.cv-session")
        || !version || version->type != WebCVValue::Type::number || version->number != 1.0 || !details
        || !details->isObject() || !cv || !cv->isObject()) {
        throw WebCVImportError::invalidEnvelope(kEnvelopeFailure);
    }

    WebCVEnvelope envelope;
    for (const QString& key : root.sortedKeys()) {
        if (isRequiredKey(key))
            continue;
        if (const auto expected = transportType(key)) {
            if (root.member(key)->type != *expected)
                throw WebCVImportError::invalidEnvelope(key);
            envelope.issues.append({WebCVImportGroup::transport, key, QStringLiteral("transportNotImported"),
                                    WebCVImportIssue::Severity::information});
            continue;
        }
        for (auto group : {WebCVImportGroup::identity, WebCVImportGroup::cv}) {
            envelope.issues.append(
                {group, key, QStringLiteral("unknownEnvelopeBusinessField"), WebCVImportIssue::Severity::blocking});
        }
    }
    envelope.details = std::move(*const_cast<WebCVValue*>(details));
    envelope.cv = std::move(*const_cast<WebCVValue*>(cv));
    return envelope;
}

}  // namespace quorvane
