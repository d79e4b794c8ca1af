#pragma once

// The whole workspace of a store, shown as the active window on the biography, with the
// biography's editor focused.

#include "ui/documents/PlatformTextEditor.h"
#include "ui/kit/AutosaveBadge.h"
#include "workspace/CatalystUpdriftAdapter.h"
#include "workspace/RootTabView.h"

#include <QTest>

namespace quorvane::test {

struct BioWorkspace {
    explicit BioWorkspace(AppStore& store) : root(store, CatalystUpdriftAdapter::shared())
    {
        root.resize(1400, 900);
        root.show();
        root.activateWindow();
        active = QTest::qWaitForWindowActive(&root);
        root.selectTab(TabKey::bio);
        editor = root.findChild<PlatformTextEditor*>(QStringLiteral("textDocument.editor.bio"));
        badge = root.findChild<AutosaveBadge*>(QStringLiteral("toolbar.autosave"));
        if (editor)
            editor->setFocus();
    }

    // The window is active, with the editor and the toolbar's autosave badge.
    bool isReady() const { return active && editor && badge; }

    RootTabView root;
    bool active = false;
    PlatformTextEditor* editor = nullptr;
    AutosaveBadge* badge = nullptr;
};

}  // namespace quorvane::test
