#pragma once

// The compact export screen: first the document to export (portfolio, CV, artist
// statement, biography), then its options (format and export language; for the
// portfolio the sections and the table of contents) with Preview and Save PDF. The
// options are the store's project-wide export options: every control reads and writes
// them there. A catalogue project shows a to-do card instead. The screen hosts the
// store's toasts and its own PDF preview overlay.

#include "model/RawValue.h"
#include "store/StoreTypes.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace quorvane {

class AppStore;
class ExportLanguagePopoverSelector;
class ExportViewModel;
class IconButton;
class PdfPreviewOverlay;
class PopoverValueSelector;

enum class ExportTarget { portfolio, cv, statement, bio };
QString toRaw(ExportTarget target);
template <> std::optional<ExportTarget> fromRaw<ExportTarget>(const QString& raw);
template <> QList<ExportTarget> allCases<ExportTarget>();

class ExportView : public QWidget {
    Q_OBJECT

public:
    // The export languages offered, shown sorted by their display names.
    static const QStringList exportLocales;
    static QString titleKey(ExportTarget target);
    static QString previewTitleKey(std::optional<ExportTarget> target);
    // `exportLocales` in the order the language selector shows them.
    static QStringList sortedExportLocales();
    // The note that names the characters of the last render no installed font has, by
    // their code points (the window has no glyph for them either); none when none.
    static std::optional<InterfaceText> charactersWithoutFontNote(const AppStore& store);

    // The screen keeps `viewModel` (reparented to it).
    ExportView(ExportViewModel* viewModel, QWidget* parent = nullptr);

    // Presents a new screen over a new view model of `store` in `anchor`'s window.
    static ExportView* present(AppStore& store, QWidget* anchor);
    // Its size in a window of `offered` size.
    static QRect placement(const QSize& offered);

    ExportViewModel* viewModel() const { return m_viewModel; }
    std::optional<ExportTarget> selectedTarget() const { return m_selectedTarget; }
    bool isCatalogueProject() const;
    bool isPreviewShown() const;
    QString currentPreviewTitleKey() const { return m_previewTitleKey; }
    PdfPreviewOverlay* previewOverlay() const;
    // True from a save press until its dialog is open (or the save ended without one).
    bool isSaving() const { return m_isSaving; }

    // The back control: to the choice list, or closes the screen.
    void goBack();
    void selectTarget(ExportTarget target);
    void showPreview(ExportTarget target);
    void startSave(ExportTarget target);
    void handleToastAction(ToastAction action);

Q_SIGNALS:
    // Back with no target chosen: the presenter removes the screen.
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString text(const QString& key) const;
    void buildChoiceList(QWidget* page);
    void buildOptions(QWidget* page);
    void refresh();
    void retranslate();
    void showPreviewOverlay();
    void closePreview();

    ExportViewModel* m_viewModel;
    AppStore& m_store;
    std::optional<ExportTarget> m_selectedTarget;
    QString m_previewTitleKey = QStringLiteral("export.preview_portfolio");
    bool m_isSaving = false;

    IconButton* m_back;
    QLabel* m_title;
    QScrollArea* m_scroll;
    QStackedWidget* m_pages;
    QWidget* m_choicePage;
    QWidget* m_optionsPage;
    QWidget* m_cataloguePage;
    QList<QAbstractButton*> m_choiceRows;
    QLabel* m_formatGroupTitle;
    QLabel* m_formatRowTitle;
    QLabel* m_languageRowTitle;
    PopoverValueSelector* m_format;
    ExportLanguagePopoverSelector* m_language;
    QWidget* m_portfolioGroup;
    QLabel* m_portfolioGroupTitle;
    QAbstractButton* m_includeStatement;
    QWidget* m_projectStatementDivider;
    QAbstractButton* m_includeProjectStatement;
    QAbstractButton* m_includeBio;
    QAbstractButton* m_includeCV;
    QAbstractButton* m_includeTableOfContents;
    QLabel* m_charactersWithoutFont;
    QAbstractButton* m_previewButton;
    QAbstractButton* m_saveButton;
    QLabel* m_catalogueTitle;
    QLabel* m_catalogueText;
    QPointer<PdfPreviewOverlay> m_previewOverlay;
};

}  // namespace quorvane
