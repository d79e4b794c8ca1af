/*
 * Exported bytes travel through an ExportedDataItem, a file in a folder of its own that is removed
 * with the item. FileSavePanel::save() runs in three stages: a worker checks and writes the item,
 * a dialog asks for the target, and a worker moves the file there. ShareSheet copies instead, so
 * its sources stay. Callbacks carry shared pointers to the items, which keeps the files on disk
 * until the last stage ends, and QPointers to the store and window, which may go meanwhile. The
 * session flag is read and changed on the main thread only.
 */
#include "ui/kit/SavePanel.h"

#include "platform/Task.h"
#include "platform/TemporaryFolder.h"
#include "store/AppStore.h"
#include "ui/kit/Delay.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>
#include <QWidget>

#include <filesystem>
#include <system_error>

namespace quorvane {

namespace {

constexpr int kCleanupDelayMs = 30'000;

void reportSaveFailure(AppStore* store, const QString& name)
{
    // The store may be gone by the time a worker finishes; the failure then passes silently.
    if (store)
        store->showErrorMessage(InterfaceText::fromKey(QStringLiteral("export.save_failed"), {name}));
}

// From the first step of a save until its file is in place or dropped.
bool g_saving = false;

// Copies the file at `source` to `target` in chunks, replacing `target` only when the
// copy is complete; false when any step fails.
bool copyFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes beside the target and replaces it at commit(). Each early return below
    // drops the partial copy and leaves an existing target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Chunks of 1 MiB (1 << 20 = 1,048,576 bytes) keep memory use flat whatever the file size.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(chunk.data(), chunk.size());
        // A negative count is a read error, zero the end of the file; taking the first for the
        // second would commit a truncated copy.
        if (read < 0)
            return false;
        if (read == 0)
            break;
        if (out.write(chunk.constData(), read) != read)
            return false;
    }
    return out.commit();
}

// Moves the file at `source` onto `target` at once when both are on one file system (the
// rename replaces `target` whole), else copies it.
bool moveFile(const QString& source, const QString& target)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(source).toStdString(), QFile::encodeName(target).toStdString(), error);
    if (!error)
        return true;
    // Only a target on another file system is worth a copy; any other error, such as a refused
    // permission, is a failed move. After a copy the source stays until its item removes the
    // folder.
    return error == std::errc::cross_device_link && copyFile(source, target);
}

// Runs `work` on a worker thread under the busy cursor; `done` gets its result on the
// main thread.
template <class T>
void whileBusy(std::function<T()> work, std::function<void(const T&)> done)
{
    // Override cursors stack, so each one set here needs the one restore in the callback. That
    // restore comes before `done`, which may open a dialog or start another busy step.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    Task<T>::run(TaskPriority::userInitiated, [work = std::move(work)](const CancellationFlag&) { return work(); })
        .then(nullptr, [done = std::move(done)](const T& value) {
            QGuiApplication::restoreOverrideCursor();
            done(value);
        });
}

// Copies each file onto its target, off the interface thread; a failure names its file.
void copyFiles(AppStore* store, QList<std::pair<QString, QString>> copies, const QList<ShareItem>& keepAlive)
{
    // One failure does not stop the remaining files. Failed names are gathered on the worker and
    // reported on the main thread, with one message each. The finishing callback holds keepAlive,
    // so the temporary sources outlast the copying.
    whileBusy<QStringList>(
        [copies] {
            QStringList failed;
            for (const auto& [source, target] : copies) {
                if (!copyFile(source, target))
                    failed.append(QFileInfo(target).fileName());
            }
            return failed;
        },
        [storeRef = QPointer<AppStore>(store), keepAlive](const QStringList& failed) {
            for (const QString& name : failed)
                reportSaveFailure(storeRef, name);
        });
}

}  // namespace

// --- ExportedDataItem

ExportedDataItem::ExportedDataItem(const QByteArray& data, const QString& filename)
    : ExportedDataItem(data, filename, programTemporaryFolder())
{
}

// Does not throw when the file cannot be written: m_filePath is set either way, and isWritten()
// tells whether a file is there. An empty `base` yields a path but writes nothing.
ExportedDataItem::ExportedDataItem(const QByteArray& data, const QString& filename, const QString& base)
    : m_data(data), m_filename(filename)
{
    // The UUID gives each item its own folder, so two exports with the same name never meet.
    const QString folder = QStringLiteral("quorvane-export-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_filePath = QDir(base.isEmpty() ? QDir::tempPath() : base).filePath(folder + QLatin1Char('/') + fileNameFor(filename));
    if (base.isEmpty() || !QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return;
    QSaveFile file(m_filePath);
    m_written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

ExportedDataItem::~ExportedDataItem()
{
    // Whoever uses filePath() must keep the item alive. After a successful rename only the empty
    // folder is left to remove.
    removeTemporaryFolder(m_filePath);
}

QString ExportedDataItem::fileNameFor(const QString& filename)
{
    // A proposal built from user data: one plain name inside the item's folder.
    QString name = filename.trimmed();
    // Separators are replaced before the leading dots go, so no path part survives: "../a/b.png"
    // becomes ".._a_b.png" and then "_a_b.png".
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    // No hidden file, no "." or "..".
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    // Counted in UTF-8 bytes, not characters: 200 letters "é" take 400 bytes and have to be cut.
    constexpr qsizetype maxBytes = 255;
    if (name.toUtf8().size() > maxBytes) {
        // Keep a short extension; cut the stem at a character boundary.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // An extension counts up to 16 units, dot included; a longer one is cut as part of the
        // stem. For 300 letters "a" plus ".png", the stem shrinks to 251 bytes and the extension
        // keeps its 4.
        const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        QString stem = extension.isEmpty() ? name : name.left(dot);
        while (!stem.isEmpty() && (stem + extension).toUtf8().size() > maxBytes) {
            stem.chop(1);
            // A character outside the basic plane takes two units. Once its second half is
            // chopped, the first half must go too, or the name would end in a broken character.
            if (!stem.isEmpty() && stem.back().isHighSurrogate())
                stem.chop(1);
        }
        name = stem + extension;
    }
    // A name such as "..." has lost everything by now and gets the fallback.
    return name.trimmed().isEmpty() ? QStringLiteral("export.bin") : name;
}

void ExportedDataItem::scheduleCleanupIfNeeded()
{
    if (m_didScheduleCleanup)
        return;
    // The flag is never reset, so later calls do not start a second timer or extend the first.
    m_didScheduleCleanup = true;
    // Holds only the path, not the item.
    auto* delay = new Delay(QCoreApplication::instance());
    const QString path = m_filePath;
    // The application owns the timer, so it still fires when the item is gone; the folder is then
    // already removed and nothing happens. If the item still lives, its filePath() leads nowhere
    // afterwards. deleteLater() is used because the timer is still running this callback.
    delay->start(kCleanupDelayMs, [delay, path] {
        removeTemporaryFolder(path);
        delay->deleteLater();
    });
}

void ExportedDataItem::removeTemporaryFolder(const QString& filePath)
{
    const QFileInfo info(filePath);
    // Only a folder of our own naming, never the temporary folder itself.
    if (info.dir().dirName().startsWith(QLatin1String("quorvane-export-")))
        QDir(info.absolutePath()).removeRecursively();
}

// --- FileSavePanel

bool FileSavePanel::hasActiveSession()
{
    return g_saving;
}

QWidget* FileSavePanel::presenter()
{
    // The modal widget comes first, since it blocks input to the windows behind it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // With no active window, as when another program has the focus, any visible window serves
    // except the kinds that vanish by themselves.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen)
            return widget;
    }
    return nullptr;
}

// True means only that the save has started; its outcome comes later through the callbacks. Every
// way out after g_saving is set (refusal, unwritten item, cancelled dialog, finished move) has to
// clear it, or no later save could start.
bool FileSavePanel::save(AppStore& store, const QByteArray& data, const QString& filename, Check check)
{
    // The dialog is modal and the steps around it hold the session: no second save
    // starts meanwhile, so neither deletes the other's file.
    if (g_saving)
        return false;
    QWidget* parent = presenter();
    if (!parent) {
        store.showErrorMessage(InterfaceText::fromKey(QStringLiteral("export.save_no_window")));
        return false;
    }
    g_saving = true;
    using Prepared = std::variant<std::shared_ptr<ExportedDataItem>, QString>;  // the item, or a toast key
    QPointer<AppStore> storeRef(&store);
    QPointer<QWidget> parentRef(parent);
    // The capture list is evaluated here, so the temporary folder is looked up on the calling
    // thread and the worker receives just its path.
    whileBusy<Prepared>(
        [data, filename, check = std::move(check), base = programTemporaryFolder()]() -> Prepared {
            // Checked before the item is built, so refused bytes never reach the disk.
            if (check) {
                if (std::optional<QString> refusal = check(data))
                    return *refusal;
            }
            return std::shared_ptr<ExportedDataItem>(new ExportedDataItem(data, filename, base));
        },
        [storeRef, parentRef, filename](const Prepared& prepared) {
            if (const QString* refusal = std::get_if<QString>(&prepared)) {
                g_saving = false;
                if (storeRef)
                    storeRef->showErrorToast(*refusal);
                return;
            }
            // The copied pointer is handed on to the dialog and the move; without it the item
            // would die after this callback and take its file along.
            const std::shared_ptr<ExportedDataItem> item = std::get<std::shared_ptr<ExportedDataItem>>(prepared);
            if (!storeRef || !item->isWritten()) {
                g_saving = false;
                reportSaveFailure(storeRef, ExportedDataItem::fileNameFor(filename));
                return;
            }
            // The window may have closed while the worker ran, so a new one is looked for.
            QWidget* parent = parentRef ? parentRef.data() : presenter();
            FileDialogs::current().chooseSaveLocation(
                parent, uiText(*storeRef, QStringLiteral("export.save_dialog_title")),
                QFileInfo(item->filePath()).fileName(), [item, storeRef](std::optional<QString> target) {
                    if (!target) {
                        g_saving = false;
                        return;
                    }
                    // The item is captured again because its folder must exist until the move has
                    // ended.
                    whileBusy<bool>([item, target = *target] { return moveFile(item->filePath(), target); },
                                    [item, storeRef, name = QFileInfo(*target).fileName()](bool moved) {
                                        g_saving = false;
                                        if (!moved)
                                            reportSaveFailure(storeRef, name);
                                    });
                });
        });
    return true;
}

// --- ShareSheet

QStringList ShareSheet::filePaths() const
{
    // Null items, remote URLs and texts are skipped, so the list can be shorter than m_items or
    // empty.
    QStringList paths;
    for (const ShareItem& entry : m_items) {
        if (const auto* item = std::get_if<std::shared_ptr<ExportedDataItem>>(&entry)) {
            if (*item)
                paths.append((*item)->filePath());
        } else if (const auto* url = std::get_if<QUrl>(&entry)) {
            if (url->isLocalFile())
                paths.append(url->toLocalFile());
        }
    }
    return paths;
}

bool ShareSheet::present(AppStore& store, QWidget* parent)
{
    const QStringList paths = filePaths();
    if (paths.isEmpty())
        return false;
    QPointer<AppStore> storeRef(&store);
    // The callbacks use this copy and not the sheet, which may be destroyed while the dialog is
    // open.
    const QList<ShareItem> keepAlive = m_items;
    if (paths.size() == 1) {
        FileDialogs::current().chooseSaveLocation(
            parent, uiText(store, QStringLiteral("export.save_dialog_title")), QFileInfo(paths.first()).fileName(),
            [keepAlive, source = paths.first(), storeRef](std::optional<QString> target) {
                if (target)
                    copyFiles(storeRef, {{source, *target}}, keepAlive);
            });
        return true;
    }
    FileDialogs::current().chooseFolder(
        parent, uiText(store, QStringLiteral("export.save_folder_title")),
        [keepAlive, paths, storeRef](std::optional<QString> folder) {
            if (!folder)
                return;
            QList<std::pair<QString, QString>> copies;
            for (const QString& source : paths)
                copies.append({source, QDir(*folder).filePath(QFileInfo(source).fileName())});
            copyFiles(storeRef, copies, keepAlive);
        });
    return true;
}

// False without a message when there is no file, false with one when opening fails. Unlike
// present(), this holds no items beyond the call, so their owner decides how long the opened file
// exists.
bool ShareSheet::openWithDefaultApplication(AppStore& store)
{
    const QStringList paths = filePaths();
    if (paths.isEmpty())
        return false;
    if (FileDialogs::current().openWithDefaultApplication(paths.first()))
        return true;
    store.showErrorMessage(
        InterfaceText::fromKey(QStringLiteral("export.open_failed"), {QFileInfo(paths.first()).fileName()}));
    return false;
}

}  // namespace quorvane
