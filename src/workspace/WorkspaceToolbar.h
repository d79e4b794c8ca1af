#pragma once

// The strip above the tab content: the saved badge of the document on screen, the project
// menu and the new-document button, the portfolio export button and the inspector toggle.
// It keeps no state: it re-reads the workspace state and the store on their signals, and
// takes its compact form on the works tab or when the strip is narrower than 900. When
// even that form does not fit, the project menu gives up its minimum width and then the
// export button shows only its symbol (its title stays its help and accessible name):
// no item is ever cut.

#include "app/WorkspaceTypes.h"
#include "model/SaveSection.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;

namespace quorvane {

class AppStore;
class AutosaveBadge;
class DesktopDocumentActionButton;
class KitButton;
class PopoverActionSelector;
class RootTabView;
struct PopoverActionItem;

class WorkspaceToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr int compactBelowWidth = 900;

    WorkspaceToolbar(RootTabView& root, AppStore& store, QWidget* parent = nullptr);

    // What yields, in this order, when the items do not fit the strip.
    enum class Squeeze { none, projectMenuMinimum, exportTitle };

    static bool isCompactFor(TabKey tab, int stripWidth);
    bool isCompact() const { return m_compact; }
    Squeeze squeeze() const { return m_squeeze; }

    // As the toolbar computes them from the current state.
    bool showsToolbarAutosaveBadge() const;
    // The sections of the selected tab, which the badge speaks for.
    QSet<SaveSection> badgeSections() const;
    bool currentDocumentHasContent() const;
    QString newDocumentActionTitle() const;
    QList<PopoverActionItem> projectMenuActions() const;
    QString inspectorToggleTitle() const;
    void performNewDocumentAction();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void fitRow();
    void applySqueeze(Squeeze squeeze);
    int rowWidth(Squeeze squeeze) const;

    RootTabView& m_root;
    AppStore& m_store;
    bool m_compact = false;
    // What the last refresh showed, so that a store change that alters neither is skipped.
    bool m_shownHasContent = false;
    QString m_shownProjectID;
    Squeeze m_squeeze = Squeeze::none;
    QHBoxLayout* m_row;
    QHBoxLayout* m_contextualRow;
    AutosaveBadge* m_badge;
    PopoverActionSelector* m_projectMenu;
    DesktopDocumentActionButton* m_newDocument;
    KitButton* m_newDocumentCompact;
    KitButton* m_export;
    QAbstractButton* m_inspectorToggle;
};

}  // namespace quorvane
