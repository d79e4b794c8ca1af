#pragma once

// The picker of artworks from the library's other projects: a header with Cancel, the
// title and Add, and a list of rows with a thumbnail, up to four lines and a tick. The
// list paints only the rows in view and loads only their thumbnails: a library may hold
// thousands of artworks. The workspace shows it in its vault panel and does the adding.

#include "model/Artwork.h"

#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;

namespace quorvane {

class AppStore;
class KitButton;
class PickerRows;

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
    // Its own texts, the artworks and the selection left as they are (a new interface language).
    void setTexts(const QString& title, const QString& addLabel, const QString& cancelLabel, const QString& emptyLabel);
    const Content& content() const { return m_content; }
    const QSet<QString>& selectedIDs() const { return m_selected; }
    void toggleSelection(const QString& id);
    void confirmAdd();
    // The row of the artwork `id` in the list's viewport (empty when it has none).
    QRect rowRect(const QString& id) const;

protected:
    void keyPressEvent(class QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSelection();

    AppStore& m_store;
    Callbacks m_callbacks;
    Content m_content;
    QSet<QString> m_selected;
    QLabel* m_title;
    KitButton* m_cancel;
    KitButton* m_add;
    PickerRows* m_rows;
    QListView* m_list;
    QWidget* m_empty;
    QLabel* m_emptyLabel;
};

}  // namespace quorvane
