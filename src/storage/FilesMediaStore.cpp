#include "storage/FilesMediaStore.h"

#include "storage/UnwrittenSaves.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {

namespace {

const QString kPdfThumbInfix = QStringLiteral("_pdfthumb_v1.");
const QString kOrigInfix = QStringLiteral("_orig.");

void requireSafe(const QString& name, const char* what)
{
    if (!isSafeMediaNameComponent(name)) {
        throw FileSystemError(FileSystemError::Kind::invalidName,
                              QStringLiteral("Refused media %1 \"%2\": it could leave the media folder")
                                  .arg(QString::fromLatin1(what), name));
    }
}

// The artwork whose original `name` is ("<id>_orig.<ext>", a bare extension); empty for
// any other name. The last infix decides: "a1_orig.jpg_orig.png" belongs to "a1_orig.jpg".
QString originalOwner(const QString& name)
{
    const qsizetype at = name.lastIndexOf(kOrigInfix);
    if (at < 0)
        return {};
    const QStringView extension = QStringView(name).sliced(at + kOrigInfix.size());
    return extension.isEmpty() || extension.contains(QLatin1Char('.')) ? QString() : name.left(at);
}

// Creates the folder and those above it that are missing. The failure names its cause: a
// disk that is full or cannot be written, else a folder that could not be made again.
void makePath(const QString& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (!error)
        return;
    FileSystemError failure(FileSystemError::Kind::fileSystem,
                            QStringLiteral("Unable to create folder %1").arg(path), path);
    const StorageError::WriteFailure cause = StorageError::writeFailureOfSystemError(error.value());
    failure.markWriteFailure(cause != StorageError::WriteFailure::none ? cause : StorageError::WriteFailure::folderMissing);
    throw failure;
}

}  // namespace

FileSystemError::FileSystemError(Kind kind, const QString& description, QString path)
    : StorageError(StorageError::kFileSystemDomain, int(kind), description), m_kind(kind), m_path(std::move(path))
{
}

bool isSafeMediaNameComponent(const QString& name)
{
    if (name.isEmpty()) {
        return false;
    }
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        return false;
    }
    // Only a whole name of dots is a path step; "a..b" is an ordinary name.
    return name != QLatin1String(".") && name != QLatin1String("..");
}

FilesMediaStore::FilesMediaStore() : FilesMediaStore(defaultDirectory()) {}

FilesMediaStore::FilesMediaStore(const QString& directory)
    : m_directory(QDir::cleanPath(QDir(directory).absolutePath())),
      m_pdfThumbDirectory(m_directory + QStringLiteral("/derived_web/pdfthumb"))
{
    createLayout();
}

QString FilesMediaStore::defaultDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        throw FileSystemError(FileSystemError::Kind::fileSystem,
                              QStringLiteral("No application-support folder is available"));
    }
    makePath(base);
    return base + QStringLiteral("/Quorvane/media");
}

void FilesMediaStore::createLayout() const
{
    makePath(m_directory);
    makePath(m_directory + QStringLiteral("/derived_web"));
    makePath(m_pdfThumbDirectory);
}

QString FilesMediaStore::printDerivativeURL(const QString& id, qint64 version) const
{
    requireSafe(id, "identifier");
    return m_directory + QLatin1Char('/') + id + QStringLiteral("_print_v") + QString::number(version)
        + QStringLiteral(".jpg");
}

void FilesMediaStore::removePrintDerivative(const QString& id, qint64 version) const
{
    if (!isSafeMediaNameComponent(id)) {
        return;
    }
    QFile::remove(printDerivativeURL(id, version));
}

QStringList FilesMediaStore::originalFileURL(const QString& id) const
{
    QStringList result;
    if (!isSafeMediaNameComponent(id)) {
        return result;
    }
    const QString prefix = id + kOrigInfix;
    const QDir dir(m_directory);
    if (!dir.exists()) {
        return result;
    }
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (!name.startsWith(prefix)) {
            continue;
        }
        // The rest must be a bare extension: "a1_orig.jpg" belongs to a1, while
        // "a1_orig.jpg_orig.png" belongs to the artwork "a1_orig.jpg".
        const QString rest = name.mid(prefix.size());
        if (rest.isEmpty() || rest.contains(QLatin1Char('.'))) {
            continue;
        }
        result.append(m_directory + QLatin1Char('/') + name);
    }
    return result;
}

QHash<QString, QStringList> FilesMediaStore::originalFileURLs(const QSet<QString>& ids) const
{
    QHash<QString, QStringList> result;
    const QStringList names = QDir(m_directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        const QString id = originalOwner(name);
        if (!ids.contains(id) || !isSafeMediaNameComponent(id))
            continue;
        result[id].append(m_directory + QLatin1Char('/') + name);
    }
    return result;
}

QString FilesMediaStore::pdfThumbFilePath(const QString& id, const QString& extension) const
{
    return m_pdfThumbDirectory + QLatin1Char('/') + id + kPdfThumbInfix + extension;
}

QString FilesMediaStore::pdfThumbnailPath(const QString& id) const
{
    if (!isSafeMediaNameComponent(id)) {
        return {};
    }
    const QString webp = pdfThumbFilePath(id, QStringLiteral("webp"));
    if (QFileInfo::exists(webp)) {
        return webp;
    }
    return pdfThumbFilePath(id, QStringLiteral("jpg"));
}

QString FilesMediaStore::writePdfThumbnail(const QString& id, const QByteArray& data,
                                           const QString& fileExtension) const
{
    requireSafe(id, "identifier");
    ensurePdfThumbDirectory();
    const bool webp = fileExtension.toLower() == QLatin1String("webp");
    const QString extension = webp ? QStringLiteral("webp") : QStringLiteral("jpg");
    const QString other = webp ? QStringLiteral("jpg") : QStringLiteral("webp");
    const QString path = pdfThumbFilePath(id, extension);
    writeFileAtomically(path, data);
    QFile::remove(pdfThumbFilePath(id, other));
    return path;
}

void FilesMediaStore::removePdfThumbnail(const QString& id) const
{
    if (!isSafeMediaNameComponent(id)) {
        return;
    }
    QFile::remove(pdfThumbFilePath(id, QStringLiteral("jpg")));
    QFile::remove(pdfThumbFilePath(id, QStringLiteral("webp")));
}

namespace {

const QString kPlacedPrefix = QStringLiteral(".placed-");
const QString kRemovingAllMark = QStringLiteral(".removing-all");

}  // namespace

void FilesMediaStore::removeAll() const
{
    const QDir dir(m_directory);
    if (!dir.exists()) {
        return;
    }
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (name != kRemovingAllMark)
            removeFileSystemEntry(m_directory + QLatin1Char('/') + name);
    }
    try {
        ensurePdfThumbDirectory();
    } catch (const FileSystemError&) {
    }
    forgetRemovingAll();
}

void FilesMediaStore::markRemovingAll() const
{
    // Made again when it was taken away (by hand, a drive not mounted), as an import does.
    makePath(m_directory);
    const QString path = m_directory + QLatin1Char('/') + kRemovingAllMark;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileSystemError::ofSystemError(QStringLiteral("Unable to write"), path, errno);
    ::close(fd);
    // On the disk before the database commits the wipe, where the file system can tell.
    try {
        syncToDisk(m_directory);
    } catch (const FileSystemError&) {
    }
}

void FilesMediaStore::forgetRemovingAll() const
{
    QFile::remove(m_directory + QLatin1Char('/') + kRemovingAllMark);
}

void FilesMediaStore::finishRemovingAll(const std::function<bool()>& recordsGone) const
{
    if (!QFileInfo::exists(m_directory + QLatin1Char('/') + kRemovingAllMark))
        return;
    bool gone = false;
    try {
        gone = recordsGone();
    } catch (...) {
        return;
    }
    if (gone)
        removeAll();
    else
        forgetRemovingAll();
}

QString FilesMediaStore::originalFileStamp(const QString& id) const
{
    const QStringList originals = originalFileURL(id);
    if (originals.isEmpty())
        return {};
    struct stat info {};
    if (::stat(QFile::encodeName(originals.first()).constData(), &info) != 0)
        return {};
    return QStringLiteral("%1|%2|%3|%4.%5")
        .arg(originals.first())
        .arg(quint64(info.st_ino))
        .arg(qint64(info.st_size))
        .arg(qint64(info.st_mtim.tv_sec))
        .arg(qint64(info.st_mtim.tv_nsec));
}

void FilesMediaStore::markPlacedOriginal(const QString& id) const
{
    requireSafe(id, "identifier");
    // Without its mark a placed file would outlive a failure: nothing is placed then.
    const QString path = m_directory + QLatin1Char('/') + kPlacedPrefix + id;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileSystemError::ofSystemError(QStringLiteral("Unable to write"), path, errno);
    ::close(fd);
}

void FilesMediaStore::forgetPlacedOriginal(const QString& id) const
{
    if (isSafeMediaNameComponent(id))
        QFile::remove(m_directory + QLatin1Char('/') + kPlacedPrefix + id);
}

QStringList FilesMediaStore::placedOriginalIDs() const
{
    QStringList ids;
    const QStringList names = QDir(m_directory).entryList({kPlacedPrefix + QLatin1Char('*')},
                                                          QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString id = name.mid(kPlacedPrefix.size());
        if (isSafeMediaNameComponent(id))
            ids.append(id);
    }
    return ids;
}

namespace {

// The artwork whose original or derivative `name` is ("<id>_orig.<ext>", "<id>_web_v1.jpg",
// "<id>_print_v<n>.jpg"); empty for any other name. The last infix decides, so an id that
// itself holds an infix keeps its files apart.
QString artworkFileOwner(const QString& name)
{
    static const QString web = QStringLiteral("_web_v1.jpg");
    static const QString print = QStringLiteral("_print_v");
    static const QString jpg = QStringLiteral(".jpg");
    if (name.endsWith(web))
        return name.chopped(web.size());
    if (QString owner = originalOwner(name); !owner.isEmpty())
        return owner;
    const qsizetype at = name.lastIndexOf(print);
    if (at < 0 || !name.endsWith(jpg))
        return {};
    const QStringView version = QStringView(name).sliced(at + print.size()).chopped(jpg.size());
    const bool digits = !version.isEmpty()
        && std::all_of(version.begin(), version.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digits ? name.left(at) : QString();
}

// The name a write cut short was writing when `name` is the temporary file it left
// ("<name>.XXXXXX", see createTemporaryBeside); empty for any other name.
QString nameOfWriteCutShort(const QString& name)
{
    static const QRegularExpression temporary(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    return temporary.match(name).captured(1);
}

// A temporary file that a write of one of an artwork's files or of the kept changes left
// when it was cut short; never a name that is itself one of an artwork's files.
bool isMediaWriteCutShort(const QString& name)
{
    static const QString kept = QFileInfo(unwrittenSavesPath(QString())).fileName();
    const QString written = nameOfWriteCutShort(name);
    return !written.isEmpty() && (written == kept || !artworkFileOwner(written).isEmpty())
        && artworkFileOwner(name).isEmpty();
}

}  // namespace

void FilesMediaStore::removeImportLeftovers(const std::function<bool(const QString& id)>& isStored,
                                            const std::function<bool(const QString& id)>& isKept) const
{
    // One listing and one lookup per name: after a large import cut short, a listing per
    // mark would take minutes before the window appears.
    const QStringList names = QDir(m_directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Staged image files are named "." + id + "_orig.staging-" (or "_web.staging-") + token.
    static const QRegularExpression staging(QStringLiteral("^\\..+_(orig|web)\\.staging-[^/]*$"));
    QStringList placed;
    for (const QString& name : names) {
        const QString path = m_directory + QLatin1Char('/') + name;
        if (name.startsWith(kPlacedPrefix)) {
            placed.append(name.mid(kPlacedPrefix.size()));
        } else if (name.startsWith(QLatin1String(".import-staging-"))) {
            // A package import's staging folder: its staged copies and the originals it set
            // aside, never a file a record names (those are in the media folder itself).
            const QFileInfo info(path);
            if (info.isDir() && !info.isSymLink())
                removeFileSystemEntry(path);
        } else if (staging.match(name).hasMatch() || isMediaWriteCutShort(name)) {
            QFile::remove(path);
        }
    }
    for (const QString& name : QDir(m_pdfThumbDirectory).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString written = nameOfWriteCutShort(name);
        if (written.endsWith(kPdfThumbInfix + QLatin1String("jpg")) || written.endsWith(kPdfThumbInfix + QLatin1String("webp")))
            QFile::remove(m_pdfThumbDirectory + QLatin1Char('/') + name);
    }
    QStringList decided;
    QSet<QString> unrecorded;
    for (const QString& id : std::as_const(placed)) {
        if (!isSafeMediaNameComponent(id))
            continue;
        try {
            if (!isStored(id)) {
                // Named by changes kept for a later write: the files and the mark stay until
                // nothing names them.
                if (isKept && isKept(id))
                    continue;
                unrecorded.insert(id);
            }
            decided.append(id);
        } catch (...) {
            // Cannot tell: the files and the mark stay for the next start.
        }
    }
    if (!unrecorded.isEmpty()) {
        for (const QString& name : names) {
            if (!name.startsWith(kPlacedPrefix) && unrecorded.contains(artworkFileOwner(name)))
                QFile::remove(m_directory + QLatin1Char('/') + name);
        }
        for (const QString& id : std::as_const(unrecorded))
            removePdfThumbnail(id);
    }
    // Only once the files are gone: a start cut short here does it again.
    for (const QString& id : std::as_const(decided))
        forgetPlacedOriginal(id);
}

void FilesMediaStore::ensurePdfThumbDirectory() const
{
    const bool existed = QFileInfo::exists(m_pdfThumbDirectory) || QFileInfo(m_pdfThumbDirectory).isSymLink();
    makePath(m_pdfThumbDirectory);
    if (!existed) {
        const QByteArray line =
            QStringLiteral("[Quorvane][PdfThumb] fs state=dir_recreated path=%1\n").arg(m_pdfThumbDirectory).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
}

std::optional<QByteArray> FilesMediaStore::readFileData(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return data;
}

namespace {

// A write past the file-size limit (ulimit -f) would end the process with SIGXFSZ, its
// temporary file left behind; ignored, the write fails with EFBIG, which is said in words.
// Set before main, while the process has one thread.
[[maybe_unused]] const bool fileSizeSignalIgnored = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}();

// Writes all of `data` to `fd`: 0, or the system's error number.
int writeAll(int fd, const QByteArray& data)
{
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        next += written;
        left -= written;
    }
    return 0;
}

// A temporary file beside `path`, named path + "." + six letters or digits; -1 with errno set.
int createTemporaryBeside(const QByteArray& path, QByteArray& temporary)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + '.';
        for (int i = 0; i < 6; ++i)
            temporary += kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

FileSystemError FileSystemError::ofSystemError(const QString& action, const QString& path, int error)
{
    FileSystemError failure(Kind::fileSystem,
                            QStringLiteral("%1 %2: %3").arg(action, path, QString::fromLocal8Bit(std::strerror(error))),
                            path);
    failure.markWriteFailure(writeFailureOfSystemError(error));
    return failure;
}

void writeFileAtomically(const QString& path, const QByteArray& data)
{
    // Every byte is on the disk before the name points at it: a full disk or a size limit
    // met on the way leaves the file that was there, never a part of the new one.
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    const int fd = createTemporaryBeside(target, temporary);
    if (fd < 0)
        throw FileSystemError::ofSystemError(QStringLiteral("Unable to write"), path, errno);
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    int error = writeAll(fd, data);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        throw FileSystemError::ofSystemError(QStringLiteral("Unable to write"), path, error);
    }
    // The new name outlives a power cut too.
    syncToDisk(QFileInfo(path).absolutePath());
}

void writeNewFile(const QString& path, const QByteArray& data, bool synced)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileSystemError::ofSystemError(QStringLiteral("Unable to write"), path, errno);
    int error = writeAll(fd, data);
    if (error == 0 && synced && ::fsync(fd) != 0)
        error = errno;
    // Some file systems (network, FUSE) report a failed write only when the file is closed.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(name.constData());
        throw FileSystemError::ofSystemError(QStringLiteral("Unable to write"), path, error);
    }
}

void syncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw FileSystemError(FileSystemError::Kind::fileSystem, QStringLiteral("Unable to sync %1").arg(path), path);
}

struct FileSyncQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QString> waiting;
    bool closing = false;   // nothing more comes
    bool stopping = false;  // what is left is dropped
    std::exception_ptr error;
    QSet<QString> folders;
    std::thread worker;

    void run()
    {
        for (;;) {
            QString path;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !waiting.empty() || closing; });
                if (stopping || waiting.empty())
                    return;
                path = waiting.front();
                waiting.pop_front();
            }
            try {
                if (!QFileInfo::exists(path))
                    continue;  // replaced meanwhile: its bytes are in the row, no record finds it by name
                syncToDisk(path);
                const std::lock_guard lock(mutex);
                folders.insert(QFileInfo(path).absolutePath());
            } catch (...) {
                const std::lock_guard lock(mutex);
                error = std::current_exception();
                return;
            }
        }
    }

    void close(bool dropRest)
    {
        if (!worker.joinable())
            return;
        {
            const std::lock_guard lock(mutex);
            closing = true;
            stopping = dropRest;
        }
        wake.notify_one();
        worker.join();
    }
};

FileSyncQueue::FileSyncQueue()
    : m_state(std::make_unique<State>())
{
}

FileSyncQueue::~FileSyncQueue()
{
    m_state->close(true);
}

void FileSyncQueue::add(const QString& path)
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->waiting.push_back(path);
    }
    m_state->wake.notify_one();
    if (!m_state->worker.joinable())
        m_state->worker = std::thread([state = m_state.get()] { state->run(); });
}

void FileSyncQueue::finish()
{
    m_state->close(false);
    if (m_state->error)
        std::rethrow_exception(m_state->error);
    for (const QString& folder : std::as_const(m_state->folders))
        syncToDisk(folder);
    m_state->folders.clear();
}

bool removeFileSystemEntry(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir()) {
        if (!info.exists() && !info.isSymLink()) {
            return true;
        }
        return QFile::remove(path);
    }
    return QDir(path).removeRecursively();
}

}  // namespace quorvane
