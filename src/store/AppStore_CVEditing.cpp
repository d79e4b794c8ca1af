/*
 * Adds, updates, deletes and moves CV entries and applies artist details to the snapshot. An entry
 * edit copies one section's list, changes the copy and hands the whole list to commitCvEntries,
 * which replaces the section and schedules the save. Edits are refused while the open project is
 * the web import target, and an index outside the list is ignored.
 */
#include "store/AppStorePrivate.h"
#include "store/SaveScheduler.h"

namespace quorvane {

namespace {

// With no target set this is false, so editing stays open.
bool isWebCVImportTarget(const AppStore& store)
{
    return store.webCVImportTargetID() && *store.webCVImportTargetID() == store.project().id;
}

}  // namespace

QList<CVEntry> AppStore::cvEntries(CVSectionKey key) const
{
    return cvSection(d->m_snapshot.cv, key);
}

void AppStore::Private::commitCvEntries(const QList<CVEntry>& entries, CVSectionKey key)
{
    mutateSnapshot([&](StudioSnapshot& s) { cvSection(s.cv, key) = entries; });
    recordSignificantChanges(1);
    m_saves->scheduleSave(SaveSection::cv, true);
}

void AppStore::addCvEntry(CVSectionKey key, const CVEntry& entry)
{
    const ChangeBatch batch(*this);
    if (isWebCVImportTarget(*this))
        return;
    QList<CVEntry> entries = cvEntries(key);
    CVEntry clean = normalizeCVEntry(entry);
    // Tested after normalization, so an id that is still present is kept.
    if (!clean.contains(QStringLiteral("id")))
        clean.insert(QStringLiteral("id"), newIdentifier());
    entries.append(clean);
    d->commitCvEntries(entries, key);
}

void AppStore::updateCvEntry(CVSectionKey key, qint64 index, const CVEntry& entry)
{
    const ChangeBatch batch(*this);
    if (isWebCVImportTarget(*this))
        return;
    QList<CVEntry> entries = cvEntries(key);
    if (index < 0 || index >= entries.size())
        return;
    const CVEntry& current = entries.at(index);
    CVEntry clean = normalizeCVEntry(entry, current);
    // The stored id wins over one passed by the caller, so an edit cannot change which entry this
    // is. Where neither has an id, the new one makes the entry differ from the stored one, so it
    // is committed.
    if (current.contains(QStringLiteral("id")))
        clean.insert(QStringLiteral("id"), current.value(QStringLiteral("id")));
    else if (!entry.contains(QStringLiteral("id")))
        clean.insert(QStringLiteral("id"), newIdentifier());
    if (clean == current)
        return;
    entries[index] = clean;
    d->commitCvEntries(entries, key);
}

void AppStore::deleteCvEntry(CVSectionKey key, qint64 index)
{
    const ChangeBatch batch(*this);
    if (isWebCVImportTarget(*this))
        return;
    QList<CVEntry> entries = cvEntries(key);
    if (index < 0 || index >= entries.size())
        return;
    entries.removeAt(index);
    d->commitCvEntries(entries, key);
}

void AppStore::moveCvEntry(CVSectionKey key, qint64 index, qint64 offset)
{
    const ChangeBatch batch(*this);
    if (isWebCVImportTarget(*this))
        return;
    QList<CVEntry> entries = cvEntries(key);
    const qint64 target = index + offset;
    if (index < 0 || target < 0 || index >= entries.size() || target >= entries.size())
        return;
    const CVEntry moved = entries.takeAt(index);
    // The target counts positions after the removal. In A, B, C, D, moving index 1 by 2 takes out
    // B, then inserts it at 3, giving A, C, D, B.
    entries.insert(target, moved);
    d->commitCvEntries(entries, key);
}

void AppStore::updateArtistDetails(const QMap<QString, QString>& values)
{
    const ChangeBatch batch(*this);
    if (isWebCVImportTarget(*this))
        return;
    const ArtistDetails before = d->m_snapshot.details;
    d->mutateSnapshot([&](StudioSnapshot& s) {
        applyDetailsValues(s.details, values);
        normalizeArtistDetails(s.details, before);
    });
    // Compared after normalization, so input that ends up equal to the old details schedules no
    // save.
    if (d->m_snapshot.details == before)
        return;
    d->recordSignificantChanges(1);
    d->m_saves->scheduleSave(SaveSection::details, true);
}

}  // namespace quorvane
