#pragma once

#include "webcv/WebCVImportModel.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace quorvane {

// Largest web CV file accepted, in bytes (10 MiB).
inline constexpr qint64 kWebCVMaximumFileSize = 10485760;

// Deepest level below the envelope at which a value may lie.
inline constexpr int kWebCVMaximumDepth = 128;

// Bounds far above any real CV: entries in all sections together, and values kept
// from the envelope, "details", "cv", the sections and their entries. A file over
// either is refused as not a valid export (the payload names the envelope key).
inline constexpr qsizetype kWebCVMaximumEntries = 5000;
inline constexpr qsizetype kWebCVMaximumKeptValues = 50000;

// A JSON value as far as the import reads it. Only the envelope, "details", "cv", the
// section arrays and their entries keep their children; every other container keeps
// just its type and the number of its children, so a hostile file cannot make the
// reader build a large tree.
struct WebCVValue {
    enum class Type { null, boolean, number, string, array, object };

    Type type = Type::null;
    bool boolean = false;
    double number = 0;
    QString string;
    // Number of elements or members in the file, kept or not.
    qsizetype childCount = 0;
    // Kept members of an object (keys and children in file order) or elements of an
    // array (keys empty).
    std::vector<QString> keys;
    std::vector<WebCVValue> children;

    bool isString() const { return type == Type::string; }
    bool isObject() const { return type == Type::object; }
    bool isArray() const { return type == Type::array; }

    // A non-empty string (white space counts), a non-empty array or object, any
    // number or boolean. Null and empty values have none.
    bool hasContent() const;

    // The member `key` of a kept object, or null when there is none.
    const WebCVValue* member(const QString& key) const;
    // Indices of the kept members (into keys and children), their keys in ascending
    // order of Unicode scalar values.
    std::vector<std::size_t> sortedMembers() const;
};

// Absent values have no content either.
bool webCVHasContent(const WebCVValue* value);

// Ascending order by Unicode scalar values (capitals before "_" before lower case;
// characters outside the basic plane after every other one).
bool webCVScalarLess(const QString& a, const QString& b);

// The checked envelope of a web CV file: its "details" and "cv" objects and the
// issues of its envelope keys.
struct WebCVEnvelope {
    WebCVValue details;
    WebCVValue cv;
    QList<WebCVImportIssue> issues;
};

// The reading phase: size, UTF-8, JSON form, repeated keys and depth, then the
// envelope. Throws WebCVImportError; works on the bytes before any tree exists.
WebCVEnvelope readWebCVEnvelope(const QByteArray& data);

}  // namespace quorvane
