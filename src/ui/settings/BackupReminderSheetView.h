#pragma once

// The sheet that asks for a backup: texts by the store's reminder level, Export (the
// package saved where the user chooses, recorded only once written), Not now and Close
// (both snooze the reminder).

#include <QWidget>

#include <functional>

class QLabel;

namespace quorvane {

class AppStore;
class AccentTextButton;
class ReminderButton;
enum class PackageExportResult;

class BackupReminderSheetView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        // Closes the presentation; the sheet has already cleared the store's sheet flag.
        std::function<void()> dismiss;
    };

    BackupReminderSheetView(AppStore& store, Callbacks callbacks, QWidget* parent = nullptr);

    bool showProjectDataExporter() const { return m_showProjectDataExporter; }
    const QString& projectDataFilename() const { return m_projectDataFilename; }

    void exportProject();
    // Not now and Close: snooze, then close.
    void notNow();

Q_SIGNALS:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void dismiss();
    void exportCompleted(PackageExportResult result);

    AppStore& m_store;
    Callbacks m_callbacks;
    QString m_projectDataFilename = QStringLiteral("export.quorvane");
    bool m_showProjectDataExporter = false;

    AccentTextButton* m_close;
    QLabel* m_title;
    QLabel* m_message;
    QLabel* m_subtext;
    QWidget* m_notNow;
    ReminderButton* m_export;
};

}  // namespace quorvane
