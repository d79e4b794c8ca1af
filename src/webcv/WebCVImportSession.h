#pragma once

#include "model/Project.h"
#include "storage/SnapshotRepository.h"
#include "webcv/WebCVImportModel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <any>
#include <exception>
#include <functional>
#include <optional>

namespace quorvane {

// A prepared import as the session sees it: the persistence context, the plan, and
// the project and CV title it was built on. `native` carries the host's own prepared
// value back to its apply step unchanged.
struct WebCVPreparedImport {
    WebCVPersistenceContext context;
    WebCVImportPlan plan;
    Project project;
    QString cvTitle;
    std::any native;
};

// What the session needs of the central store. Every member is called on the main
// thread. The prepare and apply steps throw or report the store's errors
// (WebCVImportError, StorageError with a web-CV case, anything else).
class WebCVImportHost {
public:
    virtual ~WebCVImportHost() = default;

    virtual QString currentProjectID() const = 0;
    virtual ArtistDetails currentDetails() const = 0;
    virtual CVData currentCV() const = 0;
    virtual QString currentCVTitle() const = 0;

    // Reads the current project's persistence context and builds the plan from the
    // bytes, the current details and CV and the current year. Writes nothing.
    virtual WebCVPreparedImport prepareWebCVImport(const QByteArray& data) = 0;

    // Writes the chosen groups atomically; calls `completion` once, on the main
    // thread, with no error on success.
    virtual void applyWebCVImport(const WebCVPreparedImport& prepared, WebCVImportChoice identity, WebCVImportChoice cv,
                                  std::function<void(std::exception_ptr)> completion) = 0;
};

// Reads the picked file's bytes off the main thread; throws on failure.
using WebCVFileReader = std::function<QByteArray(const QString& path)>;

// The state of one web CV import, from the picked file to the committed result.
// Main thread only. Every failure ends as one interface text key in errorKey().
class WebCVImportSession : public QObject {
    Q_OBJECT

public:
    // `reader` defaults to readWebCVFile (a regular file of at most 10 MiB).
    explicit WebCVImportSession(WebCVImportHost& host, WebCVFileReader reader = {}, QObject* parent = nullptr);
    ~WebCVImportSession() override;

    // Published state; changed() is emitted on every assignment.
    const std::optional<WebCVPreparedImport>& prepared() const { return m_prepared; }
    bool isLoading() const { return m_isLoading; }
    bool isCommitting() const { return m_isCommitting; }
    const std::optional<QString>& errorKey() const { return m_errorKey; }
    const QString& filename() const { return m_filename; }
    WebCVImportChoice identity() const { return m_identity; }
    WebCVImportChoice cv() const { return m_cv; }

    // The sheet sets the choices; the owner sets the error key after a picker failure.
    void setIdentity(WebCVImportChoice choice);
    void setCV(WebCVImportChoice choice);
    void setErrorKey(const std::optional<QString>& key);

    // Reads the file off the main thread, then has the host prepare it when
    // `projectID` is still the current project. Only the latest load publishes.
    void load(const QUrl& url, const QString& projectID);
    // Back to idle and orphans any load under way; does nothing during a commit.
    void reset();
    // Applies the prepared import with the current choices; `done` gets true on
    // success (possibly before commit returns, when nothing can be committed).
    void commit(std::function<void(bool)> done = {});

    bool isStale() const;
    bool isIdentityIdentical() const;
    bool isSharedCV() const;
    bool canConfirm() const;
    std::optional<WebCVImportSelection> selectionPreview() const;

    // Asks observers to redraw.
    void notifyChanged() { Q_EMIT changed(); }

    static QString localizedErrorKey(const std::exception_ptr& error);
    // Display order of an entry's fields: the configured ones present in the entry,
    // then the other keys except "id", ascending.
    static QStringList orderedEntryKeys(const CVEntry& entry, const QStringList& fieldIDs);

Q_SIGNALS:
    void changed();

private:
    struct ReadResult {
        QByteArray bytes;
        std::exception_ptr error;
    };

    void finishLoad(quint64 generation, const QString& projectID, const QString& filename, const ReadResult& result);
    void prepare(const QByteArray& data, const QString& filename);

    void setPrepared(std::optional<WebCVPreparedImport> prepared);
    void setIsLoading(bool value);
    void setIsCommitting(bool value);
    void setFilename(const QString& name);

    WebCVImportHost& m_host;
    WebCVFileReader m_reader;
    std::optional<WebCVPreparedImport> m_prepared;
    bool m_isLoading = false;
    bool m_isCommitting = false;
    std::optional<QString> m_errorKey;
    QString m_filename;
    WebCVImportChoice m_identity = WebCVImportChoice::keep;
    WebCVImportChoice m_cv = WebCVImportChoice::keep;
    quint64 m_generation = 0;
};

}  // namespace quorvane
