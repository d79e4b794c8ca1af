#pragma once

#include "model/RecordEquality.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>

namespace quorvane {

// One CV entry: field identifier ("year", "title", "institution", ...) to text.
using CVEntry = QMap<QString, QString>;

// Every run of white space (line breaks included) becomes one blank; then both ends
// are trimmed.
QString collapseWhitespace(const QString& text);

// A line-breaking character: line feed, carriage return, vertical tab, form feed, next
// line, U+2028 or U+2029.
bool isLineBreak(QChar c);
// A one-line value as it is drawn: every line break (a carriage return and line feed being
// one), and a tab, is a space.
QString onOneLine(const QString& text);
// A text of several lines as a label shows it: every line break (a carriage return and line
// feed being one) is a line feed.
QString inLines(const QString& text);
// A one-line field's value as it is shown: on one line, without white space at its ends.
QString oneLineValue(const QString& text);

// The artist's identity, birth, contact and address. `nameDisplayMode` is free text:
// "legal", "artist" or "both"; anything else behaves as "legal".
struct ArtistDetails {
    QString firstName;
    QString lastName;
    QString artistName;
    QString nameDisplayMode = QStringLiteral("legal");
    QString address;
    QString zipcode;
    QString currentCity;
    QString country;
    QString website;
    QString email;
    QString phone;
    QString birthYear;
    QString birthPlace;
    QString birthCountry;

    // The name the screens show and the renderers draw; may be empty.
    QString displayName() const;
    // "City, Country" with empty parts left out.
    QString locationLine() const;
    // The postal address of the contact page: the street line (address, postal code and
    // city), then the country, empty lines left out. Only the address's own line breaks
    // stay; every other field is on one line.
    QStringList postalLines() const;
    // Address-and-contact lines of the cover page: the postal lines, then the e-mail,
    // website and phone, each on one line, empty ones left out.
    QStringList postalAddressLines() const;
    // The name used for export file names, from names the caller has already cleaned.
    // Chooses by `nameDisplayMode` without falling back between modes.
    QString composedName(const QString& artist, const QString& first, const QString& last) const;

    // Every field, in declared order.
    auto fields() const { return std::tie(firstName, lastName, artistName, nameDisplayMode, address, zipcode, currentCity, country, website, email, phone, birthYear, birthPlace, birthCountry); }
    bool operator==(const ArtistDetails& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// The CV: twelve sections of entries, each in the user's order.
struct CVData {
    QList<CVEntry> education;
    QList<CVEntry> soloExhibitions;
    QList<CVEntry> groupExhibitions;
    QList<CVEntry> artFairs;
    QList<CVEntry> commissions;
    QList<CVEntry> workExperiences;
    QList<CVEntry> collections;
    QList<CVEntry> grantsAwards;
    QList<CVEntry> residencies;
    QList<CVEntry> press;
    QList<CVEntry> bibliography;
    QList<CVEntry> representationEntries;

    // The CV with twelve empty sections, shared by every new snapshot.
    static const CVData& empty();

    // The twelve sections in declared order: the order fingerprints and render keys feed them.
    static constexpr std::array<QList<CVEntry> CVData::*, 12> sections()
    {
        return {&CVData::education,   &CVData::soloExhibitions, &CVData::groupExhibitions, &CVData::artFairs,
                &CVData::commissions, &CVData::workExperiences, &CVData::collections,      &CVData::grantsAwards,
                &CVData::residencies, &CVData::press,           &CVData::bibliography,     &CVData::representationEntries};
    }

    // Every field, in declared order.
    auto fields() const { return std::tie(education, soloExhibitions, groupExhibitions, artFairs, commissions, workExperiences, collections, grantsAwards, residencies, press, bibliography, representationEntries); }
    bool operator==(const CVData& other) const { return detail::recordEquals(fields(), other.fields()); }
};

// A CV with an entry in any section: one without is left out of the portfolio.
bool cvHasEntries(const CVData& cv);

}  // namespace quorvane
