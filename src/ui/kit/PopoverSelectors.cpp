/*
 * Each click on a trigger builds a new QMenu from the inputs held at that moment, so setters only
 * store values and an open menu keeps the rows it was built with. A value row leads through
 * choose(), which checks the value again, stores it and then emits; an action row runs its own
 * copy of the action. The menu belongs to the trigger and is tracked by a QPointer, which turns
 * null when the menu goes.
 */
#include "ui/kit/PopoverSelectors.h"

#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"

#include <QAction>
#include <QMenu>

namespace quorvane {

namespace {

QMenu* makeMenu(QWidget* trigger, QPointer<QWidget>& slot)
{
    // Clears away a menu left from an earlier click, so a trigger has one at a time; deleting null
    // does nothing.
    delete slot;
    auto* menu = new QMenu(trigger);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(kitFont(15));
    menu->setMinimumWidth(trigger->width());
    slot = menu;
    return menu;
}

// Opens `menu` under the trigger with `current` (the choice it shows) highlighted, so Up
// and Down move from it and Return keeps it.
void popUnder(QWidget* trigger, QMenu* menu, QAction* current = nullptr)
{
    menu->popup(trigger->mapToGlobal(QPoint(0, trigger->height() + 4)));
    if (current)
        menu->setActiveAction(current);
}

}  // namespace

// --- PopoverValueSelector

PopoverValueSelector::PopoverValueSelector(QWidget* parent) : SelectorTrigger(QString(), true, parent)
{
    // Calling an empty std::function throws, so these defaults make the selector usable before any
    // setter runs. The setters store what they get unchecked and must be given callable functions.
    m_displayName = [](const QVariant& v) { return v.toString(); };
    m_isOptionEnabled = [](const QVariant&) { return true; };
    m_optionIdentifier = [](const QVariant&) { return QString(); };
    connect(this, &QAbstractButton::clicked, this, &PopoverValueSelector::openMenu);
}

// Emits nothing and does not look at the options; selectionChosen comes from choose() alone.
void PopoverValueSelector::setSelection(const QVariant& value)
{
    m_selection = value;
    refreshTitle();
}

void PopoverValueSelector::setOptions(const QVariantList& options)
{
    m_options = options;
}

void PopoverValueSelector::setDisplayName(DisplayName displayName)
{
    m_displayName = std::move(displayName);
    refreshTitle();
}

void PopoverValueSelector::setUppercaseLabel(bool uppercase)
{
    m_uppercase = uppercase;
    refreshTitle();
}

void PopoverValueSelector::setOptionEnabled(Enabled isOptionEnabled)
{
    m_isOptionEnabled = std::move(isOptionEnabled);
}

void PopoverValueSelector::setOptionIdentifier(Identifier optionIdentifier)
{
    m_optionIdentifier = std::move(optionIdentifier);
}

QString PopoverValueSelector::shownName(const QVariant& value) const
{
    const QString name = m_displayName(value);
    return m_uppercase ? name.toUpper() : name;
}

void PopoverValueSelector::refreshTitle()
{
    // The trigger's size hint is measured from this text, so a new name concerns the layout as
    // well as the painting.
    setText(shownName(m_selection));
    updateGeometry();
    update();
}

QMenu* PopoverValueSelector::openMenu()
{
    QMenu* menu = makeMenu(this, m_menu);
    // Stays null when the selection is not among the options; the menu then opens with no row
    // checked or highlighted.
    QAction* current = nullptr;
    for (const QVariant& value : m_options) {
        const bool selected = value == m_selection;
        // Taken when the row is built, as the row shows it.
        const bool enabled = m_isOptionEnabled(value);
        QAction* row = menu->addAction(shownName(value));
        row->setObjectName(m_optionIdentifier(value));
        row->setEnabled(enabled);
        if (selected) {
            // Checked for assistive technologies; the check mark is the row's symbol.
            row->setCheckable(true);
            row->setChecked(true);
            current = row;
            row->setIcon(QIcon(tintedIcon(QStringLiteral("checkmark"), AppPalette::textPrimary(), 16, devicePixelRatioF())));
        }
        // The row holds its own copy of the value, so replacing m_options while the menu is open
        // cannot change what it stands for.
        connect(row, &QAction::triggered, this, [this, value, enabled] {
            if (enabled)
                choose(value);
        });
    }
    popUnder(this, menu, current);
    return menu;
}

void PopoverValueSelector::choose(const QVariant& value)
{
    // Checked against the present options, not those the menu was built from: a value dropped or
    // disabled since then is ignored.
    if (!m_options.contains(value) || !m_isOptionEnabled(value))
        return;
    // Stored before the signal, so that receivers already read the new value from selection().
    setSelection(value);
    Q_EMIT selectionChosen(value);
}

QMenu* PopoverValueSelector::menu() const
{
    return qobject_cast<QMenu*>(m_menu.data());
}

// --- ExportLanguagePopoverSelector

ExportLanguagePopoverSelector::ExportLanguagePopoverSelector(QWidget* parent) : PopoverValueSelector(parent)
{
    setOptionEnabled([](const QVariant&) { return true; });
    setOptionIdentifier(
        [](const QVariant& code) { return QStringLiteral("languageSelector.option.") + code.toString(); });
}

void ExportLanguagePopoverSelector::setCodes(const QStringList& codes)
{
    QVariantList options;
    for (const QString& code : codes)
        options.append(code);
    setOptions(options);
}

// --- PopoverActionSelector

PopoverActionSelector::PopoverActionSelector(const QString& label, QWidget* parent)
    : SelectorTrigger(label, true, parent)
{
    connect(this, &QAbstractButton::clicked, this, &PopoverActionSelector::openMenu);
}

QMenu* PopoverActionSelector::menu() const
{
    return qobject_cast<QMenu*>(m_menu.data());
}

QMenu* PopoverActionSelector::openMenu()
{
    QMenu* menu = makeMenu(this, m_menu);
    for (const PopoverActionItem& item : m_actions) {
        QAction* row = menu->addAction(item.title);
        row->setObjectName(QStringLiteral("popoverAction.option.") + item.id);
        row->setEnabled(item.isEnabled);
        // Copies the flag and the action, so the row does not depend on m_actions after
        // setActions(). An item without an action closes the menu and does nothing else.
        connect(row, &QAction::triggered, this, [enabled = item.isEnabled, action = item.action] {
            if (enabled && action)
                action();
        });
    }
    popUnder(this, menu);
    return menu;
}

}  // namespace quorvane
