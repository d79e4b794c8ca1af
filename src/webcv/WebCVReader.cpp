/*
 * Reads the bytes of a web CV file into the details and cv trees that the import plan walks. After
 * checks of size, UTF-8 and the first character, JsonParser goes over the text once and feeds the
 * tokens to ScanHandler, which keeps a stack of open containers, checks depth and repeated keys,
 * and builds values. Once the handler refuses a token it gets no more, but the parser runs on to
 * the end, so a syntax error wins over the handler's error. Last, the top-level members are
 * checked and sorted into required, transport and unknown ones.
 */
#include "webcv/WebCVReader.h"

#include "webcv/WebCVSections.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <string>

namespace quorvane {

namespace {

// One payload for a fault in any of the four required members; it does not tell which of them
// failed.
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
        // These bounds apply to the second byte alone. E0 80 falls below A0 and is refused as
        // overlong; ED A0 would start a surrogate and lies above 9F.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only start overlong forms, so two-byte leads begin at C2.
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
        // Catches a sequence cut off by the end of the data and keeps the reads below inside the
        // buffer.
        if (size - i < length)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        // From the third byte on, the plain continuation range 80 to BF is enough.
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
    // JSON knows just these four; a no-break space or a byte order mark between tokens is a syntax
    // error.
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
class ScanHandler {
public:
    // The parser's result says nothing about this error, so the caller must look at it after a
    // successful parse.
    std::optional<WebCVImportError> error;
    std::optional<WebCVValue> root;

    bool null() { return scalar(WebCVValue{}); }

    bool boolean(bool value)
    {
        WebCVValue v;
        v.type = WebCVValue::Type::boolean;
        v.boolean = value;
        return scalar(std::move(v));
    }

    bool number(double value)
    {
        WebCVValue v;
        v.type = WebCVValue::Type::number;
        v.number = value;
        return scalar(std::move(v));
    }

    bool string(const std::string& value)
    {
        WebCVValue v;
        v.type = WebCVValue::Type::string;
        // Converting to UTF-16 is spared for a text whose parent keeps no children, however long
        // it is.
        if (parentKeepsChildren())
            v.string = QString::fromStdString(value);
        else
            v.childCount = value.empty() ? 0 : 1;  // enough to tell whether it has content
        return scalar(std::move(v));
    }

    bool start_object() { return open(WebCVValue::Type::object); }
    bool start_array() { return open(WebCVValue::Type::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(const std::string& value)
    {
        // A key arrives only inside an object whose start was accepted, so there is a frame to
        // look at.
        Frame& frame = m_frames.back();
        const QString key = QString::fromStdString(value);
        // A precomposed "é" and an "e" with a combining accent count as the same key. The set
        // holds the composed form, while the error and the tree keep the spelling of the file.
        const QString canonical = key.normalized(QString::NormalizationForm_C);
        // This runs in summary containers too, so a repeated key deep inside an ignored part still
        // ends the import.
        if (frame.keys.contains(canonical))
            return fail(WebCVImportError::duplicateKey(key));
        frame.keys.insert(canonical);
        frame.pendingKey = key;
        return true;
    }

private:
    // One open container. The pending key names the member whose value comes next; it decides the
    // role of a new container and is stored with the value in attach.
    struct Frame {
        WebCVValue value;
        Role role = Role::summary;
        QSet<QString> keys;
        QString pendingKey;
        bool sectionStopped = false;
    };

    std::vector<Frame> m_frames;
    // This count and the one below run over the whole document and are not reset for a new
    // section.
    qsizetype m_keptValues = 0;
    qsizetype m_entries = 0;

    bool fail(WebCVImportError e)
    {
        // The first error stays; returning false is what makes the parser stop feeding.
        if (!error)
            error = std::move(e);
        return false;
    }

    // Counts the containers already open around a new value. If the bound were 3, a number inside
    // three arrays would pass and so would an empty fourth array, but a number inside that fourth
    // one would not.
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
            // Once stopped, later elements are counted but not stored.
            return !parent.sectionStopped;
        case Role::summary:
            return false;
        }
        return false;
    }

    Role roleOfNewContainer(WebCVValue::Type type) const
    {
        // A top-level array is kept as a bare type, which is enough for the envelope check to
        // refuse it.
        if (m_frames.empty())
            return type == WebCVValue::Type::object ? Role::envelope : Role::summary;
        // Everything beneath a summary is a summary as well, so an ignored subtree costs frames
        // while open but leaves no nodes behind.
        if (!parentKeepsChildren())
            return Role::summary;
        const Frame& parent = m_frames.back();
        switch (parent.role) {
        case Role::envelope:
            // The pending key is still that of the member being opened, because attach reads it
            // only when the value is complete.
            if (parent.pendingKey == QLatin1String("details") && type == WebCVValue::Type::object)
                return Role::details;
            if (parent.pendingKey == QLatin1String("cv") && type == WebCVValue::Type::object)
                return Role::cv;
            return Role::summary;
        case Role::cv:
            // An unknown member, or a section that is not an array, needs just its type and child
            // count: the plan reports the one and refuses the other.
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

    // A file over either bound is no export of the generator; the bounds keep the
    // tree, the preview rows and the issues of any file small.
    bool refuseAsTooLarge() { return fail(WebCVImportError::invalidEnvelope(m_frames.front().pendingKey)); }

    bool attach(WebCVValue&& value)
    {
        if (m_frames.empty()) {
            root = std::move(value);
            return true;
        }
        Frame& parent = m_frames.back();
        // Raised before the test for keeping, so a summary still knows whether it had content. For
        // {"x":{"a":1}} inside details, x ends with a child count of 1 and no stored children.
        ++parent.value.childCount;
        if (!parentKeepsChildren())
            return true;
        // A container is counted when it closes, after its own children; the top-level value is
        // not counted. The frame stack is not empty here, which refuseAsTooLarge relies on to name
        // the top-level member being read.
        if (++m_keptValues > kWebCVMaximumKeptValues)
            return refuseAsTooLarge();
        const bool isObject = value.type == WebCVValue::Type::object;
        // Array elements get an empty key, so that keys and children have the same length and an
        // index fits both.
        parent.value.keys.push_back(parent.value.type == WebCVValue::Type::object ? parent.pendingKey : QString());
        parent.value.children.push_back(std::move(value));
        // The plan stops at the first element that is not an entry; later elements
        // are never read.
        if (parent.role == Role::section && !isObject)
            parent.sectionStopped = true;
        return true;
    }

    bool scalar(WebCVValue&& value)
    {
        if (!depthAllowed())
            return fail(WebCVImportError::tooDeep());
        return attach(std::move(value));
    }

    bool open(WebCVValue::Type type)
    {
        if (!depthAllowed())
            return fail(WebCVImportError::tooDeep());
        Frame frame;
        frame.role = roleOfNewContainer(type);
        // Counted at the opening brace, so the bound takes effect before the contents of one entry
        // too many are read.
        if (frame.role == Role::entry && ++m_entries > kWebCVMaximumEntries)
            return refuseAsTooLarge();
        frame.value.type = type;
        m_frames.push_back(std::move(frame));
        return true;
    }

    bool close()
    {
        // The value must be taken out before the pop, and the pop must come before attach, which
        // expects the parent on top of the stack.
        WebCVValue value = std::move(m_frames.back().value);
        m_frames.pop_back();
        return attach(std::move(value));
    }
};

// A strict JSON parser (RFC 8259) without recursion. It checks the syntax to the
// last byte, so that a broken file is invalid JSON whatever else is wrong with it, and
// feeds the handler until the handler fails. A raw NUL is no white space and ends
// nothing; a number beyond the range of a double is valid JSON and reads as infinity.
class JsonParser {
public:
    JsonParser(const QByteArray& data, ScanHandler& handler)
        : m_p(data.constData()), m_end(data.constData() + data.size()), m_handler(handler)
    {
    }

    // True when the bytes are one JSON value with nothing but white space around it.
    bool parse()
    {
        // Nesting grows this vector instead of the call stack, so deeply nested input cannot
        // exhaust the stack, even after the handler has stopped at its own depth bound.
        std::vector<bool> objects;  // open containers, true for an object
        skipWhitespace();
        for (;;) {
            // Each turn of the outer loop reads the start of one value, so running out of input
            // here means that a value is missing.
            if (m_p == m_end)
                return false;
            if (*m_p == '{' || *m_p == '[') {
                const bool isObject = *m_p++ == '{';
                // When feeding has stopped, the && skips the handler and the flag simply stays
                // false.
                feed(m_feeding && (isObject ? m_handler.start_object() : m_handler.start_array()));
                objects.push_back(isObject);
                skipWhitespace();
                // In an object the first key is read now; in an array the next turn reads the
                // first element. Input that ends right after the bracket fails in either case.
                if (m_p == m_end || *m_p != (isObject ? '}' : ']')) {
                    if (isObject && !member())
                        return false;
                    continue;
                }
                ++m_p;
                // An empty container is a finished value, so control falls into the loop below
                // just as after a scalar.
                objects.pop_back();
                feed(m_feeding && (isObject ? m_handler.end_object() : m_handler.end_array()));
            } else if (!scalar()) {
                return false;
            }
            // After a value: close containers until the next value starts.
            for (;;) {
                skipWhitespace();
                // With nothing open the top-level value is complete, and a further character, as
                // in "{} x", makes the file invalid.
                if (objects.empty())
                    return m_p == m_end;
                if (m_p == m_end)
                    return false;
                const bool isObject = objects.back();
                if (*m_p == ',') {
                    ++m_p;
                    skipWhitespace();
                    // A comma must be followed by more: in {"a":1,} this finds a brace where a key
                    // should start, and in [1,] the next turn finds no value.
                    if (isObject && !member())
                        return false;
                    break;
                }
                // The stack decides which bracket fits, so [1} is refused.
                if (*m_p != (isObject ? '}' : ']'))
                    return false;
                ++m_p;
                objects.pop_back();
                feed(m_feeding && (isObject ? m_handler.end_object() : m_handler.end_array()));
            }
        }
    }

private:
    const char* m_p;
    const char* m_end;
    ScanHandler& m_handler;
    bool m_feeding = true;
    // Holds the decoded text of the latest key or string; the next string token overwrites it, so
    // it is handed on at once.
    std::string m_text;

    void feed(bool accepted)
    {
        if (!accepted)
            m_feeding = false;
    }

    void skipWhitespace()
    {
        while (m_p != m_end && isJsonWhitespace(*m_p))
            ++m_p;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // A key, the colon and the white space after it.
    bool member()
    {
        // string() skips the opening quote without looking, so it has to be checked first.
        if (m_p == m_end || *m_p != '"' || !string())
            return false;
        if (m_feeding)
            feed(m_handler.key(m_text));
        skipWhitespace();
        if (m_p == m_end || *m_p != ':')
            return false;
        ++m_p;
        skipWhitespace();
        return true;
    }

    bool literal(const char* word)
    {
        const std::size_t length = std::strlen(word);
        // The length test comes first so that memcmp stays inside the data. A longer word such as
        // "truex" passes here and fails at the "x" after the value.
        if (std::size_t(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0)
            return false;
        m_p += length;
        return true;
    }

    bool scalar()
    {
        switch (*m_p) {
        case '"':
            // The syntax is checked even when nothing is fed any more; only the call to the
            // handler depends on the flag.
            if (!string())
                return false;
            if (m_feeding)
                feed(m_handler.string(m_text));
            return true;
        case 't':
            if (!literal("true"))
                return false;
            feed(m_feeding && m_handler.boolean(true));
            return true;
        case 'f':
            if (!literal("false"))
                return false;
            feed(m_feeding && m_handler.boolean(false));
            return true;
        case 'n':
            if (!literal("null"))
                return false;
            feed(m_feeding && m_handler.null());
            return true;
        default:
            // Takes whatever is left, and refuses a character that is neither a minus sign nor a
            // digit.
            return number();
        }
    }

    bool digits()
    {
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
        return true;
    }

    bool number()
    {
        const char* start = m_p;
        if (*m_p == '-')
            ++m_p;
        // A leading zero stands alone: of "012" this reads the 0, and the 1 is then refused as
        // text after the value.
        if (m_p != m_end && *m_p == '0')
            ++m_p;
        else if (!digits())
            return false;
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            // JSON wants a digit after the point, so "1." is refused; the exponent has the same
            // rule.
            if (!digits())
                return false;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digits())
                return false;
        }
        if (m_feeding) {
            double value = 0;
            // The syntax has been checked above, so a failure concerns the range, as with 1e400.
            // from_chars does not depend on the locale, which could expect a decimal comma.
            if (std::from_chars(start, m_p, value).ec != std::errc())
                value = std::numeric_limits<double>::infinity();
            feed(m_handler.number(value));
        }
        return true;
    }

    bool hex4(char32_t& value)
    {
        if (m_end - m_p < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            // Makes room for the next digit: "00e9" goes through 0, 0 and 0x0E to 0xE9.
            value <<= 4;
            if (isDigit(c))
                value |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= char32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    void appendUtf8(char32_t c)
    {
        // U+00E9 takes the second branch and becomes C3 A9. Surrogates do not get here, because
        // string() refuses lone ones and joins pairs.
        if (c < 0x80) {
            m_text += char(c);
        } else if (c < 0x800) {
            m_text += char(0xC0 | (c >> 6));
            m_text += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            m_text += char(0xE0 | (c >> 12));
            m_text += char(0x80 | ((c >> 6) & 0x3F));
            m_text += char(0x80 | (c & 0x3F));
        } else {
            m_text += char(0xF0 | (c >> 18));
            m_text += char(0x80 | ((c >> 12) & 0x3F));
            m_text += char(0x80 | ((c >> 6) & 0x3F));
            m_text += char(0x80 | (c & 0x3F));
        }
    }

    // A string token into m_text; the bytes are known to be valid UTF-8.
    bool string()
    {
        m_text.clear();
        ++m_p;
        for (;;) {
            const char* run = m_p;
            // The cast matters where char is signed: bytes of multi-byte characters would be
            // negative there and look like control characters.
            while (m_p != m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20)
                ++m_p;
            m_text.append(run, std::size_t(m_p - run));
            // A raw control character, even a tab or line break, must be escaped inside a JSON
            // string.
            if (m_p == m_end || static_cast<unsigned char>(*m_p) < 0x20)
                return false;
            // Steps over the byte that ended the run, which is either the closing quote or a
            // backslash.
            if (*m_p++ == '"')
                return true;
            if (m_p == m_end)
                return false;
            switch (*m_p++) {
            case '"': m_text += '"'; break;
            case '\\': m_text += '\\'; break;
            case '/': m_text += '/'; break;
            case 'b': m_text += '\b'; break;
            case 'f': m_text += '\f'; break;
            case 'n': m_text += '\n'; break;
            case 'r': m_text += '\r'; break;
            case 't': m_text += '\t'; break;
            case 'u': {
                char32_t c = 0;
                if (!hex4(c))
                    return false;
                // A low surrogate may appear only as the second half of a pair; on its own it has
                // no UTF-8 form.
                if (c >= 0xDC00 && c <= 0xDFFF)
                    return false;
                if (c >= 0xD800 && c <= 0xDBFF) {
                    char32_t low = 0;
                    if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(c);
                break;
            }
            default:
                // Escapes outside the JSON list, such as \x, make the whole file invalid.
                return false;
            }
        }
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
    // false and 0 count as content, as dropping them would lose a value. Containers go by their
    // child count, because a summary has no stored children to look at.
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
    // The comparison is exact. Repeated keys have been refused before, so the first match is the
    // only one. The pointer leads into children and holds as long as this value is neither moved
    // nor changed.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            return &children[i];
    }
    return nullptr;
}

std::vector<std::size_t> WebCVValue::sortedMembers() const
{
    // Sorts indices and leaves the vectors alone, so that keys and children stay matched. Callers
    // get an order that does not depend on the order in the file.
    std::vector<std::size_t> sorted(keys.size());
    std::iota(sorted.begin(), sorted.end(), std::size_t(0));
    std::sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) { return webCVScalarLess(keys[a], keys[b]); });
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
        // Surrogates move to F800..FFFF and the units from E000 up to D800..F7FF, so the ranges
        // swap without overlapping. U+FF21 becomes F721 and sorts before U+1F600, whose first unit
        // D83D becomes F83D.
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
    // When one text starts with the other, the shorter one comes first.
    return a.size() < b.size();
}

WebCVEnvelope readWebCVEnvelope(const QByteArray& data)
{
    // A file of exactly the maximum size still passes. The bytes may come from a reader that sets
    // no limit itself.
    if (data.size() > kWebCVMaximumFileSize)
        throw WebCVImportError::tooLarge();
    // Must come before parsing, since the parser copies string bytes without checking them.
    if (!isValidUtf8(data))
        throw WebCVImportError::invalidJSON();

    // The document must be an object or an array.
    qsizetype first = 0;
    while (first < data.size() && isJsonWhitespace(data[first]))
        ++first;
    // Also catches empty and blank input. A bare number or string would satisfy the parser but is
    // refused here.
    if (first == data.size() || (data[first] != '{' && data[first] != '['))
        throw WebCVImportError::invalidJSON();

    ScanHandler scan;
    if (!JsonParser(data, scan).parse())
        throw WebCVImportError::invalidJSON();
    // Looked at only after the syntax has proved good, so a repeated key in a broken file is
    // reported as invalid JSON.
    if (scan.error)
        throw *scan.error;
    if (!scan.root)
        throw WebCVImportError::invalidJSON();

    WebCVValue& root = *scan.root;
    const WebCVValue* kind = root.member(QStringLiteral("kind"));
    const WebCVValue* version = root.member(QStringLiteral("schemaVersion"));
    const WebCVValue* details = root.member(QStringLiteral("details"));
    const WebCVValue* cv = root.member(QStringLiteral("cv"));
    // A root that is not an object has no members, so the pointers above are then null. The
    // version is compared as a number, which lets 1, 1.0 and 1e0 pass alike.
    if (!root.isObject() || !kind || !kind->isString() || kind->string != QLatin1String("quorvane.cv-session")
        || !version || version->type != WebCVValue::Type::number || version->number != 1.0 || !details
        || !details->isObject() || !cv || !cv->isObject()) {
        throw WebCVImportError::invalidEnvelope(kEnvelopeFailure);
    }

    WebCVEnvelope envelope;
    for (const std::size_t i : root.sortedMembers()) {
        const QString& key = root.keys[i];
        if (isRequiredKey(key))
            continue;
        if (const auto expected = transportType(key)) {
            // Transport data is not imported, but a wrong type there still ends the import.
            if (root.children[i].type != *expected)
                throw WebCVImportError::invalidEnvelope(key);
            envelope.issues.append({WebCVImportGroup::transport, key, QStringLiteral("transportNotImported"),
                                    WebCVImportIssue::Severity::information});
            continue;
        }
        // An unknown top-level key cannot be assigned to one group, so it blocks both, even when
        // its value is empty.
        for (auto group : {WebCVImportGroup::identity, WebCVImportGroup::cv}) {
            envelope.issues.append(
                {group, key, QStringLiteral("unknownEnvelopeBusinessField"), WebCVImportIssue::Severity::blocking});
        }
    }
    // Both pointers lead into root, which is not const itself, so the cast only removes what
    // member() added. The moves come last because the loop above still reads root, and emptying
    // one child leaves the other in place.
    envelope.details = std::move(*const_cast<WebCVValue*>(details));
    envelope.cv = std::move(*const_cast<WebCVValue*>(cv));
    return envelope;
}

}  // namespace quorvane
