/*
 * Dropped image bytes are saved under a recognisable name in the program's temporary folder, so
 * that later code can tell these files from the user's own and delete them. The name pattern is
 * the only record kept: writing, recognising and clearing must agree on it.
 */
#include "ui/works/import/ImageFileReading.h"

#include "platform/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

namespace quorvane::works {

namespace {

const QString kDropPrefix = QStringLiteral("quorvane_drop_");

}  // namespace

QString dropFileFolder()
{
    return programTemporaryFolder();
}

std::optional<QString> writeDropFile(const QByteArray& data, int position)
{
    const QString folder = dropFileFolder();
    if (folder.isEmpty() || data.isEmpty())
        return std::nullopt;
    const QString name = kDropPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QLatin1Char('_') + QString::number(position) + QStringLiteral(".img");
    const QString path = QDir(folder).filePath(name);
    QSaveFile file(path);
    // QSaveFile puts the data at the path only on commit, so a short write or failed commit leaves
    // no partial image there.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return std::nullopt;
    return path;
}

bool isDropFile(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = dropFileFolder();
    // Compares path text only; the file need not exist, and symbolic links are not resolved.
    return !folder.isEmpty() && info.absolutePath() == QDir(folder).absolutePath()
        && info.fileName().startsWith(kDropPrefix) && info.fileName().endsWith(QStringLiteral(".img"));
}

void clearDropFileLeftovers()
{
    const QString folder = dropFileFolder();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    // No age check: files still awaiting import go too.
    for (const QString& name : dir.entryList({kDropPrefix + QStringLiteral("*.img")}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

}  // namespace quorvane::works
