#pragma once
// The studio's dashboard: the identity, readiness, next-action and documents cards in a
// scrolled column. Built once and refreshed in place, so a new interface language or a
// change of the project leaves the scroll position and the focus where they were.

#include "ui/home/HomeModel.h"

#include <QScrollArea>
#include <functional>

class QLabel;

namespace quorvane {

class AppStore;
class HomeButton;
class SymbolView;

class StudioDashboard : public QScrollArea {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> editDetails;
        std::function<void(StudioDashboardNextAction)> nextAction;
    };
    StudioDashboard(AppStore& store, Actions actions, QWidget* parent = nullptr);

    // The column whose width the studio sets.
    QWidget* column() const { return m_column; }
    // Every text and mark from `summary` and the store, in the interface language.
    void refresh(const StudioDashboardSummary& summary);

private:
    struct DocumentRow {
        QWidget* row;
        SymbolView* mark;
        QLabel* title;
        QLabel* status;
    };
    DocumentRow addDocumentRow(const QString& id, QWidget* parent);
    void showDocumentRow(const DocumentRow& row, bool complete, const QString& title, const QString& status);
    QString text(const QString& key, const QVariantList& args = {}) const;

    AppStore& m_store;
    Actions m_actions;
    StudioDashboardNextAction m_nextAction = StudioDashboardNextAction::addIdentity;
    QWidget* m_column;
    QLabel* m_identityCaption;
    QLabel* m_name;
    QLabel* m_identityDetails;
    HomeButton* m_identityAction;
    QLabel* m_readinessCaption;
    SymbolView* m_readinessMark;
    QLabel* m_readinessState;
    QLabel* m_progress;
    QWidget* m_limit;
    QLabel* m_limitText;
    HomeButton* m_next;
    QLabel* m_nextCaption;
    QLabel* m_nextTitle;
    QLabel* m_nextHelper;
    QLabel* m_nextButtonText;
    QLabel* m_documentsCaption;
    DocumentRow m_artworks;
    DocumentRow m_bio;
    DocumentRow m_statement;
    DocumentRow m_cv;
};

}  // namespace quorvane
