/*
 * Checks the selector buttons through the menus they open, reading the rows as actions and
 * triggering them instead of clicking. Value and language selectors keep a selection and mark its
 * row, while the action selector only runs handlers and keeps its label. The tests hold shown
 * text, row identifier and stored value apart, because upper-casing and display names may change
 * the first but not the other two.
 */
#include "KitTestSupport.h"

#include "ui/kit/PopoverSelectors.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using SelectorsTest = KitTest;

// Texts come in menu order, so a comparison covers the order of the rows as well as their wording.
QStringList rowTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        texts.append(a->text());
    return texts;
}

TEST_F(SelectorsTest, ValueSelectorRowsFollowTheOptionsWithTheCheckMarkOnTheSelection)
{
    PopoverValueSelector selector;
    selector.setOptions({QStringLiteral("été"), QStringLiteral("hiver"), QStringLiteral("printemps")});
    selector.setSelection(QStringLiteral("hiver"));
    // Affects the shown text only: the rows read "ÉTÉ" and "HIVER", while the identifiers and the
    // reported value keep "été".
    selector.setUppercaseLabel(true);
    selector.setOptionEnabled([](const QVariant& v) { return v.toString() != QLatin1String("printemps"); });
    selector.setOptionIdentifier([](const QVariant& v) { return QStringLiteral("season.") + v.toString(); });
    selector.setObjectName(QStringLiteral("season"));
    selector.show();
    EXPECT_EQ(selector.text(), QStringLiteral("HIVER"));

    QMenu* menu = selector.openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(rowTexts(menu), (QStringList{QStringLiteral("ÉTÉ"), QStringLiteral("HIVER"), QStringLiteral("PRINTEMPS")}));
    const QList<QAction*> rows = menu->actions();
    EXPECT_EQ(rows[0]->objectName(), QStringLiteral("season.été"));
    EXPECT_FALSE(rows[0]->isChecked());
    EXPECT_TRUE(rows[1]->isChecked());
    EXPECT_FALSE(rows[1]->icon().isNull());
    EXPECT_FALSE(rows[2]->isEnabled());

    QSignalSpy chosen(&selector, &PopoverValueSelector::selectionChosen);
    // QAction ignores trigger() while it is disabled. Enabling it lets the activation through, so
    // the selector's own rule has to refuse the value, leaving both the selection and the signal
    // count alone.
    rows[2]->setEnabled(true);  // an activation that reaches a disabled row's action
    rows[2]->trigger();
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(selector.selection().toString(), QStringLiteral("hiver"));

    rows[0]->trigger();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toString(), QStringLiteral("été"));  // the value, not the shown name
    EXPECT_EQ(selector.text(), QStringLiteral("ÉTÉ"));
    menu->close();
}

TEST_F(SelectorsTest, SelectionOutsideTheOptionsAndEmptyOptions)
{
    PopoverValueSelector selector;
    selector.setDisplayName([](const QVariant& v) { return QStringLiteral("Format %1").arg(v.toInt()); });
    selector.setOptions({1, 2});
    // 7 is not among the options 1 and 2. It is kept and still labelled through the display name,
    // but no row may carry the check mark for it.
    selector.setSelection(7);
    EXPECT_EQ(selector.text(), QStringLiteral("Format 7"));
    QMenu* menu = selector.openMenu();
    for (QAction* a : menu->actions())
        EXPECT_FALSE(a->isChecked());
    menu->close();

    // Removing all options neither clears the selection nor stops the menu from opening; it just
    // has no rows.
    selector.setOptions({});
    menu = selector.openMenu();
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_EQ(selector.text(), QStringLiteral("Format 7"));
    menu->close();
}

TEST_F(SelectorsTest, LanguageRowsCarryTheirCodeIdentifiers)
{
    ExportLanguagePopoverSelector selector;
    selector.setCodes({QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")});
    selector.setSelection(QStringLiteral("de"));
    QMenu* menu = selector.openMenu();
    QStringList ids;
    for (QAction* a : menu->actions()) {
        ids.append(a->objectName());
        EXPECT_TRUE(a->isEnabled());
    }
    // The identifiers are built from the codes and not from the shown language names, so they
    // don't change with the wording.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("languageSelector.option.en"), QStringLiteral("languageSelector.option.de"),
                                QStringLiteral("languageSelector.option.fr")}));
    menu->actions().last()->trigger();
    EXPECT_EQ(selector.selectedCode(), QStringLiteral("fr"));
}

TEST_F(SelectorsTest, ActionRowsRunOnlyWhenEnabledAndTheLabelStays)
{
    // Declared before the selector, whose handlers hold a reference to it, so it outlives them.
    QStringList ran;
    PopoverActionSelector selector(QStringLiteral("Project"));
    selector.setActions({
        {QStringLiteral("rename"), QStringLiteral("Rename"), true, [&] { ran.append(QStringLiteral("rename")); }},
        {QStringLiteral("delete"), QStringLiteral("Delete"), false, [&] { ran.append(QStringLiteral("delete")); }},
    });
    QMenu* menu = selector.openMenu();
    const QList<QAction*> rows = menu->actions();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->objectName(), QStringLiteral("popoverAction.option.rename"));
    EXPECT_EQ(rows[1]->objectName(), QStringLiteral("popoverAction.option.delete"));
    EXPECT_FALSE(rows[1]->isEnabled());
    // As with the value selector, the action is enabled behind the selector's back, and the
    // entry's own enabled flag must still keep "delete" from running.
    rows[1]->setEnabled(true);
    rows[1]->trigger();
    rows[0]->trigger();
    EXPECT_EQ(ran, QStringList{QStringLiteral("rename")});
    EXPECT_EQ(selector.text(), QStringLiteral("Project"));
    // An action leaves no selection behind, so its row must not offer a check mark.
    EXPECT_FALSE(rows[0]->isCheckable());
}

}  // namespace
