#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace quorvane {

// The process's default notification center: named notifications with one object,
// delivered synchronously, on the main thread, to every observer in the order they
// registered. Parts of the interface that do not own one another talk through it.
class NotificationCenter {
public:
    using Handler = std::function<void(const QVariant& object)>;
    using Token = quint64;

    static NotificationCenter& defaultCenter();

    // Delivers before it returns. An observer registered or removed during a delivery
    // takes effect for the next post.
    void post(const QString& name, const QVariant& object = {});
    // The observer lives until removed or until `context` is destroyed.
    Token addObserver(const QString& name, QObject* context, Handler handler);
    void removeObserver(Token token);

private:
    struct Observer {
        Token token = 0;
        QString name;
        QPointer<QObject> context;
        bool hasContext = false;
        Handler handler;
    };
    std::vector<Observer> m_observers;
    Token m_nextToken = 1;
};

// The notification names of the program.
namespace notification {
inline const QString appCommand = QStringLiteral("com.quorvane.app.command");
inline const QString requestProjectImportPicker = QStringLiteral("com.quorvane.app.requestProjectImportPicker");
inline const QString requestNewTextDocument = QStringLiteral("com.quorvane.app.requestNewTextDocument");
inline const QString selectTab = QStringLiteral("com.quorvane.catalyst.selectTab");
inline const QString commitTextDocumentDraft = QStringLiteral("com.quorvane.catalyst.commitTextDocumentDraft");
inline const QString openPortfolioExportSheet = QStringLiteral("com.quorvane.catalyst.openPortfolioExportSheet");
inline const QString openTitleCustomizationPanel =
    QStringLiteral("com.quorvane.catalyst.openTitleCustomizationPanel");
inline const QString openVaultArtworkPanel = QStringLiteral("com.quorvane.catalyst.openVaultArtworkPanel");
inline const QString requestCleanWindowReset = QStringLiteral("com.quorvane.catalyst.requestCleanWindowReset");
}  // namespace notification

}  // namespace quorvane
