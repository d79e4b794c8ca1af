#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace quorvane {

class SerialQueue;

// The user's defaults: typed key/value pairs that survive restarts, kept in an
// INI file. Each value is stored with its type, so a key read as another type
// than it holds counts as absent (an INI file alone would hand back strings).
//
// Reads and writes go to memory; a writer thread of its own puts the changes into the
// file (the changes made while it writes go together in its next write), so the caller
// never waits on the disk. Destroying the object writes what is still pending.
class UserDefaults {
public:
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The program's defaults in its configuration folder ("Quorvane/defaults.ini").
    static UserDefaults& standard();
    static QString standardFilePath();

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    // A stored integer reads as a double too, as a stored number would.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QStringList> stringListValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList allKeys() const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setData(const QString& key, const QByteArray& value);
    void remove(const QString& key);
    // Blocks until every change made before is in the file.
    void sync();

    QString filePath() const;

private:
    std::optional<QString> raw(const QString& key, QChar type) const;
    void write(const QString& key, QChar type, const QString& payload);
    // With the lock held: the change goes to the file with the writer's next write.
    void queueChange(const QString& settingsKey, const std::optional<QString>& value);
    // On the writer thread.
    void writePendingChanges();

    QString m_filePath;
    mutable QMutex m_mutex;
    QHash<QString, QString> m_values;  // by settings key
    QHash<QString, std::optional<QString>> m_pending;  // none: removed
    bool m_writeQueued = false;
    // Created, used and destroyed on the writer thread only: the file's own QSettings
    // would otherwise write itself from the event loop of the thread that made it.
    std::unique_ptr<QSettings> m_file;
    std::unique_ptr<SerialQueue> m_writer;
};

}  // namespace quorvane
