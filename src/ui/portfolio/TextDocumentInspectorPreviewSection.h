#pragma once

// The inspector's column for the CV, biography and statement tabs: a thumbnail of the
// document's first PDF page, Preview, the paper format and export language every
// document export shares, the edit-titles switch with the customised titles of the
// document, and Save PDF. It renders and saves nothing itself: Preview and Save PDF go to
// the host's callbacks, the settings straight into the store.

#include "app/WorkspaceTypes.h"
#include "store/StoreEditing.h"
#include "store/StoreTypes.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class ExportLanguagePopoverSelector;
class SegmentedControl;
class Spinner;
class SwitchRow;

// The picture shown when a document has nothing to preview: a symbol on a rounded card.
class PdfThumbEmptyPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit PdfThumbEmptyPlaceholder(const QString& symbolName, QWidget* parent = nullptr);
    QString symbolName() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

// The first-page thumbnail of one text document at the A4 portrait ratio. It follows the
// store's thumbnail counter, the paper format and the export language; with
// `keepPreviousImageWhileReloading` the picture on show stays until the next one is ready.
class TextDocumentInspectorThumbPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr double kA4PortraitRatio = 1.0 / 1.41421356;

    TextDocumentInspectorThumbPreview(AppStore& store, SaveSection section, bool keepPreviousImageWhileReloading,
                                      QWidget* parent = nullptr);

    void setSection(SaveSection section);
    SaveSection section() const { return m_section; }
    QString previewKey() const;
    bool sectionHasContent() const;
    const QImage& image() const { return m_image; }
    bool imageVisible() const { return m_imageVisible; }
    const std::optional<QString>& loadedPreviewKey() const { return m_loadedPreviewKey; }
    // Thumbnail loads asked of the store so far.
    int loadCount() const { return m_loadCount; }
    bool showsPlaceholder() const;
    bool showsProgress() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(width / kA4PortraitRatio); }
    QSize sizeHint() const override { return {170, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void load(const QString& key);
    // No picture: the one on show goes, painted away.
    void dropImage();
    void updateContent();

    AppStore& m_store;
    SaveSection m_section;
    bool m_keepPrevious;
    QImage m_image;
    bool m_imageVisible = false;
    double m_opacity = 0;
    std::optional<QString> m_loadedPreviewKey;
    std::optional<QString> m_taskKey;
    // The content (its render key) the load on its way was asked for.
    std::optional<QString> m_taskContent;
    QString m_projectId;
    bool m_followedContent = false;
    quint64 m_generation = 0;
    int m_loadCount = 0;
    QVariantAnimation* m_fade;
    PdfThumbEmptyPlaceholder* m_placeholder;
    Spinner* m_spinner;
};

class TextDocumentInspectorPreviewSection : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(TabKey)> onRequestPreview;
        std::function<void(TabKey)> onRequestExport;
    };
    // One row of the customised titles.
    struct InspectorReadonlyTitleField {
        QString id;
        QString title;
        bool operator==(const InspectorReadonlyTitleField&) const = default;
    };

    TextDocumentInspectorPreviewSection(AppStore& store, TabKey selectedTab, Callbacks callbacks,
                                        QWidget* parent = nullptr);

    void setSelectedTab(TabKey tab);
    TabKey selectedTab() const { return m_selectedTab; }
    SaveSection documentSection() const;
    QList<InspectorReadonlyTitleField> readonlyTitleFields() const;
    std::optional<InspectorReadonlyTitleField> readonlyCVTitleField(CVSectionKey section) const;
    // Asks the window to open the title panel for `documentSection`.
    void requestTitleCustomizationPanel();
    TextDocumentInspectorThumbPreview* thumbnail() const { return m_thumb; }

    void refreshNow();

private:
    void build();
    void scheduleRefresh();
    void refresh();
    void rebuildTitleRows(const QList<InspectorReadonlyTitleField>& fields);
    QString titleFor(const QString& scope, const QString& pdfKey, const QString& fallbackKey) const;
    QString text(const QString& key) const;

    AppStore& m_store;
    TabKey m_selectedTab;
    Callbacks m_callbacks;
    bool m_refreshQueued = false;
    QString m_shownProjectID;
    QList<InspectorReadonlyTitleField> m_shownFields;

    TextDocumentInspectorThumbPreview* m_thumb = nullptr;
    QAbstractButton* m_preview = nullptr;
    QLabel* m_formatCaption = nullptr;
    SegmentedControl* m_format = nullptr;
    QLabel* m_languageCaption = nullptr;
    ExportLanguagePopoverSelector* m_language = nullptr;
    QLabel* m_personalizationCaption = nullptr;
    SwitchRow* m_editTitles = nullptr;
    QWidget* m_titleList = nullptr;
    QVBoxLayout* m_titleLayout = nullptr;
    QAbstractButton* m_save = nullptr;
};

}  // namespace quorvane
