#pragma once

// Turns the open project into a finished PDF file: one task per document, each rendered
// through the store's render cache under the document's preview key, published as the
// store's preview, and named from the artist, the document, the export language and the
// date. Also the setters of the export options that the export screen changes.

#include "model/ExportFileNaming.h"
#include "model/ExportOptions.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>

namespace quorvane {

class AppStore;

// A finished export file in memory; told apart by `id` alone.
struct ExportFilePayload {
    QUuid id;
    QByteArray data;
    QString filename;  // with ".pdf", no folder
};

// Renders `kind` through the render cache, publishes warnings then data as the store's
// preview and returns the named file. Never fails: whatever bytes the render gave become
// the file. The portfolio also counts a complete portfolio export.
Task<ExportFilePayload> exportDocument(AppStore& store, ExportFileKind kind);

// The save road of every export: the bytes must open as a PDF with at least one page
// (else an error toast and no dialog); then the kit's save panel offers the file, and
// reports a failed write as an error toast. The check and the file work run off the
// interface thread. False when the save did not start (no window, or another save is
// under way).
bool offerExportForSaving(AppStore& store, const ExportFilePayload& payload);
// The same away from the export screen: the note that screen shows beside its actions
// about the render's characters without a font comes with the save panel as a notice.
bool offerExportForSavingWithNote(AppStore& store, const ExportFilePayload& payload);
// Whether `data` opens as a PDF with at least one page.
bool isUsablePdf(const QByteArray& data);

class ExportViewModel : public QObject {
    Q_OBJECT

public:
    explicit ExportViewModel(AppStore& store, QObject* parent = nullptr);

    AppStore& store() const { return m_store; }

    Task<ExportFilePayload> exportPortfolio() { return exportDocument(m_store, ExportFileKind::portfolio); }
    Task<ExportFilePayload> exportCV() { return exportDocument(m_store, ExportFileKind::cv); }
    Task<ExportFilePayload> exportBiography() { return exportDocument(m_store, ExportFileKind::biography); }
    Task<ExportFilePayload> exportStatement() { return exportDocument(m_store, ExportFileKind::statement); }
    Task<ExportFilePayload> exportProjectStatement()
    {
        return exportDocument(m_store, ExportFileKind::projectStatement);
    }

    // Each assigns a whole copy of the export options with one field changed, also when
    // the field already holds the value (the store persists the options again).
    void setFormat(PdfFormat format);
    void setExportLocale(const QString& locale);
    void setIncludeCV(bool on);
    void setIncludeBiography(bool on);
    void setIncludeStatement(bool on);
    void setIncludeProjectStatement(bool on);

Q_SIGNALS:
    // The export options, the preview, its warnings or the artist details changed.
    void changed();

private:
    AppStore& m_store;
    ExportOptions m_lastOptions;
    ArtistDetails m_lastDetails;
};

}  // namespace quorvane
