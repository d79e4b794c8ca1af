#pragma once

// An entry field edited in place, without widgets: which entry and field are open, the
// draft of the entry, the project the edit was opened in, and when the draft is written.
// The draft goes to the store only through commit(), and only into the project it was
// opened in: the target's section and index name an entry of that project alone.

#include "ui/cv/CVSections.h"

#include <QString>

#include <optional>

namespace quorvane {

class AppStore;

class CVInlineEditorState {
public:
    explicit CVInlineEditorState(AppStore& store) : m_store(store) {}

    const std::optional<InlineEditingTarget>& target() const { return m_target; }
    const CVEntry& draft() const { return m_draft; }
    const std::optional<QString>& focusedFieldKey() const { return m_focusedFieldKey; }
    // A field is open or still holds the keyboard.
    bool isOpen() const { return m_target || m_focusedFieldKey; }
    bool isEditingEntry(CVSectionKey section, qint64 index) const;

    // Opens `target`, writing the draft of the field being left first: a click on a cell
    // takes no keyboard focus, so no focus change would write it. The new draft starts
    // from the stored entry (`entry` when the index no longer names one).
    void begin(const InlineEditingTarget& target, const CVEntry& entry);
    // Writes the draft into the entry it was opened on, if its project is still open.
    void commit();
    // Writes the draft and closes; false when nothing was open.
    bool finish();
    // Closes without writing: the entry, the project or the CV the edit was for is gone.
    void cancel();

    // The open field took the keyboard; false when `target` is no longer the open one.
    bool focus(const InlineEditingTarget& target);
    // False when the key was already `key`.
    bool setFocusedFieldKey(const std::optional<QString>& key);

    // The draft's text for a field, or the entry's when the draft has none.
    QString value(const QString& fieldID, const CVEntry& entry) const;
    // Stores a typed text; the draft carries the entry's "id" along.
    void write(const QString& fieldID, const QString& text, const CVEntry& entry);

private:
    AppStore& m_store;
    std::optional<InlineEditingTarget> m_target;
    CVEntry m_draft;
    QString m_projectID;
    std::optional<QString> m_focusedFieldKey;
};

}  // namespace quorvane
