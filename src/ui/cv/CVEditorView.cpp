#include "ui/cv/CVEditorView.h"

#include "store/AppStore.h"
#include "ui/cv/CVEditorPieces.h"
#include "ui/cv/CVEditorViewModel.h"
#include "ui/cv/WebCVBackgroundPlanning.h"
#include "ui/cv/WebCVImportSheet.h"
#include "ui/cv/WebCVJSONFilePicker.h"
#include "ui/kit/Confirmations.h"
#include "ui/kit/Delay.h"
#include "ui/kit/DocumentControls.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/Wizard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

namespace quorvane {

namespace {

using Role = AppPalette::Role;

QScrollArea* makeScroll(QWidget* parent, QWidget* content)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// A column at most `maxWidth` wide, pinned top-leading, padded.
QVBoxLayout* pinnedColumn(QWidget* page, int maxWidth, int spacing, QMargins padding, QWidget** columnOut = nullptr)
{
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(padding);
    outer->setSpacing(0);
    auto* column = new QWidget(page);
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addWidget(column, 1, Qt::AlignTop);  // full width up to the limit, pinned top-leading
    outer->addStretch(0);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (columnOut)
        *columnOut = column;
    return layout;
}

// The warning popover: white, one paragraph per line of the text, a column 320 wide.
class LongHelpPopover : public QWidget {
public:
    LongHelpPopover(const QStringList& paragraphs, QWidget* parent) : QWidget(parent, Qt::Popup)
    {
        setObjectName(QStringLiteral("cv.warning.popover"));
        setAttribute(Qt::WA_TranslucentBackground);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(8 + 14, 8 + 14, 8 + 14, 8 + 14);
        outer->setSpacing(10);
        for (const QString& paragraph : paragraphs) {
            auto* label = new QLabel(paragraph, this);
            label->setWordWrap(true);
            label->setFont(kitFont(16));
            label->setFixedWidth(320 - 28);
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, AppPalette::color(Role::textSecondary, Appearance::light));
            label->setPalette(pal);
            outer->addWidget(label);
        }
    }
    std::function<void()> onHide;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Qt::white, QPen(QColor(0, 0, 0, 40), 1), 12);
    }
    void hideEvent(QHideEvent*) override
    {
        if (onHide)
            onHide();
    }
};

}  // namespace

CVEditorView::CVEditorView(AppStore& store, QWidget* parent, WebCVFileReader reader)
    : QWidget(parent)
    , m_store(store)
    , m_planning(std::make_unique<WebCVBackgroundPlanning>(store, std::move(reader)))
    , m_importSession(new WebCVImportSession(*m_planning, m_planning->planningReader(), this))
    , m_viewModel(new CVEditorViewModel(store, this))
{
    m_projectID = store.project().id;
    m_hadAnyEntries = hasAnyEntries();
    setFocusPolicy(Qt::ClickFocus);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildBar();
    root->addWidget(m_bar);
    m_main = new QStackedWidget(this);
    root->addWidget(m_main, 1);
    m_wizardPage = new QWidget(m_main);
    auto* wizardLayout = new QVBoxLayout(m_wizardPage);
    wizardLayout->setContentsMargins(0, 0, 0, 0);
    m_main->addWidget(m_wizardPage);
    buildOverview();
    buildFocused();
    buildEmpty();
    buildImportOverlay();

    m_picker = new WebCVJSONFilePicker(this, store, [this](bool success, const std::optional<QString>& path) {
        handlePickerResult(success, path);
    });

    connect(&m_store, &AppStore::snapshotChanged, this, [this] {
        const bool any = hasAnyEntries();
        if (any && !m_hadAnyEntries)
            m_hasDismissedEmptyState = false;
        m_hadAnyEntries = any;
        // An open import panel redraws with the new details and CV.
        m_importSession->notifyChanged();
        scheduleRefresh();
    });
    connect(&m_store, &AppStore::projectChanged, this, &CVEditorView::handleProjectChange);
    connect(&m_store, &AppStore::currentProjectWillChange, this, &CVEditorView::commitBeforeCVChange);
    connect(&m_store, &AppStore::linkedCVWillChange, this, &CVEditorView::commitBeforeCVChange);
    connect(&m_store, &AppStore::linkedCVChanged, this, &CVEditorView::startAfresh);
    connect(&m_store, &AppStore::projectChanged, this, &CVEditorView::scheduleRefresh);
    connect(&m_store, &AppStore::uiLanguageChanged, this, &CVEditorView::scheduleRefresh);
    connect(&m_store, &AppStore::textSharingChanged, this, &CVEditorView::scheduleRefresh);
    connect(m_viewModel, &CVEditorViewModel::changed, this, &CVEditorView::scheduleRefresh);
    connect(m_importSession, &WebCVImportSession::changed, this, &CVEditorView::scheduleRefresh);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            commitInlineEditing();
    });
    refresh();
}

CVEditorView::~CVEditorView()
{
    // The sheet and the session go before the host they use.
    delete m_importOverlay;
    delete m_importSession;
}

// --- Derived state ------------------------------------------------------------------------------

bool CVEditorView::hasAnyEntries() const
{
    for (const CVSectionConfig& config : CVSectionConfig::all()) {
        if (!m_store.cvEntries(config.id).isEmpty())
            return true;
    }
    return false;
}

bool CVEditorView::shouldShowEmptyState() const
{
    return !hasAnyEntries() && !m_hasDismissedEmptyState && !m_expandedSectionID;
}

bool CVEditorView::isSectionOverviewVisible() const
{
    return !shouldShowEmptyState() && !m_expandedSectionID && !m_activeDesktopWizardPayload;
}

bool CVEditorView::isEditingInProgress() const
{
    return m_inlineEditingTarget || m_inlineFocusedFieldKey || m_activeDesktopWizardPayload;
}

bool CVEditorView::isImportDisabled() const
{
    return isEditingInProgress() || m_importSession->isCommitting();
}

// --- Inline editing -----------------------------------------------------------------------------

void CVEditorView::commitInlineEditing()
{
    // The target's section and index name an entry of the project the edit began in only.
    if (!m_inlineEditingTarget || m_inlineEditingValues.isEmpty() || m_inlineEditingProjectID != m_store.project().id)
        return;
    m_store.updateCvEntry(m_inlineEditingTarget->sectionID, m_inlineEditingTarget->index, m_inlineEditingValues);
}

void CVEditorView::finishInlineEditing()
{
    commitInlineEditing();
    if (!m_inlineEditingTarget && !m_inlineFocusedFieldKey)
        return;
    m_inlineFocusedFieldKey.reset();
    m_inlineEditingTarget.reset();
    m_inlineEditingValues.clear();
    keepFocusOffTheEditor();
    scheduleRefresh();
}

void CVEditorView::keepFocusOffTheEditor()
{
    // The field is about to go: the focus stays on this screen instead of wandering to
    // the first control of the window.
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused) && focused->objectName().startsWith(QLatin1String("cv.inline.")))
        setFocus(Qt::OtherFocusReason);
}

void CVEditorView::beginInlineEditing(CVSectionKey section, qint64 index, const QString& fieldID, const CVEntry& entry)
{
    // Until a move's store call has run, the row's index names another entry afterwards.
    if (isMovePending())
        return;
    const InlineEditingTarget target{section, index, fieldID};
    if (m_inlineEditingTarget == target) {
        finishInlineEditing();
        return;
    }
    // The working copy of the field being left is written before it is replaced: a click
    // on a cell takes no keyboard focus, so no focus change would commit it.
    commitInlineEditing();
    // The working copy starts from the stored entry, which now holds what was just committed.
    const QList<CVEntry> entries = m_store.cvEntries(section);
    m_inlineEditingValues = index >= 0 && index < entries.size() ? entries.at(index) : entry;
    m_inlineEditingTarget = target;
    m_inlineEditingProjectID = m_store.project().id;
    scheduleRefresh();
    QTimer::singleShot(0, this, [this, section, index, fieldID] { focusInlineField(section, index, fieldID); });
}

void CVEditorView::focusInlineField(CVSectionKey section, qint64 index, const QString& fieldID)
{
    if (m_inlineEditingTarget != InlineEditingTarget{section, index, fieldID})
        return;
    m_inlineFocusedFieldKey = inlineFocusKey(section, index, fieldID);
    refreshNow();
    for (CVEntryRow* row : std::as_const(m_rows)) {
        if (row->index() == index && m_expandedSectionID == section)
            row->focusEditor();
    }
}

QString CVEditorView::inlineValue(const QString& fieldID, const CVEntry& entry) const
{
    if (m_inlineEditingValues.contains(fieldID))
        return m_inlineEditingValues.value(fieldID);
    return entry.value(fieldID);
}

void CVEditorView::setInlineValue(const QString& fieldID, const QString& text, const CVEntry& entry)
{
    m_inlineEditingValues.insert(fieldID, text);
    if (!m_inlineEditingValues.contains(QStringLiteral("id")) && entry.contains(QStringLiteral("id")))
        m_inlineEditingValues.insert(QStringLiteral("id"), entry.value(QStringLiteral("id")));
}

void CVEditorView::setInlineFocusedFieldKey(const std::optional<QString>& key)
{
    if (m_inlineFocusedFieldKey == key)
        return;
    m_inlineFocusedFieldKey = key;
    if (!key && m_inlineEditingTarget)
        finishInlineEditing();
    scheduleRefresh();
}

void CVEditorView::setHoveredField(const QString& key, bool hovering)
{
    if (hovering)
        m_hoveredReadonlyFieldKey = key;
    else
        m_hoveredReadonlyFieldKey.reset();  // whichever key it held
    for (CVEntryRow* row : std::as_const(m_rows)) {
        for (QWidget* cell : row->findChildren<PaintedButton*>())
            cell->update();
    }
}

// --- Moving and deleting --------------------------------------------------------------------------

void CVEditorView::startEntryMove(CVSectionKey section, qint64 index, qint64 itemsCount, const CVEntry& entry,
                                  qint64 offset)
{
    const qint64 target = index + offset;
    // A second move during the lift would act on the position the first one is leaving.
    if (isMovePending() || target < 0 || target >= itemsCount)
        return;
    const QString key = entryRowKey(section, entry, index);
    m_movingRowKey = key;
    m_movingRowLifted = true;  // eased in over 0.13 s; the row is drawn lifted at once
    m_movingRowSettling = false;
    ++m_pendingMoves;
    scheduleRefresh();

    auto* moveStep = new Delay(this);
    m_pendingMoveSteps.append(moveStep);
    moveStep->start(130, [this, moveStep, section, index, offset, key, projectID = m_store.project().id] {
        moveStep->deleteLater();
        m_pendingMoveSteps.removeOne(moveStep);
        --m_pendingMoves;
        m_movingRowLifted = false;
        m_movingRowSettling = true;
        if (m_store.project().id == projectID)
            m_store.moveCvEntry(section, index, offset);
        auto* settle = new Delay(this);
        settle->start(240, [this, settle] {
            settle->deleteLater();
            m_movingRowSettling = false;
            scheduleRefresh();
        });
        auto* end = new Delay(this);
        end->start(520, [this, end, key] {
            end->deleteLater();
            if (m_movingRowKey != key)
                return;  // another move took over
            m_movingRowKey.reset();
            m_movingRowLifted = false;
            m_movingRowSettling = false;
            scheduleRefresh();
        });
        scheduleRefresh();
    });
}

void CVEditorView::requestEntryDeletion(CVSectionKey section, qint64 index)
{
    if (isMovePending())
        return;
    m_pendingDeleteTarget = CVRowTarget{section, index};
    openDeleteConfirmation();
}

void CVEditorView::openDeleteConfirmation()
{
    if (m_deleteDialog)
        m_deleteDialog->deleteLater();
    const auto [box, cancel, destroy] = makeConfirmation(
        this, {QStringLiteral("cv.delete.confirm"), uiText(m_store, QStringLiteral("cv.delete.confirm_title")),
               uiText(m_store, QStringLiteral("cv.delete.confirm_message")),
               uiText(m_store, QStringLiteral("common.cancel")), QStringLiteral("cv.delete.confirm.cancel"),
               uiText(m_store, QStringLiteral("cv.delete")), QStringLiteral("cv.delete.confirm.delete")});
    const std::optional<CVRowTarget> target = m_pendingDeleteTarget;
    connect(box, &QMessageBox::finished, this, [this, box, destroy, target] {
        if (box->clickedButton() == destroy && target)
            confirmEntryDeletion(target->sectionID, target->index);
        else
            cancelEntryDeletion();
    });
    m_deleteDialog = box;
    box->open();
}

void CVEditorView::confirmEntryDeletion(CVSectionKey section, qint64 index)
{
    m_store.deleteCvEntry(section, index);
    m_pendingDeleteTarget.reset();
    if (m_inlineEditingTarget && m_inlineEditingTarget->sectionID == section && m_inlineEditingTarget->index == index) {
        m_inlineFocusedFieldKey.reset();
        m_inlineEditingTarget.reset();
        m_inlineEditingValues.clear();
        keepFocusOffTheEditor();
    }
    scheduleRefresh();
}

void CVEditorView::cancelEntryDeletion()
{
    m_pendingDeleteTarget.reset();
}

// --- Wizard ---------------------------------------------------------------------------------------

void CVEditorView::openAddEntryWizard(CVSectionKey section)
{
    openWizard(CVWizardPayload::add(section));
}

void CVEditorView::openWizard(const CVWizardPayload& payload)
{
    m_activeDesktopWizardPayload = payload;
    m_wizardProjectID = m_store.project().id;
    scheduleRefresh();
}

void CVEditorView::submitWizard(const CVEntry& values)
{
    if (!m_activeDesktopWizardPayload || m_wizardProjectID != m_store.project().id)
        return;
    const CVWizardPayload payload = *m_activeDesktopWizardPayload;
    if (payload.kind == CVWizardPayload::Kind::add)
        m_store.addCvEntry(payload.section, values);
    else
        m_store.updateCvEntry(payload.section, payload.index, values);
    m_activeDesktopWizardPayload.reset();
    scheduleRefresh();
}

void CVEditorView::cancelWizard()
{
    m_activeDesktopWizardPayload.reset();
    scheduleRefresh();
}

// --- Sections -------------------------------------------------------------------------------------

void CVEditorView::setExpandedSectionID(std::optional<CVSectionKey> section)
{
    if (m_expandedSectionID == section)
        return;
    m_expandedSectionID = section;
    commitInlineEditing();
    scheduleRefresh();
}

void CVEditorView::setFocusedLayerVisible(bool visible)
{
    if (m_isFocusedLayerVisible == visible)
        return;
    m_isFocusedLayerVisible = visible;
    commitInlineEditing();
}

void CVEditorView::expandSection(CVSectionKey section)
{
    if (m_expandedSectionID == section)
        return;
    setExpandedSectionID(section);
    setFocusedLayerVisible(false);
    QTimer::singleShot(0, this, [this] { setFocusedLayerVisible(true); });
}

void CVEditorView::tapSectionTile(CVSectionKey section)
{
    if (!m_store.cvEntries(section).isEmpty())
        expandSection(section);
    else
        openAddEntryWizard(section);
}

void CVEditorView::navigateBack()
{
    if (m_activeDesktopWizardPayload) {
        cancelWizard();
        return;
    }
    if (!m_inlineEditingTarget && !m_inlineFocusedFieldKey) {
        commitInlineEditing();
        setFocusedLayerVisible(false);
        auto* close = new Delay(this);
        close->start(200, [this, close] {
            close->deleteLater();
            setExpandedSectionID(std::nullopt);
        });
        return;
    }
    finishInlineEditing();
}

void CVEditorView::detachSharedCV()
{
    m_store.detachSharedText(SaveSection::cv);
    scheduleRefresh();
}

void CVEditorView::showLongHelp()
{
    setShowLongHelpPopover(true);
}

void CVEditorView::setShowLongHelpPopover(bool show)
{
    if (m_showLongHelpPopover == show)
        return;
    m_showLongHelpPopover = show;
    if (show) {
        const QStringList paragraphs =
            uiText(m_store, QStringLiteral("cv.warning.long_pdf")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        auto* popover = new LongHelpPopover(paragraphs, this);
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->onHide = [this] { setShowLongHelpPopover(false); };
        popover->adjustSize();
        const QPoint anchor = m_badge->mapToGlobal(QPoint(m_badge->width() - popover->width(), m_badge->height() + 6));
        popover->move(anchor);
        m_popover = popover;
        popover->show();
    } else if (m_popover) {
        QWidget* popover = m_popover;
        m_popover = nullptr;
        popover->close();
    }
}

// --- Empty state and import ---------------------------------------------------------------------------

void CVEditorView::dismissEmptyState()
{
    m_hasDismissedEmptyState = true;
    scheduleRefresh();
}

void CVEditorView::startWebCVImport()
{
    if (isImportDisabled())
        return;
    m_jsonImportProjectID = m_store.project().id;
    m_picker->setPresented(true);
}

void CVEditorView::handlePickerResult(bool success, const std::optional<QString>& path)
{
    if (!m_jsonImportProjectID || m_store.project().id != *m_jsonImportProjectID)
        return;  // no recorded project, or the user switched projects meanwhile
    if (success && path) {
        setShowJSONImport(true);
        m_planning->captureCurrentData();
        m_importSession->load(QUrl::fromLocalFile(*path), *m_jsonImportProjectID);
    } else if (!success) {
        m_importSession->reset();
        m_importSession->setErrorKey(QStringLiteral("cv.import.error.readOrSave"));
        setShowJSONImport(true);
    }
}

void CVEditorView::closeImportPanel()
{
    if (m_importSession->isCommitting())
        return;
    m_importSession->reset();
    setShowJSONImport(false);
}

void CVEditorView::setShowJSONImport(bool show)
{
    if (m_showJSONImport == show)
        return;
    m_showJSONImport = show;
    refreshImportOverlay();
}

void CVEditorView::commitBeforeCVChange()
{
    commitInlineEditing();
    // A move still waiting for its step belongs to this CV: it runs now.
    for (const QPointer<Delay>& step : std::exchange(m_pendingMoveSteps, {})) {
        if (step)
            step->runNow();
    }
}

void CVEditorView::handleProjectChange()
{
    if (m_store.project().id == m_projectID)
        return;
    m_projectID = m_store.project().id;
    startAfresh();
}

void CVEditorView::startAfresh()
{
    m_importSession->reset();
    setShowJSONImport(false);
    m_picker->setPresented(false);
    m_jsonImportProjectID.reset();
    // Another project or CV: the editor starts afresh, as a newly built one would.
    m_inlineFocusedFieldKey.reset();
    m_inlineEditingTarget.reset();
    m_inlineEditingValues.clear();
    keepFocusOffTheEditor();
    m_activeDesktopWizardPayload.reset();
    if (m_deleteDialog)
        m_deleteDialog->close();
    m_pendingDeleteTarget.reset();
    m_movingRowKey.reset();
    m_movingRowLifted = false;
    m_movingRowSettling = false;
    m_expandedSectionID.reset();
    m_isFocusedLayerVisible = false;
    m_hasDismissedEmptyState = false;
    scheduleRefresh();
}

// --- Lifecycle -------------------------------------------------------------------------------------

void CVEditorView::showEvent(QShowEvent*)
{
    if (!hasAnyEntries())
        m_hasDismissedEmptyState = false;
    m_viewModel->scheduleLongPdfWarningCheck(0);
    refresh();
}

void CVEditorView::hideEvent(QHideEvent*)
{
    if (!isHidden() && window()->isMinimized())
        return;
    m_importSession->reset();
    setShowJSONImport(false);
    m_picker->setPresented(false);
    commitInlineEditing();
}

void CVEditorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppPalette::background());
}

void CVEditorView::resizeEvent(QResizeEvent*)
{
    m_importOverlay->setGeometry(rect());
    placeImportPanel();
    refreshEmpty();
}

// --- Building -------------------------------------------------------------------------------------

void CVEditorView::buildBar()
{
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("content.baseline.cv"));
    m_bar->setFixedHeight(40);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);

    m_back = new PaintedButton(
        [this](QPainter& p, const PaintedButton& b) {
            const QString title = uiText(m_store, QStringLiteral("wizard.back"));
            p.drawPixmap(QPointF(0, (b.height() - 15) / 2.0),
                         tintedIcon(QStringLiteral("chevron.left"), AppPalette::textPrimary(), 15, b.devicePixelRatioF()));
            p.setFont(kitFont(15, QFont::DemiBold));
            p.setPen(AppPalette::textPrimary());
            p.drawText(QRectF(21, 0, b.width() - 21, b.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
            if (b.hasFocus())
                paintFocusRing(p, QRectF(b.rect()), 6);
        },
        QSize(80, 28), m_bar);
    m_back->setObjectName(QStringLiteral("cv.back"));
    connect(m_back, &QAbstractButton::clicked, this, &CVEditorView::navigateBack);
    row->addWidget(m_back);
    row->addStretch(1);

    m_detach = new PaintedButton(
        [this](QPainter& p, const PaintedButton& b) {
            p.setFont(kitFont(14, QFont::DemiBold));
            p.setPen(AppPalette::textSecondary());
            p.drawText(b.rect(), Qt::AlignCenter, uiText(m_store, QStringLiteral("common.detach")));
            if (b.hasFocus())
                paintFocusRing(p, QRectF(b.rect()), 6);
        },
        QSize(60, 28), m_bar);
    m_detach->setObjectName(QStringLiteral("cv.detach"));
    connect(m_detach, &QAbstractButton::clicked, this, &CVEditorView::detachSharedCV);
    row->addWidget(m_detach);
    row->addSpacing(8);

    m_badge = new PaintedButton(
        [this](QPainter& p, const PaintedButton& b) {
            const QRectF r = QRectF(b.rect()).adjusted(0.25, 0.25, -0.25, -0.25);
            paintRoundedCard(p, r, AppPalette::warningBackground(), QPen(AppPalette::warningBorder(), 0.5),
                             r.height() / 2);
            p.drawPixmap(QPointF(8, (b.height() - 14) / 2.0),
                         tintedIcon(QStringLiteral("info.circle"), AppPalette::warning(), 14, b.devicePixelRatioF()));
            p.setFont(kitFont(13, QFont::DemiBold));
            p.setPen(AppPalette::warning());
            p.drawText(QRectF(28, 0, b.width() - 36, b.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       uiText(m_store, QStringLiteral("cv.warning.long_pdf.badge")));
            if (b.hasFocus())
                paintFocusRing(p, r, r.height() / 2);
        },
        QSize(160, 28), m_bar, false);
    m_badge->setObjectName(QStringLiteral("cv.warning.badge"));
    connect(m_badge, &QAbstractButton::clicked, this, &CVEditorView::showLongHelp);
    row->addWidget(m_badge);
}

void CVEditorView::buildOverview()
{
    auto* page = new QWidget;
    auto* column = pinnedColumn(page, 820, 18, QMargins(24, 22, 24, 22));
    auto* card = new CVImportCard(*this, page);
    m_importCards.append(card);
    column->addWidget(card);
    auto* tiles = new QVBoxLayout;
    tiles->setSpacing(12);
    for (const CVSectionConfig& config : CVSectionConfig::all()) {
        auto* tile = new CVSectionTile(*this, config.id, page);
        m_tiles.append(tile);
        tiles->addWidget(tile);
    }
    column->addLayout(tiles);
    column->addStretch(1);
    m_overviewScroll = makeScroll(m_main, page);
    m_overviewScroll->setObjectName(QStringLiteral("cv.overview"));
    m_main->addWidget(m_overviewScroll);
}

void CVEditorView::buildFocused()
{
    auto* page = new QWidget;
    auto* column = pinnedColumn(page, 1040, 18, QMargins(24, 22, 24, 22));
    m_focusedTitle = new RoleLabel(QString(), kitFont(20, QFont::DemiBold), Role::textPrimary, page);
    m_focusedTitle->setObjectName(QStringLiteral("cv.focused.title"));
    m_focusedTitle->setContentsMargins(0, 0, 0, 2);
    column->addWidget(m_focusedTitle);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(12);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsLayout);
    m_addEntry = new PaintedButton(
        [this](QPainter& p, const PaintedButton& b) {
            const QRectF r = QRectF(b.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            paintRoundedCard(p, r, AppPalette::color(Role::surfaceMuted, 0.45),
                             QPen(AppPalette::color(Role::cardBorder, 0.8), 1), 4);
            p.drawPixmap(QPointF(12, (b.height() - 13) / 2.0),
                         tintedIcon(QStringLiteral("plus"), AppPalette::accent(), 13, b.devicePixelRatioF()));
            p.setFont(kitFont(15, QFont::DemiBold));
            p.setPen(AppPalette::accent());
            p.drawText(QRectF(33, 0, b.width() - 45, b.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       uiText(m_store, QStringLiteral("cv.add_entry")));
            if (b.hasFocus())
                paintFocusRing(p, r, 4);
        },
        QSize(300, 42), page);
    m_addEntry->setObjectName(QStringLiteral("cv.add_entry"));
    m_addEntry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_addEntry, &QAbstractButton::clicked, this, [this] {
        if (m_expandedSectionID)
            openAddEntryWizard(*m_expandedSectionID);
    });
    column->addWidget(m_addEntry);
    column->addStretch(1);
    m_focusedScroll = makeScroll(m_main, page);
    m_focusedScroll->setObjectName(QStringLiteral("cv.focused"));
    m_main->addWidget(m_focusedScroll);
}

void CVEditorView::buildEmpty()
{
    auto* page = new QWidget;
    auto* column = pinnedColumn(page, 820, 0, QMargins(24, 20, 24, 20), &m_emptyColumn);
    auto* card = new CVImportCard(*this, page);
    m_importCards.append(card);
    column->addWidget(card);
    column->addSpacing(18);
    m_introBox = new QWidget(page);
    auto* introLayout = new QVBoxLayout(m_introBox);
    introLayout->setContentsMargins(0, 0, 0, 0);
    m_emptyState = new DesktopDocumentEmptyState(QString(), {}, QString(), m_introBox);
    m_emptyState->setObjectName(QStringLiteral("cv.empty"));
    introLayout->addWidget(m_emptyState);
    column->addWidget(m_introBox, 0, Qt::AlignLeft);
    column->addStretch(1);
    connect(m_emptyState, &DesktopDocumentEmptyState::actionClicked, this, &CVEditorView::dismissEmptyState);
    m_emptyScroll = makeScroll(m_main, page);
    m_emptyScroll->setObjectName(QStringLiteral("cv.emptyScreen"));
    m_main->addWidget(m_emptyScroll);
}

void CVEditorView::buildImportOverlay()
{
    class Backdrop : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), QColor(0, 0, 0, AppPalette::appearance() == Appearance::dark ? 170 : 70));
        }
        void mousePressEvent(QMouseEvent*) override {}  // takes the clicks below it
    };
    m_importOverlay = new Backdrop(this);
    m_importOverlay->setObjectName(QStringLiteral("cv.import.overlay"));
    m_importOverlay->hide();
    m_importPanel = new CardFrame({Role::background, 1.0, Role::border, 1.0, 16, 1, false}, m_importOverlay);
    auto* layout = new QVBoxLayout(m_importPanel);
    layout->setContentsMargins(1, 1, 1, 1);
    m_importSheet = new WebCVImportSheet(m_store, *m_importSession, [this] { closeImportPanel(); }, m_importPanel);
    layout->addWidget(m_importSheet);
}

void CVEditorView::placeImportPanel()
{
    const int width = std::min(760, std::max(0, this->width() - 32));
    const int height = std::min(importPanelMaxHeight(this->height()), std::max(0, this->height() - 32));
    m_importPanel->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// --- Refreshing -----------------------------------------------------------------------------------

void CVEditorView::scheduleRefresh()
{
    // Widgets follow the state on the next turn: a handler may remove the control that called it.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refresh();
    });
}

void CVEditorView::refreshNow()
{
    refresh();
}

void CVEditorView::refresh()
{
    refreshBar();
    refreshWizard();
    if (m_activeDesktopWizardPayload) {
        m_main->setCurrentWidget(m_wizardPage);
    } else if (!shouldShowEmptyState()) {
        if (m_expandedSectionID) {
            refreshFocused();
            m_main->setCurrentWidget(m_focusedScroll);
        } else {
            refreshOverview();
            m_main->setCurrentWidget(m_overviewScroll);
        }
    } else {
        refreshEmpty();
        m_main->setCurrentWidget(m_emptyScroll);
    }
    for (CVImportCard* card : std::as_const(m_importCards))
        card->refresh();
    refreshImportOverlay();
}

void CVEditorView::refreshBar()
{
    const bool backVisible = m_expandedSectionID || m_activeDesktopWizardPayload;
    const QString backTitle = uiText(m_store, QStringLiteral("wizard.back"));
    m_back->setHint(QSize(21 + QFontMetrics(kitFont(15, QFont::DemiBold)).horizontalAdvance(backTitle) + 2, 28));
    m_back->setAccessibleName(backTitle);
    m_back->setVisible(backVisible);
    const QString detach = uiText(m_store, QStringLiteral("common.detach"));
    m_detach->setHint(QSize(QFontMetrics(kitFont(14, QFont::DemiBold)).horizontalAdvance(detach) + 4, 28));
    m_detach->setAccessibleName(detach);
    m_detach->setVisible(m_store.isTextSharedFromAnotherProject(SaveSection::cv));
    const QString badge = uiText(m_store, QStringLiteral("cv.warning.long_pdf.badge"));
    m_badge->setHint(QSize(36 + QFontMetrics(kitFont(13, QFont::DemiBold)).horizontalAdvance(badge) + 2, 28));
    m_badge->setAccessibleName(badge);
    m_badge->setVisible(isSectionOverviewVisible() && m_viewModel->hasLongPdfWarning());
    m_back->update();
    m_detach->update();
    m_badge->update();
}

void CVEditorView::refreshWizard()
{
    if (!m_activeDesktopWizardPayload) {
        if (m_wizard) {
            m_wizard->hide();
            m_wizard->deleteLater();
            m_wizard = nullptr;
        }
        m_wizardShownFor.reset();
        return;
    }
    // A sheet that stays while its payload is replaced keeps its state.
    if (m_wizard && m_wizardShownFor)
        return;
    const CVWizardPayload payload = *m_activeDesktopWizardPayload;
    const CVSectionConfig& config = CVSectionConfig::of(payload.section);
    const QString sectionTitle = uiText(m_store, cvSectionTitleKey(payload.section));
    WizardConfig wizard;
    wizard.title = payload.kind == CVWizardPayload::Kind::add
                       ? sectionTitle
                       : uiText(m_store, QStringLiteral("cv.wizard.edit_section"), {sectionTitle});
    wizard.theme = WizardTheme{Role::accent, Role::background, Role::surface, Role::textPrimary, Role::textSecondary};
    for (const CVFieldConfig& field : config.fields) {
        WizardStep step;
        step.id = field.id;
        step.label = uiText(m_store, cvFieldLabelKey(field.id));
        step.placeholder = uiText(m_store, cvFieldPlaceholderKey(field.id));
        step.kind = field.id == QLatin1String("roleResponsibilities") ? WizardFieldKind::multiline()
                                                                       : WizardFieldKind::text();
        step.multilineMinHeight = 180;
        wizard.steps.append(step);
    }
    wizard.autofocusOnAppear = true;
    wizard.onValuesChangeDebounceMs = 900;
    wizard.onCancel = [this](const WizardValues&) { cancelWizard(); };
    wizard.onSubmit = [this](const WizardValues& values) { submitWizard(values); };
    // The baseline bar's Back closes the wizard already: one Back above it is enough.
    wizard.showsTopBarBackButton = false;
    const WizardValues values = payload.kind == CVWizardPayload::Kind::edit ? payload.values : WizardValues{};
    m_wizard = new WizardFlowView(m_store, wizard, values, m_wizardPage);
    m_wizard->setObjectName(QStringLiteral("cv.wizard"));
    m_wizardPage->layout()->addWidget(m_wizard);
    m_wizardShownFor = payload;
}

void CVEditorView::refreshOverview()
{
    for (CVSectionTile* tile : std::as_const(m_tiles))
        tile->refresh();
}

void CVEditorView::refreshFocused()
{
    const CVSectionKey section = *m_expandedSectionID;
    m_focusedTitle->setText(sectionHeaderTitle(m_store, section));
    m_focusedTitle->setAccessibleName(m_focusedTitle->text());
    const QList<CVEntry> entries = m_store.cvEntries(section);
    QHash<QString, CVEntryRow*> kept;
    QList<CVEntryRow*> ordered;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString key = entryRowKey(section, entries.at(i), i);
        const bool shown = !m_inlineEditingTarget || m_inlineEditingTarget->sectionID != section
                        || m_inlineEditingTarget->index == i;
        if (!shown)
            continue;
        CVEntryRow* row = m_rows.take(key);
        if (!row)
            row = new CVEntryRow(*this, section);
        row->update(i, entries.at(i), entries.size());
        kept.insert(key, row);
        ordered.append(row);
    }
    for (CVEntryRow* stale : std::as_const(m_rows)) {
        stale->hide();
        stale->deleteLater();
    }
    m_rows = kept;
    for (int i = 0; i < ordered.size(); ++i) {
        if (m_rowsLayout->indexOf(ordered[i]) != i) {
            m_rowsLayout->removeWidget(ordered[i]);
            m_rowsLayout->insertWidget(i, ordered[i]);
        }
        ordered[i]->show();
    }
    m_addEntry->setAccessibleName(uiText(m_store, QStringLiteral("cv.add_entry")));
    m_addEntry->setVisible(!m_inlineEditingTarget);
    m_addEntry->update();
}

void CVEditorView::refreshEmpty()
{
    if (!m_emptyState)
        return;
    m_emptyState->setContent(cvHeaderTitle(m_store),
                             {normalizedIntroText(uiText(m_store, QStringLiteral("cv.intro")))},
                             uiText(m_store, QStringLiteral("cv.empty.start")));
    const int width = m_main ? m_main->width() : this->width();
    m_emptyColumn->setMaximumWidth(emptyColumnWidthLimit(width));
    m_introBox->setFixedWidth(std::min(680, introWidthLimit(width)));
}

void CVEditorView::refreshImportOverlay()
{
    m_importOverlay->setGeometry(rect());
    placeImportPanel();
    m_importOverlay->setVisible(m_showJSONImport);
    if (m_showJSONImport)
        m_importOverlay->raise();
    // While the panel shows, the editor below takes no clicks and is hidden from accessibility.
    m_bar->setEnabled(!m_showJSONImport);
    m_main->setEnabled(!m_showJSONImport);
}

}  // namespace quorvane
