#pragma once

// The sheet in which the user reviews a web CV file and confirms or cancels its import:
// header with the file name, the loading, error, stale and loaded states, and Cancel and
// Confirm. It follows its session; the owner hides it through `close`.

#include "webcv/WebCVImportModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class Spinner;
class KitButton;
class WebCVImportSession;
class WebCVPreviewList;
struct WebCVPreviewRow;

class WebCVImportSheet : public QWidget {
    Q_OBJECT

public:
    WebCVImportSheet(AppStore& store, WebCVImportSession& session, std::function<void()> close,
                     QWidget* parent = nullptr);

    bool showDetails() const { return m_showDetails; }
    void setShowDetails(bool show);

    void cancel();
    void confirm();
    // The control that takes the focus when the sheet comes up: Cancel.
    QWidget* firstControl() const;

    // The line an issue shows: the details label of its field, ": ", the issue's text.
    QString issueText(const WebCVImportIssue& issue) const;
    // Texts of the summary, in order (for a choice and a plan's twelve counts).
    QStringList summaryTexts(const QList<int>& entryCounts) const;
    // The rows of the field preview for these choices, in `language`; on any thread.
    static QList<WebCVPreviewRow> fieldPreviewRows(const WebCVImportPlan& plan, WebCVImportChoice identity,
                                                   WebCVImportChoice cv, const QString& language);
    // The field preview, shown while the details are.
    WebCVPreviewList* previewList() const { return m_previewList; }
    // True while the preview's rows for the current choices are still being made.
    bool isPreviewPending() const { return m_previewPending; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void refreshFooter();
    QWidget* warningBanner(const QString& textKey, const QString& identifier);
    QWidget* identityCard(const WebCVImportPlan& plan);
    QWidget* choiceRow(WebCVImportGroup group);
    QWidget* identicalIdentityRow();
    QWidget* summary(const QList<int>& entryCounts);
    QWidget* incompatibilityNotice(const WebCVImportPlan& plan, WebCVImportGroup group);
    QWidget* detailsDisclosure(const WebCVImportPlan& plan);
    void refreshPreviewRows(const WebCVImportPlan& plan);
    void fitPreviewList();
    QString text(const QString& key) const;

    AppStore& m_store;
    WebCVImportSession& m_session;
    std::function<void()> m_close;
    bool m_showDetails = false;
    bool m_rebuildQueued = false;
    bool m_previewPending = false;
    quint64 m_previewGeneration = 0;
    std::optional<QString> m_lastErrorKey;

    QLabel* m_title;
    QLabel* m_filename;
    QScrollArea* m_scroll;
    KitButton* m_cancel;
    Spinner* m_saving;
    KitButton* m_confirm;
    WebCVPreviewList* m_previewList;
};

}  // namespace quorvane
