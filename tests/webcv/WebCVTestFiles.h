#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quorvane::test {

inline const QStringList& webCVSectionKeys()
{
    static const QStringList keys = {"soloExhibitions", "groupExhibitions", "artFairs", "commissions",
                                     "residencies", "education", "workExperiences", "collections",
                                     "grantsAwards", "press", "bibliography", "representationEntries"};
    return keys;
}

// The "cv" object: twelve empty sections, with `sections` replacing or adding keys
// (raw JSON text per key); a key mapped to an empty text is left out.
inline QString webCVObject(const QMap<QString, QString>& sections = {})
{
    QStringList members;
    for (const QString& key : webCVSectionKeys()) {
        const QString value = sections.value(key, QStringLiteral("[]"));
        if (!value.isEmpty())
            members.append(QStringLiteral("\"%1\":%2").arg(key, value));
    }
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        if (!webCVSectionKeys().contains(it.key()) && !it.value().isEmpty())
            members.append(QStringLiteral("\"%1\":%2").arg(it.key(), it.value()));
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

// A whole file: the four required keys (any of them replaced through `envelope`,
// an empty text leaves one out) and any extra envelope members.
inline QByteArray webCVFile(const QString& details = QStringLiteral("{}"), const QString& cv = webCVObject(),
                            const QMap<QString, QString>& envelope = {})
{
    QMap<QString, QString> members = {
        {"kind", "\"quorvane.cv-session\""},
        {"schemaVersion", "1"},
        {"details", details},
        {"cv", cv},
    };
    for (auto it = envelope.begin(); it != envelope.end(); ++it)
        members.insert(it.key(), it.value());
    QStringList parts;
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (!it.value().isEmpty())
            parts.append(QStringLiteral("\"%1\":%2").arg(it.key(), it.value()));
    }
    return (QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
}

// The two files that used to freeze the import, grown to `size` bytes: one field of
// nothing but opening style tags, and a section of nothing but empty entries.
inline QByteArray webCVStyleTagsFile(qsizetype size)
{
    QByteArray file = webCVFile(QStringLiteral("{\"address\":\"@\"}"));
    const qsizetype tags = (size - file.size()) / 7;
    return file.replace("@", QByteArray("<style>").repeated(tags));
}

inline QByteArray webCVEmptyEntriesFile(qsizetype size)
{
    QByteArray file = webCVFile(QStringLiteral("{}"), webCVObject({{"press", "[@{}]"}}));
    const qsizetype entries = (size - file.size()) / 3;
    return file.replace("@", QByteArray("{},").repeated(entries));
}

}  // namespace quorvane::test
