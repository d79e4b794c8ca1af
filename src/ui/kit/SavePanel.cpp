#include "ui/kit/SavePanel.h"

#include "platform/TemporaryFolder.h"
#include "store/AppStore.h"
#include "ui/kit/Delay.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>
#include <QWidget>

namespace quorvane {

namespace {

constexpr int kCleanupDelayMs = 30'000;

std::shared_ptr<ExportedDataItem> g_activeSession;

// Copies the file at `source` to `target` atomically; false when any step fails.
bool copyFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    QSaveFile out(target);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

void reportSaveFailure(AppStore* store, const QString& name)
{
    if (store)
        store->showErrorMessage(uiText(*store, QStringLiteral("export.save_failed"), {name}));
}

}  // namespace

// --- ExportedDataItem

ExportedDataItem::ExportedDataItem(const QByteArray& data, const QString& filename) : m_data(data), m_filename(filename)
{
    const QString base = programTemporaryFolder();
    const QString folder = QStringLiteral("quorvane-export-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_filePath = QDir(base.isEmpty() ? QDir::tempPath() : base).filePath(folder + QLatin1Char('/') + fileNameFor(filename));
    if (base.isEmpty() || !QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return;
    QSaveFile file(m_filePath);
    m_written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

ExportedDataItem::~ExportedDataItem()
{
    removeTemporaryFolder(m_filePath);
}

QString ExportedDataItem::fileNameFor(const QString& filename)
{
    // A proposal built from user data: one plain name inside the item's folder.
    QString name = filename.trimmed();
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    // No hidden file, no "." or "..".
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    constexpr qsizetype maxBytes = 255;
    if (name.toUtf8().size() > maxBytes) {
        // Keep a short extension; cut the stem at a character boundary.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        QString stem = extension.isEmpty() ? name : name.left(dot);
        while (!stem.isEmpty() && (stem + extension).toUtf8().size() > maxBytes) {
            stem.chop(1);
            if (!stem.isEmpty() && stem.back().isHighSurrogate())
                stem.chop(1);
        }
        name = stem + extension;
    }
    return name.trimmed().isEmpty() ? QStringLiteral("export.bin") : name;
}

void ExportedDataItem::scheduleCleanupIfNeeded()
{
    if (m_didScheduleCleanup)
        return;
    m_didScheduleCleanup = true;
    // Holds only the path, not the item.
    auto* delay = new Delay(QCoreApplication::instance());
    const QString path = m_filePath;
    delay->start(kCleanupDelayMs, [delay, path] {
        removeTemporaryFolder(path);
        delay->deleteLater();
    });
}

void ExportedDataItem::removeTemporaryFolder(const QString& filePath)
{
    const QFileInfo info(filePath);
    // Only a folder of our own naming, never the temporary folder itself.
    if (info.dir().dirName().startsWith(QLatin1String("quorvane-export-")))
        QDir(info.absolutePath()).removeRecursively();
}

// --- FileSavePanel

bool FileSavePanel::hasActiveSession()
{
    return g_activeSession != nullptr;
}

QWidget* FileSavePanel::presenter()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen)
            return widget;
    }
    return nullptr;
}

bool FileSavePanel::save(AppStore& store, const QByteArray& data, const QString& filename)
{
    // The dialog is modal: while it is open no second save starts, so neither deletes
    // the other's file.
    if (g_activeSession)
        return false;
    auto item = std::make_shared<ExportedDataItem>(data, filename);
    if (!item->isWritten()) {
        reportSaveFailure(&store, ExportedDataItem::fileNameFor(filename));
        return false;
    }
    QWidget* parent = presenter();
    if (!parent) {
        store.showErrorMessage(uiText(store, QStringLiteral("export.save_no_window")));
        return false;
    }
    g_activeSession = item;
    QPointer<AppStore> storeRef(&store);
    FileDialogs::current().chooseSaveLocation(
        parent, uiText(store, QStringLiteral("export.save_dialog_title")), QFileInfo(item->filePath()).fileName(),
        [item, storeRef](std::optional<QString> target) {
            if (g_activeSession == item)
                g_activeSession.reset();
            if (target && !copyFile(item->filePath(), *target))
                reportSaveFailure(storeRef, QFileInfo(*target).fileName());
        });
    return true;
}

// --- ShareSheet

QStringList ShareSheet::filePaths() const
{
    QStringList paths;
    for (const ShareItem& entry : m_items) {
        if (const auto* item = std::get_if<std::shared_ptr<ExportedDataItem>>(&entry)) {
            if (*item)
                paths.append((*item)->filePath());
        } else if (const auto* url = std::get_if<QUrl>(&entry)) {
            if (url->isLocalFile())
                paths.append(url->toLocalFile());
        }
    }
    return paths;
}

bool ShareSheet::present(AppStore& store, QWidget* parent)
{
    const QStringList paths = filePaths();
    if (paths.isEmpty())
        return false;
    QPointer<AppStore> storeRef(&store);
    const QList<ShareItem> keepAlive = m_items;
    if (paths.size() == 1) {
        FileDialogs::current().chooseSaveLocation(
            parent, uiText(store, QStringLiteral("export.save_dialog_title")), QFileInfo(paths.first()).fileName(),
            [keepAlive, source = paths.first(), storeRef](std::optional<QString> target) {
                if (target && !copyFile(source, *target))
                    reportSaveFailure(storeRef, QFileInfo(*target).fileName());
            });
        return true;
    }
    FileDialogs::current().chooseFolder(
        parent, uiText(store, QStringLiteral("export.save_folder_title")),
        [keepAlive, paths, storeRef](std::optional<QString> folder) {
            if (!folder)
                return;
            for (const QString& source : paths) {
                const QString target = QDir(*folder).filePath(QFileInfo(source).fileName());
                if (!copyFile(source, target))
                    reportSaveFailure(storeRef, QFileInfo(target).fileName());
            }
        });
    return true;
}

bool ShareSheet::openWithDefaultApplication(AppStore& store)
{
    const QStringList paths = filePaths();
    if (paths.isEmpty())
        return false;
    if (FileDialogs::current().openWithDefaultApplication(paths.first()))
        return true;
    store.showErrorMessage(uiText(store, QStringLiteral("export.open_failed"), {QFileInfo(paths.first()).fileName()}));
    return false;
}

}  // namespace quorvane
