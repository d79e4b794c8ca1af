/*
 * Carries an in-place edit from the click to the store. begin() loads a draft, write() changes it,
 * and commit() stores it and reads the result back. finish() is commit() followed by cancel(), and
 * cancel() alone throws the draft away. When another project has been opened meanwhile, commit()
 * writes nothing but finish() still closes the edit.
 */
#include "ui/cv/CVInlineEditorState.h"

#include "store/AppStore.h"

namespace quorvane {

bool CVInlineEditorState::isEditingEntry(CVSectionKey section, qint64 index) const
{
    return m_target && m_target->sectionID == section && m_target->index == index;
}

void CVInlineEditorState::begin(const InlineEditingTarget& target, const CVEntry& entry)
{
    commit();
    // The stored entry now holds what was just committed.
    const QList<CVEntry> entries = m_store.cvEntries(target.sectionID);
    m_draft = target.index >= 0 && target.index < entries.size() ? entries.at(target.index) : entry;
    m_target = target;
    m_projectID = m_store.project().id;
}

void CVInlineEditorState::commit()
{
    if (!m_target || m_draft.isEmpty() || m_projectID != m_store.project().id)
        return;
    m_store.updateCvEntry(m_target->sectionID, m_target->index, m_draft);
    // The draft becomes what was stored (cleaned), so a later commit finds nothing to change.
    const QList<CVEntry> entries = m_store.cvEntries(m_target->sectionID);
    if (m_target->index >= 0 && m_target->index < entries.size())
        m_draft = entries.at(m_target->index);
}

bool CVInlineEditorState::finish()
{
    commit();
    // commit() leaves the target set, so this still tells whether there was something to close; a
    // remaining focus key counts as well.
    if (!isOpen())
        return false;
    cancel();
    return true;
}

void CVInlineEditorState::cancel()
{
    m_focusedFieldKey.reset();
    m_target.reset();
    m_draft.clear();
}

bool CVInlineEditorState::focus(const InlineEditingTarget& target)
{
    if (m_target != target)
        return false;
    m_focusedFieldKey = inlineFocusKey(target.sectionID, target.index, target.fieldID);
    return true;
}

bool CVInlineEditorState::setFocusedFieldKey(const std::optional<QString>& key)
{
    if (m_focusedFieldKey == key)
        return false;
    m_focusedFieldKey = key;
    return true;
}

QString CVInlineEditorState::value(const QString& fieldID, const CVEntry& entry) const
{
    // Tests for the key and not for text, so a field the user has emptied reads as empty and does
    // not fall back to the entry's old value.
    if (m_draft.contains(fieldID))
        return m_draft.value(fieldID);
    return entry.value(fieldID);
}

void CVInlineEditorState::write(const QString& fieldID, const QString& text, const CVEntry& entry)
{
    m_draft.insert(fieldID, text);
    if (!m_draft.contains(QStringLiteral("id")) && entry.contains(QStringLiteral("id")))
        m_draft.insert(QStringLiteral("id"), entry.value(QStringLiteral("id")));
}

}  // namespace quorvane
