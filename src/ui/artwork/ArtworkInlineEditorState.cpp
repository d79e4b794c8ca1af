/*
 * Tracks an edit as two separate things: editingFieldID, the field that is open, and
 * focusedFieldID with isArtworkTextFocused, the control that should hold the keyboard. Events
 * enter through the public handlers, which finalize changed dimensions where needed and pass the
 * new field to setEditingFieldID. That records the transition, tells the host, then derives the
 * focus for the new field. The two parts can differ: an open numeric field normally leaves
 * focusedFieldID empty. Steps that must wait go through the host's scheduler.
 */
#include "ui/artwork/ArtworkInlineEditorState.h"

#include "ui/artwork/ArtworkFields.h"

namespace quorvane {

QString toRaw(ArtworkQuickEditTarget target)
{
    switch (target) {
    case ArtworkQuickEditTarget::title:
        return QStringLiteral("title");
    case ArtworkQuickEditTarget::medium:
        return QStringLiteral("medium");
    case ArtworkQuickEditTarget::dimensions:
        return QStringLiteral("dimensions");
    case ArtworkQuickEditTarget::year:
        return QStringLiteral("year");
    case ArtworkQuickEditTarget::text:
        return QStringLiteral("text");
    }
    return {};
}

std::optional<ArtworkQuickEditTarget> artworkQuickEditTargetFromRaw(const QString& raw)
{
    // Parsing compares against toRaw, so both directions share one spelling. A new enum value has
    // to be added to this list as well, or its text is not recognized and gives nullopt.
    for (auto target : {ArtworkQuickEditTarget::title, ArtworkQuickEditTarget::medium,
                        ArtworkQuickEditTarget::dimensions, ArtworkQuickEditTarget::year, ArtworkQuickEditTarget::text}) {
        if (toRaw(target) == raw)
            return target;
    }
    return std::nullopt;
}

QHash<QString, QString> inlineFieldValues(const Artwork& artwork)
{
    return artworkfields::values(artwork);
}

const QStringList& ArtworkInlineEditorState::dimensionFieldIDs()
{
    return artworkfields::dimensionIDs();
}

const QStringList& ArtworkInlineEditorState::numericFieldIDs()
{
    // Built once, on the first call, from the field table; later calls return the same list.
    static const QStringList ids = [] {
        QStringList out;
        for (const artworkfields::Field& f : artworkfields::fields()) {
            if (f.numeric)
                out.append(QString::fromLatin1(f.id));
        }
        return out;
    }();
    return ids;
}

void ArtworkInlineEditorState::start(const Artwork& artwork)
{
    values = inlineFieldValues(artwork);
    // Assigned directly, so no focus is derived here. In the stacked style without autofocus,
    // handleAppear focuses the forced field later.
    editingFieldID = forcedInitialFieldID;
    dirtyFieldIDs.clear();
    focusedFieldID.reset();
    isArtworkTextFocused = false;
}

void ArtworkInlineEditorState::reseed(const Artwork& artwork)
{
    // The dirty marks survive, so a dimension typed before the reseed is still finalized when its
    // field is left.
    values = inlineFieldValues(artwork);
}

void ArtworkInlineEditorState::write(const QString& id, const QString& text)
{
    const QString old = values.value(id);
    // Stored before onChange runs, so a host that reads the state from its callback already finds
    // the new text.
    values.insert(id, text);
    if (text == old)
        return;
    dirtyFieldIDs.insert(id);
    if (onChange)
        onChange(id, text);
}

bool ArtworkInlineEditorState::isDimensionDirty() const
{
    for (const QString& id : dimensionFieldIDs()) {
        if (dirtyFieldIDs.contains(id))
            return true;
    }
    return false;
}

void ArtworkInlineEditorState::commitDirtyDimensions(const std::optional<QString>& id)
{
    // The id names the field being left. Leaving one dimension finalizes all of them together if
    // at least one is marked; leaving another kind of field does nothing, even with marks present.
    if (!id || !dimensionFieldIDs().contains(*id) || !isDimensionDirty())
        return;
    if (onCommitDimensions)
        onCommitDimensions();
    // Cleared after the callback, so dimension texts written back through write() while it runs do
    // not stay marked and cause a second finalize.
    for (const QString& each : dimensionFieldIDs())
        dirtyFieldIDs.remove(each);
}

void ArtworkInlineEditorState::applyFocus(const QString& id)
{
    if (id == QLatin1String("artworkText"))
        isArtworkTextFocused = true;
    else
        focusedFieldID = id;
}

void ArtworkInlineEditorState::later(int ms, std::function<void()> step)
{
    // Without a scheduler the step is dropped, not run at once.
    if (schedule)
        schedule(ms, std::move(step));
}

void ArtworkInlineEditorState::setEditingFieldID(const std::optional<QString>& id, Transition transition)
{
    // Recorded even when the field stays the same, and before the host hears of the change.
    lastTransition = transition;
    if (editingFieldID == id)
        return;
    editingFieldID = id;
    handleEditingFieldChange(id);
}

void ArtworkInlineEditorState::commitInlineField(const QString& id)
{
    commitDirtyDimensions(id);
    // Cleared here as well because setEditingFieldID returns early when no field was open, and
    // would then leave the focus as it was.
    focusedFieldID.reset();
    isArtworkTextFocused = false;
    setEditingFieldID(std::nullopt, Transition::commit);
}

void ArtworkInlineEditorState::handleFieldTap(const QString& id)
{
    // A second tap on the open field closes it in the wrapped style; in the stacked style it gives
    // the keyboard back to it.
    if (editingFieldID == id) {
        if (layoutStyle == LayoutStyle::wrapped)
            commitInlineField(id);
        else
            applyFocus(id);
        return;
    }
    // Has to come before the switch: afterwards editingFieldID names the new field and the changed
    // dimension would be missed.
    commitDirtyDimensions(editingFieldID);
    setEditingFieldID(id, Transition::none);
}

void ArtworkInlineEditorState::handleArtworkTextRowTap()
{
    if (editingFieldID == QLatin1String("artworkText")) {
        isArtworkTextFocused = true;
        return;
    }
    commitDirtyDimensions(editingFieldID);
    setEditingFieldID(QStringLiteral("artworkText"), Transition::none);
}

void ArtworkInlineEditorState::handleBackgroundTap()
{
    commitDirtyDimensions(editingFieldID);
    focusedFieldID.reset();
    isArtworkTextFocused = false;
    setEditingFieldID(std::nullopt, Transition::none);
}

void ArtworkInlineEditorState::handleKeyboardClose()
{
    focusedFieldID.reset();
    isArtworkTextFocused = false;
    commitDirtyDimensions(editingFieldID);
    setEditingFieldID(std::nullopt, Transition::none);
}

void ArtworkInlineEditorState::handleCollapseRequest()
{
    focusedFieldID.reset();
    isArtworkTextFocused = false;
    commitDirtyDimensions(editingFieldID);
    setEditingFieldID(std::nullopt, Transition::collapse);
}

void ArtworkInlineEditorState::handleEditingFieldChange(const std::optional<QString>& id)
{
    // The host is called before the focus is updated, so inside this callback the focus members
    // still describe the previous field.
    if (onActiveFieldChange)
        onActiveFieldChange(id);
    if (!id) {
        isArtworkTextFocused = false;
        focusedFieldID.reset();
        return;
    }
    if (*id == QLatin1String("artworkText")) {
        focusedFieldID.reset();
        isArtworkTextFocused = true;
        return;
    }
    isArtworkTextFocused = false;
    // Numeric fields get no focus id here; they take the keyboard through
    // shouldBecomeFirstResponder, which looks at editingFieldID.
    focusedFieldID = numericFieldIDs().contains(*id) ? std::nullopt : id;
    if (layoutStyle != LayoutStyle::stacked)
        return;
    const QString field = *id;
    // Asks for the focus again after the delay. If the user goes from title to medium within 180
    // ms, the step for title finds another field open and does nothing.
    later(kRefocusDelayMs, [this, field] {
        if (editingFieldID == field && !isArtworkTextFocused && !numericFieldIDs().contains(field))
            focusedFieldID = field;
    });
}

void ArtworkInlineEditorState::handleAppear()
{
    if (autofocus) {
        // A field that is already open, such as a forced one, wins over autofocus.
        if (editingFieldID)
            return;
        const QString id = initialFieldID();
        setEditingFieldID(id, Transition::none);
        later(0, [this, id] { applyFocus(id); });
        return;
    }
    if (layoutStyle == LayoutStyle::stacked && forcedInitialFieldID && editingFieldID == forcedInitialFieldID) {
        const QString forced = *forcedInitialFieldID;
        // start() opened this field without focus; it gets it here unless the user has moved on
        // during the 200 ms.
        later(kForcedFocusDelayMs, [this, forced] {
            if (editingFieldID == forced)
                applyFocus(forced);
        });
    }
}

void ArtworkInlineEditorState::beginNumericEditing(const QString& id)
{
    if (editingFieldID != id)
        setEditingFieldID(id, Transition::none);
}

void ArtworkInlineEditorState::endNumericEditing(const QString& id)
{
    // The end of one field can arrive after another has taken the focus; the comparison keeps that
    // newer focus.
    if (focusedFieldID == id)
        focusedFieldID.reset();
}

QString ArtworkInlineEditorState::initialFieldID() const
{
    if (forcedInitialFieldID)
        return *forcedInitialFieldID;
    // The forms' order, then the long text where the layout shows it.
    for (const QString& id : artworkfields::formOrder()) {
        // The first blank field is chosen, and a value of spaces counts as blank.
        if (values.value(id).trimmed().isEmpty())
            return id;
    }
    for (const artworkfields::Field& f : artworkfields::fields()) {
        const QString id = QString::fromLatin1(f.id);
        if (f.multiline && layoutMode == ArtworkLayoutMode::artworkText && values.value(id).trimmed().isEmpty())
            return id;
    }
    // Everything is filled, so the first field of the table is used; the table must not be empty.
    return QString::fromLatin1(artworkfields::fields().front().id);
}

std::optional<ArtworkQuickEditTarget> ArtworkInlineEditorState::groupOf(const QString& id)
{
    if (const artworkfields::Field* f = artworkfields::find(id))
        return f->group;
    return std::nullopt;
}

std::optional<ArtworkQuickEditTarget> ArtworkInlineEditorState::activeGroup() const
{
    if (layoutStyle == LayoutStyle::wrapped || !editingFieldID)
        return std::nullopt;
    return groupOf(*editingFieldID);
}

bool ArtworkInlineEditorState::isNumericFieldActive() const
{
    // The focused field decides; the open one is the fallback, needed for numeric fields that have
    // no focus id.
    const std::optional<QString> id = focusedFieldID ? focusedFieldID : editingFieldID;
    return id && numericFieldIDs().contains(*id);
}

bool ArtworkInlineEditorState::shouldBecomeFirstResponder(const QString& id) const
{
    return editingFieldID == id && !isArtworkTextFocused;
}

bool ArtworkInlineEditorState::showsArtworkTextSection() const
{
    if (layoutMode != ArtworkLayoutMode::artworkText)
        return false;
    const auto group = activeGroup();
    return layoutStyle == LayoutStyle::wrapped || !group || *group == ArtworkQuickEditTarget::text;
}

bool ArtworkInlineEditorState::isCentred(const QString& id) const
{
    return layoutStyle == LayoutStyle::stacked && dimensionFieldIDs().contains(id);
}

QString ArtworkInlineEditorState::displayValue(const QString& id, const QString& optionalText, bool* placeholder) const
{
    const QString trimmed = values.value(id).trimmed();
    if (placeholder)
        *placeholder = trimmed.isEmpty();
    if (!trimmed.isEmpty())
        return trimmed;
    // An empty depth shows the caller's optional text, any other empty field a dash.
    return id == QLatin1String("artworkDepth") ? optionalText : QStringLiteral("\u2014");
}

}  // namespace quorvane
