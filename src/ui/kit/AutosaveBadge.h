#pragma once

// The saving / saved badge: whether the screen's edits have reached the database.
// Hide it (QWidget::setVisible(false)) to take no space; the phase follows the store.

#include <QWidget>

#include <optional>

namespace quorvane {

class AppStore;

class AutosaveBadge : public QWidget {
    Q_OBJECT

public:
    // saving: a save runs (wins over pending); pending: a save waits for its debounce.
    enum class Phase { idle, pending, saving };

    // `compact`: a 6-point dot, 13-point text and less padding, for the toolbar.
    explicit AutosaveBadge(AppStore& store, bool compact = false, QWidget* parent = nullptr);

    Phase phase() const;
    // The label shown now ("common.saved" / "common.saving" in the store's language).
    QString labelText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The width of the badge with the wider of its two labels, for a row that must hold either.
    int widestWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppStore& m_store;
    bool m_compact;
    std::optional<Phase> m_shownPhase;
};

}  // namespace quorvane
