#pragma once

// The drafts of a record's fields in an editor: a field the artist typed into keeps what was
// typed until it is committed or shown as stored again; every other field follows the store.
// A field whose text is back at the value it was given (an undo, or typed back) holds nothing
// typed.

#include <QMap>
#include <QSet>
#include <QString>

namespace quorvane {

class TypedDrafts {
public:
    const QMap<QString, QString>& values() const { return m_values; }
    QString value(const QString& field) const { return m_values.value(field); }
    bool isTyped(const QString& field) const { return m_typed.contains(field); }
    bool anyTyped() const { return !m_typed.isEmpty(); }

    // The artist's edit of `field` (a keystroke, a paste, an undo or a redo).
    void type(const QString& field, const QString& text)
    {
        m_taken.remove(field);
        m_values.insert(field, text);
        if (m_given.value(field) == text)
            m_typed.remove(field);
        else
            m_typed.insert(field);
    }

    // `field` shows its stored value and is no longer typed; false when it showed it already.
    bool showStored(const QString& field, const QString& stored)
    {
        m_typed.remove(field);
        m_taken.remove(field);
        m_given.insert(field, stored);
        if (m_values.value(field) == stored)
            return false;
        m_values.insert(field, stored);
        return true;
    }

    // The store took `field`'s edit as `stored` while the artist goes on typing in it: the text
    // stays as it is, and it is typed only while it differs from what was stored.
    void taken(const QString& field, const QString& stored)
    {
        m_given.insert(field, stored);
        if (m_values.value(field) == stored)
            m_typed.remove(field);
        else
            m_taken.insert(field);
    }
    // Whether the store kept something else of what `field` shows, and nothing was typed since.
    bool isTaken(const QString& field) const { return m_taken.contains(field); }

    // Each field of `stored` the artist did not type into shows its stored value; false when
    // none moved.
    bool followStored(const QMap<QString, QString>& stored)
    {
        bool moved = false;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (!m_typed.contains(it.key()))
                moved = showStored(it.key(), it.value()) || moved;
        }
        return moved;
    }

    // Drafts of what is stored, nothing typed (another record, or after a commit).
    void reset(const QMap<QString, QString>& stored)
    {
        m_values = stored;
        m_given = stored;
        m_typed.clear();
        m_taken.clear();
    }

    // What an edit carries: the typed fields only, taken from `shown` (the editor's values,
    // which may be cleaned on their way).
    QMap<QString, QString> typedValues(const QMap<QString, QString>& shown) const
    {
        QMap<QString, QString> out;
        for (const QString& field : m_typed)
            out.insert(field, shown.value(field));
        return out;
    }

private:
    QMap<QString, QString> m_values;
    QMap<QString, QString> m_given;  // what each field was last given as stored
    QSet<QString> m_typed;
    QSet<QString> m_taken;
};

}  // namespace quorvane
