// The works inspector over a real store: drafts and their commits (debounce, Return, focus,
// hiding, selection change), dimensions finalized, the layouts, the labels, the settings
// section, replace and delete with real files, and the preview's loads.

#include "ArtworkTestSupport.h"
#include "common/OtherProgram.h"
#include "storage/UnwrittenSaves.h"
#include "store/AppStore.h"
#include "store/PackageExports.h"
#include "store/PackageImports.h"
#include "store/Thumbnails.h"

#include "ui/artwork/ArtworkControls.h"
#include "ui/artwork/ArtworkFields.h"
#include "ui/artwork/WorksInspector.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/PaintedPieces.h"

#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

class Inspector : public ArtworkTest {
protected:
    void open(const QString& selected = QStringLiteral("A"))
    {
        store->setWorksInspectorArtworkID(selected);
        section = showInWindow(new WorksInspectorArtworkSection(*store, {[this] { ++previews; }}));
    }
    WorksInspectorArtworkEditor* editor() const { return section->editor(); }
    QLineEdit* line(const QString& id) const { return editor()->findChild<QLineEdit*>(id); }
    QPlainTextEdit* text() const { return editor()->findChild<QPlainTextEdit*>(QStringLiteral("artworkText")); }
    void type(const QString& id, const QString& keys)
    {
        line(id)->setFocus();
        settle();
        QTest::keyClicks(line(id), keys);
    }

    WorksInspectorArtworkSection* section = nullptr;
    int previews = 0;
};

TEST_F(Inspector, EachFieldReachesTheStoreOneDebounceAfterItsLastKeystroke)
{
    open();
    struct Case {
        const char* field;
        const char* keys;
        QString Artwork::*member;
        const char* stored;
    };
    const Case cases[] = {
        {"title", " one", &Artwork::title, "Alpha one"},
        {"medium", "Oil", &Artwork::medium, "Oil"},
        {"year", "1", &Artwork::year, "20201"},
        {"artworkHeight", "5", &Artwork::artworkHeight, "205"},
        {"artworkWidth", ",50", &Artwork::artworkWidth, "10.5"},  // finalized on commit
        {"artworkDepth", "3", &Artwork::artworkDepth, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromLatin1(c.field);
        const QString before = artwork("A").*c.member;
        line(field)->end(false);
        type(field, QString::fromLatin1(c.keys));
        interfaceTime::advance(179);
        EXPECT_EQ(artwork("A").*c.member, before);
        EXPECT_TRUE(editor()->hasPendingCommit(field));
        interfaceTime::advance(1);
        EXPECT_EQ(artwork("A").*c.member, QString::fromLatin1(c.stored));
        EXPECT_FALSE(editor()->hasPendingCommit(field));
    }
    // A burst restarts the field's own timer only.
    type(QStringLiteral("medium"), QStringLiteral(" on"));
    interfaceTime::advance(100);
    QTest::keyClicks(line(QStringLiteral("medium")), QStringLiteral(" linen"));
    interfaceTime::advance(100);
    EXPECT_EQ(artwork("A").medium, QStringLiteral("Oil"));
    interfaceTime::advance(80);
    EXPECT_EQ(artwork("A").medium, QStringLiteral("Oil on linen"));
}

TEST_F(Inspector, ReturnFocusLossAndHidingCommitAtOnce)
{
    open();
    // Writes that changed artwork A.
    int changes = 0;
    Artwork last = artwork("A");
    QObject::connect(store.get(), &AppStore::snapshotChanged, [&] {
        if (artwork("A") != last)
            ++changes;
        last = artwork("A");
    });

    type(QStringLiteral("year"), QStringLiteral("9"));
    QTest::keyClick(line(QStringLiteral("year")), Qt::Key_Return);
    EXPECT_EQ(artwork("A").year, QStringLiteral("20209"));
    EXPECT_EQ(changes, 1);
    interfaceTime::advance(500);
    EXPECT_EQ(changes, 1) << "the cancelled debounce must not write again";

    // Focus leaving the form commits; a move between two fields does not.
    type(QStringLiteral("medium"), QStringLiteral("Ink"));
    line(QStringLiteral("title"))->setFocus();
    settle();
    EXPECT_EQ(artwork("A").medium, QString());
    outside->setFocus();
    settle();
    EXPECT_EQ(artwork("A").medium, QStringLiteral("Ink"));
    EXPECT_EQ(changes, 2) << "unchanged fields write nothing";
    QTest::keyClick(outside, Qt::Key_Return);

    // Equal text: nothing on Return.
    line(QStringLiteral("title"))->setFocus();
    QTest::keyClick(line(QStringLiteral("title")), Qt::Key_Return);
    EXPECT_EQ(changes, 2);

    // Hiding the form.
    type(QStringLiteral("title"), QStringLiteral("!"));
    editor()->hide();
    EXPECT_EQ(artwork("A").title, QStringLiteral("Alpha!"));
}

TEST_F(Inspector, SwitchingArtworksCommitsTheDraftsToTheArtworkTheyWereTypedFor)
{
    open();
    type(QStringLiteral("title"), QStringLiteral(" late"));
    QTest::keyClicks(line(QStringLiteral("artworkWidth")), QString());
    interfaceTime::advance(50);
    store->setWorksInspectorArtworkID(QStringLiteral("B"));  // the click on another card
    settle();

    EXPECT_EQ(artwork("A").title, QStringLiteral("Alpha late"));
    EXPECT_EQ(artwork("B").title, QStringLiteral("Beta"));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->objectName(), QStringLiteral("works.inspector.editor.B"));
    EXPECT_EQ(line(QStringLiteral("title"))->text(), QStringLiteral("Beta"));
    EXPECT_EQ(line(QStringLiteral("artworkHeight"))->text(), QStringLiteral("20"));
    interfaceTime::advance(1000);
    EXPECT_EQ(artwork("B").title, QStringLiteral("Beta"));

    // Filling the drafts writes nothing; typing for B goes to B.
    type(QStringLiteral("title"), QStringLiteral("2"));
    store->setWorksInspectorArtworkID(std::nullopt);  // cleared within the debounce
    settle();
    EXPECT_EQ(artwork("B").title, QStringLiteral("Beta2"));
    EXPECT_EQ(section->editor(), nullptr);
    EXPECT_EQ(artwork("A").title, QStringLiteral("Alpha late"));
}

// Each kind of field starts a new undo history with another artwork, also where it shows the
// same text: an undo in B never brings back what was typed for A.
TEST_F(Inspector, WhatWasTypedForOneArtworkIsNoUndoStepOfAnother)
{
    open();
    const struct {
        const char* field;
        QString Artwork::*member;
    } fields[] = {
        {"year", &Artwork::year},
        {"artworkWidth", &Artwork::artworkWidth},
        {"medium", &Artwork::medium},
        {"artworkText", &Artwork::artworkText},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        const QString id = QString::fromLatin1(f.field);
        const QString same = artwork("A").*f.member;
        ASSERT_EQ(artwork("B").*f.member, same);
        store->setWorksInspectorArtworkID(QStringLiteral("A"));
        settle();
        QWidget* field = id == QLatin1String("artworkText") ? static_cast<QWidget*>(text()) : line(id);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        // Typed, then taken away by a step of its own: one undo would bring it back.
        QTest::keyClicks(field, QStringLiteral("X"));
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keyClick(field, Qt::Key_Right);
        QTest::keyClick(field, Qt::Key_Backspace);
        outside->setFocus();
        settle();

        store->setWorksInspectorArtworkID(QStringLiteral("B"));
        settle();
        field = id == QLatin1String("artworkText") ? static_cast<QWidget*>(text()) : line(id);
        field->setFocus();
        settle();
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        outside->setFocus();
        settle();
        interfaceTime::advance(1000);
        EXPECT_EQ(artwork("B").*f.member, same);
        EXPECT_EQ(artwork("A").*f.member, same);
    }
    ASSERT_TRUE(waitForSavesToSettle(*store));
    for (const Artwork& a : env.reloadedSnapshot(projectId).artworks.images) {
        EXPECT_EQ(a.year, QStringLiteral("2020")) << a.id.toStdString();
        EXPECT_EQ(a.medium, QString()) << a.id.toStdString();
        EXPECT_EQ(a.artworkText, QString()) << a.id.toStdString();
    }
}

// A field shows the newest value of its artwork, whoever changed it, and a commit stores only
// what the artist typed into it: a value the form was filled with is never written back over
// a newer one.
TEST_F(Inspector, AValueTheFormWasFilledWithIsNeverWrittenBack)
{
    open();
    store->updateArtwork(QStringLiteral("A"), [](Artwork& a) { a.title = QStringLiteral("Alpha, from the sheet"); });
    settle();
    EXPECT_EQ(line(QStringLiteral("title"))->text(), QStringLiteral("Alpha, from the sheet"));
    type(QStringLiteral("medium"), QStringLiteral("Ink"));
    outside->setFocus();
    settle();
    EXPECT_EQ(artwork("A").title, QStringLiteral("Alpha, from the sheet"));
    EXPECT_EQ(artwork("A").medium, QStringLiteral("Ink"));
}

// The project's package, made before, is restored while the title typed into the form waits
// for its retry beside another program's lock, and the lock is let go while the import's
// write waits for it. The imported project takes the stored artwork in, as it was before the
// rename: the form, still open on it, shows the rename, and leaving the form writes nothing
// of the row the import was read with; the rename is stored in both projects.
TEST_F(Inspector, ARestoreBesideAWaitingRenameLeavesTheRenameInEveryProject)
{
    open();
    const std::optional<QByteArray> package = store->exports().exportProjectPackage();
    ASSERT_TRUE(package);
    env.repository->limitWaitForOtherPrograms(200);
    DatabaseHolder writer(env.dir.filePath(QStringLiteral("quorvane.sqlite")), QStringLiteral("BEGIN IMMEDIATE;"));
    ASSERT_TRUE(writer.holds()) << writer.failure().toStdString();
    type(QStringLiteral("title"), QStringLiteral(" renamed"));
    QTest::keyClick(line(QStringLiteral("title")), Qt::Key_Return);
    const QString renamed = QStringLiteral("Alpha renamed");
    ASSERT_EQ(artwork("A").title, renamed);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const QString kept = unwrittenSavesPath(env.media->directory());
    ASSERT_TRUE(QFileInfo::exists(kept)) << "the rename was not refused";

    // The import's write waits for the lock instead of giving up.
    env.repository->limitWaitForOtherPrograms(60000);
    Task<bool> road = store->imports().importProjectPackage(*package);
    ASSERT_TRUE(waitUntil([&] { return road.isFinished() || store->project().id != projectId; }));
    ASSERT_TRUE(writer.letGo());
    ASSERT_TRUE(waitUntil([&] { return road.isFinished(); }));
    ASSERT_EQ(road.result(), std::optional(true));
    const QString imported = store->project().id;
    ASSERT_NE(imported, projectId);
    settle();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(line(QStringLiteral("title"))->text(), renamed) << "the form shows the row the import was read with";
    section->hide();  // the window moves on to another screen

    ASSERT_TRUE(waitUntil([&] {
        if (!QFileInfo::exists(kept))
            return true;
        env.clock->advance(61);  // past the longest delay of a retry
        return false;
    }));
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(artwork("A").title, renamed);
    for (const QString& project : {projectId, imported})
        EXPECT_EQ(artworkIn(env.reloadedSnapshot(project), QStringLiteral("A")).title, renamed) << "the form undid the rename";
}

TEST_F(Inspector, APendingCommitOfADeletedArtworkWritesNothingAndUnknownSelectionsShowNothing)
{
    open();
    type(QStringLiteral("title"), QStringLiteral("x"));
    store->deleteArtwork(QStringLiteral("A"));
    settle();
    interfaceTime::advance(500);
    EXPECT_EQ(section->editor(), nullptr);
    EXPECT_EQ(store->snapshot().artworks.images.size(), 2);

    store->setWorksInspectorArtworkID(QStringLiteral("missing"));
    settle();
    EXPECT_EQ(section->editor(), nullptr);
    store->setWorksInspectorArtworkID(QStringLiteral("C"));
    settle();
    ASSERT_NE(section->editor(), nullptr);
    EXPECT_EQ(line(QStringLiteral("title"))->text(), QStringLiteral("Gamma"));
}

TEST_F(Inspector, TheDescriptionCardFollowsTheLayoutAndLabelsCarryTheUnit)
{
    auto* settings = new WorksInspectorSettingsSection(*store, {});
    open();
    auto* window = widgets.back().get();
    settings->setParent(window);
    settings->show();
    EXPECT_FALSE(text()->isVisibleTo(window));
    EXPECT_EQ(editor()->findChild<RoleLabel*>()->text().isEmpty(), false);

    type(QStringLiteral("title"), QStringLiteral(" kept"));
    QTest::mouseClick(settings->findChild<QWidget*>(QStringLiteral("works.inspector.layout.artwork_text")),
                      Qt::LeftButton);
    settle();
    EXPECT_EQ(store->snapshot().artworks.layoutMode, ArtworkLayoutMode::artworkText);
    EXPECT_TRUE(text()->isVisibleTo(window));
    EXPECT_EQ(line(QStringLiteral("title"))->text(), QStringLiteral("Alpha kept"));

    // Return in the description is a line break; the text still commits by debounce.
    text()->setFocus();
    QTest::keyClicks(text(), QStringLiteral("One"));
    QTest::keyClick(text(), Qt::Key_Return);
    QTest::keyClicks(text(), QStringLiteral("Two"));
    interfaceTime::advance(180);
    EXPECT_EQ(artwork("A").artworkText, QStringLiteral("One\nTwo"));

    auto labels = [&] {
        QStringList out;
        for (RoleLabel* label : editor()->findChildren<RoleLabel*>())
            out.append(label->text());
        return out;
    };
    EXPECT_TRUE(labels().contains(QStringLiteral("HEIGHT (CM)")));
    QTest::mouseClick(settings->findChild<QWidget*>(QStringLiteral("works.inspector.unit.in")), Qt::LeftButton);
    settle();
    EXPECT_EQ(store->snapshot().artworks.unit, UnitSystem::in);
    for (const char* label : {"HEIGHT (IN)", "WIDTH (IN)", "DEPTH (IN)", "METADATA", "DIMENSIONS", "ACTIONS"})
        EXPECT_TRUE(labels().contains(QString::fromLatin1(label))) << label;
    EXPECT_EQ(line(QStringLiteral("artworkDepth"))->placeholderText(), QStringLiteral("Optional"));

    // Picking the selected segment again changes nothing.
    int changes = 0;
    QObject::connect(store.get(), &AppStore::snapshotChanged, [&] { ++changes; });
    QTest::mouseClick(settings->findChild<QWidget*>(QStringLiteral("works.inspector.unit.in")), Qt::LeftButton);
    EXPECT_EQ(changes, 0);
}

TEST_F(Inspector, PreviewButtonsCallTheHostAndWaitWhileAPdfRenders)
{
    auto* settings = new WorksInspectorSettingsSection(*store, {[this] { previews += 10; }});
    open();
    settings->setParent(widgets.back().get());
    settings->show();
    auto* editorButton = editor()->findChild<QAbstractButton*>(QStringLiteral("works.inspector.preview.button"));
    auto* settingsButton = settings->findChild<QAbstractButton*>(QStringLiteral("works.inspector.settings.preview"));
    QTest::mouseClick(editorButton, Qt::LeftButton);
    QTest::mouseClick(settingsButton, Qt::LeftButton);
    EXPECT_EQ(previews, 11);
    probe(*store).setIsPdfRendering(true);
    EXPECT_FALSE(editorButton->isEnabled());
    EXPECT_FALSE(settingsButton->isEnabled());
    probe(*store).setIsPdfRendering(false);
    EXPECT_TRUE(editorButton->isEnabled());
    EXPECT_TRUE(settingsButton->isEnabled());
}

TEST_F(Inspector, DeleteAsksFirstThenRemovesTheArtworkAndClearsTheSelection)
{
    open();
    QTest::mouseClick(editor()->findChild<QWidget*>(QStringLiteral("works.inspector.delete")), Qt::LeftButton);
    QMessageBox* box = editor()->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Delete artwork?"));
    box->findChild<QPushButton*>(QStringLiteral("works.inspector.deleteConfirm.cancel"))->click();
    settle();
    EXPECT_EQ(store->snapshot().artworks.images.size(), 3);
    EXPECT_EQ(store->worksInspectorArtworkID(), QStringLiteral("A"));

    QTest::mouseClick(editor()->findChild<QWidget*>(QStringLiteral("works.inspector.delete")), Qt::LeftButton);
    editor()->deleteConfirmation()->findChild<QPushButton*>(QStringLiteral("works.inspector.deleteConfirm.delete"))->click();
    settle();
    EXPECT_EQ(store->snapshot().artworks.images.size(), 2);
    EXPECT_EQ(store->worksInspectorArtworkID(), std::nullopt);
    EXPECT_EQ(section->editor(), nullptr);
    store->flushPendingSaves(true);
    ASSERT_TRUE(waitForSavesToSettle(*store));
    EXPECT_EQ(env.stored(projectId).second.artworks.images.size(), 2);
}

TEST_F(Inspector, ReplaceReadsThePickedFileAndRefusesFoldersAndCancels)
{
    const QStringList ids = addImages({colourImage(40, 60, Qt::red)});
    store->setWorksInspectorArtworkID(ids.first());
    section = showInWindow(new WorksInspectorArtworkSection(*store, {}));
    ScriptedFileDialogs dialogs;
    QTemporaryDir dir;
    const QString picked = dir.filePath(QStringLiteral("new.png"));
    const QByteArray replacement = colourImage(90, 30, Qt::blue);
    {
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(replacement);
    }
    auto* replace = editor()->findChild<QAbstractButton*>(QStringLiteral("works.inspector.replace"));
    const Artwork before = artwork(ids.first());

    // Cancelled, then a folder: nothing changes and the button is free again.
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>(dir.path())}) {
        QTest::mouseClick(replace, Qt::LeftButton);
        ASSERT_EQ(dialogs.open.size(), 1);
        dialogs.answer(answer);
        ASSERT_TRUE(waitUntil([&] { return !editor()->isReplacingArtworkImage(); }));
        EXPECT_EQ(artwork(ids.first()).imagePath, before.imagePath);
        EXPECT_TRUE(replace->isEnabled());
    }

    QTest::mouseClick(replace, Qt::LeftButton);
    dialogs.answer(picked);
    EXPECT_TRUE(editor()->isReplacingArtworkImage());
    EXPECT_FALSE(replace->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !editor()->isReplacingArtworkImage(); }));
    EXPECT_TRUE(replace->isEnabled());
    EXPECT_EQ(artwork(ids.first()).width, 90);
    EXPECT_EQ(artwork(ids.first()).originalByteSize, replacement.size());
    // The preview loads what the replacement made (and is done before the store goes).
    WorksInspectorArtworkPreview* preview = editor()->preview();
    EXPECT_TRUE(waitUntil([&] { return preview->loadedPreviewKey() == preview->previewKey(); }));
}

}  // namespace

namespace {

TEST_F(Inspector, TheInspectorsArtworkHasItsPageThumbnailMadeFirst)
{
    EXPECT_EQ(store->thumbnails().artworkThumbnailRefreshPriority(QStringLiteral("A")), TaskPriority::utility);
    store->setWorksInspectorArtworkID(QStringLiteral("A"));
    EXPECT_EQ(store->thumbnails().artworkThumbnailRefreshPriority(QStringLiteral("A")), TaskPriority::userInitiated);
    EXPECT_EQ(store->thumbnails().artworkThumbnailRefreshPriority(QStringLiteral("B")), TaskPriority::utility);
}

}  // namespace

namespace {

// What a drag from another program was answered as it moved over the field (what its source
// goes by) and at its drop: whether it was taken, and as what.
struct DragAnswer {
    bool moveAccepted = false;
    Qt::DropAction moveAction = Qt::IgnoreAction;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// `text` dragged from another program (no source in this one) as a move (Shift held) to `at`
// and dropped there; the drop offers what the last move was answered, as an X server's does.
DragAnswer dragFromAnotherProgram(QWidget* surface, QPoint at, const QString& text)
{
    QMimeData mime;
    mime.setText(text);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(surface, &enter);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(move.source(), nullptr);
    EXPECT_EQ(move.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(surface, &move);
    DragAnswer answer{move.isAccepted(), move.dropAction()};
    if (!answer.moveAccepted)
        return answer;  // the source ends the drag without a drop
    QDropEvent drop(at, answer.moveAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(surface, &drop);
    answer.dropAccepted = drop.isAccepted();
    answer.dropAction = drop.dropAction();
    return answer;
}

}  // namespace

// A drag from another program onto a field at or near its cap: the source deletes the text
// it dragged only where all of it comes in; a part kept is a copy and a drop refused is not
// taken, as the drag moves and at the drop, in a field of one line and in the description alike.
TEST_F(Inspector, ADropFromAnotherProgramIsAMoveOnlyWhenAllOfItCameIn)
{
    open();
    const QString dragged = QStringLiteral("MOVED TEXT");
    struct Case {
        const char* name;
        int room;           // characters left under the cap
        QString kept;       // what comes in
        bool taken;
        Qt::DropAction action;  // when taken
    };
    const Case cases[] = {
        {"all of it", 20, dragged, true, Qt::MoveAction},
        {"a part", 3, QStringLiteral("MOV"), true, Qt::CopyAction},
        {"none", 0, QString(), false, Qt::IgnoreAction},
    };
    for (const bool description : {false, true}) {
        const QString id = description ? QStringLiteral("artworkText") : QStringLiteral("year");
        const qint64 limit = artworkFieldLimit(id);
        for (const Case& c : cases) {
            SCOPED_TRACE(id.toStdString() + ", " + c.name);
            const QString before = QStringLiteral("y").repeated(int(std::max<qint64>(0, limit - c.room)));
            store->updateArtwork(QStringLiteral("A"),
                                 [&](Artwork& a) { (description ? a.artworkText : a.year) = before; });
            settle();
            QWidget* surface = nullptr;
            QPoint end;
            if (description) {
                text()->setFocus();
                text()->moveCursor(QTextCursor::End);
                text()->ensureCursorVisible();
                surface = text()->viewport();
                end = text()->cursorRect().center();
            } else {
                line(id)->setFocus();
                surface = line(id);
                end = {surface->width() - 2, surface->height() / 2};
            }
            settle();
            const DragAnswer answer = dragFromAnotherProgram(surface, end, dragged);
            EXPECT_EQ(answer.moveAccepted, c.taken);
            EXPECT_EQ(answer.dropAccepted, c.taken);
            if (c.taken) {
                EXPECT_EQ(answer.moveAction, c.action);
                EXPECT_EQ(answer.dropAction, c.action);
            }
            const QString shown = description ? typedText(text()) : line(id)->text();
            EXPECT_EQ(shown, before + c.kept);
            outside->setFocus();
            settle();
            EXPECT_EQ(description ? artwork("A").artworkText : artwork("A").year, before + c.kept);
        }
    }
}

// A field the store kept something else of, while it was typed into, shows what was stored
// once the artist leaves it: for the next field and for a place outside the form alike.
TEST_F(Inspector, AFieldLeftShowsWhatTheStoreKept)
{
    open();
    struct Case {
        const char* field;
        const char* typed;
        const char* stored;
        const char* next;  // the field moved to
    };
    const Case cases[] = {
        {"artworkWidth", "12x", "12", "artworkHeight"},
        {"artworkWidth", "1,0", "1", "title"},
        {"artworkHeight", "12,50", "12.5", "artworkDepth"},
        {"year", "  2021   -   2023  ", "2021 - 2023", "medium"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + std::string(" ") + c.typed);
        const QString id = QString::fromLatin1(c.field);
        line(id)->setFocus();
        settle();
        QTest::keyClick(line(id), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line(id), QString::fromLatin1(c.typed));
        interfaceTime::advance(WorksInspectorArtworkEditor::metaCommitDebounceMs);
        settle();
        const QString stored = QString::fromLatin1(c.stored);
        ASSERT_EQ(id == QLatin1String("year") ? artwork("A").year
                  : id == QLatin1String("artworkWidth") ? artwork("A").artworkWidth
                                                         : artwork("A").artworkHeight,
                  stored);
        line(QString::fromLatin1(c.next))->setFocus();
        settle();
        EXPECT_EQ(line(id)->text(), stored) << "left for the next field";
        outside->setFocus();
        settle();
        interfaceTime::advance(1000);
        EXPECT_EQ(line(id)->text(), stored) << "left for outside the form";
    }
    ASSERT_TRUE(waitForSavesToSettle(*store));
    const Artwork reloaded = artworkIn(env.reloadedSnapshot(projectId), QStringLiteral("A"));
    EXPECT_EQ(reloaded.artworkHeight, QStringLiteral("12.5"));
    EXPECT_EQ(reloaded.year, QStringLiteral("2021 - 2023"));
}
