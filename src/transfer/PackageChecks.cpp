/*
 * Checks the records of a package against each other and throws a QuorvaneTransferException at the
 * first rule broken, so a normal return means that every check passed. Identifiers, entry counts,
 * orders and links are compared through sets and maps built for one call, and nothing is kept
 * between calls. validateArtworkEntries() establishes that artwork ids are well formed and
 * distinct, which validateProjectArtworks() builds on when it matches them with the project's
 * records. That method is also the one that changes its input: it writes the confirmed order into
 * the artworks.
 */
#include "transfer/PackageChecks.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace quorvane {

namespace {

[[noreturn]] void refuse(QuorvaneTransferError error)
{
    throw QuorvaneTransferException(error);
}

bool isIdentifierScalar(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The length test answers for short texts without a boundary search. A longer one may still fit:
// "e" followed by a combining acute accent is two units but one character, so it passes a maximum
// of 1.
bool hasAtMostCharacters(const QString& text, qsizetype maximum)
{
    // Every user-perceived character takes at least one UTF-16 unit.
    if (text.size() <= maximum)
        return true;
    // The finder starts at position 0, so each boundary it then reaches ends one character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count > maximum)
            return false;
    }
    return true;
}

// Only emptiness is held against `minimum`, which is enough for the minimum of 1 the callers here
// pass.
bool hasCharactersBetween(const QString& text, qsizetype minimum, qsizetype maximum)
{
    return !(minimum > 0 && text.isEmpty()) && hasAtMostCharacters(text, maximum);
}

// The first scalar must be a letter, mark or number; later ones may also be one of the four
// punctuation marks below. So "a-1" passes while "-a" and "a/b" do not. packagedMediaPath()
// inserts the id unescaped, and without a slash it stays within one part of the path.
bool QuorvaneTransferService::isSafeIdentifier(const QString& text)
{
    if (text.isEmpty() || !hasAtMostCharacters(text, 128))
        return false;
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return false;
    bool first = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text.at(i).unicode();
        // A scalar beyond U+FFFF takes two units, as U+20000 is D840 DC00; they are joined before
        // the category is looked up, and the extra step skips the second.
        if (QChar::isHighSurrogate(scalar) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (QChar::isSurrogate(scalar)) {
            return false;  // a lone surrogate is no scalar
        }
        if (isIdentifierScalar(scalar)) {
            first = false;
            continue;
        }
        if (first)
            return false;
        if (scalar != U'.' && scalar != U'_' && scalar != U':' && scalar != U'-')
            return false;
    }
    return true;
}

// The id is checked before the media path, because the expected path is derived from it. With
// distinct ids, no two entries can then claim the same media file.
void QuorvaneTransferService::validateArtworkEntries(const QList<PackagedArtwork>& entries,
                                                     qint64 expectedMediaCount) const
{
    QSet<QString> seen;
    seen.reserve(entries.size());
    qint64 withMedia = 0;
    for (const PackagedArtwork& entry : entries) {
        if (!isSafeIdentifier(entry.id))
            refuse(QuorvaneTransferError::unsafeIdentifier);
        if (seen.contains(entry.id))
            refuse(QuorvaneTransferError::duplicateIdentifier);
        seen.insert(entry.id);
        if (entry.originalMediaFile) {
            ++withMedia;
            if (*entry.originalMediaFile != packagedMediaPath(entry.id))
                refuse(QuorvaneTransferError::unsafeMediaPath);
        }
        if (entry.sortIndex < 0)
            refuse(QuorvaneTransferError::invalidRelationships);
    }
    // Entries without a media file are allowed but not counted: three entries of which two name a
    // file need an expected count of 2.
    if (withMedia != expectedMediaCount)
        refuse(QuorvaneTransferError::invalidManifestCounts);
}

void QuorvaneTransferService::validateProjectArtworks(const QList<ProjectArtwork>& records,
                                                      QList<PackagedArtwork>& artworks,
                                                      const QString& projectId) const
{
    const qsizetype n = records.size();
    if (n != artworks.size())
        refuse(QuorvaneTransferError::invalidRelationships);

    QSet<QString> artworkIds;
    artworkIds.reserve(n);
    for (const PackagedArtwork& artwork : artworks)
        artworkIds.insert(artwork.id);

    QHash<QString, qint64> orderByArtworkId;
    orderByArtworkId.reserve(n);
    // A repeated artwork id overwrites its earlier order, which leaves the map smaller; the size
    // comparison below depends on that.
    for (const ProjectArtwork& record : records)
        orderByArtworkId.insert(record.artworkId, record.order);
    // Equal counts, every record's id among the artworks' and as many distinct ids as
    // artworks: the two sets are equal.
    if (orderByArtworkId.size() != artworkIds.size())
        refuse(QuorvaneTransferError::invalidRelationships);
    for (auto it = orderByArtworkId.cbegin(); it != orderByArtworkId.cend(); ++it) {
        if (!artworkIds.contains(it.key()))
            refuse(QuorvaneTransferError::invalidRelationships);
    }

    // n distinct values from 0 to n-1 use each position once. For three records 2, 0, 1 passes,
    // while 0, 2, 2 leaves a set of two and is refused.
    QSet<qint64> orders;
    orders.reserve(n);
    for (const ProjectArtwork& record : records) {
        if (record.order < 0 || record.order >= n)
            refuse(QuorvaneTransferError::invalidRelationships);
        orders.insert(record.order);
    }
    if (orders.size() != n)
        refuse(QuorvaneTransferError::invalidRelationships);

    for (const ProjectArtwork& record : records) {
        if (record.projectId != projectId)
            refuse(QuorvaneTransferError::invalidRelationships);
    }

    // Done last, so that refused records leave the artworks unchanged.
    for (PackagedArtwork& artwork : artworks)
        artwork.sortIndex = orderByArtworkId.value(artwork.id);
}

void QuorvaneTransferService::validateProjectData(const ProjectDataFileV1& data,
                                                  const QList<PackagedArtwork>& artworks) const
{
    // The limits come first, before any set is sized by these lists.
    if (data.documents.size() > maximumDocumentCount || data.documentArtworkLinks.size() > maximumLinkCount)
        refuse(QuorvaneTransferError::dataTooLarge);

    QSet<QString> documentIds;
    documentIds.reserve(data.documents.size());
    for (const Document& document : data.documents) {
        if (!isSafeIdentifier(document.id) || !isSafeIdentifier(document.projectId))
            refuse(QuorvaneTransferError::unsafeIdentifier);
        if (documentIds.contains(document.id))
            refuse(QuorvaneTransferError::duplicateIdentifier);
        documentIds.insert(document.id);
    }

    QSet<QString> artworkIds;
    artworkIds.reserve(artworks.size());
    for (const PackagedArtwork& artwork : artworks)
        artworkIds.insert(artwork.id);

    QSet<QString> linkIds;
    linkIds.reserve(data.documentArtworkLinks.size());
    // Positions are unique within one document only: two documents may both have a position 0, and
    // gaps are accepted.
    QHash<QString, QSet<qint64>> positionsByDocument;
    for (const DocumentArtworkLink& link : data.documentArtworkLinks) {
        if (!isSafeIdentifier(link.id) || !documentIds.contains(link.documentId)
            || !artworkIds.contains(link.artworkId) || link.position < 0)
            refuse(QuorvaneTransferError::invalidRelationships);
        if (linkIds.contains(link.id))
            refuse(QuorvaneTransferError::duplicateIdentifier);
        linkIds.insert(link.id);
        QSet<qint64>& positions = positionsByDocument[link.documentId];
        if (positions.contains(link.position))
            refuse(QuorvaneTransferError::duplicateIdentifier);
        positions.insert(link.position);
    }
}

void QuorvaneTransferService::validateLabelOverrides(const QList<LabelOverrideDataFileV1Entry>& entries) const
{
    if (entries.size() > maximumLabelOverrideCount)
        refuse(QuorvaneTransferError::dataTooLarge);

    QSet<QString> seen;
    seen.reserve(entries.size());
    for (const LabelOverrideDataFileV1Entry& entry : entries) {
        // The trimmed copies serve the checks, so "en" and " en" count as the same locale; the
        // entries keep their text. The value is measured untrimmed and may be empty.
        const QString scope = entry.scope.trimmed();
        const QString locale = entry.locale.trimmed();
        const QString key = entry.key.trimmed();
        if (!hasCharactersBetween(scope, 1, 80) || !hasCharactersBetween(locale, 1, 32)
            || !hasCharactersBetween(key, 1, 160) || !hasAtMostCharacters(entry.value, 20000))
            refuse(QuorvaneTransferError::invalidLabelOverrides);
        // The separator keeps "ab" with "c" apart from "a" with "bc".
        const QString combination = scope + QChar(0x1F) + locale + QChar(0x1F) + key;
        if (seen.contains(combination))
            refuse(QuorvaneTransferError::duplicateIdentifier);
        seen.insert(combination);
    }
}

}  // namespace quorvane
