#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace quorvane {

// The user's defaults: typed key/value pairs that survive restarts, kept in an
// INI file. Each value is stored with its type, so a key read as another type
// than it holds counts as absent (an INI file alone would hand back strings).
class UserDefaults {
public:
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The program's defaults in its configuration folder ("Quorvane/defaults.ini").
    static UserDefaults& standard();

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
    void sync();

    QString filePath() const;

private:
    std::optional<QString> raw(const QString& key, QChar type) const;
    void write(const QString& key, QChar type, const QString& payload);

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace quorvane
