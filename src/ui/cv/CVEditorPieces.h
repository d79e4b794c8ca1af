#pragma once

// The pieces inside the CV editor's main area: the web CV import card, a section tile of
// the overview and an entry row with its field cells, inline editor and controls. They
// hold no editing state: they read and change their CVEditorView's.

#include "ui/cv/CVSections.h"
#include "ui/kit/PaintedPieces.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace quorvane {

class CVEditorView;
class KitButton;
class StyledMultilineEdit;

class CVImportCard : public CardFrame {
    Q_OBJECT

public:
    CVImportCard(CVEditorView& view, QWidget* parent = nullptr);
    void refresh();

private:
    CVEditorView& m_view;
    RoleLabel* m_title;
    RoleLabel* m_description;
    KitButton* m_action;
    RoleLabel* m_caption;
};

class CVSectionTile : public PaintedButton {
    Q_OBJECT

public:
    CVSectionTile(CVEditorView& view, CVSectionKey section, QWidget* parent = nullptr);
    CVSectionKey section() const { return m_section; }
    void refresh();

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QString actionWord() const { return m_action; }

private:
    void paintTile(QPainter& p) const;

    CVEditorView& m_view;
    CVSectionKey m_section;
    bool m_hasEntries = false;
    QString m_title;
    QString m_subtitle;
    QString m_action;
};

// A grid of read-only cells, adaptive columns of at least 180 points.
class CVFieldGrid : public QWidget {
    Q_OBJECT

public:
    explicit CVFieldGrid(QWidget* parent = nullptr);
    void setCells(const QList<QWidget*>& cells);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(200)}; }

    static int columnCount(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> m_cells;
};

class CVEntryRow : public QWidget {
    Q_OBJECT

public:
    CVEntryRow(CVEditorView& view, CVSectionKey section, QWidget* parent = nullptr);
    ~CVEntryRow() override;

    // The moving row is drawn this much larger while lifted and while it settles.
    static constexpr double liftedScale = 1.035;
    static constexpr double settlingScale = 1.01;
    // What a lifted row of `width` spills over each side of its place.
    static constexpr int liftOverhang(int width) { return int((liftedScale - 1.0) * width / 2.0) + 1; }

    // Brings the row to the entry at `index` of a section of `itemsCount` entries.
    void update(qint64 index, const CVEntry& entry, qint64 itemsCount);
    void focusEditor();
    qint64 index() const { return m_index; }
    QWidget* editor() const { return m_editorWidget; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { display, editingElsewhere, editing };
    void rebuild(Mode mode);
    void retireEditor();
    QWidget* cell(const CVFieldConfig& field);
    QWidget* editorCard(const CVFieldConfig& field);
    QWidget* editingBar();
    QWidget* controls();
    QString entrySummary() const;

    CVEditorView& m_view;
    CVSectionKey m_section;
    qint64 m_index = -1;
    CVEntry m_entry;
    qint64 m_itemsCount = 0;
    std::optional<Mode> m_mode;
    QString m_builtFor;  // what the current widgets show
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QWidget* m_editorWidget = nullptr;  // the line or text edit being edited
    QString m_editorField;
};

}  // namespace quorvane
