/*
 * Gives import groups their raw text and back, builds the error values of an import, and decides
 * what a finished plan may write. A plan carries the issues found in the file, and one blocking
 * issue is enough to refuse replacing the group it belongs to. selection() turns that refusal into
 * an exception, or pairs the current or proposed data with a flag for each group.
 */
#include "webcv/WebCVImportModel.h"

namespace quorvane {

QString toRaw(WebCVImportGroup group)
{
    switch (group) {
    case WebCVImportGroup::identity: return QStringLiteral("identity");
    case WebCVImportGroup::cv: return QStringLiteral("cv");
    case WebCVImportGroup::transport: return QStringLiteral("transport");
    }
    return {};
}

template <>
QList<WebCVImportGroup> allCases<WebCVImportGroup>()
{
    return {WebCVImportGroup::identity, WebCVImportGroup::cv, WebCVImportGroup::transport};
}

template <>
std::optional<WebCVImportGroup> fromRaw<WebCVImportGroup>(const QString& raw)
{
    // Matching through toRaw keeps both directions in step; a group left out of allCases would
    // have a raw text that cannot be read back.
    for (auto group : allCases<WebCVImportGroup>()) {
        if (toRaw(group) == raw)
            return group;
    }
    return std::nullopt;
}

namespace {

const char* kindName(WebCVImportError::Kind kind)
{
    switch (kind) {
    case WebCVImportError::Kind::duplicateKey: return "duplicateKey";
    case WebCVImportError::Kind::invalidEnvelope: return "invalidEnvelope";
    case WebCVImportError::Kind::tooLarge: return "tooLarge";
    case WebCVImportError::Kind::invalidJSON: return "invalidJSON";
    case WebCVImportError::Kind::tooDeep: return "tooDeep";
    case WebCVImportError::Kind::incompatibleSelection: return "incompatibleSelection";
    }
    return "";
}

bool hasPayload(WebCVImportError::Kind kind)
{
    return kind == WebCVImportError::Kind::duplicateKey || kind == WebCVImportError::Kind::invalidEnvelope;
}

bool blocks(const QList<WebCVImportIssue>& issues, WebCVImportGroup group)
{
    for (const auto& issue : issues) {
        if (issue.group == group && issue.severity == WebCVImportIssue::Severity::blocking)
            return true;
    }
    return false;
}

}  // namespace

WebCVImportError::WebCVImportError(Kind kind, QString payload)
    : m_kind(kind)
    , m_payload(hasPayload(kind) ? std::move(payload) : QString())
{
    // Built once here so that what() can return a pointer without allocating. A duplicateKey for
    // "cv" reads "WebCVImportError.duplicateKey(cv)", while tooLarge has no parentheses.
    m_what = std::string("WebCVImportError.") + kindName(kind);
    if (!m_payload.isEmpty())
        m_what += "(" + m_payload.toStdString() + ")";
}

bool WebCVImportError::operator==(const WebCVImportError& other) const
{
    return m_kind == other.m_kind && (!hasPayload(m_kind) || m_payload == other.m_payload);
}

bool WebCVImportPlan::canReplaceIdentity() const
{
    return !blocks(issues, WebCVImportGroup::identity);
}

bool WebCVImportPlan::canReplaceCV() const
{
    return !blocks(issues, WebCVImportGroup::cv);
}

WebCVImportSelection WebCVImportPlan::selection(WebCVImportChoice identity, WebCVImportChoice cv) const
{
    const bool replacesIdentity = identity == WebCVImportChoice::replace;
    const bool replacesCV = cv == WebCVImportChoice::replace;
    // A group that is kept is not checked, so a blocked identity does not stop a replacement of
    // the CV.
    if (replacesIdentity && !canReplaceIdentity())
        throw WebCVImportError::incompatibleSelection();
    if (replacesCV && !canReplaceCV())
        throw WebCVImportError::incompatibleSelection();
    return WebCVImportSelection{
        replacesIdentity ? proposedDetails : currentDetails,
        replacesCV ? proposedCV : currentCV,
        replacesIdentity,
        replacesCV,
    };
}

}  // namespace quorvane
