#pragma once

#include <QString>

namespace quorvane {

// Every script and style element removed with its content: an opening tag "<script" or
// "<style" in any case, anything up to the first ">", then everything up to the nearest
// "</script>" or "</style>" of the same name. An opening tag without its closing tag
// stays. Linear in the length of the text.
QString withoutScriptAndStyleElements(const QString& text);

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
// sequence and of Persian and Indic spelling, and for the tags of an emoji tag sequence (a
// subdivision flag: U+1F3F4, tags, then the cancel tag U+E007F). `previous` is the scalar
// kept just before this one (0 at the start): a tag stays only right after the flag or
// after a kept tag of the same sequence.
bool isControlOrFormat(char32_t scalar, char32_t previous);

// The text without the characters isControlOrFormat drops, tab and line feed kept; a
// vertical tab, form feed or next line becomes a line feed.
QString withoutControlCharacters(const QString& text);

// U+E0020 to U+E007F, the characters that spell an emoji tag sequence.
constexpr bool isTagCharacter(char32_t scalar)
{
    return scalar >= 0xE0020 && scalar <= 0xE007F;
}

// The text with every line-breaking character (carriage return and its pair with a line
// feed, vertical tab, form feed, next line, U+2028, U+2029) made a line feed, so that a
// rule that folds or keeps line feeds does the same with each of them.
QString withLineBreaksAsLineFeeds(const QString& text);

// User-perceived characters (extended grapheme clusters): the unit of every limit.
int webCVCharacterCount(const QString& text);

}  // namespace quorvane
