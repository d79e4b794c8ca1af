#pragma once

// The saving / saved badge: whether the screen's edits have reached the database.
// Hide it (QWidget::setVisible(false)) to take no space; the phase follows the store.

#include "model/SaveSection.h"

#include <QSet>
#include <QWidget>

#include <optional>

namespace quorvane {

class AppStore;

class AutosaveBadge : public QWidget {
    Q_OBJECT

public:
    // pending: a change of the screen's sections is not stored yet (waiting for its delay,
    // on its way, also while another program holds the database, or refused and waiting to
    // be written again: this wins), or, for a badge of every section, a save waits for its
    // delay; saved: the screen's changes are stored while the saving state lasts (the green
    // capsule; a badge of some sections shows it only when one of them was just saved);
    // notSaved: a change of them was kept out by a newer version another program stored, and
    // is not tried again (this wins over all).
    enum class Phase { idle, pending, saved, notSaved };

    // `compact`: a 6-point dot, 13-point text and less padding, for the toolbar.
    explicit AutosaveBadge(AppStore& store, bool compact = false, QWidget* parent = nullptr);

    Phase phase() const;
    // The sections the screen shows; every section until set.
    void setSections(const QSet<SaveSection>& sections);
    // The label shown now ("common.saved" / "common.saving" / "common.not_saved" in the store's language).
    QString labelText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The width of the badge with the widest of its labels, for a row that must hold any.
    int widestWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppStore& m_store;
    bool m_compact;
    QSet<SaveSection> m_sections;
    std::optional<Phase> m_shownPhase;
};

}  // namespace quorvane
