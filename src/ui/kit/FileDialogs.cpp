/*
 * Asks the user for files and folders through a replaceable backend and hands the result to a
 * callback. The Qt backend builds a dialog, hooks its finished signal to the callback and returns
 * while the dialog is still up. The scripted backend queues requests instead, and its answer
 * methods take them from the front, oldest first. In both, a cancel still runs the callback, with
 * nothing or with an empty list.
 */
#include "ui/kit/FileDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace quorvane {

namespace {

// Not owned. While it is null, current() falls back to the Qt backend.
FileDialogs* g_current = nullptr;

QFileDialog* makeDialog(QWidget* parent, const QString& title)
{
    auto* dialog = new QFileDialog(parent, title);
    // The dialog frees itself once closed, and the callback stored in its connection goes with it,
    // so nobody has to keep the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return dialog;
}

void answerOnFinish(QFileDialog* dialog, FileDialogs::Answer done)
{
    // Finished is emitted for accept and reject alike, so one connection covers both outcomes. The
    // result is checked because a cancelled dialog can still have a selection.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            done(files.first());
        else
            done(std::nullopt);
    });
    dialog->open();
}

}  // namespace

FileDialogs& FileDialogs::current()
{
    static QtFileDialogs qtDialogs;
    return g_current ? *g_current : qtDialogs;
}

void FileDialogs::setCurrent(FileDialogs* dialogs)
{
    g_current = dialogs;
}

void QtFileDialogs::chooseSaveLocation(QWidget* parent, const QString& title, const QString& suggestedName,
                                       Answer done)
{
    QFileDialog* dialog = makeDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Only the last extension counts: "report.pdf" gives "pdf" and "data.tar.gz" gives "gz". The
    // dialog adds it when the user types a name without one.
    const QString suffix = QFileInfo(suggestedName).suffix();
    if (!suffix.isEmpty())
        dialog->setDefaultSuffix(suffix);
    dialog->selectFile(suggestedName);
    answerOnFinish(dialog, std::move(done));
}

void QtFileDialogs::chooseFolder(QWidget* parent, const QString& title, Answer done)
{
    QFileDialog* dialog = makeDialog(parent, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    answerOnFinish(dialog, std::move(done));
}

FileDialogs::Closer QtFileDialogs::chooseOpenFile(QWidget* parent, const QString& title,
                                                  const QStringList& nameFilters, Answer done)
{
    QFileDialog* dialog = makeDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters);
    answerOnFinish(dialog, std::move(done));
    // The guarded pointer turns null when the dialog deletes itself, so the closer may be called
    // late or twice. Rejecting emits finished, which delivers the empty answer through the usual
    // path; a dialog already closed but not yet deleted is left alone, so its callback does not
    // run again.
    return [shown = QPointer<QFileDialog>(dialog)] {
        if (shown && shown->isVisible())
            shown->reject();
    };
}

void QtFileDialogs::chooseOpenFiles(QWidget* parent, const QString& title, const QStringList& nameFilters,
                                    const QString& directory, bool multiple, ManyAnswer done)
{
    QFileDialog* dialog = makeDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters);
    // An empty directory keeps the documents folder that makeDialog set.
    if (!directory.isEmpty())
        dialog->setDirectory(directory);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
}

bool QtFileDialogs::openWithDefaultApplication(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ScriptedFileDialogs::chooseSaveLocation(QWidget* parent, const QString& title, const QString& suggestedName,
                                             Answer done)
{
    open.append({Request::Kind::save, parent, title, suggestedName, std::move(done)});
}

void ScriptedFileDialogs::chooseFolder(QWidget* parent, const QString& title, Answer done)
{
    open.append({Request::Kind::folder, parent, title, QString(), std::move(done)});
}

FileDialogs::Closer ScriptedFileDialogs::chooseOpenFile(QWidget* parent, const QString& title,
                                                        const QStringList& nameFilters, Answer done)
{
    open.append({Request::Kind::open, parent, title, QString(), std::move(done), nameFilters});
    // Ids start at 1 and other kinds of request keep 0, so a closer can match only its own
    // request, even after earlier ones have left the list and shifted the positions.
    const int id = open.last().id = ++m_lastID;
    // The closer holds a weak reference to a pointer owned by this object, so it expires with the
    // object and the closer then does nothing.
    return [self = std::weak_ptr<ScriptedFileDialogs*>(m_self), id] {
        const auto dialogs = self.lock();
        if (!dialogs)
            return;
        QList<Request>& open = (*dialogs)->open;
        for (qsizetype i = 0; i < open.size(); ++i) {
            if (open.at(i).id == id) {
                // The request leaves the list before its callback runs, and the loop ends right
                // after, because the callback may change the list. A request answered earlier is
                // no longer found, so it is not answered twice.
                open.takeAt(i).done(std::nullopt);
                return;
            }
        }
    };
}

void ScriptedFileDialogs::chooseOpenFiles(QWidget* parent, const QString& title, const QStringList& nameFilters,
                                          const QString& directory, bool multiple, ManyAnswer done)
{
    // The single-path callback stays empty here; the answer methods tell the kinds apart by which
    // callback is set.
    Request request{Request::Kind::openMany, parent, title, QString(), {}, nameFilters};
    request.directory = directory;
    request.multiple = multiple;
    request.manyDone = std::move(done);
    open.append(request);
}

void ScriptedFileDialogs::answerMany(const QStringList& paths)
{
    if (open.isEmpty())
        return;
    // Taken off first, so the callback can queue a new request without disturbing this one.
    const Request request = open.takeFirst();
    if (request.manyDone)
        request.manyDone(paths);
    else if (request.done)
        request.done(paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.first()));
}

bool ScriptedFileDialogs::openWithDefaultApplication(const QString& path)
{
    opened.append(path);
    return openSucceeds;
}

void ScriptedFileDialogs::answer(const std::optional<QString>& path)
{
    if (open.isEmpty())
        return;
    const Request request = open.takeFirst();
    // Either answer method fits either kind of request: here one path becomes a list of one and
    // nothing becomes an empty list, while answerMany passes only its first path to a single-path
    // request.
    if (request.manyDone)
        request.manyDone(path ? QStringList{*path} : QStringList());
    else
        request.done(path);
}

}  // namespace quorvane
