#pragma once

// Compact menus behind a selector trigger: pick one value (PopoverValueSelector, and its
// language-code form), or run one of a few actions (PopoverActionSelector). Rows keep the
// order given; disabled rows show but never act. Texts are shown as given.

#include "ui/kit/SelectorTrigger.h"

#include <QList>
#include <QPointer>
#include <QVariant>

#include <functional>

class QMenu;

namespace quorvane {

class PopoverValueSelector : public SelectorTrigger {
    Q_OBJECT

public:
    using DisplayName = std::function<QString(const QVariant&)>;
    using Enabled = std::function<bool(const QVariant&)>;
    using Identifier = std::function<QString(const QVariant&)>;

    explicit PopoverValueSelector(QWidget* parent = nullptr);

    // The chosen value; the trigger shows its name even when it is not an option.
    void setSelection(const QVariant& value);
    const QVariant& selection() const { return m_selection; }
    // Values in menu order (no value twice).
    void setOptions(const QVariantList& options);
    void setDisplayName(DisplayName displayName);
    // Upper-cases every shown name; the values stay as they are.
    void setUppercaseLabel(bool uppercase);
    void setOptionEnabled(Enabled isOptionEnabled);
    // The object name of each option's row.
    void setOptionIdentifier(Identifier optionIdentifier);

    // The shown name of `value`.
    QString shownName(const QVariant& value) const;
    // Builds the menu from the current inputs and opens it under the trigger (a click does this).
    QMenu* openMenu();
    QMenu* menu() const;
    // Chooses `value` as its row would: only an enabled option is written.
    void choose(const QVariant& value);

Q_SIGNALS:
    // The user chose another (or the same) value; selection() already holds it.
    void selectionChosen(const QVariant& value);

private:
    void refreshTitle();

    QVariant m_selection;
    QVariantList m_options;
    DisplayName m_displayName;
    bool m_uppercase = false;
    Enabled m_isOptionEnabled;
    Identifier m_optionIdentifier;
    QPointer<QWidget> m_menu;  // the open menu; deletes itself on close
};

// Language codes with every option enabled and rows named "languageSelector.option.<code>".
class ExportLanguagePopoverSelector : public PopoverValueSelector {
    Q_OBJECT

public:
    explicit ExportLanguagePopoverSelector(QWidget* parent = nullptr);

    void setCodes(const QStringList& codes);
    QString selectedCode() const { return selection().toString(); }
};

struct PopoverActionItem {
    QString id;  // rows are named "popoverAction.option.<id>"
    QString title;
    bool isEnabled = true;
    std::function<void()> action;
};

// A fixed label whose menu runs actions.
class PopoverActionSelector : public SelectorTrigger {
    Q_OBJECT

public:
    explicit PopoverActionSelector(const QString& label = {}, QWidget* parent = nullptr);

    void setActions(const QList<PopoverActionItem>& actions) { m_actions = actions; }
    QMenu* openMenu();
    QMenu* menu() const;

private:
    QList<PopoverActionItem> m_actions;
    QPointer<QWidget> m_menu;  // the open menu; deletes itself on close
};

}  // namespace quorvane
