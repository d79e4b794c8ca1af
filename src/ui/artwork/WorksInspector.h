#pragma once

// The works tab's inspector sections: the artworks' unit and layout, and the editor of the
// selected artwork (the store's worksInspectorArtworkID) with its page preview. Typing
// edits drafts; a draft reaches the store 180 ms after its last change, and at once on
// Return, when the focus leaves the fields, when the selection moves and on hiding.

#include "model/Artwork.h"
#include "ui/kit/TypedDrafts.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;
class QMessageBox;

namespace quorvane {

class AppStore;
class Spinner;
class Delay;
class PaintedButton;
class RoleLabel;
class SegmentedPicker;
class StyledMultilineEdit;

struct WorksInspectorSectionCallbacks {
    std::function<void()> onRequestPreview;
};

// Unit and layout of the project's artworks, then a Preview button.
class WorksInspectorSettingsSection : public QWidget {
    Q_OBJECT

public:
    WorksInspectorSettingsSection(AppStore& store, WorksInspectorSectionCallbacks callbacks,
                                  QWidget* parent = nullptr);

private:
    void refresh();

    AppStore& m_store;
    WorksInspectorSectionCallbacks m_callbacks;
    RoleLabel* m_unitCaption;
    RoleLabel* m_layoutCaption;
    SegmentedPicker* m_unit;
    SegmentedPicker* m_layout;
    PaintedButton* m_preview;
};

// The artwork's page thumbnail, or its image while it has none; the previous picture of
// the same artwork stays until the new one is decoded.
class WorksInspectorArtworkPreview : public QWidget {
    Q_OBJECT

public:
    WorksInspectorArtworkPreview(AppStore& store, const Artwork& artwork, QWidget* parent = nullptr);

    void setArtwork(const Artwork& artwork);
    const Artwork& artwork() const { return m_artwork; }
    // "id|imagePath or none|byte size or 0|thumbnail version or 0|inspector-preview".
    QString previewKey() const;

    const QImage& image() const { return m_image; }
    bool imageVisible() const { return m_imageVisible; }
    std::optional<QString> loadedPreviewKey() const { return m_loadedPreviewKey; }
    bool showsActivityIndicator() const;
    bool showsPlaceholder() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPreview();
    void decode(const QByteArray& data, quint64 generation);
    void applyImage(const std::optional<QImage>& image, quint64 generation);
    void setImageVisible(bool visible, bool animated);
    void updateIndicator();
    QRectF pictureRect() const;

    AppStore& m_store;
    Artwork m_artwork;
    QImage m_image;
    bool m_imageVisible = false;
    qreal m_opacity = 0;
    std::optional<QString> m_lastLoadedArtworkID;
    std::optional<QString> m_loadedPreviewKey;
    std::optional<QString> m_followedKey;   // the key of the last load asked for
    std::optional<QString> m_requestedKey;  // the key of the load under way
    quint64 m_generation = 0;               // a load's results count only while it is the newest
    QVariantAnimation* m_fade;
    Spinner* m_spinner;
};

// The form of one artwork: preview, METADATA, DIMENSIONS, the artwork text (layout with
// text only) and ACTIONS (replace the image, delete the artwork).
class WorksInspectorArtworkEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr int metaCommitDebounceMs = 180;
    static constexpr double inspectorPreviewHeight = 240.0;
    static constexpr double inspectorPreviewAspect = 1.0 / 1.41421356;

    WorksInspectorArtworkEditor(AppStore& store, const Artwork& artwork, std::function<void()> onRequestPreview,
                                QWidget* parent = nullptr);
    ~WorksInspectorArtworkEditor() override;

    const Artwork& artwork() const { return m_artwork; }
    // The section hands in the selected artwork's current value. Another artwork is a
    // switch: every draft is committed to the artwork it was typed for, then the drafts
    // are filled from the new one.
    void setArtwork(const Artwork& artwork);
    // The store's selection moved from `oldID` to `newID`.
    void handleSelectionChange(const std::optional<QString>& oldID, const std::optional<QString>& newID);

    std::optional<Artwork> currentArtwork() const;
    QString draft(const QString& fieldID) const { return m_drafts.value(fieldID); }
    std::optional<QString> draftsArtworkID() const { return m_draftsArtworkID; }
    bool isReplacingArtworkImage() const { return m_isReplacingArtworkImage; }
    bool hasPendingCommit(const QString& fieldID) const;

    void scheduleCommit(const QString& fieldID);
    void commitField(const QString& fieldID, bool immediate);
    void commitAllFields();
    void cancelPendingCommits();
    void hydrateDrafts();

    // The replace and delete flows (what the buttons start).
    void startReplace();
    void confirmDelete();
    QMessageBox* deleteConfirmation() const;
    WorksInspectorArtworkPreview* preview() const { return m_preview; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void refreshTexts();
    void refreshLayout();
    void refreshReplaceButton();
    void showDeleteConfirm();
    void focusChanged(QWidget* old, QWidget* now);
    QString fieldOf(QWidget* widget) const;
    void setDraftWidgets();
    void showStoredValue(const QString& fieldID, const QString& stored, bool changedElsewhere);
    void showStoredValues();

    QPointer<AppStore> m_store;
    Artwork m_artwork;
    std::function<void()> m_onRequestPreview;
    // Only the fields the artist typed are committed; the others show the store's value as it
    // changes.
    TypedDrafts m_drafts;
    std::optional<QString> m_draftsArtworkID;
    QString m_draftsProjectID;  // an imported copy of a project keeps its artwork ids
    QHash<QString, Delay*> m_commitWorkItems;
    bool m_isHydratingDrafts = false;
    bool m_isCommitting = false;
    bool m_isReplacingArtworkImage = false;
    quint64 m_replacePick = 0;
    std::optional<QString> m_focusedMetaFieldID;

    WorksInspectorArtworkPreview* m_preview = nullptr;
    PaintedButton* m_previewButton = nullptr;
    QHash<QString, QLineEdit*> m_lines;
    QHash<QString, RoleLabel*> m_labels;
    StyledMultilineEdit* m_text = nullptr;
    QWidget* m_textCard = nullptr;
    RoleLabel* m_textCardTitle = nullptr;
    QList<RoleLabel*> m_cardTitles;
    PaintedButton* m_replace = nullptr;
    Spinner* m_replaceSpinner = nullptr;
    RoleLabel* m_replaceLabel = nullptr;
    PaintedButton* m_delete = nullptr;
    QPointer<QMessageBox> m_deleteConfirm;
};

// Shows the editor of the store's selected artwork, or nothing.
class WorksInspectorArtworkSection : public QWidget {
    Q_OBJECT

public:
    WorksInspectorArtworkSection(AppStore& store, WorksInspectorSectionCallbacks callbacks,
                                 QWidget* parent = nullptr);
    ~WorksInspectorArtworkSection() override;

    // The editor, while an artwork is shown.
    WorksInspectorArtworkEditor* editor() const;
    std::optional<Artwork> selectedArtwork() const;

private:
    void refresh();

    AppStore& m_store;
    WorksInspectorSectionCallbacks m_callbacks;
    std::optional<QString> m_selection;
    WorksInspectorArtworkEditor* m_editor = nullptr;
};

}  // namespace quorvane
