#pragma once

// How an exported file leaves the program: written to a private temporary folder of its
// own (ExportedDataItem), then saved as a copy where the user chooses (FileSavePanel,
// ShareSheet) or opened in the desktop's default application. Failures are reported as
// error toasts through the store; the stored data is never touched.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QWidget;

namespace quorvane {

class AppStore;

// One exported file: "<program temp>/quorvane-export-<UUID>/<name>". The folder goes with
// the item.
class ExportedDataItem {
public:
    ExportedDataItem(const QByteArray& data, const QString& filename);
    // The same, in the folder `base` (the program's temporary folder, found by the caller),
    // so that a worker thread can write it.
    ExportedDataItem(const QByteArray& data, const QString& filename, const QString& base);
    ~ExportedDataItem();
    ExportedDataItem(const ExportedDataItem&) = delete;
    ExportedDataItem& operator=(const ExportedDataItem&) = delete;

    const QByteArray& data() const { return m_data; }
    // As handed in (also the share subject); the file on disk may be named otherwise.
    const QString& filename() const { return m_filename; }
    const QString& filePath() const { return m_filePath; }
    QUrl fileUrl() const { return QUrl::fromLocalFile(m_filePath); }
    // Whether the folder and the file were written.
    bool isWritten() const { return m_written; }

    // The name of the file on disk: one safe name made from `filename` (separators and
    // control characters become "_", no leading dot, at most 255 bytes), or "export.bin"
    // when nothing is left.
    static QString fileNameFor(const QString& filename);

    // Removes the folder 30 seconds from now, once (the share road's deferred clean-up).
    void scheduleCleanupIfNeeded();
    bool didScheduleCleanup() const { return m_didScheduleCleanup; }
    // Removes the folder holding `filePath`, with its contents; errors are ignored.
    static void removeTemporaryFolder(const QString& filePath);

private:
    QByteArray m_data;
    QString m_filename;
    QString m_filePath;
    bool m_written = false;
    bool m_didScheduleCleanup = false;
};

// The save road: one save at a time, in a window-modal dialog over the top window. The
// files are written, moved and checked on a worker thread, under the busy cursor.
class FileSavePanel {
public:
    // What `check` says of bytes it refuses: the key of the error toast to show.
    using Check = std::function<std::optional<QString>(const QByteArray&)>;

    // Checks the bytes with `check` (when given), writes the item, asks where to save it,
    // then moves it there (a copy when the place is on another file system), replacing
    // the file only when complete. A refusal, an item that cannot be written or a failed
    // move end in an error toast. False, with an error toast, when no window can show
    // the dialog; false without a toast while another save is under way (its file stays).
    static bool save(AppStore& store, const QByteArray& data, const QString& filename, Check check = {});
    // A save is under way: its file being prepared, its dialog open, or its move running.
    static bool hasActiveSession();
    // The window a dialog is shown over: the active modal widget, the active window, or
    // the first visible window; null when there is none.
    static QWidget* presenter();
};

// What a share sheet offers: exported items, file URLs, or anything else (texts).
using ShareItem = std::variant<std::shared_ptr<ExportedDataItem>, QUrl, QString>;

// The share road. On this desktop, sharing a file is saving a copy of it or opening it.
class ShareSheet {
public:
    explicit ShareSheet(QList<ShareItem> items) : m_items(std::move(items)) {}

    // The local files among the items, in order; other items have no counterpart here.
    QStringList filePaths() const;
    // Saves copies: one file through a save dialog, several into a chosen folder. False
    // when there is no file to offer. The items live until the dialog has finished.
    bool present(AppStore& store, QWidget* parent);
    // Opens the first file in the default application; a failure gives an error toast.
    bool openWithDefaultApplication(AppStore& store);

private:
    QList<ShareItem> m_items;
};

}  // namespace quorvane
