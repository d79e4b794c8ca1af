#pragma once

// The inline artwork editor's rules without widgets: which field is edited, which control
// holds the keyboard, the values and when the dimensions are finalized. The widget feeds
// it events and draws what it says; tests drive it as a table of events.

#include "model/Artwork.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvane {

// The sheet's five field groups.
enum class ArtworkQuickEditTarget { title, medium, dimensions, year, text };
QString toRaw(ArtworkQuickEditTarget target);
std::optional<ArtworkQuickEditTarget> artworkQuickEditTargetFromRaw(const QString& raw);

// The artwork's seven texts by inline field id, verbatim.
QHash<QString, QString> inlineFieldValues(const Artwork& artwork);

class ArtworkInlineEditorState {
public:
    enum class LayoutStyle { wrapped, stacked };
    // How the end of editing is animated (the widget maps these to its springs).
    enum class Transition { none, commit, collapse };

    static const QStringList& dimensionFieldIDs();
    static const QStringList& numericFieldIDs();
    static constexpr int kRefocusDelayMs = 180;
    static constexpr int kForcedFocusDelayMs = 200;

    // Inputs.
    LayoutStyle layoutStyle = LayoutStyle::stacked;
    ArtworkLayoutMode layoutMode = ArtworkLayoutMode::artwork;
    bool autofocus = false;
    std::optional<QString> forcedInitialFieldID;

    // Callbacks to the host.
    std::function<void(const std::optional<QString>&)> onActiveFieldChange;
    std::function<void(const QString& id, const QString& text)> onChange;
    std::function<void()> onCommitDimensions;
    // Main-queue steps: `ms` later (0 = after the current update).
    std::function<void(int ms, std::function<void()>)> schedule;

    // State.
    QHash<QString, QString> values;
    std::optional<QString> editingFieldID;
    QSet<QString> dirtyFieldIDs;
    std::optional<QString> focusedFieldID;
    bool isArtworkTextFocused = false;
    Transition lastTransition = Transition::none;

    // Starts with the artwork's values and the forced field edited (not reported).
    void start(const Artwork& artwork);
    // The artwork's texts changed: values again, nothing else.
    void reseed(const Artwork& artwork);

    // The text binding: stores the text; a changed text marks the field and goes to onChange.
    void write(const QString& id, const QString& text);
    QString value(const QString& id) const { return values.value(id); }

    // Events.
    void commitInlineField(const QString& id);     // Return, Done
    void handleFieldTap(const QString& id);
    void handleArtworkTextRowTap();
    void handleBackgroundTap();
    void handleKeyboardClose();
    void handleCollapseRequest();
    void handleAppear();
    void beginNumericEditing(const QString& id);
    void endNumericEditing(const QString& id);
    // The keyboard moved to (or away from) a one-line field or the text editor.
    void setFocusedFieldID(const std::optional<QString>& id) { focusedFieldID = id; }
    void setArtworkTextFocused(bool focused) { isArtworkTextFocused = focused; }

    // Derived.
    bool isDimensionDirty() const;
    QString initialFieldID() const;
    // The shown group in the stacked style (none: every group).
    std::optional<ArtworkQuickEditTarget> activeGroup() const;
    bool isNumericFieldActive() const;
    bool shouldBecomeFirstResponder(const QString& id) const;
    bool showsArtworkTextSection() const;
    bool isCentred(const QString& id) const;
    // The shown text of a field not edited; `placeholder` tells whether it stands in for nothing.
    QString displayValue(const QString& id, const QString& optionalText, bool* placeholder = nullptr) const;
    static std::optional<ArtworkQuickEditTarget> groupOf(const QString& id);

private:
    void setEditingFieldID(const std::optional<QString>& id, Transition transition);
    void handleEditingFieldChange(const std::optional<QString>& id);
    void commitDirtyDimensions(const std::optional<QString>& id);
    void applyFocus(const QString& id);
    void later(int ms, std::function<void()> step);
};

}  // namespace quorvane
