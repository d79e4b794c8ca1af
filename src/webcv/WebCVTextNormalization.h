#pragma once

#include <QString>

namespace quorvane {

// Markup-free text: tags, script and style elements, five entities, control and
// format characters and odd line breaks dealt with; one line unless `multiline`.
QString webCVPlainText(const QString& text, bool multiline);

// True when normalizing would drop content (a tag or an invisible character), not
// merely reformat it.
bool webCVIsLossy(const QString& text);

// A web address reduced to what the project stores: no scheme, no leading slashes,
// nothing from the first "/" on.
QString webCVWebsiteHost(const QString& text);

// True when webCVWebsiteHost would cut a path away (a lone trailing "/" included).
bool webCVWebsiteWouldLoseContent(const QString& text);

struct WebCVFieldLimit {
    int maximumLength = 500;
    bool multiline = true;

    bool operator==(const WebCVFieldLimit&) const = default;
};

// Length limit and line mode of a CV entry field, chosen from its identifier.
WebCVFieldLimit webCVFieldLimit(const QString& fieldID);

// Every character is one of the ASCII digits "0" to "9"; true for the empty text.
bool isASCIIDigits(const QString& text);

// A character cleaned text drops, tab and line breaks aside as each rule says: a control or
// format character, but for the joiners (U+200C, U+200D), which are part of an emoji
// sequence and of Persian and Indic spelling.
bool isControlOrFormat(char32_t scalar);

// User-perceived characters (extended grapheme clusters): the unit of every limit.
int webCVCharacterCount(const QString& text);

}  // namespace quorvane
