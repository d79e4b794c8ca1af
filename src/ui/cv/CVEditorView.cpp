// The CV editor's state and operations: what is shown, the inline edit, moves, deletions, the
// wizard, the import, and starting afresh on another project or CV.

#include "ui/cv/CVEditorView.h"

#include "app/OverlayLayer.h"
#include "store/AppStore.h"
#include "ui/cv/CVEditorPieces.h"
#include "ui/cv/CVEditorViewModel.h"
#include "ui/cv/WebCVBackgroundPlanning.h"
#include "ui/cv/WebCVImportSheet.h"
#include "ui/cv/WebCVJSONFilePicker.h"
#include "ui/kit/Confirmations.h"
#include "ui/kit/Delay.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvane {

// The session is built on *m_planning and its reader, so m_planning has to be initialised first.
// Members follow their declaration order in the header, which must keep the planning ahead of the
// session.
CVEditorView::CVEditorView(AppStore& store, QWidget* parent, WebCVFileReader reader)
    : QWidget(parent)
    , m_store(store)
    , m_planning(std::make_unique<WebCVBackgroundPlanning>(store, std::move(reader)))
    , m_importSession(new WebCVImportSession(*m_planning, m_planning->planningReader(), this))
    , m_viewModel(new CVEditorViewModel(store, this))
    , m_inline(store)
{
    // The project and the presence of entries are recorded before the signals are connected, so
    // the first handler has a state to compare with.
    m_projectID = store.project().id;
    m_hadAnyEntries = hasAnyEntries();
    setFocusPolicy(Qt::ClickFocus);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // m_bar is null until buildBar has run, so this call has to come before the bar is added to
    // the layout.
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
        // Going from no entries to some clears the dismissal. If the user later deletes
        // everything, the empty state appears again instead of an empty overview.
        const bool any = hasAnyEntries();
        if (any && !m_hadAnyEntries)
            m_hasDismissedEmptyState = false;
        m_hadAnyEntries = any;
        // An open import panel redraws with the new details and CV.
        m_importSession->notifyChanged();
        scheduleRefresh();
    });
    // projectChanged has two receivers. handleProjectChange acts only when the id differs, while
    // the scheduleRefresh connected below also runs when the same project changed.
    connect(&m_store, &AppStore::projectChanged, this, &CVEditorView::handleProjectChange);
    // The two WillChange signals commit the open draft and run waiting moves before the switch.
    // startAfresh, which comes after it, only discards.
    connect(&m_store, &AppStore::currentProjectWillChange, this, &CVEditorView::commitBeforeCVChange);
    connect(&m_store, &AppStore::linkedCVWillChange, this, &CVEditorView::commitBeforeCVChange);
    connect(&m_store, &AppStore::linkedCVChanged, this, &CVEditorView::startAfresh);
    connect(&m_store, &AppStore::projectChanged, this, &CVEditorView::scheduleRefresh);
    connect(&m_store, &AppStore::uiLanguageChanged, this, &CVEditorView::scheduleRefresh);
    connect(&m_store, &AppStore::textSharingChanged, this, &CVEditorView::refreshBar);  // Detach
    connect(m_viewModel, &CVEditorViewModel::changed, this, &CVEditorView::scheduleRefresh);
    connect(m_importSession, &WebCVImportSession::changed, this, &CVEditorView::scheduleRefresh);
    // Any state other than active commits the inline draft, so an edit does not stay open in
    // memory while the user works in another application.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            m_inline.commit();
    });
    refresh();
}

CVEditorView::~CVEditorView()
{
    // The sheet and the session go before the host they use.
    delete m_importOverlay;
    // As a child of this widget the session would otherwise be deleted by the QWidget destructor,
    // after the member m_planning it refers to is already destroyed.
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
    // All three conditions are needed. With no entries, a dismissed empty state gives way to the
    // overview, and an expanded section stays on screen even after its last entry is deleted.
    return !hasAnyEntries() && !m_hasDismissedEmptyState && !m_expandedSectionID;
}

bool CVEditorView::isSectionOverviewVisible() const
{
    // The overview is what remains when neither the empty state, nor an expanded section, nor the
    // wizard takes the main area.
    return !shouldShowEmptyState() && !m_expandedSectionID && !m_activeDesktopWizardPayload;
}

bool CVEditorView::isEditingInProgress() const
{
    return m_inline.isOpen() || m_activeDesktopWizardPayload;
}

bool CVEditorView::isImportDisabled() const
{
    return isEditingInProgress() || m_importSession->isCommitting();
}

// --- Inline editing -----------------------------------------------------------------------------

void CVEditorView::finishInlineEditing()
{
    // A false result means there was nothing to finish, so neither the focus nor the widgets are
    // touched.
    if (!m_inline.finish())
        return;
    keepFocusOffTheEditor();
    scheduleRefresh();
}

void CVEditorView::keepFocusOffTheEditor()
{
    // The field is about to go: the focus stays on this screen instead of wandering to
    // the first control of the window.
    QWidget* focused = QApplication::focusWidget();
    // Only a focused widget inside this view whose object name starts with "cv.inline." is
    // replaced. Focus elsewhere in the window is left alone.
    if (focused && isAncestorOf(focused) && focused->objectName().startsWith(QLatin1String("cv.inline.")))
        setFocus(Qt::OtherFocusReason);
}

void CVEditorView::beginInlineEditing(CVSectionKey section, qint64 index, const QString& fieldID, const CVEntry& entry)
{
    // Until a move's store call has run, the row's index names another entry afterwards.
    if (isMovePending())
        return;
    const InlineEditingTarget target{section, index, fieldID};
    // Asking for the field that is already open closes it, so the same click on a field works as a
    // toggle.
    if (m_inline.target() == target) {
        finishInlineEditing();
        return;
    }
    m_inline.begin(target, entry);
    scheduleRefresh();
    // Focusing waits for the next event loop turn, after the current click has been handled. With
    // this view as the context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this, section, index, fieldID] { focusInlineField(section, index, fieldID); });
}

void CVEditorView::focusInlineField(CVSectionKey section, qint64 index, const QString& fieldID)
{
    if (!m_inline.focus(InlineEditingTarget{section, index, fieldID}))
        return;
    // The row's edit widget may not exist yet, because the refresh queued by beginInlineEditing
    // may not have run. It has to be built before focusEditor can reach it.
    refreshNow();
    for (CVEntryRow* row : std::as_const(m_rows)) {
        if (row->index() == index && m_expandedSectionID == section)
            row->focusEditor();
    }
}

void CVEditorView::setInlineFocusedFieldKey(const std::optional<QString>& key)
{
    if (!m_inline.setFocusedFieldKey(key))
        return;
    // An empty key means the focus has left the fields, and that ends an edit still open. A move
    // to another key only refreshes.
    if (!key && m_inline.target())
        finishInlineEditing();
    scheduleRefresh();
}

void CVEditorView::setHoveredField(const QString& key, bool hovering)
{
    if (hovering)
        m_hoveredReadonlyFieldKey = key;
    else
        m_hoveredReadonlyFieldKey.reset();  // whichever key it held
    // Hovering changes only how cells are painted, so they are repainted directly and no refresh
    // is scheduled.
    for (CVEntryRow* row : std::as_const(m_rows)) {
        for (QWidget* cell : row->findChildren<PaintedButton*>())
            cell->update();
    }
}

// --- Moving and deleting --------------------------------------------------------------------------

void CVEditorView::startEntryMove(CVSectionKey section, qint64 index, qint64 itemsCount, const CVEntry& entry,
                                  qint64 offset)
{
    // The target must lie in 0 to itemsCount - 1. With three entries, index 2 and offset 1 give
    // target 3, which is refused, as is index 0 with offset -1.
    const qint64 target = index + offset;
    // A second move during the lift would act on the position the first one is leaving.
    if (isMovePending() || target < 0 || target >= itemsCount)
        return;
    const QString key = entryRowKey(section, entry, index);
    m_movingRowKey = key;
    m_movingRowLifted = true;  // eased in over 0.13 s; the row is drawn lifted at once
    m_movingRowSettling = false;
    // From here until the step runs, isMovePending() holds and further moves, inline edits and
    // deletion requests are turned away.
    ++m_pendingMoves;
    scheduleRefresh();

    auto* moveStep = new Delay(this);
    // The step is kept in a list so that commitBeforeCVChange can run it early when the CV is
    // about to change.
    m_pendingMoveSteps.append(moveStep);
    // The project id is captured when the move is requested, not when the step runs. The check
    // below then keeps the indexes from being applied to another project.
    moveStep->start(130, [this, moveStep, section, index, offset, key, projectID = m_store.project().id] {
        moveStep->deleteLater();
        m_pendingMoveSteps.removeOne(moveStep);
        --m_pendingMoves;
        m_movingRowLifted = false;
        m_movingRowSettling = true;
        if (m_store.project().id == projectID)
            m_store.moveCvEntry(section, index, offset);
        // Both delays count from this step, not from the click. The row is lifted for 130 ms,
        // settles until 370 ms (130 + 240), and gives up its moving key at 650 ms (130 + 520).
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
    // The pending move would give this index to another entry, and the confirmation would then
    // delete the wrong one.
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
    // The handler keeps its own copy of the target, so the answer applies to the entry the
    // question was about even if the member is reset while the box is open.
    const std::optional<CVRowTarget> target = m_pendingDeleteTarget;
    connect(box, &QMessageBox::finished, this, [this, box, destroy, target] {
        if (box->clickedButton() == destroy && target)
            confirmEntryDeletion(target->sectionID, target->index);
        else
            cancelEntryDeletion();
    });
    m_deleteDialog = box;
    // open() returns at once. The answer arrives later through finished, where anything but the
    // delete button counts as cancelling.
    box->open();
}

void CVEditorView::confirmEntryDeletion(CVSectionKey section, qint64 index)
{
    m_store.deleteCvEntry(section, index);
    m_pendingDeleteTarget.reset();
    // The draft is cancelled, not committed, because the entry it belongs to has just been
    // deleted.
    if (m_inline.isEditingEntry(section, index)) {
        m_inline.cancel();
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
    // submitWizard compares this id with the current project, so values typed for one project
    // cannot be stored in another.
    m_wizardProjectID = m_store.project().id;
    // The opener is noted before the refresh changes the widgets, while the keyboard focus is
    // still where the user left it.
    m_wizardOpener = panelOpener(this);
    scheduleRefresh();
}

void CVEditorView::submitWizard(const CVEntry& values)
{
    if (!m_activeDesktopWizardPayload || m_wizardProjectID != m_store.project().id)
        return;
    // A copy is used because a handler running during the store call may reset the member, as
    // startAfresh does.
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
    m_inline.commit();
    scheduleRefresh();
}

void CVEditorView::setFocusedLayerVisible(bool visible)
{
    if (m_isFocusedLayerVisible == visible)
        return;
    m_isFocusedLayerVisible = visible;
    m_inline.commit();
}

void CVEditorView::expandSection(CVSectionKey section)
{
    if (m_expandedSectionID == section)
        return;
    setExpandedSectionID(section);
    setFocusedLayerVisible(false);
    // The layer is first set hidden and then shown on the next turn, so each newly expanded
    // section starts from the hidden state.
    QTimer::singleShot(0, this, [this] { setFocusedLayerVisible(true); });
}

void CVEditorView::tapSectionTile(CVSectionKey section)
{
    // A section with entries expands; an empty one has nothing to show and goes straight to the
    // wizard for its first entry.
    if (!m_store.cvEntries(section).isEmpty())
        expandSection(section);
    else
        openAddEntryWizard(section);
}

void CVEditorView::navigateBack()
{
    // Each call steps back one level: the wizard first, then an open inline edit, then the
    // section. With a field open in an expanded section, the first call finishes the field and the
    // second leaves the section.
    if (m_activeDesktopWizardPayload) {
        cancelWizard();
        return;
    }
    if (!m_inline.isOpen()) {
        m_inline.commit();
        setFocusedLayerVisible(false);
        // The section stays expanded for 200 ms after its layer is set hidden, so its content is
        // not removed at once.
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
    // The picker answers later, so the project is remembered here and checked in
    // handlePickerResult.
    m_jsonImportProjectID = m_store.project().id;
    m_picker->setPresented(true);
}

void CVEditorView::handlePickerResult(bool success, const std::optional<QString>& path)
{
    if (!m_jsonImportProjectID || m_store.project().id != *m_jsonImportProjectID)
        return;  // no recorded project, or the user switched projects meanwhile
    // Success without a path means the user cancelled, and nothing happens. With a path, the
    // current data is captured before the load starts, so the planning has it when the file is
    // read.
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
    // A running commit cannot be abandoned from here, so the panel stays open until it is over.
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
    // The opener is determined before the overlay is refreshed, since showing the panel may move
    // the focus.
    QWidget* opener = panelOpener(this);
    refreshImportOverlay();
    if (show)
        m_importFocus.take(m_importOverlay, m_importSheet->firstControl(), opener);
}

void CVEditorView::commitBeforeCVChange()
{
    // The draft goes first, because its index refers to the order before any waiting move.
    m_inline.commit();
    // A move still waiting for its step belongs to this CV: it runs now.
    for (const QPointer<Delay>& step : std::exchange(m_pendingMoveSteps, {})) {
        // The member list was emptied by the exchange, so a step removing itself from it does not
        // disturb this loop. A step already deleted reads as null.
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
    // Without a recorded project, a picker result that still arrives is ignored.
    m_jsonImportProjectID.reset();
    // Another project or CV: the editor starts afresh, as a newly built one would.
    m_inline.cancel();
    keepFocusOffTheEditor();
    m_activeDesktopWizardPayload.reset();
    if (m_deleteDialog)
        m_deleteDialog->close();
    m_pendingDeleteTarget.reset();
    m_movingRowKey.reset();
    m_movingRowLifted = false;
    m_movingRowSettling = false;
    // The fields are set directly because setExpandedSectionID and setFocusedLayerVisible would
    // also call commit(), and the draft has just been cancelled.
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
    // Minimising the window also sends a hide event, but the view itself is not hidden then. The
    // import and the draft survive that, while leaving the tab ends both.
    if (!isHidden() && window()->isMinimized())
        return;
    m_importSession->reset();
    setShowJSONImport(false);
    m_picker->setPresented(false);
    m_inline.commit();
}

}  // namespace quorvane
