#pragma once

// The context menu a right click opens on a plain-text editor, its actions by name.

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane::test {

// Triggers the action `name` of the editor's context menu ("edit-cut", "edit-paste",
// "edit-delete"), which must be there and enabled.
inline void triggerMenuAction(QPlainTextEdit* editor, const char* name)
{
    std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(name)) {
            EXPECT_TRUE(action->isEnabled()) << name;
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no " << name << " in the context menu";
}

}  // namespace quorvane::test
