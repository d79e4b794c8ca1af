// An artist's whole journey through the real window: first start, the profile and a new
// portfolio, artworks, CV and texts, the preview and the French PDF export, a backup,
// deleting everything and restoring the backup. Driven only through widgets found by
// their object names, mouse and keyboard events and the scripted file dialogs; checked on
// the real output (the PDF through poppler, the database on a new connection, the images
// decoded).

#include "JourneySupport.h"

#include "workspace/CatalystUpdriftAdapter.h"
#include "store/Thumbnails.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"
#include "ProgramProcess.h"
#include "common/TestSupport.h"
#include "rendering/ImageOptimizer.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppBoot.h"
#include "store/AppStore.h"
#include "store/SaveScheduler.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/grid/WorksDesktopGrid.h"
#include "common/ServiceProbes.h"

#include <gtest/gtest.h>
#include <poppler.h>
#include <sqlite3.h>
#include <vips/vips8>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace quorvane::test {
namespace {

// An sRGB gradient encoded by libvips' saver for the file's suffix; with an EXIF
// orientation when `orientation` is not 0 and a half-transparent alpha when `alpha`.
void writeImage(const QString& path, int width, int height, int orientation = 0, bool alpha = false)
{
    ensureImageLibrary();
    vips::VImage image = vips::VImage::xyz(width, height)[0]
                             .linear({255.0 / width}, {0.0})
                             .bandjoin_const({90.0, 160.0})
                             .cast(VIPS_FORMAT_UCHAR)
                             .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (alpha)
        image = image.bandjoin_const({128.0});
    if (orientation != 0)
        image.set("orientation", orientation);
    image.write_to_file(QFile::encodeName(path).constData());
}

// The text of every page of a PDF file, read with poppler.
QStringList pdfPageTexts(const QString& path)
{
    QStringList pages;
    PopplerDocument* document =
        poppler_document_new_from_file(QUrl::fromLocalFile(path).toEncoded().constData(), nullptr, nullptr);
    if (!document)
        return pages;
    for (int i = 0; i < poppler_document_get_n_pages(document); ++i) {
        PopplerPage* page = poppler_document_get_page(document, i);
        char* text = poppler_page_get_text(page);
        pages << QString::fromUtf8(text);
        g_free(text);
        g_object_unref(page);
    }
    g_object_unref(document);
    return pages;
}

int pdfPageCount(const QByteArray& data)
{
    GBytes* bytes = g_bytes_new(data.constData(), gsize(data.size()));
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    if (!document)
        return 0;
    const int count = poppler_document_get_n_pages(document);
    g_object_unref(document);
    return count;
}

// One picked image and what the artist types for it.
struct Work {
    const char* file;
    int width;
    int height;
    int orientation;
    bool alpha;
    const char* title;
    const char* year;
    const char* heightCm;
    // Upright as shown (after the EXIF orientation).
    bool portrait() const { return orientation >= 5 ? width > height : height > width; }
};

const Work kWorks[] = {
    {"low-water.jpg", 1600, 1200, 0, false, "Low Water", "2019", "40"},
    {"salt-line.jpg", 900, 1400, 0, false, "Salt Line", "2020", "50"},
    {"ebb-tide.jpg", 1200, 800, 6, false, "Ebb Tide", "2021", "60"},  // stored sideways
    {"kelp-study.jpg", 2000, 700, 0, false, "Kelp Study", "2022", "70"},
    {"harbour.jpg", 1000, 1000, 0, false, "Harbour at Dusk", "2023", "80"},
    {"sea-glass.png", 800, 600, 0, true, "Sea Glass", "2024", "90"},
    {"brine.jpg", 700, 1100, 0, false, "Brine", "2025", "100"},  // dropped
};

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReduceMotion(true);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        defaults->setString(QStringLiteral("quorvane.uiLanguage"), QStringLiteral("en"));
        booted = bootAppStore(locations(), *defaults);
        window = std::make_unique<MainWindow>(store(), updates);
        window->resize(1400, 900);
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
    }
    void TearDown() override
    {
        while (!dialogs.open.isEmpty())
            dialogs.answer(std::nullopt);
        // Thumbnail work still under way ends before the store and its folder go.
        waitUntil([&] {
            return probe(store().thumbnails()).inFlightDocumentPdfThumbLoads().isEmpty() && probe(store().thumbnails()).standaloneDocumentPdfThumbTasks().isEmpty()
                   && ArtworkThumbnailCache::shared().loadsInFlight() == 0;
        }, 15000);
        window.reset();
    }

    StorageLocations locations() const
    {
        return StorageLocations{dir.filePath(QStringLiteral("Quorvane")), dir.filePath(QStringLiteral("fallback"))};
    }
    AppStore& store() { return *booted.store; }

    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    template <class W = QWidget>
    W* find(const QString& name)
    {
        return shownWidget<W>(window.get(), name);
    }
    bool shows(const QString& name) { return find(name) != nullptr; }
    QString textOf(const QString& name)
    {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<%1 not shown>").arg(name);
    }
    void click(const QString& name)
    {
        ASSERT_TRUE(clickShown(window.get(), name)) << name.toStdString() << " is not shown";
        settle();
    }
    void waitToShow(const QString& name)
    {
        ASSERT_TRUE(waitUntil([&] { return shows(name); })) << name.toStdString() << " never showed";
    }
    // Types into the field `name`, replacing what it holds.
    void type(const QString& name, const QString& text)
    {
        QWidget* field = find(name);
        ASSERT_NE(field, nullptr) << name.toStdString() << " is not shown";
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        settle();
    }
    // The same, then Return.
    void enter(const QString& name, const QString& text)
    {
        ASSERT_NO_FATAL_FAILURE(type(name, text));
        press(name, Qt::Key_Return);
    }
    void press(const QString& name, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* widget = find(name);
        ASSERT_NE(widget, nullptr) << name.toStdString() << " is not shown";
        QTest::keyClick(widget, key, modifiers);
        settle();
    }
    // Opens the menu of the trigger `name` and clicks its row `row`.
    void chooseFromMenu(const QString& name, const QString& row)
    {
        click(name);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << name.toStdString() << " opened no menu";
        for (QAction* action : menu->actions()) {
            if (action->objectName() == row) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                activateWindow();
                return;
            }
        }
        FAIL() << "no row " << row.toStdString() << " in the menu of " << name.toStdString();
    }
    // Opens a wizard with a click on `opener` and answers its steps by id (the others
    // left empty) with Return until it closes.
    void answerWizard(const QString& opener, const QHash<QString, QString>& answers)
    {
        click(opener);
        for (int step = 0; step < 12; ++step) {
            QWidget* field = nullptr;
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                if (widget->isVisible() && widget->objectName().startsWith(QLatin1String("wizard.field.")))
                    field = widget;
            }
            if (!field)
                return;
            QTest::keyClicks(field, answers.value(field->objectName().mid(int(qstrlen("wizard.field.")))));
            QTest::keyClick(field, Qt::Key_Return);
            settle();
        }
        FAIL() << "the wizard of " << opener.toStdString() << " did not close";
    }
    // Makes the window the active one again, as the desktop does once a popup or an alert
    // is gone (the offscreen platform does not). That platform reports each window it shows
    // active on a later turn of the event loop: a report about a popup or alert that is
    // already closed, taken after this, would leave no window active and the shortcuts going
    // nowhere. So the pending reports and the closed windows' deletions go first.
    void activateWindow()
    {
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setActiveWindow(window.get());
        settle();
    }
    // Clicks the confirming button of the window-modal alert `name`.
    void confirmAlert(const QString& name)
    {
        ASSERT_TRUE(waitUntil([&] { return find<QMessageBox>(name) != nullptr; })) << name.toStdString();
        auto* confirm = find<QMessageBox>(name)->findChild<QAbstractButton*>(QStringLiteral("alert.confirm"));
        ASSERT_NE(confirm, nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);
        activateWindow();
    }
    // Answers the file dialog the window opened, which must be of `kind`.
    void answerOpenRequest(ScriptedFileDialogs::Request::Kind kind, const QStringList& paths)
    {
        ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); })) << "no file dialog opened";
        ASSERT_EQ(dialogs.open.first().kind, kind);
        if (kind == ScriptedFileDialogs::Request::Kind::openMany)
            dialogs.answerMany(paths);
        else
            dialogs.answer(paths.value(0));
        settle();
    }
    // The artworks' titles in the project's order.
    QStringList artworkTitles()
    {
        QStringList titles;
        for (const Artwork& artwork : store().snapshot().artworks.images)
            titles << artwork.title;
        return titles;
    }
    QString cardName(int index) { return QStringLiteral("works.artwork.") + store().snapshot().artworks.images.at(index).id; }

    void firstStart();
    void profileAndProject();
    void artworks();
    void cvAndTexts();
    void previewAndExport();
    void backupDeleteRestore();

    QTemporaryDir dir;
    QTemporaryDir files;
    std::unique_ptr<UserDefaults> defaults;
    BootedAppStore booted;
    CatalystUpdriftAdapter updates;
    ScriptedFileDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    QStringList expectedTitles;  // the artworks in the order the artist left them
};

void Journey::firstStart()
{
    ASSERT_TRUE(shows(QStringLiteral("studio.dashboard")));
    EXPECT_EQ(textOf(QStringLiteral("studio.artistName")), QStringLiteral("Artist identity not added"));
    EXPECT_EQ(textOf(QStringLiteral("studio.dashboard.readiness.progress")), QStringLiteral("0 of 5 essentials complete"));
    EXPECT_EQ(textOf(QStringLiteral("studio.dashboard.document.artworks.status")), QStringLiteral("0 artworks · 0 ready"));
}

void Journey::profileAndProject()
{
    click(QStringLiteral("studio.dashboard.identityAction"));
    click(QStringLiteral("studio.profile.section.identity"));
    enter(QStringLiteral("wizard.field.firstName"), QStringLiteral("Maren"));
    enter(QStringLiteral("wizard.field.lastName"), QStringLiteral("Okafor"));
    enter(QStringLiteral("wizard.field.artistName"), QString());
    click(QStringLiteral("wizard.save"));
    answerWizard(QStringLiteral("studio.profile.section.birthDetails"),
                 {{"birthYear", "1987"}, {"birthPlace", "Brest"}, {"birthCountry", "France"}});
    answerWizard(QStringLiteral("studio.profile.section.contact"), {{"email", "maren@tidelines.example"}});
    click(QStringLiteral("studio.profile.back"));
    EXPECT_EQ(textOf(QStringLiteral("studio.artistName")), QStringLiteral("Maren Okafor"));

    chooseFromMenu(QStringLiteral("toolbar.projectMenu"), QStringLiteral("popoverAction.option.new-project"));
    click(QStringLiteral("projectShell.newProject"));
    click(QStringLiteral("projectShell.portfolio"));
    enter(QStringLiteral("projectShell.name"), QStringLiteral("Tidelines"));
    ASSERT_TRUE(shows(QStringLiteral("studio.dashboard")));
    EXPECT_EQ(textOf(QStringLiteral("sidebar.projectName")), QStringLiteral("Tidelines"));
    // The artist's details come along into the new portfolio.
    EXPECT_EQ(textOf(QStringLiteral("studio.artistName")), QStringLiteral("Maren Okafor"));
}

void Journey::artworks()
{
    click(QStringLiteral("sidebar.works"));
    QStringList picked;
    for (const Work& work : kWorks)
        writeImage(files.filePath(QString::fromLatin1(work.file)), work.width, work.height, work.orientation, work.alpha);
    for (int i = 0; i < 6; ++i)
        picked << files.filePath(QString::fromLatin1(kWorks[i].file));
    chooseFromMenu(QStringLiteral("works.add"), QStringLiteral("works.add_choice.create"));
    answerOpenRequest(ScriptedFileDialogs::Request::Kind::openMany, picked);
    ASSERT_TRUE(waitUntil([&] { return store().snapshot().artworks.images.size() == 6; }));

    // The seventh is dropped onto the add panel, as a file manager would drop it.
    {
        QWidget* panel = find(QStringLiteral("works.add"));
        ASSERT_NE(panel, nullptr);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(files.filePath(QString::fromLatin1(kWorks[6].file)))});
        QDragEnterEvent enterEvent(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &enterEvent);
        ASSERT_TRUE(enterEvent.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }
    ASSERT_TRUE(waitUntil([&] { return store().snapshot().artworks.images.size() == 7; }));
    waitToShow(cardName(6));
    EXPECT_EQ(textOf(QStringLiteral("works.capacity")), QStringLiteral("7 / 15 artworks"));

    // The inspector of each card, in the order they were added.
    for (int i = 0; i < 7; ++i) {
        click(cardName(i));
        enter(QStringLiteral("title"), QString::fromLatin1(kWorks[i].title));
        enter(QStringLiteral("medium"), QStringLiteral("Oil on linen"));
        enter(QStringLiteral("year"), QString::fromLatin1(kWorks[i].year));
        enter(QStringLiteral("artworkHeight"), QString::fromLatin1(kWorks[i].heightCm));
        enter(QStringLiteral("artworkWidth"), QStringLiteral("60"));
    }
    for (const Work& work : kWorks)
        expectedTitles << QString::fromLatin1(work.title);
    ASSERT_EQ(artworkTitles(), expectedTitles);

    // The first card dragged onto the right half of the third. A drag cannot run its own
    // loop on the offscreen platform: the grid's drag payload goes in the events a
    // drag over the third card delivers.
    {
        auto* grid = find<WorksDesktopGrid>(QStringLiteral("works.grid"));
        ASSERT_NE(grid, nullptr);
        const QString dragged = store().snapshot().artworks.images.at(0).id;
        QMimeData* mime = grid->beginReorderDrag(dragged);
        const QRect target = grid->card(store().snapshot().artworks.images.at(2).id)->geometry();
        const QPoint pos(target.left() + target.width() * 3 / 4, target.center().y());
        QDragEnterEvent enterEvent(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &enterEvent);
        QDragMoveEvent move(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &move);
        QDropEvent drop(QPointF(pos), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &drop);
        EXPECT_TRUE(drop.isAccepted());
        grid->endReorderDrag();
        delete mime;
        settle();
    }
    expectedTitles.move(0, 2);
    EXPECT_EQ(artworkTitles(), expectedTitles);

    // Kelp Study goes, after its confirmation.
    click(cardName(int(expectedTitles.indexOf(QStringLiteral("Kelp Study")))));
    click(QStringLiteral("works.inspector.delete"));
    click(QStringLiteral("works.inspector.deleteConfirm.delete"));
    expectedTitles.removeAll(QStringLiteral("Kelp Study"));
    EXPECT_EQ(artworkTitles(), expectedTitles);
    EXPECT_EQ(textOf(QStringLiteral("works.capacity")), QStringLiteral("6 / 15 artworks"));
}

void Journey::cvAndTexts()
{
    click(QStringLiteral("sidebar.cv"));
    click(QStringLiteral("emptyState.action"));
    answerWizard(QStringLiteral("cv.section.soloExhibitions"),
                 {{"year", "2023"}, {"title", "Tidelines"}, {"venue", "Kunsthall Bergen"}});
    answerWizard(QStringLiteral("cv.section.education"),
                 {{"year", "2010"}, {"majorDegree", "MFA"}, {"institution", "Glasgow School of Art"}});
    answerWizard(QStringLiteral("cv.section.grantsAwards"), {{"year", "2021"}, {"name", "Coastal Arts Prize"}});
    for (const char* section : {"soloExhibitions", "education", "grantsAwards"})
        EXPECT_EQ(store().cvEntries(*fromRaw<CVSectionKey>(QString::fromLatin1(section))).size(), 1) << section;

    click(QStringLiteral("sidebar.bio"));
    type(QStringLiteral("textDocument.editor.bio"), QStringLiteral("Maren Okafor paints the tide line of the Breton coast."));
    // The counts follow once the typing pauses.
    EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("textDocument.stats.bio")) == QStringLiteral("10 words · 54 characters"); }));

    click(QStringLiteral("sidebar.statement"));
    click(QStringLiteral("sidebar.statement.artist"));
    type(QStringLiteral("textDocument.editor.statement"), QStringLiteral("I follow water as it leaves marks on stone."));

    // The biography's section title, in French.
    click(QStringLiteral("sidebar.bio"));
    click(QStringLiteral("inspector.editTitles"));
    chooseFromMenu(QStringLiteral("titleCustomization.exportLanguage.selector"),
                   QStringLiteral("languageSelector.option.fr"));
    EXPECT_EQ(textOf(QStringLiteral("titleCustomization.current.bio.title")), QStringLiteral("Current title: Biographie"));
    type(QStringLiteral("titleCustomization.field.bio.title"), QStringLiteral("Parcours"));
    // Saving the document's only title closes the panel.
    click(QStringLiteral("titleCustomization.save.bio.title"));
    EXPECT_FALSE(shows(QStringLiteral("overlay.titlePanel")));
}

void Journey::previewAndExport()
{
    click(QStringLiteral("sidebar.works"));
    // Alt-Ctrl-P: the portfolio preview over the window.
    press(QStringLiteral("works.grid"), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(waitToShow(QStringLiteral("overlay.pdfPreview")));
    ASSERT_TRUE(waitUntil([&] { return store().pdfPreviewData().has_value(); }, 120000));
    EXPECT_EQ(pdfPageCount(*store().pdfPreviewData()), 11);
    press(QStringLiteral("overlay.pdfPreview"), Qt::Key_Escape);
    EXPECT_FALSE(shows(QStringLiteral("overlay.pdfPreview")));

    click(QStringLiteral("toolbar.portfolioExport"));
    ASSERT_NO_FATAL_FAILURE(waitToShow(QStringLiteral("sheet.portfolioExport")));
    chooseFromMenu(QStringLiteral("export.language"), QStringLiteral("languageSelector.option.fr"));
    click(QStringLiteral("portfolioExport.titles.biography.show"));
    click(QStringLiteral("portfolioExport.export"));
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); }, 120000)) << "no save panel";
    EXPECT_EQ(dialogs.open.first().kind, ScriptedFileDialogs::Request::Kind::save);
    EXPECT_TRUE(dialogs.open.first().suggestedName.startsWith(QLatin1String("maren-okafor-portfolio-")));
    const QString pdf = files.filePath(QStringLiteral("Tidelines.pdf"));
    dialogs.answer(pdf);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(pdf).size() > 0; }));

    // Cover, statement, biography, CV, the artworks in order, the contact page.
    const QStringList pages = pdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 11);
    EXPECT_TRUE(pages[0].contains(QLatin1String("Tidelines")) && pages[0].contains(QLatin1String("Maren Okafor")));
    EXPECT_TRUE(pages[1].contains(QLatin1String("I follow water as it leaves marks on stone.")));
    EXPECT_TRUE(pages[2].startsWith(QLatin1String("Parcours"))) << pages[2].toStdString();
    EXPECT_TRUE(pages[2].contains(QLatin1String("Maren Okafor paints the tide line")));
    for (const char* heading : {"Expositions personnelles", "Formation", "Bourses et prix", "Kunsthall Bergen"})
        EXPECT_TRUE(pages[3].contains(QString::fromUtf8(heading))) << heading;
    for (int i = 0; i < expectedTitles.size(); ++i)
        EXPECT_TRUE(pages[4 + i].startsWith(expectedTitles[i])) << "page " << 5 + i << ": " << pages[4 + i].toStdString();
    EXPECT_TRUE(pages[10].contains(QLatin1String("Maren Okafor")));
    for (const QString& page : pages)
        EXPECT_FALSE(page.contains(QLatin1String("Kelp Study")));
}

void Journey::backupDeleteRestore()
{
    click(QStringLiteral("sidebar.settings"));
    click(QStringLiteral("settings.exportData"));
    ASSERT_TRUE(waitUntil([&] { return !dialogs.open.isEmpty(); })) << "no save panel for the backup";
    const QString package = files.filePath(dialogs.open.first().suggestedName);
    EXPECT_TRUE(package.endsWith(QLatin1String(".quorvane")));
    dialogs.answer(package);
    // Written off the interface thread, recorded, and then the settings panel closes.
    ASSERT_TRUE(waitUntil([&] { return store().lastProjectDataExportAt().has_value(); }));
    EXPECT_GT(QFileInfo(package).size(), 0);

    click(QStringLiteral("sidebar.settings"));
    click(QStringLiteral("settings.deleteData"));
    ASSERT_NO_FATAL_FAILURE(confirmAlert(QStringLiteral("alert.deleteData")));
    ASSERT_NO_FATAL_FAILURE(confirmAlert(QStringLiteral("alert.deleteDataFinal")));
    // Nothing is left: the window offers only a new project, the database holds none
    // and the originals are gone.
    ASSERT_NO_FATAL_FAILURE(waitToShow(QStringLiteral("projectShell.newProject")));
    EXPECT_FALSE(shows(QStringLiteral("projectShell.openProject")));
    const QString media = booted.storage.mediaStore->directory();
    {
        SQLiteSnapshotRepository reader(std::make_shared<SQLiteDatabase>(locations().databasePath()), media);
        EXPECT_TRUE(reader.fetchProjectList().second.isEmpty());
        EXPECT_EQ(QDir(media).entryList({QStringLiteral("*_orig.*")}, QDir::Files), QStringList());
    }

    // Shift-Ctrl-I: the package picker. The key reaches the menu's action only in the active
    // window; the action reports that it was taken, and the picker follows it.
    QAction* importAction = window->findChild<QAction*>(QStringLiteral("importProject"));
    ASSERT_NE(importAction, nullptr);
    QSignalSpy imports(importAction, &QAction::triggered);
    press(QStringLiteral("projectShell.newProject"), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(imports.count(), 1) << "the shortcut went to no action";
    ASSERT_NO_FATAL_FAILURE(answerOpenRequest(ScriptedFileDialogs::Request::Kind::open, {package}));
    ASSERT_NO_FATAL_FAILURE(waitToShow(QStringLiteral("studio.dashboard")));
    EXPECT_EQ(textOf(QStringLiteral("sidebar.projectName")), QStringLiteral("Tidelines"));
    EXPECT_EQ(textOf(QStringLiteral("studio.artistName")), QStringLiteral("Maren Okafor"));
    click(QStringLiteral("sidebar.works"));
    ASSERT_TRUE(waitUntil([&] { return shows(cardName(5)); }));
    EXPECT_EQ(textOf(QStringLiteral("works.capacity")), QStringLiteral("6 / 15 artworks"));

    // Closing the window writes what is pending; a new connection reads what a next
    // start would.
    const QString id = store().project().id;
    window->close();
    store().saves().drainSaveQueue();
    SQLiteSnapshotRepository reader(std::make_shared<SQLiteDatabase>(locations().databasePath()), media);
    const auto [project, snapshot] = reader.load(id);
    EXPECT_EQ(project.projectTitle, QStringLiteral("Tidelines"));
    EXPECT_EQ(snapshot.details.firstName, QStringLiteral("Maren"));
    EXPECT_EQ(snapshot.details.birthPlace, QStringLiteral("Brest"));
    EXPECT_EQ(snapshot.biography, QStringLiteral("Maren Okafor paints the tide line of the Breton coast."));
    EXPECT_EQ(snapshot.statement, QStringLiteral("I follow water as it leaves marks on stone."));
    EXPECT_EQ(snapshot.cv.soloExhibitions.value(0).value(QStringLiteral("venue")), QStringLiteral("Kunsthall Bergen"));
    EXPECT_EQ(snapshot.cv.education.value(0).value(QStringLiteral("institution")), QStringLiteral("Glasgow School of Art"));
    EXPECT_EQ(snapshot.cv.grantsAwards.value(0).value(QStringLiteral("name")), QStringLiteral("Coastal Arts Prize"));
    EXPECT_EQ(reader.labelOverride(QStringLiteral("bio"), QStringLiteral("fr"), QStringLiteral("pdf.biography.title")),
              std::optional<QString>(QStringLiteral("Parcours")));

    QStringList titles;
    for (const Artwork& artwork : snapshot.artworks.images)
        titles << artwork.title;
    ASSERT_EQ(titles, expectedTitles);
    const FilesMediaStore mediaStore(media);
    for (const Artwork& artwork : snapshot.artworks.images) {
        SCOPED_TRACE(artwork.title.toStdString());
        const Work& work = *std::find_if(std::begin(kWorks), std::end(kWorks),
                                         [&](const Work& w) { return artwork.title == QLatin1String(w.title); });
        EXPECT_EQ(artwork.year, QString::fromLatin1(work.year));
        EXPECT_EQ(artwork.medium, QStringLiteral("Oil on linen"));
        EXPECT_EQ(artwork.artworkHeight, QString::fromLatin1(work.heightCm));
        EXPECT_EQ(artwork.artworkWidth, QStringLiteral("60"));
        // The original as picked, and the image the pages use, upright.
        const QStringList originals = mediaStore.originalFileURL(artwork.id);
        ASSERT_EQ(originals.size(), 1);
        const vips::VImage original = vips::VImage::new_from_file(QFile::encodeName(originals[0]).constData());
        EXPECT_EQ(original.width(), work.width);
        EXPECT_EQ(original.height(), work.height);
        EXPECT_EQ(original.has_alpha(), work.alpha);
        ASSERT_TRUE(artwork.imagePath.has_value());
        std::optional<QByteArray> shown = artwork.imagePath->startsWith(SQLiteSnapshotRepository::kMediaScheme)
            ? reader.mediaBlob(artwork.id)
            : FilesMediaStore::readFileData(*artwork.imagePath);
        ASSERT_TRUE(shown.has_value());
        const vips::VImage image = vips::VImage::new_from_buffer(shown->constData(), size_t(shown->size()), "").autorot();
        EXPECT_EQ(image.height() > image.width(), work.portrait()) << image.width() << "x" << image.height();
    }
}

TEST_F(Journey, FromFirstStartToAFrenchPortfolioABackupAndItsRestore)
{
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(profileAndProject());
    ASSERT_NO_FATAL_FAILURE(artworks());
    ASSERT_NO_FATAL_FAILURE(cvAndTexts());
    ASSERT_NO_FATAL_FAILURE(previewAndExport());
    ASSERT_NO_FATAL_FAILURE(backupDeleteRestore());
}

// The program as a process of its own on a data folder of the test's, driven through its
// window by the journey's process helper: what it keeps is what a real quit or a real
// kill leaves.
class JourneyProcess : public ::testing::Test {
protected:
    void start(const QString& mode)
    {
        process.setProcessEnvironment(programEnvironment(dir));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pending.clear();
        process.start(QString::fromLatin1(QUORVANE_TEST_JOURNEY_PROCESS), {mode});
        ASSERT_TRUE(process.waitForStarted(kHangCeilingMs));
    }
    // The next line the program printed that starts with `prefix` (other output is
    // skipped); empty when the program ended or hung first.
    QByteArray nextLine(const QByteArray& prefix)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kHangCeilingMs) {
            pending += process.readAllStandardOutput();
            const qsizetype end = pending.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line.startsWith(prefix))
                    return line;
                continue;
            }
            if (process.state() != QProcess::Running)
                break;
            process.waitForReadyRead(50);
        }
        return {};
    }
    // Starts the program again and reads the biography its window shows.
    QString biographyOnTheNextStart()
    {
        start(QStringLiteral("read"));
        const QByteArray line = nextLine("bio:");
        EXPECT_TRUE(process.waitForFinished(kHangCeilingMs));
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(line.startsWith("bio:")) << line.toStdString();
        return QString::fromUtf8(line.mid(4));
    }
    QString databasePath() const { return dir.filePath(QStringLiteral("data/Quorvane/quorvane.sqlite")); }

    QTemporaryDir dir;
    QProcess process;
    QByteArray pending;
};

TEST_F(JourneyProcess, AnEditMadeJustBeforeQuittingIsThereOnTheNextStart)
{
    start(QStringLiteral("quit"));
    ASSERT_EQ(nextLine("typed"), QByteArray("typed"));
    ASSERT_TRUE(process.waitForFinished(kHangCeilingMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(biographyOnTheNextStart(), QStringLiteral("Low tide at noon."));
}

TEST_F(JourneyProcess, AKillDuringABurstOfEditsKeepsTheDatabaseAndEveryEditOlderThanThreeSeconds)
{
    constexpr qint64 kKeptAfterMs = 3000;
    start(QStringLiteral("type"));
    // When each word was in the window, as the program stamped it. The burst lasts until the
    // first words are old enough to be held to the rule, however slowly the program runs.
    QList<qint64> typedAt;
    while (typedAt.size() < 2 || typedAt.last() - typedAt.first() < kKeptAfterMs + kSchedulerPauseMs + 1000) {
        const QList<QByteArray> word = nextLine("E ").split(' ');
        ASSERT_EQ(word.size(), 3) << "the program stopped typing";
        ASSERT_EQ(word[1].toInt(), typedAt.size() + 1);
        typedAt << word[2].toLongLong();
    }
    const qint64 killedAt = monotonicMs();
    process.kill();  // SIGKILL, in the middle of the burst
    ASSERT_TRUE(process.waitForFinished(kHangCeilingMs));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePath()).constData(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    QString kept;
    int old = 0;
    while (old < typedAt.size() && typedAt[old] <= killedAt - kKeptAfterMs - kSchedulerPauseMs)
        kept += QStringLiteral(" w%1").arg(++old);
    ASSERT_GT(old, 0) << "no edit was old enough";
    const QString biography = biographyOnTheNextStart();
    EXPECT_TRUE(biography.startsWith(kept)) << old << " words were old enough; the next start shows \""
                                            << biography.toStdString() << '"';
}

}  // namespace
}  // namespace quorvane::test
