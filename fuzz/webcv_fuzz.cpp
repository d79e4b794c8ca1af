// libFuzzer target for the web CV reader and planner: any bytes must end either in a
// WebCVImportError or in a plan that keeps its invariants.
#include "webcv/WebCVImportPlanning.h"
#include "webcv/WebCVReader.h"
#include "webcv/WebCVTextNormalization.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace quorvane;

namespace {

// Unlike assert, this also works in builds with NDEBUG. libFuzzer reports the abort as a crash and
// keeps the input.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The closed list of codes a plan may carry. A code added to the planner has to be added here too,
// or the first input that produces it aborts the run.
const QSet<QString>& issueCodes()
{
    static const QSet<QString> codes = {
        "transportNotImported", "unknownEnvelopeBusinessField", "unknownBusinessField", "existingZipcodePreserved",
        "expectedString", "textTooLong", "lossyNormalization", "websiteWouldLoseContent", "invalidBirthYear",
        "invalidNameDisplayMode", "normalizedTextTooLong", "unstableNormalization", "normalizationPreview",
        "nativeIDsGenerated"};
    return codes;
}

void fuzzPlan(const QByteArray& data)
{
    ArtistDetails current;
    current.zipcode = "1000";
    WebCVImportPlan plan;
    try {
        // Everything but `data` is constant, so a failing input fails again when it is replayed.
        plan = makeWebCVImportPlan(data, current, CVData{}, 2025);
    } catch (const WebCVImportError&) {
        // Refusing the input is a valid end. Any other exception leaves the function and counts as
        // a crash.
        return;
    }
    check(plan.currentDetails == current);
    // Emptiness is tested first because last() needs an element. Each plan must close with this
    // code.
    check(!plan.issues.isEmpty() && plan.issues.last().code == "nativeIDsGenerated");
    for (const auto& issue : plan.issues)
        check(issueCodes().contains(issue.code));
    // Keep and keep is always a valid selection; a replace passes exactly when allowed.
    check(!plan.selection(WebCVImportChoice::keep, WebCVImportChoice::keep).replacesIdentity);
    // Checks the rule from both sides: if the selection is accepted, both parts must be
    // replaceable; if it is refused, at least one must not be.
    try {
        plan.selection(WebCVImportChoice::replace, WebCVImportChoice::replace);
        check(plan.canReplaceIdentity() && plan.canReplaceCV());
    } catch (const WebCVImportError& e) {
        check(e.kind() == WebCVImportError::Kind::incompatibleSelection);
        check(!plan.canReplaceIdentity() || !plan.canReplaceCV());
    }
    // A replaceable plan proposes only stable text within its limits.
    if (plan.canReplaceIdentity()) {
        check(webCVCharacterCount(plan.proposedDetails.firstName) <= 120);
        // Normalising the proposed address a second time must change nothing.
        check(webCVPlainText(plan.proposedDetails.address, true) == plan.proposedDetails.address);
    }
}

// Checks the text helpers on their own. fromUtf8 puts replacement characters in place of invalid
// bytes, so any input yields a text.
void fuzzText(const QByteArray& data)
{
    const QString text = QString::fromUtf8(data);
    // Single-line text may hold no line feed at all; multiline text may hold two in a row, one
    // blank line, but not three.
    for (bool multiline : {false, true}) {
        const QString plain = webCVPlainText(text, multiline);
        check(!plain.contains(QLatin1Char('\r')));
        if (!multiline)
            check(!plain.contains(QLatin1Char('\n')));
        else
            check(!plain.contains(QLatin1String("\n\n\n")));
    }
    // The results of this and the three calls at the end are dropped: they only have to return.
    webCVIsLossy(text);
    const QString host = webCVWebsiteHost(text);
    check(!host.contains(QLatin1Char('/')));
    webCVWebsiteWouldLoseContent(text);
    webCVFieldLimit(text);
    isASCIIDigits(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    fuzzPlan(data);
    // Longer inputs go through the planner only.
    if (size <= 4096)
        fuzzText(data);
    return 0;
}
