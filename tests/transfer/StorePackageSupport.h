#pragma once

// A store on a temporary folder holding a saved project with real images, and the
// recorders the store-side package tests share.

#include "store/StoreTestSupport.h"
#include "transfer/PackageTestSupport.h"

#include <QMap>

#include <functional>

namespace quorvane::test {

// Every toast the store published, in order.
class ToastLog {
public:
    explicit ToastLog(AppStore& store);
    ~ToastLog();
    QList<ToastMessage> toasts;
    int count(ToastStyle style) const;

private:
    QMetaObject::Connection m_connection;
};

// Relative path -> size and SHA-256 of every file under the folder.
QMap<QString, QByteArray> folderListing(const QString& directory);

// The project's images are stored as originals in the media folder ("<id>_orig.<ext>"),
// the project, its snapshot and the label overrides saved, and the project opened.
// `imagePath` and the image fields of each artwork are set from its image.
void seedProject(StoreEnvironment& env, AppStore& store, SampleProject& sample);

// Waits for the task's value (main thread).
bool awaitTask(const Task<bool>& task, int timeoutMs = 20000);

// Names and ids of the stored live projects.
QStringList storedProjectNames(StoreEnvironment& env);

// The full sample with its first artwork (which has an image and a document link)
// under another identifier.
QByteArray packageWithArtworkId(const QString& id);

// Runs `act` once, when the import first shows its step named by `stepKey` (an
// "import.toast.step.*" text).
void onceTheImportShows(AppStore& store, const QString& stepKey, std::function<void()> act);

}  // namespace quorvane::test
