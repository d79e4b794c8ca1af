// The inline details editor (one field at a time) and the side panel that holds it.

#include "ui/home/ProfileEditors.h"

#include "platform/InterfaceTime.h"
#include "store/AppStore.h"
#include "ui/home/ProfileEditorStyle.h"
#include "ui/kit/LineFieldTyping.h"
#include "ui/kit/PanelFocus.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace quorvane {

using profile_editors::accentButtonLook;
using profile_editors::hintsFor;
using profile_editors::styleLineEdit;

// --- Inline editor ------------------------------------------------------------------------

DetailsInlineEditor::DetailsInlineEditor(AppStore& store, DetailsValuesBinding& values, Config config, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_values(values)
    , m_config(std::move(config))
{
    setObjectName(QStringLiteral("detailsInlineEditor"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 2, 0, 0);
    m_layout->setSpacing(8);
    connect(&m_values, &DetailsValuesBinding::changed, this, &DetailsInlineEditor::refreshValues);
    rebuild();
}

// Returns the first field with this id, or null when there is none. The pointer leads into
// m_config.fields, so it must not be kept across setFields, which replaces that list.
const DetailsEditorField* DetailsInlineEditor::field(const QString& id) const
{
    for (const DetailsEditorField& f : m_config.fields) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

// birthYear counts as numeric by its id, whatever keyboard it asks for; other fields count only
// with the phonePad keyboard. A field with options is not numeric, even under the birthYear id.
bool DetailsInlineEditor::usesNumericField(const DetailsEditorField& f) const
{
    return !f.isOptions && (f.id == QLatin1String("birthYear") || f.keyboard == WizardKeyboard::phonePad);
}

// Changes which field is shown while none is open. The rebuild replaces the whole row, including a
// field being typed into, so an unchanged id returns early and leaves the widgets alone.
void DetailsInlineEditor::setForcedInitialFieldID(const std::optional<QString>& id)
{
    if (m_config.forcedInitialFieldID == id)
        return;
    m_config.forcedInitialFieldID = id;
    rebuild();
}

void DetailsInlineEditor::setFields(const QList<DetailsEditorField>& fields)
{
    // The row stays: a field being typed into keeps its text, caret, undo steps and focus.
    m_config.fields = fields;
    // The same choice as in rebuild: the open field first, then the forced one. It is looked up in
    // the new list, and when that list lacks the id the row stays as it was built.
    const std::optional<QString> shownId = m_editingFieldID ? m_editingFieldID : m_config.forcedInitialFieldID;
    const DetailsEditorField* f = shownId ? field(*shownId) : nullptr;
    if (!f || !m_body)
        return;
    // Finds a button by the object name rebuild gave it and skips one that the current form of the
    // row lacks, such as Done on a closed row. The search starts at m_body because a replaced body
    // may still await deletion with buttons of the same names.
    const auto retitle = [this](const QString& name, const QString& title) {
        if (auto* button = m_body->findChild<HomeButton*>(name)) {
            button->setText(title);
            button->setAccessibleName(title);
        }
    };
    retitle(QStringLiteral("field-") + f->id, f->label);
    for (const DetailsEditorOption& o : f->options)
        retitle(QStringLiteral("detailsEditor.option.") + o.id, o.title);
    retitle(QStringLiteral("detailsEditor.closeKeyboard"), uiText(m_store, QStringLiteral("works.close_keyboard")));
    retitle(QStringLiteral("detailsEditor.done"), uiText(m_store, QStringLiteral("common.done")));
    // rebuild clears these pointers and sets only those its form of the row uses, so each null
    // test also tells which form is on screen.
    if (m_caption)
        m_caption->setText(f->label.toUpper());
    if (m_valueLabel)
        m_valueLabel->setText(detailsDisplayText(*f, m_values.values()));
    if (m_textEdit)
        m_textEdit->setAccessibleName(f->label);
    if (m_numeric) {
        m_numeric->lineEdit()->setAccessibleName(f->label);
        m_numeric->setDoneTitle(uiText(m_store, QStringLiteral("common.ok")));
    }
}

// The first show opens the starting field; m_appeared keeps later shows from reopening a field the
// artist has closed. With autofocus that is the first field of the list, otherwise the forced one
// if there is one.
void DetailsInlineEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    if (m_config.autofocus && !m_editingFieldID) {
        if (!m_config.fields.isEmpty())
            setEditingFieldID(m_config.fields.first().id);
        // The zero delay asks for focus once the show event has been handled. The id is read when
        // the timer fires, so a field opened in between is the one that counts.
        interfaceTime::singleShot(0, this, [this] { setFocusedFieldID(m_editingFieldID); });
    } else if (!m_config.autofocus && m_config.forcedInitialFieldID && !m_editingFieldID) {
        const QString id = *m_config.forcedInitialFieldID;
        setEditingFieldID(id);
        // The id is copied and compared again after 200 ms, so a field that was closed or swapped
        // in the meantime gets no focus. birthYear is left out, as in setEditingFieldID.
        interfaceTime::singleShot(200, this, [this, id] {
            if (m_editingFieldID == id && id != QLatin1String("birthYear"))
                setFocusedFieldID(id);
        });
    }
}

// The single place that opens, swaps or closes a field. m_editingFieldID is set before rebuild,
// which reads it to choose between the open and the closed form. An unchanged id returns early, so
// the callback hears of real changes only.
void DetailsInlineEditor::setEditingFieldID(const std::optional<QString>& id)
{
    if (m_editingFieldID == id)
        return;
    m_editingFieldID = id;
    rebuild();
    // This runs before focus is given because the side panel's callback may call
    // setForcedInitialFieldID, which rebuilds the row once more. Focus given earlier would go to a
    // text field that is about to be replaced.
    if (m_config.onActiveFieldChange)
        m_config.onActiveFieldChange(id);
    // birthYear has no m_textEdit to focus; rebuild makes its own focus request on the numeric
    // field. Here the recorded focus is only cleared, as it is when the row closes.
    if (!id || *id == QLatin1String("birthYear")) {
        setFocusedFieldID(std::nullopt);
        return;
    }
    setFocusedFieldID(id);
    const QString n = *id;
    // A second focus request follows after 180 ms, and only if the same field is still open. After
    // a quick swap from one field to another, the first field's timer does nothing.
    interfaceTime::singleShot(180, this, [this, n] {
        if (m_editingFieldID == n)
            setFocusedFieldID(n);
    });
}

// Records the wanted field and moves the real focus only for the plain text field. For a numeric
// field or option chips m_textEdit is null, so just the record changes.
void DetailsInlineEditor::setFocusedFieldID(const std::optional<QString>& id)
{
    m_focusedFieldID = id;
    if (id && m_textEdit && m_editingFieldID == id) {
        focusIfShown(m_textEdit);
    } else if (!id && m_textEdit && m_textEdit->hasFocus()) {
        m_textEdit->clearFocus();
    }
}

// A tap on a closed row opens it. A tap on the open row must not rebuild it, so it only puts the
// focus back into a text field; option rows and birthYear ignore it, and so does an id without a
// field.
void DetailsInlineEditor::tapRow(const QString& fieldId)
{
    const DetailsEditorField* f = field(fieldId);
    if (!f)
        return;
    if (m_editingFieldID == fieldId) {
        if (!f->isOptions && fieldId != QLatin1String("birthYear"))
            setFocusedFieldID(fieldId);
        return;
    }
    setEditingFieldID(fieldId);
}

// The commit callback runs while the field still counts as open and before setEditingFieldID
// reports that none is. The typed text needs no collecting here, since each edit has already gone
// to m_values. With no field open the commit callback still runs.
void DetailsInlineEditor::finishEditing()
{
    setFocusedFieldID(std::nullopt);
    if (m_config.onCommitCurrentEdit)
        m_config.onCommitCurrentEdit();
    setEditingFieldID(std::nullopt);
}

void DetailsInlineEditor::closeKeyboard()
{
    // Done's steps; the row closes at once (the desktop has no keyboard to slide away).
    finishEditing();
}

// Closes the row without the commit callback, unlike finishEditing. Values already passed to
// m_values stay there.
void DetailsInlineEditor::requestCollapse()
{
    setFocusedFieldID(std::nullopt);
    setEditingFieldID(std::nullopt);
}

// Brings the shown row in line with m_values without replacing widgets. With no field open it
// works on the forced one, which is then the closed row.
void DetailsInlineEditor::refreshValues()
{
    const QString id = m_editingFieldID.value_or(m_config.forcedInitialFieldID.value_or(QString()));
    const DetailsEditorField* f = field(id);
    if (!f)
        return;
    const QString value = m_values.values().value(id);
    // The exchange picks the branch by the flag from before this change and keeps the new flag for
    // the next one. In the untyped branch equal text is left alone, so the artist's own letters
    // coming back do not reset the field.
    if (m_textEdit) {
        // What the artist typed comes back as stored, a step that undo takes back; a value
        // from elsewhere starts a new history.
        if (std::exchange(m_textTyped, m_values.isTyped(id)))
            showStoredText(m_textEdit, value);
        else if (m_textEdit->text() != value)
            giveFieldText(m_textEdit, value);
    }
    if (m_numeric)
        m_numeric->setText(value);
    if (m_valueLabel) {
        m_valueLabel->setText(detailsDisplayText(*f, m_values.values()));
        setTextRole(m_valueLabel, detailsValueIsEmpty(*f, m_values.values()) ? AppPalette::Role::textSecondary
                                                                              : AppPalette::Role::textPrimary,
                    detailsValueIsEmpty(*f, m_values.values()) ? 0.72 : 1.0);
    }
    if (f->isOptions) {
        for (const DetailsEditorOption& o : f->options) {
            if (auto* chip = findChild<HomeButton*>(QStringLiteral("detailsEditor.option.") + o.id)) {
                HomeButton::Look look = chip->look();
                const bool selected = m_values.values().value(id) == o.id;
                look.box = selected ? BoxStyle{AppPalette::Role::accent, 1.0, std::nullopt, 1.0, 10}
                                    : BoxStyle{std::nullopt, 1.0, AppPalette::Role::cardBorder, 1.0, 10};
                look.ink = selected ? AppPalette::Role::onAccent : AppPalette::Role::textPrimary;
                chip->setChecked(selected);
                chip->setLook(look);
            }
        }
    }
}

// Builds the body anew for the current state: a closed row with its value, option chips, a numeric
// field or a text field. With no field to show, the body stays empty.
void DetailsInlineEditor::rebuild()
{
    // Deletion is put off because rebuild often runs inside a signal of a widget in this body,
    // such as a click on Done or Return in the text field. Until then the body is hidden, so the
    // layout gives it no room.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // Cleared before anything is built: they point into the old body, and the early return below
    // would otherwise leave them leading to deleted widgets.
    m_caption = nullptr;
    m_textEdit = nullptr;
    m_numeric = nullptr;
    m_valueLabel = nullptr;
    m_body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(8);
    m_layout->addWidget(m_body);

    const std::optional<QString> shownId = m_editingFieldID ? m_editingFieldID : m_config.forcedInitialFieldID;
    const DetailsEditorField* f = shownId ? field(*shownId) : nullptr;
    if (!f)
        return;
    const bool editing = m_editingFieldID == f->id;
    // Within this method the nameDisplayMode row differs in looks only: no card fill, and a
    // larger, heavier caption.
    const bool isMode = f->id == QLatin1String("nameDisplayMode");
    const DetailsValues& values = m_values.values();

    auto* group = new QWidget(m_body);
    group->setObjectName(QStringLiteral("fieldgroup-") + f->id);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    HomeButton::Look rowLook;
    rowLook.box = BoxStyle{isMode ? std::nullopt : std::optional(AppPalette::Role::cardBackground), 1.0,
                           AppPalette::Role::cardBorder, 1.0, 0, false, true};
    rowLook.height = 0;
    rowLook.minimumHeight = 54;
    rowLook.bounce = false;
    rowLook.stretch = true;
    auto* row = new HomeButton(f->label, rowLook, group);
    row->setObjectName(QStringLiteral("field-") + f->id);
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(10, 8, 10, 8);
    rowLayout->setSpacing(4);
    m_caption = makeLabel(f->label.toUpper(), isMode ? 13 : 11, isMode ? QFont::DemiBold : QFont::Normal,
                          AppPalette::Role::textSecondary, row);
    rowLayout->addWidget(m_caption);
    // The handlers copy the id and do not hold f, which points into a list that setFields can
    // replace while the row lives on.
    const QString id = f->id;
    connect(row, &QAbstractButton::clicked, this, [this, id] { tapRow(id); });
    if (!editing) {
        const bool empty = detailsValueIsEmpty(*f, values);
        m_valueLabel = makeElidedLabel(detailsDisplayText(*f, values), 17, QFont::Normal,
                                 empty ? AppPalette::Role::textSecondary : AppPalette::Role::textPrimary, row,
                                 empty ? 0.72 : 1.0);
        rowLayout->addWidget(m_valueLabel);
    } else if (f->isOptions) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const DetailsEditorOption& o : f->options) {
            HomeButton::Look look;
            look.fontSize = 14;
            look.padding = 10;
            look.height = 34;
            auto* chip = new HomeButton(o.title, look, row);
            chip->setObjectName(QStringLiteral("detailsEditor.option.") + o.id);
            chip->setCheckable(true);
            const QString optionId = o.id;
            // Choosing an option also finishes the edit, so chips need no Done button. The value
            // is set first, so that the commit callback finds the new choice in m_values.
            connect(chip, &QAbstractButton::clicked, this, [this, id, optionId] {
                m_values.setValue(id, optionId);
                finishEditing();
            });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        rowLayout->addLayout(chips);
    } else if (usesNumericField(*f)) {
        DetailsNumericAccessoryTextField::Callbacks callbacks;
        callbacks.onTextChanged = [this, id](const QString& text) { m_values.setValue(id, text); };
        // If editing begins in this field while another id, or none, counts as open, the field is
        // opened through the usual road. For the open field nothing happens, which avoids a
        // rebuild under the caret.
        callbacks.onBeginEditing = [this, id] {
            if (m_editingFieldID != id)
                setEditingFieldID(id);
        };
        // Only this field's own record is cleared. When the focus has already been recorded for
        // another field, a late end of editing must not wipe it.
        callbacks.onEndEditing = [this, id] {
            if (m_focusedFieldID == id)
                m_focusedFieldID.reset();
        };
        callbacks.onDone = [this] { finishEditing(); };
        m_numeric = new DetailsNumericAccessoryTextField(id, callbacks, row);
        m_numeric->setText(values.value(id));
        m_numeric->setKeyboardType(f->keyboard);
        m_numeric->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_numeric->setDoneTitle(uiText(m_store, QStringLiteral("common.ok")));
        m_numeric->lineEdit()->setAccessibleName(f->label);
        setTypedCap(m_numeric->lineEdit(), artistDetailCap(id));
        rowLayout->addWidget(m_numeric);
        m_numeric->setShouldBecomeFirstResponder(true);
    } else {
        m_textEdit = new QLineEdit(row);
        m_textEdit->setObjectName(QStringLiteral("detailsEditor.input.") + id);
        m_textEdit->setAccessibleName(f->label);
        styleLineEdit(m_textEdit, 17);
        m_textEdit->setInputMethodHints(hintsFor(f->keyboard));
        // The stored text goes in before the edits are connected, so filling the field writes
        // nothing back to m_values. m_textTyped is then the starting point for the comparison in
        // refreshValues.
        m_textEdit->setText(values.value(id));
        m_textTyped = m_values.isTyped(id);
        connectTypedEdits(m_textEdit, this, [this, id](const QString& text) { m_values.setValue(id, text); });
        setTypedCap(m_textEdit, artistDetailCap(id));
        connect(m_textEdit, &QLineEdit::returnPressed, this, &DetailsInlineEditor::finishEditing);
        rowLayout->addWidget(m_textEdit);
    }
    groupLayout->addWidget(row);
    bodyLayout->addWidget(group);
    if (editing && f->isOptions)
        refreshValues();

    // Only text and numeric fields get this button row. It sits in the body below the row, outside
    // the row's own button, so its clicks do not reach tapRow.
    if (editing && !f->isOptions) {
        auto* doneRow = new QHBoxLayout;
        doneRow->setContentsMargins(0, 6, 0, 0);
        doneRow->setSpacing(8);
        HomeButton::Look closeLook;
        closeLook.leadingSymbol = QStringLiteral("keyboard.chevron.compact.down");
        closeLook.ink = AppPalette::Role::textSecondary;
        closeLook.fontSize = 13;
        closeLook.weight = QFont::Normal;
        closeLook.padding = 4;
        auto* closeKeyboardButton = new HomeButton(uiText(m_store, QStringLiteral("works.close_keyboard")), closeLook,
                                                   m_body);
        closeKeyboardButton->setObjectName(QStringLiteral("detailsEditor.closeKeyboard"));
        connect(closeKeyboardButton, &QAbstractButton::clicked, this, &DetailsInlineEditor::closeKeyboard);
        auto* done = new HomeButton(uiText(m_store, QStringLiteral("common.done")), accentButtonLook(), m_body);
        done->setObjectName(QStringLiteral("detailsEditor.done"));
        connect(done, &QAbstractButton::clicked, this, &DetailsInlineEditor::finishEditing);
        doneRow->addWidget(closeKeyboardButton);
        doneRow->addStretch(1);
        doneRow->addWidget(done);
        bodyLayout->addLayout(doneRow);
    }
}

// --- Side panel ---------------------------------------------------------------------------

DetailsInlineSidePanel::DetailsInlineSidePanel(AppStore& store, DetailsValuesBinding& values, Config config,
                                               QWidget* parent)
    : QWidget(parent)
    , m_activeFieldID(config.initialActiveFieldID)
{
    setObjectName(QStringLiteral("detailsInlinePanel"));
    auto* column = new QWidget(this);
    m_column = column;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 18, 16, 16);
    columnLayout->setSpacing(10);

    DetailsInlineEditor::Config editorConfig;
    editorConfig.fields = config.fields;
    // Without autofocus, the editor opens the forced field on its first show and asks for focus
    // 200 ms later. If the panel got no initial field, it starts with an empty body.
    editorConfig.autofocus = false;
    editorConfig.forcedInitialFieldID = m_activeFieldID;
    editorConfig.onCommitCurrentEdit = config.onCommitCurrentEdit;
    auto relay = config.onActiveFieldChange;
    // The panel remembers the last opened field and makes it the editor's forced one. A report of
    // no field changes neither, so after closing, the same row stays on screen in its closed form
    // with its value. The caller's callback hears both cases.
    editorConfig.onActiveFieldChange = [this, relay](const std::optional<QString>& id) {
        if (id) {
            m_activeFieldID = id;
            if (m_editor)
                m_editor->setForcedInitialFieldID(id);
        }
        if (relay)
            relay(id);
    };
    // The callback above tests this pointer, so it has to be null until the editor is fully
    // constructed.
    m_editor = nullptr;
    m_editor = new DetailsInlineEditor(store, values, editorConfig, column);
    columnLayout->addWidget(m_editor);
    columnLayout->addStretch(1);
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// A panel 800 wide gives the column 620 at x = 90; one 500 wide gives it the full 500 at x = 0.
void DetailsInlineSidePanel::resizeEvent(QResizeEvent*)
{
    // A column at most 620 wide, centred at the top.
    const int w = std::min(width(), 620);
    m_column->setGeometry((width() - w) / 2, 0, w, height());
}

// Goes through requestCollapse, so the caller's onCommitCurrentEdit does not run.
void DetailsInlineSidePanel::collapse()
{
    m_editor->requestCollapse();
}

void DetailsInlineSidePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::background());
}

}  // namespace quorvane
