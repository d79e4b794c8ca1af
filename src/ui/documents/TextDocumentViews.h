#pragma once

// The biography and statement tabs: the text-document editor configured for their
// section, their view models (which redraw the tab when what it shows changes, and
// export the document), and the setters through which typed text reaches the store.

#include "model/TextStats.h"
#include "platform/Task.h"
#include "store/StoreTypes.h"
#include "ui/export/ExportViewModel.h"

#include <QWidget>

class QMenu;

namespace quorvane {

class AppStore;
class IconButton;
class TextDocumentEditorScreen;

// The info toast that says a text was shortened to the limit.
void showTextShortenedToast(AppStore& store);

// Store the edited text of a section through the store's operation; the toast tells when
// the text was shortened.
void setBiographyText(AppStore& store, const QString& typed);
void setArtistStatementText(AppStore& store, const QString& typed);
void setProjectStatementText(AppStore& store, const QString& typed);

class BioViewModel : public QObject {
    Q_OBJECT

public:
    explicit BioViewModel(AppStore& store, QObject* parent = nullptr);
    AppStore& store() const { return m_store; }

    QString text() const;
    TextStats stats() const;
    // From 201 words.
    static bool isLongForPortfolio(const TextStats& stats) { return stats.words >= 201; }
    Task<ExportFilePayload> exportBiography() { return exportDocument(m_store, ExportFileKind::biography); }

Q_SIGNALS:
    // The biography or the artist details changed.
    void changed();

private:
    AppStore& m_store;
    QString m_lastText;
    ArtistDetails m_lastDetails;
};

class StatementViewModel : public QObject {
    Q_OBJECT

public:
    explicit StatementViewModel(AppStore& store, QObject* parent = nullptr);
    AppStore& store() const { return m_store; }

    // The kind is the artist statement unless the store's active section is the project statement.
    bool isArtistKind() const;
    QString text(bool isArtist) const;
    TextStats stats(bool isArtist) const;
    // From 251 words.
    static bool isLongForPortfolio(const TextStats& stats) { return stats.words >= 251; }
    void setStatementText(const QString& typed, bool isArtist);
    Task<ExportFilePayload> exportStatement(bool isArtist);

Q_SIGNALS:
    // The snapshot or the preview was published.
    void changed();

private:
    AppStore& m_store;
};

// The biography tab ("screen.bio").
class BioView : public QWidget {
    Q_OBJECT

public:
    BioView(AppStore& store, QWidget* parent = nullptr);
    BioViewModel* viewModel() const { return m_viewModel; }
    TextDocumentEditorScreen* screen() const { return m_screen; }

private:
    BioViewModel* m_viewModel;
    TextDocumentEditorScreen* m_screen;
};

// The statement tab ("screen.statement"): the artist or the project statement, as the
// store's active statement section says; a new editor screen for each kind.
class StatementView : public QWidget {
    Q_OBJECT

public:
    StatementView(AppStore& store, bool showsKindMenu, QWidget* parent = nullptr);
    StatementViewModel* viewModel() const { return m_viewModel; }
    TextDocumentEditorScreen* screen() const { return m_screen; }
    // The kind menu (only with showsKindMenu), built when opened.
    IconButton* kindMenuButton() const { return m_kindButton; }
    QMenu* openKindMenu();
    // Writes the active section, then clears the preview and its warnings.
    void selectStatementKind(bool artist);
    // "statement.selector.project" once the project statement has text, else the add title.
    QString projectOptionTitleKey() const;

private:
    void rebuildScreen();

    AppStore& m_store;
    const bool m_showsKindMenu;
    StatementViewModel* m_viewModel;
    TextDocumentEditorScreen* m_screen = nullptr;
    IconButton* m_kindButton = nullptr;
    bool m_screenIsArtist = true;
};

}  // namespace quorvane
