#pragma once
// The artist-profile editors: the numeric field with its inline Done, the inline details
// editor and its side panel, the section's card grid, the section editor host and the
// section wizard host. They edit the home screen's working copy through a binding and hand
// the whole map back through their callbacks.

#include "ui/home/HomeModel.h"
#include "ui/kit/TypedDrafts.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class AutosaveBadge;
class HomeButton;
class StudioTopBar;
class WizardFlowView;
struct WizardConfig;

// The working copy: read and written by every editor; `changed` tells them it moved. A field
// the artist typed into keeps what was typed; every other field shows what is stored.
class DetailsValuesBinding : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const DetailsValues& values() const { return m_drafts.values(); }
    bool isTyped(const QString& key) const { return m_drafts.isTyped(key); }
    // What is stored, nothing typed: the flow opened, or a commit taken.
    void setValues(const DetailsValues& stored);
    // The artist's edit of one field.
    void setValue(const QString& key, const QString& value);
    // Every field not typed into shows `stored`, the store's values now.
    void followStored(const DetailsValues& stored);
    // What an edit carries: the typed fields, as `shown` has them.
    DetailsValues typedValues(const DetailsValues& shown) const { return m_drafts.typedValues(shown); }
Q_SIGNALS:
    void changed();

private:
    TypedDrafts m_drafts;
};

// A single-line field for numbers and phone numbers with an inline Done (the desktop
// stand-in for a keyboard accessory); Return does the same.
class DetailsNumericAccessoryTextField : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString&)> onTextChanged;  // the binding write
        std::function<void()> onBeginEditing;
        std::function<void()> onEndEditing;
        std::function<void()> onDone;
    };
    DetailsNumericAccessoryTextField(const QString& fieldId, Callbacks callbacks, QWidget* parent = nullptr);
    // The update of the view value: each part touches the field only when it differs.
    void setText(const QString& text);
    void setKeyboardType(WizardKeyboard keyboard);
    void setTextAlignment(Qt::Alignment alignment);
    void setDoneTitle(const QString& title);
    void setShouldBecomeFirstResponder(bool become);
    QLineEdit* lineEdit() const { return m_edit; }
    HomeButton* doneButton() const { return m_done; }
    WizardKeyboard keyboardType() const { return m_keyboard; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Callbacks m_callbacks;
    QLineEdit* m_edit;
    HomeButton* m_done;
    WizardKeyboard m_keyboard = WizardKeyboard::standard;
};

// Edits one field at a time: the row of the field being edited (or of the forced field,
// read-only), with a text field, the numeric field or option chips, and the Done row.
class DetailsInlineEditor : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QList<DetailsEditorField> fields;
        bool autofocus = false;
        std::optional<QString> forcedInitialFieldID;
        std::function<void()> onCommitCurrentEdit;
        std::function<void(const std::optional<QString>&)> onActiveFieldChange;
    };
    DetailsInlineEditor(AppStore& store, DetailsValuesBinding& values, Config config, QWidget* parent = nullptr);

    // The same fields in another language: the shown row takes their texts in place.
    void setFields(const QList<DetailsEditorField>& fields);
    std::optional<QString> editingFieldID() const { return m_editingFieldID; }
    std::optional<QString> focusedFieldID() const { return m_focusedFieldID; }
    void setForcedInitialFieldID(const std::optional<QString>& id);
    // The editor's actions, also reached through its controls.
    void tapRow(const QString& fieldId);
    void finishEditing();
    void closeKeyboard();
    // A change of the collapse token.
    void requestCollapse();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setEditingFieldID(const std::optional<QString>& id);
    void setFocusedFieldID(const std::optional<QString>& id);
    void rebuild();
    void refreshValues();
    const DetailsEditorField* field(const QString& id) const;
    bool usesNumericField(const DetailsEditorField& field) const;

    AppStore& m_store;
    DetailsValuesBinding& m_values;
    Config m_config;
    std::optional<QString> m_editingFieldID;
    std::optional<QString> m_focusedFieldID;
    bool m_appeared = false;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
    QPointer<QLabel> m_caption;
    QPointer<QLineEdit> m_textEdit;
    bool m_textTyped = false;  // the text field showed what the artist typed
    QPointer<DetailsNumericAccessoryTextField> m_numeric;
    QPointer<QLabel> m_valueLabel;
};

// The panel over the section grid: one editor on the field it was opened on.
class DetailsInlineSidePanel : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QList<DetailsEditorField> fields;
        std::optional<QString> initialActiveFieldID;
        std::function<void()> onCommitCurrentEdit;
        std::function<void(const std::optional<QString>&)> onActiveFieldChange;
    };
    DetailsInlineSidePanel(AppStore& store, DetailsValuesBinding& values, Config config, QWidget* parent = nullptr);
    DetailsInlineEditor* editor() const { return m_editor; }
    std::optional<QString> activeFieldID() const { return m_activeFieldID; }
    void collapse();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* m_column;
    DetailsInlineEditor* m_editor;
    std::optional<QString> m_activeFieldID;
};

// The section's fields as a grid of summary cards.
class DetailsSectionSummaryList : public QWidget {
    Q_OBJECT
public:
    DetailsSectionSummaryList(const QList<DetailsEditorField>& fields, std::function<void(const QString&)> onTapRow,
                              QWidget* parent = nullptr);
    // The same fields in another language; the values' texts follow with setValues.
    void setFields(const QList<DetailsEditorField>& fields);
    void setValues(const DetailsValues& values);
    std::optional<QString> hoveredFieldID() const { return m_hoveredFieldID; }
    void setHoveredFieldID(const std::optional<QString>& id);
    // The fill of a hovered card: white in light, a palette colour in dark (white under
    // the dark palette's light text would be unreadable).
    static QColor hoverFill();
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {300, heightForWidth(width() > 0 ? width() : 300)}; }
    QSize minimumSizeHint() const override { return {140, heightForWidth(width() > 0 ? width() : 300)}; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place(int width) const;
    QList<DetailsEditorField> m_fields;
    std::function<void(const QString&)> m_onTapRow;
    std::optional<QString> m_hoveredFieldID;
    QList<HomeButton*> m_cards;
    QList<QLabel*> m_captionLabels;
    QList<QLabel*> m_valueLabels;
};

// One section reviewed as cards and edited through the inline panel.
class ProfileSectionEditorHost : public QWidget {
    Q_OBJECT
public:
    // What the screen says in the interface language, asked again whenever that changes.
    struct Texts {
        QString title;
        QList<DetailsEditorField> fields;  // the same ids and kinds in every language
        std::optional<QString> previousSectionTitle;
        std::optional<QString> nextSectionTitle;
    };
    struct Callbacks {
        std::function<void(const DetailsValues&)> onApplyValues;
        std::function<void(const DetailsValues&)> onCloseAll;
        std::function<void()> onPreviousSection;
        std::function<void()> onNextSection;
        std::function<void()> onBack;
        std::function<void()> dismiss;  // the environment's dismiss, used without onBack
    };
    ProfileSectionEditorHost(AppStore& store, std::function<Texts()> localize, DetailsValuesBinding& values,
                             Callbacks callbacks, QWidget* parent = nullptr);
    ~ProfileSectionEditorHost() override;

    bool showInlineEditor() const { return m_showInlineEditor; }
    std::optional<QString> activeInlineFieldID() const { return m_activeInlineFieldID; }
    QString navigationTitle() const;
    DetailsInlineSidePanel* panel() const { return m_panel; }
    DetailsSectionSummaryList* grid() const { return m_grid; }
    void handleBack();
    void handleCloseAll();
    void tapCard(const QString& fieldId);

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void applyCurrentValues();
    void handleActiveFieldChange(const std::optional<QString>& id);
    void setShowInlineEditor(bool show);
    void layoutPanel();
    void refreshNavigationRow();
    void followLanguage();
    void placeTitle();

    AppStore& m_store;
    std::function<Texts()> m_localize;
    Texts m_texts;
    DetailsValuesBinding& m_values;
    Callbacks m_callbacks;
    bool m_showInlineEditor = false;
    std::optional<QString> m_activeInlineFieldID;
    StudioTopBar* m_topBar;
    QLabel* m_title;
    HomeButton* m_close;
    QWidget* m_column;
    DetailsSectionSummaryList* m_grid;
    QWidget* m_navRow = nullptr;
    DetailsInlineSidePanel* m_panel = nullptr;
};

// One empty section filled step by step.
class ProfileSectionWizardHost : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const DetailsValues&)> onApplyValues;
        std::function<void(const DetailsValues&)> onSubmitAndDismiss;
        std::function<void(const DetailsValues&)> onCloseAll;
        std::function<void()> onDismiss;  // optional
        std::function<void()> dismiss;    // the environment's dismiss, used without onDismiss
    };
    // `localize` sets the wizard's title and steps in the interface language (WizardConfig::localize).
    ProfileSectionWizardHost(AppStore& store, std::function<void(WizardConfig&)> localize, DetailsValuesBinding& values,
                             Callbacks callbacks, QWidget* parent = nullptr);
    ~ProfileSectionWizardHost() override;
    WizardFlowView* wizard() const { return m_wizard; }
    void back();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void leave();
    Callbacks m_callbacks;
    DetailsValuesBinding& m_values;
    StudioTopBar* m_topBar;
    WizardFlowView* m_wizard;
};

// A details wizard shows what is stored: after each hand-over of its values, and as the
// working copy follows the store, every step the artist is not typing into.
void followWorkingCopy(WizardFlowView* wizard, DetailsValuesBinding& values);

// The badge of the studio sub-screens: visible while the details section's saved flag is set.
AutosaveBadge* makeDetailsSavedBadge(AppStore& store, QWidget* parent);

}  // namespace quorvane
