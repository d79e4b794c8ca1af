/*
 * Prepares a store with known content for package tests and observes what an import or export does
 * to it. Seeding writes image files first, then the records that name them, then opens the
 * project. Folder listings and project names are plain values, so a test can take them before and
 * after an operation and compare. The toast helpers listen to the store's change signal, so they
 * miss anything published before they are attached.
 */
#include "transfer/StorePackageSupport.h"

#include "model/LocalizedStrings.h"
#include "rendering/ImageOptimizer.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>

namespace quorvane::test {

ToastLog::ToastLog(AppStore& store)
{
    // The signal carries no toast here, so the current one is read back and copied; a change that
    // clears it adds nothing.
    m_connection = QObject::connect(&store, &AppStore::errorToastChanged, [this, &store] {
        if (store.errorToast())
            toasts.append(*store.errorToast());
    });
}

ToastLog::~ToastLog()
{
    // The handler captures this log, so it must be cut off when the log goes before the store
    // does.
    QObject::disconnect(m_connection);
}

int ToastLog::count(ToastStyle style) const
{
    int n = 0;
    for (const ToastMessage& t : toasts)
        n += t.style == style ? 1 : 0;
    return n;
}

QMap<QString, QByteArray> folderListing(const QString& directory)
{
    QMap<QString, QByteArray> listing;
    // Hidden and system entries are included so that a leftover dot file also shows up as a
    // difference.
    QDirIterator it(directory, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir root(directory);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened keeps this value too.
        QByteArray fingerprint = "dir";
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
            fingerprint = QByteArray::number(file.size()) + ":" +
                          QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        listing.insert(root.relativeFilePath(path), fingerprint);
    }
    return listing;
}

// Changes the caller's sample in place, so it afterwards matches what was saved.
void seedProject(StoreEnvironment& env, AppStore& store, SampleProject& sample)
{
    const ImageOptimizer optimizer;
    for (Artwork& a : sample.snapshot.artworks.images) {
        const auto image = sample.images.constFind(a.id);
        if (image == sample.images.constEnd()) {
            a.imagePath.reset();
            continue;
        }
        const std::optional<QString> mime = optimizer.mimeType(*image);
        const QString path = env.media->directory() + QStringLiteral("/") + a.id + QStringLiteral("_orig.") +
                             optimizer.fileExtension(mime);
        QFile file(path);
        // A short write counts as a failure as well, so no truncated original is seeded.
        if (!file.open(QIODevice::WriteOnly) || file.write(*image) != image->size())
            throw std::runtime_error("cannot write original");
        file.close();
        const auto size = optimizer.imageMetadata(*image);
        a.imagePath = path;
        a.mimeType = mime.value_or(QString());
        a.width = size->first;
        a.height = size->second;
        // Dividing as doubles keeps the fraction: 40 by 30 gives about 1.33, not 1.
        a.aspect = double(size->first) / double(size->second);
        a.imageByteSize = image->size();
        a.originalByteSize = image->size();
    }
    env.repository->save(sample.project, sample.snapshot);
    env.repository->replaceAllLabelOverrides(sample.labelOverrides);
    if (!store.openProject(sample.project.id))
        throw std::runtime_error("cannot open the seeded project");
}

// True means only that the task ended in time; its own outcome must be read from the result.
bool awaitTask(const Task<bool>& task, int timeoutMs)
{
    return waitUntil([&] { return task.isFinished(); }, timeoutMs);
}

QStringList storedProjectNames(StoreEnvironment& env)
{
    auto repo = env.repository;
    const auto list = repo->fetchProjectList();
    QStringList names;
    for (const ProjectSummary& s : list.second)
        names.append(s.id + QStringLiteral("=") + s.projectName);
    // Sorting makes the comparison independent of the order the repository returns.
    names.sort();
    return names;
}

QByteArray packageWithArtworkId(const QString& id)
{
    SampleProject sample = fullSampleProject();
    const QString old = QStringLiteral("artwork-0");
    for (Artwork& a : sample.snapshot.artworks.images) {
        if (a.id == old)
            a.id = id;
    }
    // Links must follow the rename, or they would name an artwork the package lacks.
    for (DocumentArtworkLink& link : sample.snapshot.documentArtworkLinks) {
        if (link.artworkId == old)
            link.artworkId = id;
    }
    sample.images.insert(id, sample.images.take(old));
    return sample.write();
}

void onceTheImportShows(AppStore& store, const QString& stepKey, std::function<void()> act)
{
    const QString step = localizedString(stepKey, store.currentUILanguage());
    auto done = std::make_shared<bool>(false);
    QObject::connect(&store, &AppStore::errorToastChanged, &store, [&store, step, act = std::move(act), done] {
        const std::optional<ToastMessage> toast = store.errorToast();
        // The flag is set before acting, because the action may publish another toast and re-enter
        // this handler.
        if (!*done && toast && toast->text.in(QStringLiteral("en")).contains(step)) {
            *done = true;
            act();
        }
    });
}

}  // namespace quorvane::test
