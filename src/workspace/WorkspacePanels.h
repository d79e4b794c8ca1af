#pragma once

// The inset panels the workspace floats over its content: the settings page, the portfolio
// export sheet, the section titles, the artworks of other projects and the backup reminder.
// Each is registered once, in WorkspacePanels.cpp: its name, where it stacks, its frame,
// what it is shown for and how its content is built. The presenter shows and removes them.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quorvane {

class RootTabView;

// The panels that open on a flag of the workspace state.
enum class InsetPanel { settings, portfolioExport, vaultArtworks };

struct InsetPanelSpec {
    QString name;  // the panel's object name
    int z;         // stacking in the overlay layer (higher is above)
    // The frame: at most maxWidth by maxHeight (0 = unbounded), `margin` from the window's edges.
    int maxWidth;
    int maxHeight;
    int margin;
    int backdropAlpha;  // the black backdrop's opacity, of 255
    // What the panel shows now, or none while it is closed; another value builds it anew.
    std::function<std::optional<QString>(const RootTabView&)> shownFor;
    // Builds the content and hands it to `present`, at once or once what it reads has come
    // (null: nothing to show yet; the panel is tried again on the next change).
    std::function<void(RootTabView&, const std::function<void(QWidget*)>& present)> build;
};

// Every inset panel, in the order they are brought up to date.
const QList<InsetPanelSpec>& insetPanels();

}  // namespace quorvane
