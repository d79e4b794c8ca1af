/*
 * Turns a save section into its raw string and back; the reverse lookup tries the sections of the
 * full list against the forward mapping, so each spelling is written once.
 */
#include "storage/SaveSection.h"

namespace quorvane {

QString toRaw(SaveSection value)
{
    switch (value) {
    case SaveSection::artworks: return QStringLiteral("artworks");
    case SaveSection::bio: return QStringLiteral("bio");
    case SaveSection::statement: return QStringLiteral("statement");
    case SaveSection::cv: return QStringLiteral("cv");
    case SaveSection::details: return QStringLiteral("details");
    case SaveSection::projectStatement: return QStringLiteral("project_statement");
    }
    // A value that no case names gives a null string.
    return {};
}

// A section left out here is not found by fromRaw, even when toRaw has a case for it.
template <> QList<SaveSection> allCases<SaveSection>()
{
    return {SaveSection::artworks, SaveSection::bio,     SaveSection::statement,
            SaveSection::cv,       SaveSection::details, SaveSection::projectStatement};
}

template <> std::optional<SaveSection> fromRaw<SaveSection>(const QString& raw)
{
    for (SaveSection s : allCases<SaveSection>()) {
        if (toRaw(s) == raw)
            return s;
    }
    // The comparison is exact: "cv" is found, "CV" gives nullopt.
    return std::nullopt;
}

}  // namespace quorvane
