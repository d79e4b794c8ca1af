#pragma once

// The picker of artworks from the library's other projects: a header with Cancel, the
// title and Add, and a list of rows with a thumbnail, up to four lines and a tick. The
// workspace shows it in its vault panel and does the adding.

#include "model/Artwork.h"

#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class KitButton;

class WorksFromQuorvanePicker : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onCancel;
        std::function<void(const QStringList& ids)> onAdd;
    };
    struct Content {
        QString title;
        QList<Artwork> artworks;
        UnitSystem unit = UnitSystem::cm;
        QString addLabel;
        QString cancelLabel;
        QString emptyLabel;
    };

    // Empty until the host hands in the artworks and texts (setContent): the library is
    // read off the interface thread first.
    WorksFromQuorvanePicker(AppStore& store, Callbacks callbacks, QWidget* parent = nullptr);

    void setContent(const Content& content);
    const Content& content() const { return m_content; }
    const QSet<QString>& selectedIDs() const { return m_selected; }
    void toggleSelection(const QString& id);
    void confirmAdd();

protected:
    void keyPressEvent(class QKeyEvent* event) override;

private:
    void rebuildRows();
    void refreshSelection();

    AppStore& m_store;
    Callbacks m_callbacks;
    Content m_content;
    QSet<QString> m_selected;
    QLabel* m_title;
    KitButton* m_cancel;
    KitButton* m_add;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QWidget* m_empty;
    QLabel* m_emptyLabel;
};

}  // namespace quorvane
