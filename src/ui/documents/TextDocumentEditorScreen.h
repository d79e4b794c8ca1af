#pragma once

// The one editing screen of the three long texts (biography, artist statement, project
// statement): a header bar (title, an optional accessory, Detach while the text is shared),
// then one card: the guidance while the text is blank, the word and character counts with
// the long-text badge, and the framed editor. Every change the user types goes straight to
// the owner's setter; the screen keeps no copy of the text. The new-document request opens
// the add menu (New, Reuse existing); Reuse opens the picker of texts of other projects.

#include "model/TextStats.h"
#include "store/StoreTypes.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quorvane {

class AppStore;
class Delay;
class PlainTextButton;
class PlatformTextEditor;
class ReusableTextPickerSheet;

class TextDocumentEditorScreen : public QWidget {
    Q_OBJECT

public:
    // The keys and the section of the screen, fixed when it is built.
    struct Config {
        QString screenTitleKey;
        QString introTextKey;
        QString previewButtonKey;
        QString exportButtonKey;
        QString previewSheetTitleKey;
        QString longBadgeKey;
        QString longHelpTextKey;
        QString reusePickerTitleKey;
        QString reusePickerSourceKey;
        SaveSection saveSection = SaveSection::bio;
    };
    // What the owner reads and writes, asked again at every refresh.
    struct Binding {
        std::function<QString()> text;
        std::function<void(const QString&)> setText;
        std::function<TextStats()> stats;
        std::function<bool(const TextStats&)> isLongForPortfolio;  // from the text's figures
        // A title shown as it is instead of the title key's text; empty for none.
        std::function<std::optional<QString>()> explicitScreenTitle;
        // The texts of other projects offered for reuse (as last read; read again), their
        // section, and the reuse of one.
        std::function<QList<ReusableTextAsset>()> reusableAssets;
        std::function<SaveSection()> reusableSection;
        std::function<void(const ReusableTextAsset&)> reuse;
    };

    // Sizes of the card in a content area of `area` (pure, for tests).
    struct Metrics {
        int cardWidth = 0;
        int editorHeight = 0;
        int guidanceMaxWidth = 0;
    };
    static Metrics metricsFor(const QSize& area, bool textIsBlank);
    // The guidance of an intro text: escaped line breaks made real, blank lines collapsed.
    static QString guidanceText(const QString& intro);
    // The non-empty lines of a help text, each trimmed.
    static QStringList helpLines(const QString& help);
    // "<key>.one" for exactly 1, else "<key>.other", filled with the count.
    static QString countText(const AppStore& store, const QString& key, qint64 count);

    TextDocumentEditorScreen(AppStore& store, const Config& config, Binding binding,
                             QWidget* topBarAccessory = nullptr, QWidget* parent = nullptr);
    ~TextDocumentEditorScreen() override;

    const Config& config() const { return m_config; }
    // Re-reads the owner's text and figures (the owner calls it on its change signal).
    void refresh();

    PlatformTextEditor* editor() const { return m_editor; }
    // The add menu while it is open; the picker while it is shown.
    QWidget* addMenu() const;
    ReusableTextPickerSheet* reusePicker() const;
    QWidget* longHelpPopover() const { return m_helpPopover; }
    bool isEditorFocused() const { return m_isEditorFocused; }

    // The new-document request: opens the add menu (one at most).
    void requestNewTextDocument();
    void showReusePicker();
    void showLongHelp();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString sectionSuffix() const;
    QString text(const QString& key) const;
    QString screenTitle() const;
    void retranslate();
    void retranslateOverlays();
    void refreshSharedState();
    void layoutCard();
    void recolor();
    void applyReusedText(const ReusableTextAsset& asset);
    void closePicker();
    void refreshFigures();

    AppStore& m_store;
    const Config m_config;
    const Binding m_binding;
    bool m_isBlank = true;
    bool m_typing = false;          // the artist's keystroke is on its way to the store
    Delay* m_figuresPause = nullptr;  // the counts of typed text wait for a pause
    QString m_shownProjectId;  // whose text the editor's undo history is about
    bool m_isEditorFocused = false;

    QWidget* m_header;
    QLabel* m_title;
    QWidget* m_accessory;
    PlainTextButton* m_detach;
    QWidget* m_content;
    QLabel* m_guidance;
    QWidget* m_statsRow;
    QLabel* m_stats;
    PlainTextButton* m_longBadge;
    QWidget* m_editorFrame;
    PlatformTextEditor* m_editor;
    QPointer<QWidget> m_addMenu;
    std::function<void()> m_dismissAddMenu;
    QPointer<ReusableTextPickerSheet> m_picker;
    std::function<void()> m_dismissPicker;
    QPointer<QWidget> m_helpPopover;
};

}  // namespace quorvane
