/*
 * Builds the artworks screen, a bar of selectors, pills and buttons over two stacked pages, and
 * keeps it in step with the store and the view model. The constructor creates the widgets, then
 * connects the signals, then fills everything through refresh. Later changes arrive as signals and
 * run refresh methods, which read the current values again and set texts and visibility from them.
 * m_selectionMode and m_selectedIDs are shared by the toolbar, the add row and the grid, so code
 * that changes them has to refresh what depends on them. While visible, the screen also loads the
 * first cover pictures into the shared cache.
 */
#include "ui/works/WorksView.h"

#include "store/AppStore.h"
#include "store/SettingsKeys.h"
#include "store/Thumbnails.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/works/ArtworkThumbnailCache.h"
#include "ui/works/WorksViewPieces.h"
#include "ui/works/grid/WorksDesktopGrid.h"
#include "ui/works/import/WorksImportQueue.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

using works_view::EmptyPage;
using works_view::fixedWarning;
using works_view::LegacyBanner;
using works_view::Pill;

// --- View

WorksView::WorksView(WorksViewModel& viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_store(viewModel.store())
{
    setObjectName(QStringLiteral("screen.works"));
    // The view paints the window colour itself; the grid and, outside selection mode, the scroll
    // viewport are left unpainted so that it shows through.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar goes into the layout before the pages so that it lies above them. Both are built
    // before the connections below, which need m_grid.
    buildTopBar(layout);
    buildPages();
    layout->addWidget(m_pages, 1);

    connect(&m_viewModel, &WorksViewModel::artworksChanged, this, &WorksView::onArtworksChanged);
    connect(&m_viewModel, &WorksViewModel::imageSizeWarningChanged, this, &WorksView::refreshBanners);
    connect(&m_viewModel.importQueue(), &WorksImportQueue::importProgressChanged, this, &WorksView::refreshBanners);
    // Each of these can affect several parts of the screen at once, so they run the full refresh
    // instead of a single part.
    for (auto signal : {&AppStore::projectChanged, &AppStore::uiLanguageChanged, &AppStore::importFinalizationStatusChanged,
                        &AppStore::lastProjectDataImportAtChanged})
        connect(&m_store, signal, this, &WorksView::refresh);
    connect(&m_store, &AppStore::uiLanguageChanged, m_grid, &WorksDesktopGrid::retranslate);
    // Documents decide the vault entries.
    connect(&m_store, &AppStore::snapshotChanged, this, &WorksView::refreshAddRow);
    connect(&m_store, &AppStore::worksInspectorArtworkIDChanged, this, &WorksView::refreshGridSelection);

    // refresh sets the grid's mode and selection but not its artworks, and onArtworksChanged runs
    // only on a later change, so the first list is handed over here.
    const ArtworksData& artworks = m_viewModel.artworks();
    m_grid->setArtworks(artworks.images, artworks.layoutMode, artworks.unit);
    refresh();
}

WorksView::~WorksView() = default;

QString WorksView::text(const QString& key, const QVariantList& args) const
{
    return uiText(m_store, key, args);
}

// A new import time gives a new marker, which no longer equals the stored one, so refreshToolbar
// offers the regenerate button again.
QString WorksView::thumbnailsImportMarker() const
{
    const auto at = m_store.lastProjectDataImportAt();
    return works::thumbnailsImportMarker(at ? std::optional<double>(at->secondsSince1970()) : std::nullopt);
}

void WorksView::buildTopBar(QVBoxLayout* layout)
{
    m_settingsRow = new QWidget(this);
    m_settingsRow->setObjectName(QStringLiteral("works.settingsRow"));
    auto* settings = new QHBoxLayout(m_settingsRow);
    settings->setContentsMargins(20, 8, 20, 0);
    settings->setSpacing(12);
    m_unitSelector = new PopoverValueSelector(m_settingsRow);
    m_unitSelector->setObjectName(QStringLiteral("works.units"));
    m_unitSelector->setOptions({QVariant::fromValue(int(UnitSystem::cm)), QVariant::fromValue(int(UnitSystem::in))});
    // The texts are looked up on each call, so setting the selection again in refreshToolbar is
    // enough to retitle the selector after a language change.
    m_unitSelector->setDisplayName([this](const QVariant& v) {
        return text(QStringLiteral("works.unit")) + QStringLiteral(": ")
            + text(UnitSystem(v.toInt()) == UnitSystem::in ? QStringLiteral("unit.inches") : QStringLiteral("unit.centimeters"));
    });
    m_unitSelector->setOptionIdentifier([](const QVariant& v) {
        return QStringLiteral("anchoredSelector.option.") + (UnitSystem(v.toInt()) == UnitSystem::in ? "in" : "cm");
    });
    // The choice goes to the store only. The selector itself is set from the view model's
    // artworks, in refresh and onArtworksChanged.
    connect(m_unitSelector, &PopoverValueSelector::selectionChosen, this,
            [this](const QVariant& v) { m_store.setArtworksUnit(UnitSystem(v.toInt())); });
    m_layoutSelector = new PopoverValueSelector(m_settingsRow);
    m_layoutSelector->setObjectName(QStringLiteral("works.layout"));
    m_layoutSelector->setOptions({QVariant::fromValue(int(ArtworkLayoutMode::artwork)),
                                  QVariant::fromValue(int(ArtworkLayoutMode::artworkText))});
    m_layoutSelector->setDisplayName([this](const QVariant& v) {
        return text(QStringLiteral("works.layout")) + QStringLiteral(": ")
            + text(ArtworkLayoutMode(v.toInt()) == ArtworkLayoutMode::artworkText ? QStringLiteral("works.layout.artwork_text")
                                                                                  : QStringLiteral("works.layout.artwork"));
    });
    m_layoutSelector->setOptionIdentifier([](const QVariant& v) {
        return QStringLiteral("anchoredSelector.option.")
            + (ArtworkLayoutMode(v.toInt()) == ArtworkLayoutMode::artworkText ? "artworkText" : "artwork");
    });
    connect(m_layoutSelector, &PopoverValueSelector::selectionChosen, this,
            [this](const QVariant& v) { m_store.setArtworksLayoutMode(ArtworkLayoutMode(v.toInt())); });
    settings->addWidget(m_unitSelector);
    settings->addWidget(m_layoutSelector);
    settings->addStretch(1);
    layout->addWidget(m_settingsRow);

    auto* actionRow = new QWidget(this);
    actionRow->setObjectName(QStringLiteral("content.baseline.works"));
    actionRow->setFixedHeight(40);
    auto* actions = new QHBoxLayout(actionRow);
    actions->setContentsMargins(20, 0, 20, 0);
    actions->setSpacing(12);
    auto* countPill = new Pill(actionRow);
    m_countPill = countPill;
    auto* selectionPill = new Pill(actionRow);
    selectionPill->setObjectName(QStringLiteral("works.selectionCount"));
    selectionPill->setLook(Pill::Look::accent);
    m_selectionPill = selectionPill;
    // Both pills and both sets of buttons share this row. refreshToolbar shows either the count
    // pill with the regenerate and select buttons, or the selection pill with cancel, select all
    // and delete.
    actions->addWidget(m_countPill, 0, Qt::AlignVCenter);
    actions->addWidget(m_selectionPill, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    // Makes a button without a text and ties it to a member function. refreshToolbar gives it its
    // text, so that a language change reaches it too.
    auto button = [&](const QString& name, KitButton::Style style, void (WorksView::*action)()) {
        auto* b = new KitButton(QString(), style, actionRow);
        b->setObjectName(name);
        connect(b, &QAbstractButton::clicked, this, action);
        return b;
    };
    m_regenerateButton = button(QStringLiteral("works.regenerateThumbnails"), KitButton::Style::bordered,
                                &WorksView::regenerateThumbnails);
    m_selectButton = button(QStringLiteral("works.selectMode"), KitButton::Style::bordered, &WorksView::enterSelectionMode);
    m_cancelButton = button(QStringLiteral("works.cancelSelection"), KitButton::Style::bordered,
                            &WorksView::cancelSelectionMode);
    m_selectAllButton = button(QStringLiteral("works.selectAll"), KitButton::Style::bordered, &WorksView::selectAllArtworks);
    m_deleteSelectionButton = button(QStringLiteral("works.deleteSelection"), KitButton::Style::prominent,
                                     &WorksView::requestDeleteSelection);
    m_deleteSelectionButton->setTint(AppPalette::Role::danger);
    auto* normalGroup = new QHBoxLayout;
    normalGroup->setSpacing(8);
    normalGroup->addWidget(m_regenerateButton);
    normalGroup->addWidget(m_selectButton);
    actions->addLayout(normalGroup);
    actions->addWidget(m_cancelButton);
    actions->addWidget(m_selectAllButton);
    actions->addWidget(m_deleteSelectionButton);
    layout->addWidget(actionRow);
}

void WorksView::buildPages()
{
    m_pages = new QStackedWidget(this);

    // Add row: the add menu's panel and the library button, shared by both pages.
    m_addRow = new QWidget(this);
    // The row starts as a child of the view. The first refreshAddRow moves it into the page on
    // show, and it changes pages from then on instead of existing twice.
    m_addRow->setObjectName(QStringLiteral("works.addRow"));
    auto* row = new QHBoxLayout(m_addRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_addPanel = new WorksAddPanel(QStringLiteral("plus"), m_addRow);
    m_addPanel->setObjectName(QStringLiteral("works.add"));
    m_addPanel->setAcceptDrops(true);
    // Decides whether a drag may be dropped: a local file of any type, decoded image data or
    // encoded image data will do. A null payload is refused.
    m_addPanel->accepts = [](const QMimeData* mime) {
        if (!mime)
            return false;
        for (const QUrl& url : mime->urls()) {
            if (url.isLocalFile())
                return true;
        }
        if (mime->hasImage())
            return true;
        // Data offered only under an encoded type such as image/png may not be reported by
        // hasImage, so the format names are searched too.
        for (const QString& format : mime->formats()) {
            if (format.startsWith(QStringLiteral("image/")))
                return true;
        }
        return false;
    };
    m_addPanel->onDrop = [this](const QMimeData* mime) { return performAddDrop(mime); };
    connect(m_addPanel, &QAbstractButton::clicked, this, [this] { openAddMenu(); });
    m_libraryButton = new WorksAddPanel(QStringLiteral("rectangle.stack"), m_addRow);
    m_libraryButton->setObjectName(QStringLiteral("works.addFromLibrary"));
    connect(m_libraryButton, &QAbstractButton::clicked, this, &WorksView::addFromLibrary);
    row->addWidget(m_addPanel, 1);
    row->addWidget(m_libraryButton, 1);

    // Empty page: the add row centred.
    m_emptyPage = new EmptyPage(m_pages);
    m_emptyPage->setObjectName(QStringLiteral("works.empty"));
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->setContentsMargins(20, 20, 20, 24);
    // The cast is valid because the object was made as an EmptyPage just above. The host's layout
    // starts empty and receives the add row in refreshAddRow.
    m_emptyRowHost = static_cast<EmptyPage*>(m_emptyPage)->rowHost;
    auto* host = new QHBoxLayout(m_emptyRowHost);
    host->setContentsMargins(0, 0, 0, 0);
    empty->addStretch(1);
    empty->addWidget(m_emptyRowHost, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_pages->addWidget(m_emptyPage);

    // Artworks page.
    m_artworksPage = new QWidget(m_pages);
    m_artworksPage->setObjectName(QStringLiteral("works.page"));
    auto* page = new QVBoxLayout(m_artworksPage);
    page->setContentsMargins(20, 20, 20, 16);
    page->setSpacing(16);
    auto* header = new QWidget(m_artworksPage);
    // An item of height 0 still takes part in the spacing, so the first visible item below it
    // starts 20 + 16 = 36 from the page's top.
    header->setFixedHeight(0);
    page->addWidget(header);

    m_legacyBanner = new LegacyBanner(m_artworksPage);
    m_legacyBanner->setObjectName(QStringLiteral("works.legacyArtworkOverflow"));
    auto* banner = new QHBoxLayout(m_legacyBanner);
    banner->setContentsMargins(12, 12, 12, 12);
    banner->setSpacing(10);
    auto* bannerIcon = new PlainLabel(m_legacyBanner);
    bannerIcon->setPixmap(tintedIcon(QStringLiteral("exclamationmark.triangle.fill"), fixedWarning(AppPalette::Role::warning), 15, devicePixelRatioF()));
    bannerIcon->setAlignment(Qt::AlignTop);
    bannerIcon->setContentsMargins(0, 2, 0, 0);
    auto* bannerTexts = new QVBoxLayout;
    bannerTexts->setSpacing(3);
    m_legacyTitle = new PlainLabel(m_legacyBanner);
    m_legacyTitle->setFont(kitFont(14, QFont::DemiBold));
    setTextColor(m_legacyTitle, fixedWarning(AppPalette::Role::warning));
    m_legacyMessage = new PlainLabel(m_legacyBanner);
    m_legacyMessage->setFont(kitFont(13));
    m_legacyMessage->setWordWrap(true);
    setTextColor(m_legacyMessage, fixedWarning(AppPalette::Role::warning));
    bannerTexts->addWidget(m_legacyTitle);
    bannerTexts->addWidget(m_legacyMessage);
    banner->addWidget(bannerIcon, 0, Qt::AlignTop);
    banner->addLayout(bannerTexts, 1);
    page->addWidget(m_legacyBanner);

    m_warningLine = new PlainLabel(m_artworksPage);
    m_warningLine->setObjectName(QStringLiteral("works.imageSizeWarning"));
    m_warningLine->setFont(kitFont(12));
    m_warningLine->setWordWrap(true);
    setTextRole(m_warningLine, AppPalette::Role::warning);
    page->addWidget(m_warningLine);

    // Makes one progress block, a thin bar above a label, and appends it to the page, so the order
    // of the calls is the order on screen. The bar and the label go out through the reference
    // parameters, into the members that refreshBanners fills.
    auto progressSection = [&](const QString& name, QProgressBar*& bar, QLabel*& label) {
        auto* section = new QWidget(m_artworksPage);
        section->setObjectName(name);
        auto* v = new QVBoxLayout(section);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        bar = new QProgressBar(section);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: palette(mid); }"
                                          "QProgressBar::chunk { border-radius: 3px; background: palette(highlight); }"));
        label = new PlainLabel(section);
        label->setFont(kitFont(12));
        setTextRole(label, AppPalette::Role::textSecondary);
        v->addWidget(bar);
        v->addWidget(label);
        page->addWidget(section);
        return section;
    };
    m_importSection = progressSection(QStringLiteral("works.importProgress"), m_importBar, m_importLabel);
    m_finalizationSection =
        progressSection(QStringLiteral("works.finalizationProgress"), m_finalizationBar, m_finalizationLabel);
    // Added to the finalization block's own layout, below its label, so it hides together with the
    // block.
    m_finalizationMessage = new PlainLabel(m_finalizationSection);
    m_finalizationMessage->setFont(kitFont(11));
    setTextRole(m_finalizationMessage, AppPalette::Role::textSecondary);
    m_finalizationSection->layout()->addWidget(m_finalizationMessage);

    auto* content = new QWidget(m_artworksPage);
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(10);
    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("works.scroll"));
    // The grid takes the viewport's width, so its columns can follow the window without a
    // horizontal scroll bar.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);  // Tab lands on a card, which scrolls itself into view
    m_scroll->viewport()->setAutoFillBackground(false);
    WorksDesktopGrid::Actions gridActions;
    // The grid reports what the user asks for and the view carries it out. The callbacks are
    // filled in first because the grid's constructor receives them.
    gridActions.onSelectArtwork = [this](const Artwork& a) { selectArtwork(a); };
    gridActions.onMove = [this](const QList<int>& sources, int destination) { moveArtworks(sources, destination); };
    gridActions.onReplaceArtwork = [this](const Artwork& a) { requestReplaceArtwork(a); };
    gridActions.onDeleteArtwork = [this](const Artwork& a) { requestDeleteArtwork(a); };
    m_grid = new WorksDesktopGrid(m_store, gridActions, m_scroll);
    m_scroll->setWidget(m_grid);
    // This has to follow setWidget, which turns the widget's background filling on and would undo
    // an earlier call.
    m_grid->setAutoFillBackground(false);
    m_contentLayout->addWidget(m_scroll, 1);
    page->addWidget(content, 1);
    m_pages->addWidget(m_artworksPage);
}

void WorksView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Changes that came while the screen was hidden were not prefetched, so they are caught up on
    // here. Showing it again with the same pictures ends at the key comparison and starts no
    // loads.
    prefetchCoverThumbnails();
}

void WorksView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the tab ends the selection: the screen comes back as it starts.
    if (!event->spontaneous() && m_selectionMode)
        cancelSelectionMode();
}

// --- Refreshing

void WorksView::onArtworksChanged(const works::ArtworkListDiff& diff, bool)
{
    const ArtworksData& artworks = m_viewModel.artworks();
    // Reaction to a changed list: the inspector and the selection keep only what exists.
    QSet<QString> ids;
    for (const Artwork& a : artworks.images)
        ids.insert(a.id);
    if (m_store.worksInspectorArtworkID() && !ids.contains(*m_store.worksInspectorArtworkID()))
        m_store.setWorksInspectorArtworkID(std::nullopt);
    // Only ids that still exist stay selected: with a, b and c selected and b removed, a and c
    // remain. setSelectedIDs then brings the count and the buttons up to date.
    QSet<QString> kept = m_selectedIDs;
    kept.intersect(ids);
    if (kept != m_selectedIDs)
        setSelectedIDs(kept);
    // In selection mode no artwork is inspected. Clearing it here covers a change that left the
    // selection as it was, where setSelectedIDs does not run.
    if (m_selectionMode)
        m_store.setWorksInspectorArtworkID(std::nullopt);
    // This runs for an empty diff too, because the layout mode or the unit may have changed
    // without any artwork doing so.
    m_grid->setArtworks(artworks.images, artworks.layoutMode, artworks.unit);
    // The pill, the banners and the add row depend on the number of artworks, and going to or from
    // an empty list switches pages in refreshAddRow.
    if (diff.orderChanged || diff.changedIDs.size() > 0) {
        refreshToolbar();
        refreshBanners();
        refreshAddRow();
    }
    if (diff.orderChanged || !diff.changedIDs.isEmpty())
        prefetchCoverThumbnails();
    m_unitSelector->setSelection(QVariant::fromValue(int(artworks.unit)));
    m_layoutSelector->setSelection(QVariant::fromValue(int(artworks.layoutMode)));
}

void WorksView::refreshNow()
{
    refresh();
}

void WorksView::refresh()
{
    const ArtworksData& artworks = m_viewModel.artworks();
    m_unitSelector->setSelection(QVariant::fromValue(int(artworks.unit)));
    m_layoutSelector->setSelection(QVariant::fromValue(int(artworks.layoutMode)));
    m_grid->setUseInsertionIndicators(m_store.project().kind == ProjectKind::portfolio);
    refreshToolbar();
    refreshBanners();
    refreshAddRow();
    refreshGridSelection();
}

void WorksView::refreshToolbar()
{
    const qint64 count = m_viewModel.artworks().images.size();
    const bool hasArtworks = count > 0;
    m_settingsRow->setVisible(!m_selectionMode);
    const works::CountPillContent pill =
        works::countPillContent(count, m_store.artworkLimit(), m_store.currentUILanguage());
    auto* countPill = static_cast<Pill*>(m_countPill);
    countPill->setPillText(pill.text);
    // The pill's object name follows its state, for example works.limitReached at the limit, so a
    // lookup by that name finds it only in that state.
    countPill->setObjectName(pill.accessibilityIdentifier);
    countPill->setLook(pill.isWarning ? Pill::Look::warning : Pill::Look::normal);
    m_countPill->setVisible(hasArtworks && !m_selectionMode);
    static_cast<Pill*>(m_selectionPill)
        ->setPillText(works::selectionCountText(m_selectedIDs.size(), m_store.currentUILanguage()));
    m_selectionPill->setVisible(m_selectionMode);

    // The button is offered while the marker in the defaults differs from the one for the latest
    // import. Once they are equal it stays hidden until another import changes the marker.
    const QString stored = m_store.defaults().stringValue(settings_keys::thumbnailsRegenImportMarker).value_or(QString());
    m_regenerateButton->setText(text(QStringLiteral("works.regenerate_thumbnails")));
    m_regenerateButton->setVisible(hasArtworks && !m_selectionMode && stored != thumbnailsImportMarker());
    m_regenerateButton->setEnabled(!m_isRegenerating);
    m_selectButton->setText(text(QStringLiteral("works.select_mode")));
    m_selectButton->setVisible(hasArtworks && !m_selectionMode);
    m_cancelButton->setText(text(QStringLiteral("common.cancel")));
    m_cancelButton->setVisible(m_selectionMode);
    m_selectAllButton->setText(text(QStringLiteral("works.select_all")));
    // Hidden once nothing is left to select, as with 3 of 3. Comparing sizes relies on
    // m_selectedIDs holding only existing ids, which onArtworksChanged restores after each change.
    m_selectAllButton->setVisible(m_selectionMode && m_selectedIDs.size() < count);
    m_deleteSelectionButton->setText(text(QStringLiteral("works.delete_selection")));
    m_deleteSelectionButton->setVisible(m_selectionMode);
    m_deleteSelectionButton->setEnabled(!m_selectedIDs.isEmpty());
    // The accessible names and the size hints depend on the texts, so this comes after all of them
    // are set.
    for (KitButton* b : {m_regenerateButton, m_selectButton, m_cancelButton, m_selectAllButton, m_deleteSelectionButton}) {
        b->setAccessibleName(b->text());
        b->updateGeometry();
    }
    m_unitSelector->setSelection(m_unitSelector->selection());  // retitles in the current language
    m_layoutSelector->setSelection(m_layoutSelector->selection());
}

void WorksView::refreshBanners()
{
    const qint64 count = m_viewModel.artworks().images.size();
    const QString language = m_store.currentUILanguage();
    const qint64 over = m_store.artworksOverLimitCount();
    m_legacyBanner->setVisible(over > 0);
    if (over > 0) {
        m_legacyTitle->setText(text(QStringLiteral("works.legacy_overflow.title")));
        m_legacyMessage->setText(text(QStringLiteral("works.legacy_overflow.message"),
                                      {QString::number(count), QString::number(works::kPortfolioLimit)}));
        m_legacyBanner->setAccessibleName(m_legacyTitle->text() + QStringLiteral(". ") + m_legacyMessage->text());
    }
    const QString warning = m_store.imageSizeWarning();
    const bool showWarning = works::shouldShowImageSizeWarning(m_store.canAddArtwork(count), warning, language);
    m_warningLine->setText(warning);
    m_warningLine->setAccessibleName(warning);
    m_warningLine->setVisible(showWarning);

    const auto& progress = m_viewModel.importQueue().importProgress();
    m_importSection->setVisible(progress.has_value());
    if (progress) {
        // A QProgressBar with a range of 0 to 0 shows a busy animation, so the maximum is at least
        // 1. The range is set before the value because a value outside the range is ignored.
        m_importBar->setRange(0, int(std::max<qint64>(progress->second, 1)));
        m_importBar->setValue(int(progress->first));
        m_importLabel->setText(
            text(QStringLiteral("works.import_progress"), {QString::number(progress->first), QString::number(progress->second)}));
        m_importLabel->setAccessibleName(m_importLabel->text());
    }
    const auto& status = m_store.importFinalizationStatus();
    m_finalizationSection->setVisible(status.has_value());
    if (status) {
        // Paused before anything was done counts as deferred and shows a text without a bar.
        // Paused at 3 of 10, the bar and the progress text stay.
        const bool deferred = status->done == 0 && status->isPaused;
        m_finalizationBar->setVisible(!deferred);
        m_finalizationBar->setRange(0, int(std::max<qint64>(status->total, 1)));
        m_finalizationBar->setValue(int(status->done));
        m_finalizationLabel->setText(deferred ? text(QStringLiteral("works.finalization_deferred"))
                                              : text(QStringLiteral("works.finalization_progress"),
                                                     {QString::number(status->done), QString::number(status->total)}));
        const QString message = status->message.value_or(QString());
        m_finalizationMessage->setText(message);
        m_finalizationMessage->setVisible(!message.isEmpty());
    }
}

void WorksView::refreshAddRow()
{
    const qint64 count = m_viewModel.artworks().images.size();
    const bool empty = count == 0;
    const bool hasDocument = !m_store.snapshot().documents.isEmpty();
    m_addPanel->setTitle(text(QStringLiteral("works.add_images_or_drop")));
    m_libraryButton->setTitle(text(QStringLiteral("works.add_from_library")));
    m_libraryButton->setVisible(hasDocument);
    const bool canAdd = m_store.canAddArtwork(count);
    // The row moves to the page that is shown.
    QWidget* wantedHost = empty ? m_emptyRowHost : m_contentLayout->parentWidget();
    // The row is moved only when its page changes. addWidget gives it the new parent and takes it
    // out of the old layout; on the artworks page it lands below the scroll area.
    if (m_addRow->parentWidget() != wantedHost) {
        if (empty) {
            m_emptyRowHost->layout()->addWidget(m_addRow);
        } else {
            m_contentLayout->addWidget(m_addRow);
        }
    }
    m_pages->setCurrentWidget(empty ? m_emptyPage : m_artworksPage);
    // This comes after the move, since changing a widget's parent can hide it. With room left, the
    // empty page shows the row in either mode, while the artworks page hides it during selection.
    m_addRow->setVisible(canAdd && (empty || !m_selectionMode));
}

void WorksView::refreshGridSelection()
{
    m_grid->setSelectionMode(m_selectionMode);
    m_grid->setAllowsReorder(!m_selectionMode);
    m_grid->setSelection(m_store.worksInspectorArtworkID(), m_selectedIDs);
    // Behind the scroll view: the background in selection mode, clear otherwise.
    m_scroll->viewport()->setAutoFillBackground(m_selectionMode);
}

void WorksView::setSelectedIDs(const QSet<QString>& ids)
{
    if (ids == m_selectedIDs)
        return;
    m_selectedIDs = ids;
    // Selecting several artworks and inspecting one exclude each other.
    if (m_selectionMode)
        m_store.setWorksInspectorArtworkID(std::nullopt);
    refreshToolbar();
    refreshGridSelection();
}
// --- Prefetch

// At the cards' own size: entries of any other size would never be used.
void WorksView::prefetchCoverThumbnails()
{
    // Returning before the key is stored means that a list changed while hidden is still loaded at
    // the next show.
    if (!isVisible())
        return;
    const QList<Artwork> artworks = m_viewModel.artworks().images;
    const QString key = works::thumbnailPrefetchKey(artworks);
    if (m_lastPrefetchKey == key)
        return;
    m_lastPrefetchKey = key;
    // An older run sees the new number at its next step and stops; the load it is waiting for is
    // not cancelled here.
    const qint64 generation = ++m_prefetchGeneration;
    // A copy of at most 12 artworks, so the indexes stay valid when the list changes during the
    // run.
    auto list = std::make_shared<QList<Artwork>>(artworks.mid(0, works::kPrefetchCount));
    // Each pending load holds the chain; nothing holds it once the run ends.
    auto step = std::make_shared<std::function<void(qsizetype)>>();
    // The function refers to itself only weakly. A strong pointer in its own capture would form a
    // cycle, and it would never be freed.
    std::weak_ptr<std::function<void(qsizetype)>> weakStep = step;
    QPointer<WorksView> self(this);
    *step = [self, list, weakStep, generation](qsizetype i) {
        // A newer key stops this run.
        if (!self || generation != self->m_prefetchGeneration || i >= list->size())
            return;
        // The lock succeeds because the caller still holds the function: the local step for the
        // first picture, the finished load's callback for the later ones.
        auto strong = weakStep.lock();
        // Pictures load one at a time: the next starts when this one is done, whether or not it
        // gave a picture. The result is ignored here, as the load is made for the cache.
        ArtworkThumbnailCache::shared()
            .loadImage(list->at(i), self->m_store, works::kCardThumbPixels)
            .then(self, [strong, i](const std::optional<QImage>&) { (*strong)(i + 1); });
    };
    (*step)(0);
}

}  // namespace quorvane
