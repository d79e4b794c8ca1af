/*
 * Connects the details editors to their drafts and provides the saved badge and the numeric field
 * they use. The binding passes stored and typed values to its drafts and emits changed() when the
 * values shown may differ, so listeners are not woken for nothing. The numeric field wraps a line
 * edit and a done button and reports typing, focus and completion through optional callbacks. Its
 * setters leave the line edit alone when the text, keyboard or alignment is already the one asked
 * for.
 */
#include "ui/home/ProfileEditors.h"

#include "platform/InterfaceTime.h"
#include "store/AppStore.h"
#include "ui/home/ProfileEditorStyle.h"
#include "ui/kit/AutosaveBadge.h"
#include "ui/kit/LineFieldTyping.h"
#include "ui/kit/PanelFocus.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

namespace quorvane {

using profile_editors::accentButtonLook;
using profile_editors::hintsFor;
using profile_editors::styleLineEdit;

void DetailsValuesBinding::setValues(const DetailsValues& stored)
{
    // Also when nothing moved: the fields typed into are shown as stored now.
    const bool same = m_drafts.values() == stored && !m_drafts.anyTyped();
    // The comparison has to come before this call, which replaces the state it looks at.
    m_drafts.reset(stored);
    if (!same)
        Q_EMIT changed();
}

void DetailsValuesBinding::setValue(const QString& key, const QString& value)
{
    // A key not held yet counts as a change even when its new value is empty. The drafts are told
    // of the typing in either case.
    const bool same = m_drafts.values().contains(key) && m_drafts.value(key) == value;
    m_drafts.type(key, value);
    if (!same)
        Q_EMIT changed();
}

void DetailsValuesBinding::followStored(const DetailsValues& stored)
{
    if (m_drafts.followStored(stored))
        Q_EMIT changed();
}

AutosaveBadge* makeDetailsSavedBadge(AppStore& store, QWidget* parent)
{
    auto* badge = new AutosaveBadge(store, false, parent);
    badge->setSections({SaveSection::details});
    // A section without a flag counts as not saved, which keeps the badge hidden. The badge is the
    // connection's context, so the lambda is not called after the badge is gone.
    auto refresh = [badge, &store] { badge->setVisible(store.savedFlags().value(SaveSection::details, false)); };
    QObject::connect(&store, &AppStore::savedFlagsChanged, badge, refresh);
    // The signal reports later changes only, so the first state is set by hand.
    refresh();
    return badge;
}

// --- Numeric field ----------------------------------------------------------------------

DetailsNumericAccessoryTextField::DetailsNumericAccessoryTextField(const QString& fieldId, Callbacks callbacks,
                                                                   QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("detailsEditor.numeric.") + fieldId);
    styleLineEdit(m_edit, 17);
    m_edit->setFixedHeight(22);
    // Focus changes of the inner edit reach the callbacks through eventFilter.
    m_edit->installEventFilter(this);
    HomeButton::Look look = accentButtonLook();
    look.height = 24;
    look.box.radius = 8;
    look.fontSize = 13;
    look.padding = 10;
    m_done = new HomeButton(QString(), look, this);
    m_done->setObjectName(QStringLiteral("detailsEditor.numericDone"));
    row->addWidget(m_edit, 1);
    row->addWidget(m_done);
    connectTypedEdits(m_edit, this, [this](const QString& text) {
        if (m_callbacks.onTextChanged)
            m_callbacks.onTextChanged(text);
    });
    // Shared by the return key and the button, so both finish editing in the same way.
    auto done = [this] {
        if (m_callbacks.onDone)
            m_callbacks.onDone();
    };
    connect(m_edit, &QLineEdit::returnPressed, this, done);
    connect(m_done, &QAbstractButton::clicked, this, done);
}

void DetailsNumericAccessoryTextField::setText(const QString& text)
{
    // QLineEdit::setText moves the cursor to the end and clears the undo history, so writing back
    // the text just typed would disturb the user.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void DetailsNumericAccessoryTextField::setKeyboardType(WizardKeyboard keyboard)
{
    if (m_keyboard == keyboard)
        return;
    m_keyboard = keyboard;
    m_edit->setInputMethodHints(hintsFor(keyboard));
}

void DetailsNumericAccessoryTextField::setTextAlignment(Qt::Alignment alignment)
{
    if (m_edit->alignment() != alignment)
        m_edit->setAlignment(alignment);
}

void DetailsNumericAccessoryTextField::setDoneTitle(const QString& title)
{
    m_done->setText(title);
    m_done->setAccessibleName(title);
    // The button's width follows its title, so the row has to lay itself out again.
    m_done->updateGeometry();
}

void DetailsNumericAccessoryTextField::setShouldBecomeFirstResponder(bool become)
{
    if (become && !m_edit->hasFocus()) {
        // Focus is requested through a zero-delay call rather than at once. By then the edit may
        // be gone or already focused, so the guarded pointer and the focus are checked again.
        // Giving up focus happens immediately.
        QPointer<QLineEdit> edit = m_edit;
        interfaceTime::singleShot(0, this, [edit] {
            if (edit && !edit->hasFocus())
                focusIfShown(edit);
        });
    } else if (!become && m_edit->hasFocus()) {
        m_edit->clearFocus();
    }
}

bool DetailsNumericAccessoryTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn && m_callbacks.onBeginEditing)
            m_callbacks.onBeginEditing();
        else if (event->type() == QEvent::FocusOut && m_callbacks.onEndEditing)
            m_callbacks.onEndEditing();
    }
    // The focus events are only observed: the base class lets them through, and the edit still
    // handles them after the callback.
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvane
