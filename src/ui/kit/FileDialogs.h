#pragma once

// Where file dialogs come from. Screens ask FileDialogs::current(); the program uses
// window-modal QFileDialogs, tests install ScriptedFileDialogs and answer themselves.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class FileDialogs {
public:
    using Answer = std::function<void(std::optional<QString> path)>;
    using ManyAnswer = std::function<void(QStringList paths)>;
    // Closes a dialog that is still up as a cancel: its answer is nothing.
    using Closer = std::function<void()>;

    virtual ~FileDialogs() = default;

    // Asks, window-modal over `parent`, where to save a file proposed as `suggestedName`.
    // Returns at once; `done` later gets the chosen path, or nothing when cancelled.
    virtual void chooseSaveLocation(QWidget* parent, const QString& title, const QString& suggestedName,
                                    Answer done) = 0;
    // The same for a folder that receives several files.
    virtual void chooseFolder(QWidget* parent, const QString& title, Answer done) = 0;
    // The same for one existing file to open, of the types `nameFilters` names
    // (e.g. "JSON (*.json)"). The closer ends the dialog when its asker no longer wants it.
    virtual Closer chooseOpenFile(QWidget* parent, const QString& title, const QStringList& nameFilters,
                                  Answer done) = 0;
    // Existing files to open, starting in `directory`: many at once when `multiple`, else
    // at most one. `done` gets the paths in the order chosen, empty when cancelled.
    virtual void chooseOpenFiles(QWidget* parent, const QString& title, const QStringList& nameFilters,
                                 const QString& directory, bool multiple, ManyAnswer done) = 0;
    // Opens a file in the desktop's default application for its type; false when none could.
    virtual bool openWithDefaultApplication(const QString& path) = 0;

    // The process-wide backend: QtFileDialogs unless a test installed another.
    static FileDialogs& current();
    // Installs `dialogs` (not owned); null brings back the QFileDialog backend.
    static void setCurrent(FileDialogs* dialogs);
};

class QtFileDialogs final : public FileDialogs {
public:
    void chooseSaveLocation(QWidget* parent, const QString& title, const QString& suggestedName,
                            Answer done) override;
    void chooseFolder(QWidget* parent, const QString& title, Answer done) override;
    Closer chooseOpenFile(QWidget* parent, const QString& title, const QStringList& nameFilters,
                          Answer done) override;
    void chooseOpenFiles(QWidget* parent, const QString& title, const QStringList& nameFilters,
                         const QString& directory, bool multiple, ManyAnswer done) override;
    bool openWithDefaultApplication(const QString& path) override;
};

// For tests: records every request and leaves it open until the test answers.
class ScriptedFileDialogs final : public FileDialogs {
public:
    struct Request {
        enum class Kind { save, folder, open, openMany } kind = Kind::save;
        QPointer<QWidget> parent;
        QString title;
        QString suggestedName;
        Answer done;
        QStringList nameFilters;  // open, openMany
        QString directory;        // openMany
        bool multiple = false;    // openMany
        ManyAnswer manyDone;      // openMany
        int id = 0;
    };

    ScriptedFileDialogs() { setCurrent(this); }
    ~ScriptedFileDialogs() override { setCurrent(nullptr); }

    void chooseSaveLocation(QWidget* parent, const QString& title, const QString& suggestedName,
                            Answer done) override;
    void chooseFolder(QWidget* parent, const QString& title, Answer done) override;
    Closer chooseOpenFile(QWidget* parent, const QString& title, const QStringList& nameFilters,
                          Answer done) override;
    void chooseOpenFiles(QWidget* parent, const QString& title, const QStringList& nameFilters,
                         const QString& directory, bool multiple, ManyAnswer done) override;
    bool openWithDefaultApplication(const QString& path) override;

    // Answers the oldest open request with `path`, or cancels it with nothing.
    void answer(const std::optional<QString>& path);
    // Answers the oldest open request with `paths` (empty: cancelled).
    void answerMany(const QStringList& paths);

    QList<Request> open;
    QStringList opened;            // paths handed to openWithDefaultApplication
    bool openSucceeds = true;

private:
    int m_lastID = 0;
    // Closers may run after these dialogs are gone (an owner that outlives the test's dialogs).
    std::shared_ptr<ScriptedFileDialogs*> m_self = std::make_shared<ScriptedFileDialogs*>(this);
};

}  // namespace quorvane
