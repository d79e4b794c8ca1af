#pragma once

#include "model/ArtistDetails.h"
#include "model/RawValue.h"
#include "storage/SnapshotRepository.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace quorvane {

// What to do with one group of imported data.
enum class WebCVImportChoice { keep, replace };

// The data an issue or a preview row concerns. Only identity and cv have a choice;
// transport labels export information of the file that is never imported.
enum class WebCVImportGroup { identity, cv, transport };

QString toRaw(WebCVImportGroup group);
// Exact, case-sensitive: "Identity" yields no group.
template <>
std::optional<WebCVImportGroup> fromRaw<WebCVImportGroup>(const QString& raw);
template <>
QList<WebCVImportGroup> allCases<WebCVImportGroup>();

// One finding about a file.
struct WebCVImportIssue {
    enum class Severity { information, blocking };

    WebCVImportGroup group = WebCVImportGroup::identity;
    QString path;
    QString code;
    Severity severity = Severity::information;

    bool operator==(const WebCVImportIssue&) const = default;
};

// What one imported field will become. `original` is absent only where the file had
// no value and the current value stays.
struct WebCVImportFieldPreview {
    WebCVImportGroup group = WebCVImportGroup::identity;
    QString path;
    std::optional<QString> original;
    QString proposed;

    bool operator==(const WebCVImportFieldPreview&) const = default;
};

// Ends an import before a plan exists, or refuses a selection.
class WebCVImportError : public std::exception {
public:
    enum class Kind { duplicateKey, invalidEnvelope, tooLarge, invalidJSON, tooDeep, incompatibleSelection };

    explicit WebCVImportError(Kind kind, QString payload = {});

    static WebCVImportError duplicateKey(const QString& key) { return WebCVImportError(Kind::duplicateKey, key); }
    static WebCVImportError invalidEnvelope(const QString& what) { return WebCVImportError(Kind::invalidEnvelope, what); }
    static WebCVImportError tooLarge() { return WebCVImportError(Kind::tooLarge); }
    static WebCVImportError invalidJSON() { return WebCVImportError(Kind::invalidJSON); }
    static WebCVImportError tooDeep() { return WebCVImportError(Kind::tooDeep); }
    static WebCVImportError incompatibleSelection() { return WebCVImportError(Kind::incompatibleSelection); }

    Kind kind() const { return m_kind; }
    // The repeated key (duplicateKey) or what failed (invalidEnvelope); empty otherwise.
    const QString& payload() const { return m_payload; }
    const char* what() const noexcept override { return m_what.c_str(); }

    // Payloads count only for the two kinds that carry one.
    bool operator==(const WebCVImportError& other) const;

private:
    Kind m_kind;
    QString m_payload;
    std::string m_what;
};

// What a commit writes: WebCVImportSelection (details, cv, replacesIdentity,
// replacesCV) is declared with the storage that writes it.

// The complete proposal built from one file against the project's current data.
struct WebCVImportPlan {
    ArtistDetails currentDetails;
    CVData currentCV;
    ArtistDetails proposedDetails;
    CVData proposedCV;
    QList<WebCVImportFieldPreview> fields;
    QList<WebCVImportIssue> issues;

    // False when the group has a blocking issue; transport and information issues
    // never count.
    bool canReplaceIdentity() const;
    bool canReplaceCV() const;

    // Throws WebCVImportError(incompatibleSelection) for a replace of a blocked group.
    WebCVImportSelection selection(WebCVImportChoice identity, WebCVImportChoice cv) const;

    bool operator==(const WebCVImportPlan&) const = default;
};

}  // namespace quorvane
