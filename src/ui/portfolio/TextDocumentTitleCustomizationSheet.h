#pragma once

// The panel in which the user renames, for the export language in force, the PDF
// section titles of one document: one card per title with the title the PDF prints now,
// an editor, Reset and Save. What the user typed lives here until saved; every other field
// shows the stored title as it changes. Closing with unsaved typing asks first. Saving writes
// what was typed to every stored place of a title at once or not at all.

#include "store/StoreTypes.h"
#include "ui/kit/TypedDrafts.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class AppToastBanner;
class ExportLanguagePopoverSelector;
class RoundedCard;
struct EditableTitleField;

class TextDocumentTitleCustomizationSheet : public QWidget {
    Q_OBJECT

public:
    struct Config {
        SaveSection section = SaveSection::bio;
        bool showsExportLanguage = false;
        std::function<void()> onClose;  // closes the panel
        QStringList exportLanguages;    // empty: the default five
    };

    // The fill and stroke of an editor that is highlighted as unsaved.
    static const QColor kHighlightFill;
    static const QColor kHighlightStroke;

    TextDocumentTitleCustomizationSheet(AppStore& store, Config config, QWidget* parent = nullptr);

    SaveSection section() const { return m_config.section; }
    QList<EditableTitleField> editableFields() const;
    bool isDirty(const QString& fieldID) const;
    QString draft(const QString& fieldID) const { return m_drafts.value(fieldID); }
    const QSet<QString>& highlightedDirtyFieldIDs() const { return m_highlighted; }
    // The saved banner's message, in the language of the moment.
    std::optional<QString> toastMessage() const;
    bool isUnsavedChangesAlertShown() const;
    QMessageBox* unsavedChangesAlert() const { return m_alert; }
    AppToastBanner* banner() const { return m_banner; }

    void reloadDrafts();
    // The card buttons; false when the write failed (the draft stays as typed).
    bool saveField(const QString& fieldID);
    bool resetField(const QString& fieldID);
    void requestClose();
    void highlightDirtyFields();
    void discardAndClose();
    void clearToast();

    void refreshNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Card {
        QString id;
        RoundedCard* frame = nullptr;
        QLabel* title = nullptr;
        QLabel* current = nullptr;
        RoundedCard* editorBox = nullptr;
        QPlainTextEdit* editor = nullptr;
        QAbstractButton* cancel = nullptr;
        QAbstractButton* reset = nullptr;
        QAbstractButton* save = nullptr;
    };

    void build();
    void scheduleRefresh();
    void refresh();
    void rebuildCards(const QList<EditableTitleField>& fields);
    void syncEditors();
    bool saveTitle(const QString& value, const QString& fieldID);
    void finishWrite(const QString& fieldID, const InterfaceText& bannerText);
    QMap<QString, QString> storedTitles() const;
    void closeSheet();
    void showBanner();
    // The banner's texts for its message, in the language of the moment.
    void fillBanner();
    void placeBanner();
    QString text(const QString& key, const QVariantList& args = {}) const;

    AppStore& m_store;
    Config m_config;
    TypedDrafts m_drafts;
    std::optional<InterfaceText> m_toastMessage;
    QSet<QString> m_highlighted;
    QString m_loadedLocale;
    bool m_refreshQueued = false;
    bool m_syncing = false;

    QAbstractButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_description = nullptr;
    QWidget* m_languageGroup = nullptr;
    QLabel* m_languageCaption = nullptr;
    ExportLanguagePopoverSelector* m_language = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QList<Card> m_cards;
    AppToastBanner* m_banner = nullptr;
    QPointer<QMessageBox> m_alert;
};

}  // namespace quorvane
