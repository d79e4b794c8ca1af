#pragma once

// The long-text editor: a plain text view bound both ways to its owner's text. What the
// user types is cleaned where it was typed, at once, as part of the typing's undo step; the
// text shown goes out through `textEdited`. An undo or a redo restores what was shown before
// and is not cleaned again. The owner hands the stored text back with `setBoundText`: a text
// handed back in the same turn as the user's change (the store cutting it at its limit) is
// applied in the next turn as part of the user's undo step; any other text starts a new undo
// history, keeping the caret or selection where the text around it stays.

#include "ui/kit/MultilineEditor.h"

#include <optional>

namespace quorvane {

class PlatformTextEditor : public TypedTextEdit {
    Q_OBJECT

public:
    explicit PlatformTextEditor(QWidget* parent = nullptr);

    // The owner's text. Replaces the shown text when it differs, unless the user's own
    // change is being applied this turn (then it is applied in the next turn).
    void setBoundText(const QString& text);
    // The shown text now stands for another record (another project, a reuse, a detach):
    // what was typed before can no longer be undone.
    void startNewHistory();
    // Inter at `pixelSize`, the text colour and the colour of the card beneath; equal values
    // are not set again.
    void setTextStyle(int pixelSize, const QColor& color, const QColor& background);

    // True from a user change until the next turn of the event loop.
    bool isApplyingUserEdit() const { return m_applyingUserEdit; }

Q_SIGNALS:
    // The whole text after each change the user made.
    void textEdited(const QString& text);
    // True at once when editing begins, false one turn after it ends.
    void editingFocusChanged(bool focused);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void userChanged();
    // Shows `text`; `answersUserEdit` when it is the owner's answer to the user's change.
    void replaceText(const QString& text, bool answersUserEdit);

    bool m_settingText = false;
    bool m_applyingUserEdit = false;
    std::optional<QString> m_deferredBound;  // handed back while the user's change was applied
    int m_pixelSize = 0;
    QColor m_color;
    QColor m_background;
};

}  // namespace quorvane
