// The artwork editors: the works inspector with a portrait and a landscape artwork (the
// second in the artwork + text layout), while an image is replaced, with the delete
// confirmation, and with nothing selected; the artwork sheet with its summary, its side
// panel editing a field and its full-screen picture; every page of the new-artwork
// wizard; the inline editor as tiles. Until the workspace's inspector hosts the sections,
// they are shown in a panel of the inspector's width at the window's right edge.

#include "Screenshots.h"

#include "store/AppStore.h"
#include "ui/artwork/ArtworkFields.h"
#include "ui/artwork/ArtworkInlineEditor.h"
#include "ui/artwork/ArtworkSheet.h"
#include "ui/artwork/WorksInspector.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Palette.h"
#include "workspace/DesktopWorkspaceShell.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>

namespace quorvane {

namespace {

// Keeps handling events until `done` returns true or `timeoutMs` has passed. The condition is
// tested first, so one that already holds costs no event handling. A timeout is not reported: the
// caller simply goes on, and the picture then shows whatever state was reached.
void spinUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The stage over the window's content: the inspector panel at the right edge, or a dimmed
// backdrop with a centred sheet.
class Stage : public QWidget {
public:
    enum class Kind { inspector, sheet };
    // The stage takes the parent's size once, here, and does not follow a later resize. The window
    // must therefore have its final size before a stage is made; panelRect and the content placed
    // from it depend on that size.
    Stage(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) { setGeometry(parent->rect()); }

    QRect panelRect() const
    {
        if (m_kind == Kind::inspector) {
            // Where the workspace puts its inspector at this width.
            const auto inspector = ShellGeometry::compute(size(), TabKey::works, true).inspector;
            // When the shell geometry gives no inspector at this size, a strip 320 pixels wide at
            // the right edge takes its place: a stage 1400 wide puts it at x = 1080.
            return inspector.value_or(QRect(width() - 320, 0, 320, height()));
        }
        // The sheet is at most 680 wide and leaves at least 60 pixels on either side, with 36
        // above and below. A stage of 1440 x 900 gives 680 x 828 at (380, 36); at a width of 760
        // the sheet shrinks to 640.
        const int w = std::min(680, width() - 120);
        const int h = height() - 72;
        return QRect((width() - w) / 2, 36, w, h);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect panel = panelRect();
        if (m_kind == Kind::inspector) {
            p.fillRect(panel, AppPalette::surface());
            // The border line takes the panel's own first pixel column, which is why showInspector
            // starts its content one pixel further right. Outside the panel nothing is painted in
            // this kind, so the workspace stays visible there.
            p.fillRect(QRect(panel.left(), 0, 1, height()), AppPalette::border());
            return;
        }
        p.fillRect(rect(), QColor(0, 0, 0, 90));
        // A soft shadow from four stacked rectangles, for i = 12, 9, 6 and 3. Each is almost
        // transparent, and where they overlap near the panel the shade adds up. The 4 in the
        // vertical offsets moves the shadow down: at i = 12 it reaches 8 pixels above the panel
        // and 16 below it.
        for (int i = 12; i >= 1; i -= 3) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 8));
            p.drawRoundedRect(QRectF(panel).adjusted(-i, -i + 4, i, i + 4), 14 + i, 14 + i);
        }
        // The panel is drawn after the shadow because the shadow rectangles also cover the panel's
        // own area.
        p.setBrush(AppPalette::background());
        p.setPen(QPen(AppPalette::border(), 1));
        // Growing the rectangle by half a pixel centres the one-pixel pen on whole pixels, so the
        // border is a sharp line just outside the panel.
        p.drawRoundedRect(QRectF(panel).adjusted(-0.5, -0.5, 0.5, 0.5), 12, 12);
    }

private:
    Kind m_kind;
};

// The one stage on show, shared by the functions that build, search and remove it. The guarded
// pointer turns null when the stage is deleted, also when its parent window deletes it, so it
// can't dangle. It is returned by reference so that newStage can assign it.
QPointer<Stage>& currentStage()
{
    static QPointer<Stage> stage;
    return stage;
}

void clearStage(ShotContext&)
{
    // Deleted at once and not through deleteLater, so the stage's children are gone and its
    // `destroyed` signal has been sent when this returns; the replacing page relies on that
    // signal. Without a stage the pointer is null and the delete does nothing. The unused
    // parameter lets the function serve as a page's cleanup.
    delete currentStage().data();
}

// Removes the previous stage before making the next, so at most one exists. The new one belongs to
// the window's central widget and is raised above its siblings, since it has to cover the works
// tab selected just before.
Stage* newStage(ShotContext& c, Stage::Kind kind)
{
    clearStage(c);
    c.root.selectTab(TabKey::works);
    auto* stage = new Stage(kind, c.window.centralWidget());
    currentStage() = stage;
    stage->show();
    stage->raise();
    return stage;
}

// A sheet's content keeps inside the stage's rounded corners.
void roundCorners(QWidget* widget)
{
    // The mask is cut from the widget's current size, so the callers set the geometry first; a
    // later resize would keep the old outline. The radius of 11 fits inside the stage's 12, as the
    // content is inset by one pixel.
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), 11, 11);
    widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// The inspector's sections in a scrolling panel, as the inspector shows them.
void showInspector(ShotContext& c, std::optional<QString> artworkID)
{
    // Every artwork's page thumbnail first (the seeded project makes them on its start).
    spinUntil(
        [&] {
            // A version of 0, which a missing entry also yields, means that the thumbnail isn't
            // there yet. One such artwork keeps the wait going, for up to 90 seconds; an empty
            // project passes at once.
            for (const Artwork& a : c.store.snapshot().artworks.images) {
                if (c.store.artworkPdfThumbVersionByID().value(a.id, 0) == 0)
                    return false;
            }
            return true;
        },
        90000);
    Stage* stage = newStage(c, Stage::Kind::inspector);
    c.store.setWorksInspectorArtworkID(artworkID);
    auto* scroll = new QScrollArea(stage);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The scroll area and the widget it holds are made transparent so that the surface colour
    // painted by the stage shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    if (artworkID)
        column->addWidget(new WorksInspectorArtworkSection(c.store, {}, content));
    else
        column->addWidget(new WorksInspectorSettingsSection(c.store, {}, content));
    // The stretch takes the spare height, so a section shorter than the panel stays at its top.
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->setGeometry(stage->panelRect().adjusted(1, 0, 0, 0));
    scroll->show();
    // The page thumbnails render and the previews decode.
    // The page thumbnail (an A4 portrait page) is rendered and decoded.
    spinUntil([&] {
        auto* preview = stage->findChild<WorksInspectorArtworkPreview*>();
        // The settings section, shown when nothing is selected, brings no artwork preview, so
        // there is nothing to wait for.
        if (!preview)
            return true;
        const QImage& image = preview->image();
        // Three things must hold: an image is there, it was loaded for the key that is now wanted,
        // and it has the shape of the page, not of the bare picture. A4 portrait is 210 / 297 =
        // 0.7071, so 1000 x 1414 passes and a square image fails. The null test comes first and
        // also keeps the division from meeting a height of zero.
        return !image.isNull() && preview->loadedPreviewKey() == preview->previewKey() &&
               std::abs(double(image.width()) / image.height() - 0.7071) < 0.02;
    });
    QCoreApplication::processEvents();
}

// The artwork with the tallest or the widest picture.
QString artworkShaped(AppStore& store, bool portrait)
{
    QString best;
    double bestRatio = 0;
    for (const Artwork& a : store.snapshot().artworks.images) {
        // Width and height are optional, so they are tested for presence before they are read.
        // Works without both, or with a zero or negative one, are passed over, which also keeps
        // the ratio below from dividing by zero.
        if (!a.width || !a.height || *a.width <= 0 || *a.height <= 0)
            continue;
        // The wanted side goes on top: a work 60 wide and 80 high scores 1.33 as portrait and 0.75
        // as landscape. The highest score wins even below 1, so a project without a portrait work
        // still yields its least wide one. On a tie the earlier work is kept.
        const double ratio = portrait ? double(*a.height) / double(*a.width) : double(*a.width) / double(*a.height);
        if (ratio > bestRatio) {
            bestRatio = ratio;
            best = a.id;
        }
    }
    // With no usable dimensions the first artwork is taken; in an empty list this is the id of a
    // default-made Artwork.
    return best.isEmpty() ? store.snapshot().artworks.images.value(0).id : best;
}

// Counts from one, for display: the first artwork gives 1. An id that isn't in the list also gives
// 1.
int positionOf(AppStore& store, const QString& id)
{
    const auto& images = store.snapshot().artworks.images;
    for (int i = 0; i < images.size(); ++i) {
        if (images.at(i).id == id)
            return i + 1;
    }
    return 1;
}

ArtworkBoardEditorSheet* showSheet(ShotContext& c)
{
    Stage* stage = newStage(c, Stage::Kind::sheet);
    AppStore& store = c.store;
    const QString id = artworkShaped(store, false);
    // The artwork is dereferenced without a test, so the project must hold at least one. The edit
    // callbacks run after this function has returned, so they keep their own copy of the id and
    // refer to the store itself.
    auto* sheet = new ArtworkBoardEditorSheet(
        store, *artworkfields::currentArtwork(store, id), positionOf(store, id), store.snapshot().artworks.unit,
        store.snapshot().artworks.layoutMode,
        {[&store, id](const std::function<void(Artwork&)>& edit) { store.updateArtwork(id, edit); },
         [&store, id] { store.finalizeArtworkDimensions(id); }, {}, {}},
        stage);
    sheet->setGeometry(stage->panelRect().adjusted(1, 1, -1, -1));
    roundCorners(sheet);
    sheet->show();
    // The sheet is on screen before its large picture is decoded; without this wait the shot could
    // show an empty picture area.
    spinUntil([&] { return !sheet->findChild<ArtworkSheetHeroPreview*>()->image().isNull(); });
    return sheet;
}

// `step` is the number of advances from the first page, so 0 stays there and 6 ends on the page
// named step7. The pages are reached through the wizard's own advance, one after the other.
ArtworkWizardSheet* showWizard(ShotContext& c, int step)
{
    Stage* stage = newStage(c, Stage::Kind::sheet);
    AppStore& store = c.store;
    const Artwork artwork = store.snapshot().artworks.images.value(1);
    WizardValues values;
    // The wizard starts with its fields filled from the artwork: every field in the commit order
    // is read from it and stored under the field's id.
    for (const QString& id : artworkfields::commitOrder())
        values.insert(id, artworkfields::value(artwork, id));
    auto* wizard = new ArtworkWizardSheet(
        store, {artwork, store.snapshot().artworks.unit, ArtworkLayoutMode::artworkText}, values, {}, stage);
    wizard->setGeometry(stage->panelRect().adjusted(1, 1, -1, -1));
    roundCorners(wizard);
    wizard->show();
    for (int i = 0; i < step; ++i)
        wizard->wizard()->advance();
    QCoreApplication::processEvents();
    return wizard;
}

// Each page has a name, a function that brings the screen up, an optional one that returns a
// separate widget with its position, and a cleanup. The cleanups remove the stage, so a page
// doesn't depend on what the one before it left open.
QList<ShotPage> artworkPages()
{
    QList<ShotPage> pages;
    pages.append({QStringLiteral("artwork-inspector-portrait"), [](ShotContext& c) {
                      c.store.setArtworksLayoutMode(ArtworkLayoutMode::artwork);
                      showInspector(c, artworkShaped(c.store, true));
                  },
                  {}, clearStage});
    pages.append({QStringLiteral("artwork-inspector-landscape-text"), [](ShotContext& c) {
                      c.store.setArtworksLayoutMode(ArtworkLayoutMode::artworkText);
                      showInspector(c, artworkShaped(c.store, false));
                  },
                  {}, [](ShotContext& c) {
                      // The layout mode lives in the store and outlasts the stage, so it is put
                      // back here; otherwise the following pages would show the artwork + text
                      // layout.
                      c.store.setArtworksLayoutMode(ArtworkLayoutMode::artwork);
                      clearStage(c);
                  }});
    pages.append({QStringLiteral("artwork-inspector-empty"), [](ShotContext& c) { showInspector(c, std::nullopt); },
                  {}, clearStage});
    pages.append({QStringLiteral("artwork-inspector-replacing"),
                  [](ShotContext& c) {
                      showInspector(c, artworkShaped(c.store, true));
                      // The reader has no captures and runs after this function has returned,
                      // hence the static flag. It must run off the interface thread: the flag is
                      // set from that thread, when the stage goes, and a reader blocking it would
                      // wait forever. That is also why the flag is atomic.
                      static std::atomic<bool> release{false};
                      // The cleanup leaves the flag set, so it is cleared here; on a second run
                      // the reader would otherwise return at once and the replacing state would be
                      // over before the shot.
                      release = false;
                      artworkImageReplacer(c.store).setReader([](const QString&) -> std::optional<QByteArray> {
                          while (!release)
                              QThread::msleep(10);
                          return std::nullopt;  // nothing is replaced
                      });
                      static ScriptedFileDialogs* dialogs = nullptr;
                      delete dialogs;
                      dialogs = new ScriptedFileDialogs;
                      // The scripted dialogs exist before the replacement starts, so that the
                      // request for a file finds them. The picked path needs no file behind it,
                      // since the reader above ignores its argument.
                      currentStage()->findChild<WorksInspectorArtworkEditor*>()->startReplace();
                      dialogs->answer(QStringLiteral("/picked.jpg"));
                      delete dialogs;
                      dialogs = nullptr;
                      // Ends the reader's wait when clearStage deletes the stage. Without this
                      // connection its thread would keep sleeping in the loop.
                      QObject::connect(currentStage().data(), &QObject::destroyed, [] { release = true; });
                  },
                  {}, clearStage});
    pages.append({QStringLiteral("artwork-inspector-delete"),
                  [](ShotContext& c) {
                      showInspector(c, artworkShaped(c.store, true));
                      currentStage()->findChild<QWidget*>(QStringLiteral("works.inspector.delete"))->setFocus();
                  },
                  [](ShotContext& c, QPoint& topLeft) -> QWidget* {
                      auto* editor = currentStage()->findChild<WorksInspectorArtworkEditor*>();
                      editor->findChild<QAbstractButton*>(QStringLiteral("works.inspector.delete"))->click();
                      QCoreApplication::processEvents();
                      QMessageBox* box = editor->deleteConfirmation();
                      box->adjustSize();
                      // The alert as the desktop frames it: a card with a border.
                      static QPointer<QLabel> card;
                      // The label has no parent to delete it, so the static pointer keeps hold of
                      // it and the next call frees the previous one.
                      delete card.data();
                      card = new QLabel;
                      card->setPixmap(box->grab());
                      const QColor fill = AppPalette::surface();
                      const QColor line = AppPalette::border();
                      card->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 10px; padding: 12px; }")
                                              .arg(fill.name(), line.name()));
                      // The size is taken after the picture and the style are set, because the
                      // padding and the border count towards it.
                      card->adjustSize();
                      // Centred across the window, with a third of the free height above: in a
                      // window of 1440 x 900 a card of 440 x 180 goes to (500, 240).
                      topLeft = QPoint((c.window.width() - card->width()) / 2, (c.window.height() - card->height()) / 3);
                      return card;
                  },
                  [](ShotContext& c) {
                      auto* editor = currentStage()->findChild<WorksInspectorArtworkEditor*>();
                      // The confirmation is dismissed as a refusal, so the artwork stays in the
                      // project for the pages that follow, and this happens before the editor is
                      // deleted along with the stage.
                      if (QMessageBox* box = editor->deleteConfirmation())
                          box->reject();
                      clearStage(c);
                  }});
    pages.append({QStringLiteral("artwork-sheet"), [](ShotContext& c) { showSheet(c); }, {}, clearStage});
    pages.append({QStringLiteral("artwork-sheet-side-panel"),
                  [](ShotContext& c) {
                      ArtworkBoardEditorSheet* sheet = showSheet(c);
                      sheet->openSideEditor(ArtworkQuickEditTarget::dimensions);
                      QCoreApplication::processEvents();
                  },
                  {}, clearStage});
    pages.append({QStringLiteral("artwork-sheet-inline-editing"),
                  [](ShotContext& c) {
                      ArtworkBoardEditorSheet* sheet = showSheet(c);
                      sheet->openSideEditor(ArtworkQuickEditTarget::dimensions);
                      QCoreApplication::processEvents();
                      sheet->sidePanel()->editor()->tapField(QStringLiteral("artworkWidth"));
                      // The condition is never true, so this is a plain wait of 300 ms in which
                      // events are still handled.
                      spinUntil([&] { return false; }, 300);
                  },
                  {}, clearStage});
    pages.append({QStringLiteral("artwork-sheet-fullscreen"),
                  [](ShotContext& c) {
                      ArtworkBoardEditorSheet* sheet = showSheet(c);
                      sheet->setImageFullscreen(true);
                      spinUntil([&] {
                          const auto previews = sheet->findChildren<ArtworkSheetHeroPreview*>();
                          // Full screen adds a second large preview beside the one in the sheet.
                          // The count is tested first, so the last preview is read only once both
                          // exist, and its picture must be decoded as well.
                          return previews.size() == 2 && !previews.last()->image().isNull();
                      });
                  },
                  {}, clearStage});
    for (int step = 0; step < 7; ++step) {
        // `step` is captured by value because the page is set up after the loop has ended. Names
        // count from one, advances from zero.
        pages.append({QStringLiteral("artwork-wizard-step%1").arg(step + 1),
                      [step](ShotContext& c) { showWizard(c, step); }, {}, clearStage});
    }
    pages.append({QStringLiteral("artwork-inline-editor-tiles"),
                  [](ShotContext& c) {
                      Stage* stage = newStage(c, Stage::Kind::sheet);
                      ArtworkInlineEditor::Config config;
                      config.artwork = c.store.snapshot().artworks.images.value(2);
                      config.unit = c.store.snapshot().artworks.unit;
                      config.layoutMode = ArtworkLayoutMode::artworkText;
                      config.layoutStyle = ArtworkInlineEditor::LayoutStyle::wrapped;
                      auto* holder = new QWidget(stage);
                      auto* column = new QVBoxLayout(holder);
                      column->setContentsMargins(20, 20, 20, 20);
                      auto* editor = new ArtworkInlineEditor(c.store, config, holder);
                      column->addWidget(editor);
                      column->addStretch(1);
                      holder->setGeometry(stage->panelRect().adjusted(1, 1, -1, -1));
                      holder->show();
                      // The field is opened after the holder has its geometry and is shown, so the
                      // editor is laid out at its real width by then.
                      editor->tapField(QStringLiteral("medium"));
                      QCoreApplication::processEvents();
                  },
                  {}, clearStage});
    return pages;
}

}  // namespace

QUORVANE_SCREENSHOT_PAGES(60, artworkPages);

}  // namespace quorvane
