/*
 * Turns an instant into date text for a language with ICU's C API. Both public functions work
 * alike: they look up the language's formatter in a map of their own, make it on first use and
 * hand it to format. Failures travel as null formatters or a failed status and come out as an
 * empty string.
 */
#include "workspace/ShellDates.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <map>
#include <memory>

namespace quorvane {

namespace {

struct DateFormatCloser {
    void operator()(UDateFormat* f) const { udat_close(f); }
};
using DateFormat = std::unique_ptr<UDateFormat, DateFormatCloser>;

struct PatternGeneratorCloser {
    void operator()(UDateTimePatternGenerator* g) const { udatpg_close(g); }
};

QString format(UDateFormat* formatter, Instant date)
{
    if (!formatter)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[256];
    // ICU counts milliseconds where Instant gives seconds, so 1.5 becomes 1500. A text too long
    // for the buffer sets a failing status and yields an empty string, not a cut one.
    const int32_t length =
        udat_format(formatter, UDate(date.secondsSince1970() * 1000.0), buffer, 256, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

// Opening a formatter loads the language's ICU data, which takes milliseconds; the
// workspace shows a few dates in one language, so each formatter is made once per thread.
UDateFormat* cachedFormat(std::map<QString, DateFormat>& formats, const QString& language,
                          DateFormat (*make)(const QByteArray& locale))
{
    auto found = formats.find(language);
    // A formatter that failed to open is stored too, as null, so its language keeps giving empty
    // text on this thread without another attempt.
    if (found == formats.end())
        found = formats.emplace(language, make(language.toUtf8())).first;
    return found->second.get();
}

DateFormat makeProjectDateFormat(const QByteArray& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorCloser> generator(
        udatpg_open(locale.constData(), &status));
    if (U_FAILURE(status))
        return {};
    const std::u16string skeleton = u"MMMMdyyyy";
    UChar pattern[128];
    const int32_t patternLength =
        udatpg_getBestPattern(generator.get(), reinterpret_cast<const UChar*>(skeleton.data()),
                              int32_t(skeleton.size()), pattern, 128, &status);
    if (U_FAILURE(status))
        return {};
    // With UDAT_PATTERN as both styles ICU takes the pattern passed in; the null zone id selects
    // the default time zone.
    DateFormat formatter(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), nullptr, -1, pattern, patternLength, &status));
    return U_SUCCESS(status) ? std::move(formatter) : DateFormat();
}

DateFormat makeDateLineFormat(const QByteArray& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // udat_open takes the time style first, then the date style.
    DateFormat formatter(udat_open(UDAT_SHORT, UDAT_MEDIUM, locale.constData(), nullptr, -1, nullptr, 0, &status));
    return U_SUCCESS(status) ? std::move(formatter) : DateFormat();
}

}  // namespace

QString formattedProjectDate(Instant date, const QString& language)
{
    thread_local std::map<QString, DateFormat> formats;
    return format(cachedFormat(formats, language, makeProjectDateFormat), date);
}

QString projectDateLine(Instant date, const QString& language)
{
    thread_local std::map<QString, DateFormat> formats;
    return format(cachedFormat(formats, language, makeDateLineFormat), date);
}

}  // namespace quorvane
