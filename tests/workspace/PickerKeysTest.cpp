// The window's drop-down pickers by keyboard alone: Space on a picker opens its menu with the
// current choice highlighted, Down and Up move from it, Return chooses the row highlighted.

#include "ShellTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <functional>

namespace quorvane::test {
namespace {

class PickerKeysTest : public ShellTest {
protected:
    static QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    // Presses `key` where the keyboard is: the open menu, else the focused widget.
    void press(Qt::Key key)
    {
        QWidget* target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key);
        settle();
    }
    static qsizetype checkedRow(const QList<QAction*>& rows)
    {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i]->isChecked())
                return i;
        }
        return -1;
    }
};

TEST_F(PickerKeysTest, APickerOpensOnItsChoiceAndTheArrowsMoveFromIt)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    struct Case {
        const char* name;
        std::function<void()> show;
        std::function<void()> hide;
        QStringList pickers;  // the object names of the pickers it shows
    };
    const auto escape = [&] { press(Qt::Key_Escape); };
    const Case cases[] = {
        {"settings", [&] { root().state().setOpen(InsetPanel::settings, true); }, escape,
         {QStringLiteral("settings.interfaceLanguage"), QStringLiteral("settings.backupFrequency")}},
        {"works", [&] { root().selectTab(TabKey::works); }, [] {},
         {QStringLiteral("works.units"), QStringLiteral("works.layout")}},
        {"the biography's inspector",
         [&] {
             root().selectTab(TabKey::bio);
             root().state().setDesktopInspectorPresented(true);
         },
         [&] { root().state().setDesktopInspectorPresented(false); }, {QStringLiteral("export.language")}},
        {"export sheet", [&] { center.post(notification::openPortfolioExportSheet); }, escape,
         {QStringLiteral("export.language")}},
        {"section titles",
         [&] { center.post(notification::openTitleCustomizationPanel, QVariant::fromValue(SaveSection::bio)); }, escape,
         {QStringLiteral("titleCustomization.exportLanguage.selector")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        settle();
        for (const QString& name : c.pickers) {
            SCOPED_TRACE(name.toStdString());
            // Each picker: down to the next row, up from the choice to the one before it.
            for (const bool down : {true, false}) {
                // Found again: a choice (the interface language) may build the panel anew.
                QPointer<PopoverValueSelector> picker;
                for (auto* p : window->findChildren<PopoverValueSelector*>(name)) {
                    if (p->isVisible())
                        picker = p;
                }
                ASSERT_FALSE(picker.isNull());
                picker->setFocus(Qt::TabFocusReason);
                press(Qt::Key_Space);
                QMenu* menu = openMenu();
                ASSERT_NE(menu, nullptr);
                const QList<QAction*> rows = menu->actions();
                ASSERT_GE(rows.size(), 2);
                const qsizetype current = checkedRow(rows);
                ASSERT_GE(current, 0);
                EXPECT_EQ(menu->activeAction(), rows[current]);
                const qsizetype next = (current + (down ? 1 : rows.size() - 1)) % rows.size();
                press(down ? Qt::Key_Down : Qt::Key_Up);
                EXPECT_EQ(menu->activeAction(), rows[next]);
                press(down ? Qt::Key_Up : Qt::Key_Down);
                EXPECT_EQ(menu->activeAction(), rows[current]);
                press(down ? Qt::Key_Down : Qt::Key_Up);
                const QString chosen = rows[next]->text();
                press(Qt::Key_Return);
                EXPECT_EQ(openMenu(), nullptr);
                if (picker)
                    EXPECT_EQ(picker->text(), chosen);
            }
        }
        c.hide();
        settle();
    }
}

}  // namespace
}  // namespace quorvane::test
