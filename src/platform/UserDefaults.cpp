/*
 * Keeps typed settings in a hash and copies changes to an INI file on a writer queue. A setter
 * turns its value into a one-letter type, a colon and a payload, stores that in memory under the
 * mutex and notes it as pending; a getter checks the letter and parses the payload back. Pending
 * changes collect until a queued write takes them all at once. The mutex guards the hashes and the
 * queued flag, while the QSettings object is touched only from the writer queue and needs no lock.
 */
#include "platform/UserDefaults.h"

#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

namespace quorvane {
namespace {

// Keys hold dots, never slashes; QSettings would read a "/" as a group.
QString settingsKey(const QString& key)
{
    // Swaps each slash for the control character 0x1F, so "a/b" stays one flat key; userKey()
    // turns it back for allKeys().
    QString k = key;
    return k.replace(QLatin1Char('/'), QLatin1Char('\x1f'));
}

QString userKey(const QString& settingsKey)
{
    QString k = settingsKey;
    return k.replace(QLatin1Char('\x1f'), QLatin1Char('/'));
}

}  // namespace

UserDefaults::UserDefaults(const QString& filePath)
    : m_filePath(filePath)
    , m_writer(std::make_unique<SerialQueue>(QStringLiteral("app.quorvane.defaults")))
{
    // Waits for the load, so the hash is full before the first getter can run. No lock is needed
    // here, as no other thread knows the object yet.
    m_writer->sync([this] {
        m_file = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
        // From here on the path is the one QSettings reports for the file it opened.
        m_filePath = m_file->fileName();
        for (const QString& k : m_file->allKeys())
            m_values.insert(k, m_file->value(k).toString());
    });
}

UserDefaults::~UserDefaults()
{
    // Writes the remaining changes before the QSettings object goes, and waits for both, since the
    // queued work uses this object's members.
    m_writer->sync([this] {
        writePendingChanges();
        m_file.reset();
    });
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Quorvane/defaults.ini"));
}

std::optional<QString> UserDefaults::raw(const QString& key, QChar type) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(settingsKey(key));
    if (it == m_values.constEnd())
        return std::nullopt;
    const QString& s = *it;
    // For "i:42" the letter is 'i' and the payload "42"; asked for as 's' it counts as absent. An
    // entry without such a prefix is absent for every typed getter, though contains() still finds
    // it.
    if (s.size() < 2 || s[0] != type || s[1] != QLatin1Char(':'))
        return std::nullopt;
    return s.mid(2);
}

void UserDefaults::write(const QString& key, QChar type, const QString& payload)
{
    // The lock spans the comparison, the insert and the queueing, so memory and pending changes
    // take concurrent writes in the same order.
    QMutexLocker lock(&m_mutex);
    const QString k = settingsKey(key);
    const QString value = QString(type) + QLatin1Char(':') + payload;
    // An unchanged value leaves the file alone.
    const auto it = m_values.constFind(k);
    if (it != m_values.constEnd() && *it == value)
        return;
    m_values.insert(k, value);
    queueChange(k, value);
}

void UserDefaults::queueChange(const QString& settingsKey, const std::optional<QString>& value)
{
    // A second change to a key replaces the first, so only the latest value reaches the file. An
    // empty optional stands for removal.
    m_pending.insert(settingsKey, value);
    // One queued write is enough, as it takes whatever is pending when it runs.
    if (m_writeQueued)
        return;
    m_writeQueued = true;
    m_writer->async([this] { writePendingChanges(); });
}

void UserDefaults::writePendingChanges()
{
    QHash<QString, std::optional<QString>> changes;
    {
        // The lock is held only for the swap, so getters and setters don't wait for the disk.
        // Clearing the flag in the same step lets a change made during the write queue another
        // one.
        QMutexLocker lock(&m_mutex);
        changes.swap(m_pending);
        m_writeQueued = false;
    }
    // Happens when sync() or the destructor has already written what an earlier queued call was
    // meant to write.
    if (changes.isEmpty())
        return;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        if (it.value())
            m_file->setValue(it.key(), *it.value());
        else
            m_file->remove(it.key());
    }
    m_file->sync();
    // The request to write itself that each change posted is answered here; this thread
    // runs no event loop that would take it.
    QCoreApplication::removePostedEvents(m_file.get(), QEvent::UpdateRequest);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const auto s = raw(key, QLatin1Char('b'));
    if (!s)
        return std::nullopt;
    return *s == QLatin1String("1");
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const
{
    const auto s = raw(key, QLatin1Char('i'));
    if (!s)
        return std::nullopt;
    bool ok = false;
    // A payload that is no number or doesn't fit in 64 bits reads as absent, not as 0.
    const qint64 v = s->toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    // Integers come first: "i:3" reads as 3.0. The reverse doesn't hold, so "d:3" is absent for
    // integerValue().
    if (const auto i = integerValue(key))
        return double(*i);
    const auto s = raw(key, QLatin1Char('d'));
    if (!s)
        return std::nullopt;
    bool ok = false;
    const double v = s->toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    return raw(key, QLatin1Char('s'));
}

std::optional<QStringList> UserDefaults::stringListValue(const QString& key) const
{
    const auto s = raw(key, QLatin1Char('a'));
    if (!s)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(s->toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    QStringList list;
    // An element that isn't a JSON string becomes an empty string, so the list keeps its length.
    for (const auto& v : doc.array())
        list << v.toString();
    return list;
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const
{
    const auto s = raw(key, QLatin1Char('x'));
    if (!s)
        return std::nullopt;
    return QByteArray::fromBase64(s->toLatin1());
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(settingsKey(key));
}

QStringList UserDefaults::allKeys() const
{
    QMutexLocker lock(&m_mutex);
    QStringList keys;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        keys << userKey(it.key());
    keys.sort();
    return keys;
}

void UserDefaults::setBool(const QString& key, bool value)
{
    write(key, QLatin1Char('b'), value ? QStringLiteral("1") : QStringLiteral("0"));
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    write(key, QLatin1Char('i'), QString::number(value));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    // 17 significant digits are enough for a double to read back as exactly the same value.
    write(key, QLatin1Char('d'), QString::number(value, 'g', 17));
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    write(key, QLatin1Char('s'), value);
}

void UserDefaults::setStringList(const QString& key, const QStringList& value)
{
    // A JSON array keeps commas, quotes and empty strings inside elements intact; an empty list is
    // stored as "a:[]" and so differs from an absent key.
    write(key, QLatin1Char('a'),
          QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact)));
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    write(key, QLatin1Char('x'), QString::fromLatin1(value.toBase64()));
}

void UserDefaults::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    const QString k = settingsKey(key);
    // Removing a key that isn't there queues nothing and leaves the file alone.
    if (m_values.remove(k) > 0)
        queueChange(k, std::nullopt);
}

void UserDefaults::sync()
{
    m_writer->sync([this] { writePendingChanges(); });
}

QString UserDefaults::filePath() const
{
    // Needs no lock, because the path doesn't change after the constructor.
    return m_filePath;
}

}  // namespace quorvane
