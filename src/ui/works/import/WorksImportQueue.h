#pragma once

// The roads by which picked and dropped files become artworks or replace an artwork's
// image. One job at a time, in the order asked: two quick drops, or a drop during a picker
// import, never share the store's import session. A job belongs to the project that was
// open when it was asked for and stops when another project opens. Files are read off the
// main thread, one at a time, a few ahead of the one handed on; drop files are deleted
// once handed on or dropped.

#include "ui/works/WorksLogic.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace quorvane {

class AppStore;

class WorksImportQueue : public QObject {
    Q_OBJECT

public:
    using Progress = std::pair<qint64, qint64>;  // done, total
    using Reader = std::function<std::optional<QByteArray>(const QString& path)>;

    explicit WorksImportQueue(AppStore& store, QObject* parent = nullptr);
    ~WorksImportQueue() override;

    // New artworks from `paths`, within the free places when the job starts. Paths in
    // `temporary` are drop files this queue deletes.
    void enqueueFiles(const QStringList& paths, const QSet<QString>& temporary = {});
    // The image of `artworkId` from the file at `path`; a later pick for the same artwork wins.
    void enqueueReplacement(const QString& artworkId, const QString& path);

    const std::optional<Progress>& importProgress() const { return m_progress; }
    bool isBusy() const { return m_running || !m_jobs.isEmpty(); }

    // Tests: how files are read (default: regular files up to the image-file limit).
    void setReader(Reader reader) { m_reader = std::move(reader); }

Q_SIGNALS:
    void importProgressChanged();
    // Every job asked for has ended.
    void idle();

private:
    struct Job {
        bool isReplacement = false;
        QStringList paths;
        QSet<QString> temporary;
        QString artworkId;
        qint64 generation = 0;
        QString projectId;
        qsizetype next = 0;    // the next file handed to the store
        qsizetype readTo = 0;  // the next file read
        QHash<qsizetype, std::optional<QByteArray>> read;  // read, not yet handed on
    };

    void startNext();
    void runAdd();
    void readNextFile();
    void readAhead();
    void takeNextFile();
    void endAdd(bool projectStillOpen);
    void runReplacement();
    void finishJob();
    void setProgress(const std::optional<Progress>& progress);
    void finishImportProgress();
    void discardTemporary(Job& job, qsizetype from);
    void dropReadAhead(Job& job);
    bool projectChanged(const Job& job) const;

    AppStore& m_store;
    Reader m_reader;
    QList<Job> m_jobs;
    Job m_current;
    bool m_running = false;
    quint64 m_jobSerial = 0;
    bool m_readingAhead = false;
    bool m_waitingForRead = false;
    std::optional<Progress> m_progress;
    qint64 m_progressToken = 0;
    QHash<QString, qint64> m_replaceGenerations;
};

}  // namespace quorvane
