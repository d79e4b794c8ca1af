/*
 * Puts the biography, the artist statement and the project statement into the one text editor
 * screen and takes typed text back to the store. A tab fills a Config with text keys and a Binding
 * with callbacks; the screen reads through the tab's view model, and its writes go through the
 * free setters, which raise a toast when the store answers true. Store signals return through the
 * view model's changed() to the screen's refresh(). The statement tab builds its screen anew when
 * the active section moves to the other kind, so pointers to that screen or its kind button last
 * no longer than the kind.
 */
#include "ui/documents/TextDocumentViews.h"

#include "app/OverlayLayer.h"
#include "store/AppStore.h"
#include "store/StoreEditing.h"
#include "ui/documents/TextDocumentEditorScreen.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PdfPreviewOverlay.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/SavePanel.h"

#include <QMenu>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvane {

// --- Setters

void showTextShortenedToast(AppStore& store)
{
    // Titled on its own: the info style's default title speaks of an import.
    store.setErrorToast(ToastMessage{
        QUuid::createUuid(), InterfaceText::fromKey(QStringLiteral("textdoc.truncated_title")),
        InterfaceText::fromKey(QStringLiteral("textdoc.truncated"), {QVariant::fromValue(InterfaceText::number(kLongTextLimit))}),
        ToastStyle::info, std::nullopt, ToastPlacement::top});
}

void setBiographyText(AppStore& store, const QString& typed)
{
    // True is read as the store having cut the text to kLongTextLimit. The write comes first, so
    // the toast speaks of a text the store has already taken.
    if (store.setBiography(typed))
        showTextShortenedToast(store);
}

void setArtistStatementText(AppStore& store, const QString& typed)
{
    if (store.setArtistStatement(typed))
        showTextShortenedToast(store);
}

void setProjectStatementText(AppStore& store, const QString& typed)
{
    // The store cleans, compares and saves; only the notice is ours.
    if (store.updateProjectStatement(typed))
        showTextShortenedToast(store);
}

// --- View models

BioViewModel::BioViewModel(AppStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_lastText(store.snapshot().biography)
    , m_lastDetails(store.snapshot().details)
{
    // snapshotChanged speaks for the whole snapshot, so the handler compares the two parts this
    // tab depends on with the copies taken last time. A change to the project statement alone, for
    // instance, ends at the return and the editor is not refreshed.
    connect(&store, &AppStore::snapshotChanged, this, [this] {
        const StudioSnapshot& s = m_store.snapshot();
        if (s.biography == m_lastText && s.details == m_lastDetails)
            return;
        // Remembered before the emit: if a slot makes the store publish again, the second pass
        // compares with the new values and returns early instead of emitting once more.
        m_lastText = s.biography;
        m_lastDetails = s.details;
        Q_EMIT changed();
    });
}

QString BioViewModel::text() const
{
    return m_store.snapshot().biography;
}

// Counted afresh from the snapshot at each call; nothing is cached, so the figures cannot lag
// behind text().
TextStats BioViewModel::stats() const
{
    return ArtworkValidationPolicy{}.textStats(text());
}

StatementViewModel::StatementViewModel(AppStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    // Unlike in BioViewModel nothing is compared here: a snapshot or preview signal passes
    // straight on as changed(), even when neither statement differs.
    connect(&store, &AppStore::snapshotChanged, this, &StatementViewModel::changed);
    connect(&store, &AppStore::pdfPreviewDataChanged, this, &StatementViewModel::changed);
}

// Tests for the project statement alone, so any other section value, bio included, counts as the
// artist kind.
bool StatementViewModel::isArtistKind() const
{
    return m_store.activeStatementSection() != SaveSection::projectStatement;
}

// The caller names the kind; the active section is not looked up. A screen built for one kind
// therefore goes on reading its own text after the section has moved on.
QString StatementViewModel::text(bool isArtist) const
{
    return isArtist ? m_store.snapshot().statement : m_store.snapshot().projectStatement;
}

TextStats StatementViewModel::stats(bool isArtist) const
{
    return ArtworkValidationPolicy{}.textStats(text(isArtist));
}

void StatementViewModel::setStatementText(const QString& typed, bool isArtist)
{
    if (isArtist)
        setArtistStatementText(m_store, typed);
    else
        setProjectStatementText(m_store, typed);
}

Task<ExportFilePayload> StatementViewModel::exportStatement(bool isArtist)
{
    return exportDocument(m_store, isArtist ? ExportFileKind::statement : ExportFileKind::projectStatement);
}

// --- Tabs

namespace {

// The layout becomes the widget's own, so StatementView can find it again through layout() when it
// swaps screens.
QVBoxLayout* fillLayout(QWidget* widget)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

}  // namespace

// The view model is made in the initializer list because the callbacks below capture it. It and
// the screen are children of the tab and go with it.
BioView::BioView(AppStore& store, QWidget* parent) : QWidget(parent), m_viewModel(new BioViewModel(store, this))
{
    TextDocumentEditorScreen::Config config;
    config.screenTitleKey = QStringLiteral("screen.bio");
    config.introTextKey = QStringLiteral("bio.intro");
    config.previewButtonKey = QStringLiteral("bio.preview_short");
    config.exportButtonKey = QStringLiteral("bio.save_file");
    config.previewSheetTitleKey = QStringLiteral("bio.preview");
    config.longBadgeKey = QStringLiteral("bio.long");
    config.longHelpTextKey = QStringLiteral("bio.long_help");
    config.reusePickerTitleKey = QStringLiteral("bio.reuse_picker.title");
    config.reusePickerSourceKey = QStringLiteral("bio.reuse_picker.source");
    config.saveSection = SaveSection::bio;

    // The callbacks keep this raw pointer and a reference to the store, not a copy of the text, so
    // both have to stay alive while the screen may call them.
    BioViewModel* model = m_viewModel;
    TextDocumentEditorScreen::Binding binding;
    binding.text = [model] { return model->text(); };
    binding.setText = [model](const QString& typed) { setBiographyText(model->store(), typed); };
    binding.stats = [model] { return model->stats(); };
    // A static function is enough here, since the answer depends on the figures alone: 200 words
    // is not long, 201 is.
    binding.isLongForPortfolio = &BioViewModel::isLongForPortfolio;
    binding.reusableAssets = [&store] { return store.reusableBiographyAssets(); };
    binding.reusableSection = [] { return SaveSection::bio; };
    binding.reuse = [&store](const ReusableTextAsset& asset) { store.reuseTextAsset(SaveSection::bio, asset); };
    m_screen = new TextDocumentEditorScreen(store, config, binding, nullptr, this);
    fillLayout(this)->addWidget(m_screen);
    connect(m_viewModel, &BioViewModel::changed, m_screen, &TextDocumentEditorScreen::refresh);
}

StatementView::StatementView(AppStore& store, bool showsKindMenu, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_showsKindMenu(showsKindMenu)
    , m_viewModel(new StatementViewModel(store, this))
{
    // The layout has to be in place first: rebuildScreen adds the screen to layout(), which is
    // null until then.
    fillLayout(this);
    rebuildScreen();
    // The lambda looks up m_screen when the signal arrives, so this one connection also serves the
    // screens that rebuildScreen puts in later.
    connect(m_viewModel, &StatementViewModel::changed, this, [this] {
        if (m_screen)
            m_screen->refresh();
    });
    // Rebuilding throws away the editor with its cursor and undo history, so it is done only when
    // the kind differs from the one the screen was built for.
    connect(&store, &AppStore::activeStatementSectionChanged, this, [this] {
        if (m_viewModel->isArtistKind() != m_screenIsArtist)
            rebuildScreen();
    });
}

QString StatementView::projectOptionTitleKey() const
{
    // Trimmed first, so a statement of nothing but blanks and line breaks still gets the add
    // title.
    return m_store.snapshot().projectStatement.trimmed().isEmpty() ? QStringLiteral("statement.selector.add_project")
                                                                   : QStringLiteral("statement.selector.project");
}

void StatementView::selectStatementKind(bool artist)
{
    // This write is what swaps the editor: the constructor's handler for
    // activeStatementSectionChanged sees the other kind and calls rebuildScreen. Clearing the
    // preview afterwards keeps a PDF of the previous kind from staying in the store.
    m_store.setActiveStatementSection(artist ? SaveSection::statement : SaveSection::projectStatement);
    m_store.clearPdfPreview();
}

QMenu* StatementView::openKindMenu()
{
    // Null when the tab was built without the kind menu, so callers must check the result.
    if (!m_kindButton)
        return nullptr;
    auto* menu = new QMenu(m_kindButton);
    menu->setObjectName(QStringLiteral("statement.kindMenu"));
    // The menu deletes itself once closed and is a child of the button besides, so the returned
    // pointer must not be kept beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool artist = m_viewModel->isArtistKind();
    const QPixmap check = tintedIcon(QStringLiteral("checkmark"), AppPalette::textPrimary(), 14, devicePixelRatioF());
    QAction* artistItem = menu->addAction(uiText(m_store, QStringLiteral("statement.selector.artist")));
    artistItem->setObjectName(QStringLiteral("statement.kind.artist"));
    QAction* projectItem = menu->addAction(uiText(m_store, projectOptionTitleKey()));
    projectItem->setObjectName(QStringLiteral("statement.kind.project"));
    (artist ? artistItem : projectItem)->setIcon(QIcon(check));
    connect(artistItem, &QAction::triggered, this, [this] { selectStatementKind(true); });
    connect(projectItem, &QAction::triggered, this, [this] { selectStatementKind(false); });
    // popup returns at once and leaves the choice to the triggered handlers. The menu opens 4
    // pixels below the button's lower left corner.
    menu->popup(m_kindButton->mapToGlobal(QPoint(0, m_kindButton->height() + 4)));
    return menu;
}

// Builds the editor for the current kind in place of the one shown; the first call, from the
// constructor, finds none to replace.
void StatementView::rebuildScreen()
{
    const bool artist = m_viewModel->isArtistKind();
    m_screenIsArtist = artist;
    if (m_screen) {
        // Hidden now so the layout stops giving it room, but deleted later: this can run inside a
        // choice from the kind menu, whose button was handed to that screen, and those handlers
        // have to finish first.
        m_screen->hide();
        m_screen->deleteLater();
        m_kindButton = nullptr;
    }
    TextDocumentEditorScreen::Config config;
    config.screenTitleKey = QStringLiteral("screen.statement");
    config.introTextKey = artist ? QStringLiteral("statement.intro") : QStringLiteral("statement.project.intro");
    config.previewButtonKey = QStringLiteral("statement.preview_short");
    config.exportButtonKey = QStringLiteral("statement.save_file");
    config.previewSheetTitleKey = QStringLiteral("statement.preview");
    config.longBadgeKey = QStringLiteral("statement.long");
    config.longHelpTextKey = QStringLiteral("statement.long_help");
    config.reusePickerTitleKey =
        artist ? QStringLiteral("statement.reuse_picker.title") : QStringLiteral("statement.project.reuse_picker.title");
    config.reusePickerSourceKey = QStringLiteral("statement.reuse_picker.source");
    config.saveSection = artist ? SaveSection::statement : SaveSection::projectStatement;

    StatementViewModel* model = m_viewModel;
    AppStore* store = &m_store;
    TextDocumentEditorScreen::Binding binding;
    binding.text = [model, artist] { return model->text(artist); };
    // The kind is read again when the text arrives.
    binding.setText = [model](const QString& typed) { model->setStatementText(typed, model->isArtistKind()); };
    binding.stats = [model, artist] { return model->stats(artist); };
    binding.isLongForPortfolio = &StatementViewModel::isLongForPortfolio;
    // This callback returns a title in either case, so it is shown instead of the screen.statement
    // text of the Config.
    binding.explicitScreenTitle = [store, artist]() -> std::optional<QString> {
        return uiText(*store, artist ? QStringLiteral("statement.title") : QStringLiteral("statement.project.title"));
    };
    binding.reusableAssets = [store, artist] {
        return artist ? store->reusableStatementAssets() : store->reusableProjectStatementAssets();
    };
    binding.reusableSection = [artist] { return artist ? SaveSection::statement : SaveSection::projectStatement; };
    binding.reuse = [store, artist](const ReusableTextAsset& asset) {
        store->reuseTextAsset(artist ? SaveSection::statement : SaveSection::projectStatement, asset);
    };

    QWidget* accessory = nullptr;
    if (m_showsKindMenu) {
        // Made without a parent and handed to the screen as its accessory. Each new screen needs a
        // new button, since the last one went to the screen before.
        m_kindButton = new IconButton(QStringLiteral("chevron.down.circle"), 15, 28);
        m_kindButton->setObjectName(QStringLiteral("statement.kindMenu.button"));
        m_kindButton->setSymbolRole(AppPalette::Role::textSecondary);
        m_kindButton->setAccessibleName(uiText(m_store, QStringLiteral("statement.selector.help")));
        m_kindButton->setToolTip(m_kindButton->accessibleName());
        applyClickCursor(m_kindButton);
        connect(m_kindButton, &QAbstractButton::clicked, this, [this] { openKindMenu(); });
        accessory = m_kindButton;
    }
    m_screen = new TextDocumentEditorScreen(m_store, config, binding, accessory, this);
    layout()->addWidget(m_screen);
}

}  // namespace quorvane
