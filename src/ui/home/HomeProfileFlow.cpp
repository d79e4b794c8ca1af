// The studio's profile flow: the section list, a section's editor or wizard, the first-run
// identity wizard and the screens pushed over the dashboard, and their working copy.

#include "ui/home/HomeView.h"

#include "platform/NotificationCenter.h"
#include "store/AppStore.h"
#include "store/StoreEditing.h"
#include "store/StoreTypes.h"
#include "ui/home/HomeWidgets.h"
#include "ui/home/Onboarding.h"
#include "ui/home/ProfileEditors.h"
#include "ui/kit/AutosaveBadge.h"
#include "ui/kit/DocumentControls.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Wizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvane {

// --- State ----------------------------------------------------------------------------------

void HomeView::updateFlowFlag()
{
    // The store sees one flag for both flows, so it is true while either is open. The two setters
    // call this after each change, and resetProfileNavigation, which writes the members directly,
    // has to call it itself.
    m_store.setIsStudioProfileFlowActive(m_showDetailsWizard || m_showDetailsSectionPicker);
}

void HomeView::setShowDetailsWizard(bool show)
{
    // An unchanged value ends here, without a refresh. Callers that also changed the working copy
    // or the chosen section while the screen was already open must therefore refresh themselves.
    if (m_showDetailsWizard == show)
        return;
    m_showDetailsWizard = show;
    updateFlowFlag();
    // Closing the wizard reveals the navigation only if onboarding is already marked completed, so
    // the closing handlers call completeOnboarding before they come here. In the other order this
    // test would fail and the navigation would stay hidden.
    if (m_onboardingMode && !show && m_store.isOnboardingCompleted() && !m_store.isOnboardingNavigationRevealed())
        m_store.setIsOnboardingNavigationRevealed(true);
    if (m_emptyState)
        m_emptyState->setForceFinalState(show);
    refresh();
}

void HomeView::setShowDetailsSectionPicker(bool show)
{
    if (m_showDetailsSectionPicker == show)
        return;
    m_showDetailsSectionPicker = show;
    updateFlowFlag();
    // Forgetting the section on close makes the next opening start at the list. editArtistDetails
    // relies on this, since it does not clear the section itself.
    if (!show)
        m_desktopProfileSection.reset();
    refresh();
}

void HomeView::setResetNavigationToken(qint64 token)
{
    // Only a change of the token matters, not its value. In onboarding mode the new token is
    // stored but nothing is reset, so first-run screens stay open and the same token does not
    // trigger a reset later.
    if (m_resetNavigationToken == token)
        return;
    m_resetNavigationToken = token;
    if (!m_onboardingMode)
        resetProfileNavigation();
}

void HomeView::resetProfileNavigation()
{
    // The members are written directly instead of through the setters, which gives one refresh for
    // all three changes and skips the setters' side effects, such as revealing the navigation.
    // Nothing is committed here.
    m_showDetailsWizard = false;
    m_showDetailsSectionPicker = false;
    m_desktopProfileSection.reset();
    updateFlowFlag();
    refresh();
}

void HomeView::seedWorkingCopy()
{
    // The project id is remembered with the values because writeTypedDetails compares it with the
    // current project before it stores anything. Seeding replaces the working copy, so it belongs
    // before a flow opens and not in the middle of an edit.
    m_valuesProjectID = m_store.project().id;
    m_values->setValues(detailsValues(m_store.snapshot().details));
    // The baseline is the completed form of the stored values. It, and not the live fields,
    // decides in buildSectionScreen and buildDetailsWizardScreen whether a section gets its editor
    // or its wizard.
    m_baseline = completedDetailsValues(m_values->values());
}

void HomeView::openDetailsSectionPicker()
{
    // The copy is seeded before the flag is set, because the setter refreshes and the screen
    // builders read both the values and the baseline.
    seedWorkingCopy();
    m_desktopProfileSection.reset();
    setShowDetailsSectionPicker(true);
    // Needed when the picker was already open: the setter then returns early, and the cleared
    // section and reseeded values would not be shown.
    refresh();
}

void HomeView::editArtistDetails()
{
    // Unlike openDetailsSectionPicker, this leaves the chosen section as it is, so a call while a
    // section is open stays on that section with freshly seeded values.
    seedWorkingCopy();
    setShowDetailsSectionPicker(true);
    refresh();
}

void HomeView::performNextAction(StudioDashboardNextAction action)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Identity is edited in this view, so it opens the picker directly. The other steps are posted
    // as notifications, and both artwork actions lead to the same tab. There is no default case,
    // so a new action needs its own branch or the call does nothing.
    switch (action) {
    case StudioDashboardNextAction::addIdentity: openDetailsSectionPicker(); return;
    case StudioDashboardNextAction::addArtworks:
    case StudioDashboardNextAction::completeArtworks:
        center.post(notification::appCommand, QStringLiteral("selectTab:works"));
        return;
    case StudioDashboardNextAction::addBiography: center.post(notification::appCommand, QStringLiteral("selectTab:bio")); return;
    case StudioDashboardNextAction::addStatement:
        center.post(notification::appCommand, QStringLiteral("selectTab:statement"));
        return;
    case StudioDashboardNextAction::addCV: center.post(notification::appCommand, QStringLiteral("selectTab:cv")); return;
    case StudioDashboardNextAction::exportPortfolio: center.post(notification::openPortfolioExportSheet); return;
    }
}

void HomeView::applyDetailsToStore(const DetailsValues& values)
{
    // The result is dropped on purpose of quiet autosaving: a refused write shows no toast here,
    // and the fields stay typed until commitDetailsValues tries again and reports it.
    writeTypedDetails(values);
}

bool HomeView::commitDetailsValues(const DetailsValues& values)
{
    // This is the explicit save, used when a section or flow is left. The toast belongs here and
    // not in writeTypedDetails, which the change callbacks also reach while the user is still
    // typing.
    if (!writeTypedDetails(values)) {
        m_store.showErrorToast(QStringLiteral("home.details.not_saved_import_running"));
        return false;
    }
    // What waits is written now; a section left untouched writes nothing.
    m_store.flushPendingSaves(false);
    return true;
}

bool HomeView::writeTypedDetails(const DetailsValues& values)
{
    // A working copy of another project was committed to it before the switch.
    if (m_valuesProjectID != m_store.project().id)
        return true;
    // Only the entries that typedValues returns are sent to the store. With none, the store is
    // left alone, but the working copy and baseline are still reloaded from the snapshot below.
    const DetailsValues typed = m_values->typedValues(values);
    if (!typed.isEmpty()) {
        // What the store holds once it took the edit: its own apply and clean-up of the details.
        const ArtistDetails stored = m_store.snapshot().details;
        // The expected result is worked out on a copy, with the same apply and normalize steps,
        // before the store is asked. Comparing the snapshot with the raw typed text instead would
        // take a value that was merely cleaned up for a refusal.
        ArtistDetails expected = stored;
        applyDetailsValues(expected, typed);
        normalizeArtistDetails(expected, stored);
        // The snapshot has to be read again after this call: the refusal is recognised only by the
        // stored details differing from the expected ones. If the clean-up here and in the store
        // ever drift apart, accepted edits will be reported as refused.
        m_store.updateArtistDetails(typed);
        // The store refused the edit (a web CV import targets this project): the fields stay
        // typed, so a later commit retries.
        if (m_store.snapshot().details != expected)
            return false;
    }
    // Every field shows what was stored (cleaned), as a reopened flow would.
    m_values->setValues(detailsValues(m_store.snapshot().details));
    // Moving the baseline with each accepted write means that a section first filled in its wizard
    // gets its editor the next time its screen is built. A refused write returns earlier and
    // leaves the baseline as it was.
    m_baseline = completedDetailsValues(m_values->values());
    return true;
}

void HomeView::chooseSection(ProfileSection section)
{
    m_desktopProfileSection = section;
    refresh();
}

void HomeView::switchProfileSection(ProfileSection section)
{
    // The section being left is committed before the target is set and the refresh runs. A refusal
    // does not stop the switch, and writeTypedDetails then returns before it reloads the working
    // copy, so the typed text is still there.
    commitDetailsValues(m_values->values());
    m_desktopProfileSection = section;
    refresh();
}

void HomeView::submitProfileSection(const DetailsValues& values)
{
    commitDetailsValues(values);
    m_desktopProfileSection.reset();
    refresh();
}

void HomeView::closeProfileFlow(const DetailsValues& values)
{
    // When the store refused the values, the flow stays open: closing would reseed the
    // working copy from the store on the next opening and drop the edits.
    if (!commitDetailsValues(values))
        return;
    setShowDetailsSectionPicker(false);
}

void HomeView::backToList()
{
    m_desktopProfileSection.reset();
    refresh();
}

void HomeView::leaveProfileFlow()
{
    // Leaves without a commit of its own, unlike closeProfileFlow. It serves the back button of
    // the list, where no section's fields are open.
    setShowDetailsSectionPicker(false);
}

void HomeView::handleProjectChange()
{
    // The working copy's project id is left unchanged here. Until the copy is seeded again, a late
    // apply from an old screen finds the ids different in writeTypedDetails and writes nothing
    // into the new project.
    if (m_store.project().id != m_valuesProjectID && (m_showDetailsSectionPicker || m_showDetailsWizard)) {
        // The old project's screens go (their last apply is dropped); the next refresh,
        // once the road has loaded the new project's details, seeds the flow from them.
        setPage(nullptr, PageKind::none);
        for (const Pushed& p : std::as_const(m_pushed)) {
            if (p.widget) {
                // deleteLater waits for the event loop, so the widget is hidden first to vanish at
                // once. Deferred deletion also matters when one of the widget's own signals led
                // here.
                p.widget->hide();
                p.widget->deleteLater();
            }
        }
        m_pushed.clear();
    }
    scheduleRefresh();
}

// --- First run --------------------------------------------------------------------------------

void HomeView::addDetails()
{
    seedWorkingCopy();
    setShowDetailsWizard(true);
}

void HomeView::skipOnboarding()
{
    // The wizard was never opened on this path, so setShowDetailsWizard(false) would return early.
    // The navigation is therefore revealed directly on the next line.
    m_store.completeOnboarding(QStringLiteral("onboarding_skip"));
    m_store.setIsOnboardingNavigationRevealed(true);
}

void HomeView::cancelDetailsWizard(const DetailsValues& values)
{
    // Cancelling still keeps what was typed: it differs from submitDetailsWizard only in the
    // reason given to the store. Completion comes first because setShowDetailsWizard reads it when
    // it decides whether to reveal the navigation.
    m_store.completeOnboarding(QStringLiteral("details_wizard_cancel"));
    commitDetailsValues(values);
    setShowDetailsWizard(false);
}

void HomeView::submitDetailsWizard(const DetailsValues& values)
{
    m_store.completeOnboarding(QStringLiteral("details_wizard_submit"));
    commitDetailsValues(values);
    setShowDetailsWizard(false);
}

void HomeView::closeDetailsWizard()
{
    m_store.completeOnboarding(QStringLiteral("details_wizard_cancel"));
    // The bar's close button carries no values, so they come from the working copy. That copy is
    // current because buildDetailsWizardScreen writes each edited step into it.
    commitDetailsValues(m_values->values());
    setShowDetailsWizard(false);
}

void HomeView::popPushedScreen()
{
    if (m_pushed.isEmpty())
        return;
    // A copy, not a reference, because removeLast below would leave a reference dangling while the
    // widget is still needed.
    const Pushed top = m_pushed.last();
    switch (top.kind) {
    // The wizard and the list are closed through their flags. Removing only the widget would not
    // last, since syncPushedScreens builds a missing screen again while its flag is set. A section
    // has no flag, so its entry is removed directly.
    case Pushed::Kind::wizard: setShowDetailsWizard(false); break;
    case Pushed::Kind::list: setShowDetailsSectionPicker(false); break;
    case Pushed::Kind::section:
        m_pushed.removeLast();
        if (top.widget) {
            top.widget->hide();
            top.widget->deleteLater();
        }
        refresh();
        break;
    }
}

// The section list: the studio flow's own page (with its top bar) or the pushed list.
QWidget* HomeView::buildSectionList(bool pushed)
{
    auto* page = new BoxFrame(BoxStyle{AppPalette::Role::background}, this);
    page->setObjectName(QStringLiteral("studio.profile.list"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!pushed) {
        auto* bar = new StudioTopBar(page);
        auto* back = makeTopBarButton(m_store, QStringLiteral("chevron.left"), QStringLiteral("wizard.back"), bar);
        back->setObjectName(QStringLiteral("studio.profile.back"));
        connect(back, &QAbstractButton::clicked, this, &HomeView::leaveProfileFlow);
        bar->row()->addWidget(back);
        bar->row()->addWidget(makeDetailsSavedBadge(m_store, bar));
        bar->row()->addStretch(1);
        layout->addWidget(bar);
    } else {
        auto* bar = new StudioTopBar(page);
        auto* back = makeTopBarButton(m_store, QStringLiteral("chevron.left"), QStringLiteral("wizard.back"), bar);
        back->setObjectName(QStringLiteral("onboarding.profile.back"));
        connect(back, &QAbstractButton::clicked, this, &HomeView::popPushedScreen);
        bar->row()->addWidget(back);
        bar->row()->addStretch(1);
        auto* title = makeLabel(text(QStringLiteral("home.artist_profile.title")), 15, QFont::DemiBold,
                                AppPalette::Role::textPrimary, bar);
        bar->row()->addWidget(title);
        bar->row()->addStretch(1);
        // An empty space as wide as the back button balances the bar, so the title between the two
        // stretches sits in the middle of the whole bar and not of the part right of the button.
        bar->row()->addSpacing(back->sizeHint().width());
        layout->addWidget(bar);
    }
    layout->addStretch(1);
    auto* column = new QWidget(page);
    column->setObjectName(QStringLiteral("studio.profile.column"));
    auto* colLayout = new QVBoxLayout(column);
    colLayout->setContentsMargins(0, 0, 0, 0);
    colLayout->setSpacing(12);
    for (ProfileSection section : allProfileSections()) {
        HomeButton::Look look;
        look.box = BoxStyle{AppPalette::Role::cardBackground, 1.0, AppPalette::Role::cardBorder, 1.0, 10};
        look.height = 44;
        look.stretch = true;
        auto* row = new HomeButton(text(sectionTitleKey(section)), look, column);
        row->setObjectName(QStringLiteral("studio.profile.section.") + toRaw(section));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 0, 12, 0);
        rowLayout->setSpacing(8);
        auto* mark = new SymbolView(QStringLiteral("circle"), AppPalette::Role::textSecondary, 17, row, 0.6);
        mark->setObjectName(QStringLiteral("studio.profile.mark.") + toRaw(section));
        rowLayout->addWidget(mark);
        rowLayout->addWidget(makeLabel(text(sectionTitleKey(section)), 17, QFont::DemiBold,
                                       AppPalette::Role::textPrimary, row));
        rowLayout->addStretch(1);
        rowLayout->addWidget(new SymbolView(QStringLiteral("chevron.right"), AppPalette::Role::textSecondary, 13, row));
        if (pushed) {
            connect(row, &QAbstractButton::clicked, this, [this, section] {
                // The section screen is built at the click and placed on top of the list without a
                // refresh. It is recorded only in m_pushed; the other branch records the choice in
                // m_desktopProfileSection and lets the refresh show it.
                Pushed p{Pushed::Kind::section, section, buildSectionScreen(section, true)};
                m_pushed.append(p);
                p.widget->show();
                p.widget->raise();
                layoutChildren();
            });
        } else {
            connect(row, &QAbstractButton::clicked, this, [this, section] { chooseSection(section); });
        }
        colLayout->addWidget(row);
    }
    column->setFixedWidth(columnWidth(pushed ? 560 : 960));
    m_listColumn = column;
    auto* centre = new QHBoxLayout;
    centre->setContentsMargins(16, 0, 16, 0);
    centre->addWidget(column, 0, Qt::AlignHCenter);
    layout->addLayout(centre);
    layout->addStretch(1);
    // Queued, so the marks are updated once control returns to the event loop. Until then each row
    // shows the empty circle it was created with.
    QMetaObject::invokeMethod(this, &HomeView::refreshListMarks, Qt::QueuedConnection);
    page->setProperty("pushed", pushed);
    return page;
}

void HomeView::refreshListMarks()
{
    for (ProfileSection section : allProfileSections()) {
        for (auto* mark : findChildren<SymbolView*>(QStringLiteral("studio.profile.mark.") + toRaw(section))) {
            // The marks follow the live working copy, not the baseline, so a section can show as
            // complete before its values have reached the store.
            const bool done = sectionHasContent(section, m_values->values());
            if (done)
                mark->setSymbol(QStringLiteral("checkmark.circle.fill"), AppPalette::Role::accent);
            else
                mark->setSymbol(QStringLiteral("circle"), AppPalette::Role::textSecondary, 0.6);
            // The mark is read with its row.
            mark->setAccessibleName(text(done ? QStringLiteral("studio.dashboard.status.complete")
                                              : QStringLiteral("common.incomplete")));
            // The mark's parent is the row button made in buildSectionList. Putting a container
            // between the two would move the description away from the control that takes the
            // focus.
            mark->parentWidget()->setAccessibleDescription(mark->accessibleName());
        }
    }
}

// The screen of one section: its editor when the baseline fills it, else its wizard.
QWidget* HomeView::buildSectionScreen(ProfileSection section, bool pushed)
{
    QWidget* screen = nullptr;
    if (sectionHasContent(section, m_baseline)) {
        ProfileSectionEditorHost::Callbacks callbacks;
        callbacks.onApplyValues = guarded([this](const DetailsValues& v) { applyDetailsToStore(v); });
        callbacks.onCloseAll = guarded([this](const DetailsValues& v) { closeProfileFlow(v); });
        // Pushed screens have no neighbours: both optionals stay empty, so no switching callbacks
        // or neighbour titles are set. Otherwise either one can still be empty when there is no
        // section on that side.
        const auto previous = pushed ? std::nullopt : previousProfileSection(section);
        const auto next = pushed ? std::nullopt : nextProfileSection(section);
        if (!pushed) {
            if (previous)
                callbacks.onPreviousSection = [this, p = *previous] { switchProfileSection(p); };
            if (next)
                callbacks.onNextSection = [this, n = *next] { switchProfileSection(n); };
            callbacks.onBack = [this] { backToList(); };
        } else {
            callbacks.dismiss = [this] { popPushedScreen(); };
        }
        // The texts are looked up on each call, so calling it again after a language change gives
        // the new language. Section and neighbours are captured by value because the function
        // outlives this method's locals.
        const auto localize = [this, section, previous, next] {
            ProfileSectionEditorHost::Texts texts;
            texts.title = text(sectionTitleKey(section));
            texts.fields = detailsFields(section, m_store.currentUILanguage());
            if (previous)
                texts.previousSectionTitle = text(sectionTitleKey(*previous));
            if (next)
                texts.nextSectionTitle = text(sectionTitleKey(*next));
            return texts;
        };
        screen = new ProfileSectionEditorHost(m_store, localize, *m_values, callbacks, this);
    } else {
        ProfileSectionWizardHost::Callbacks callbacks;
        callbacks.onApplyValues = guarded([this](const DetailsValues& v) { applyDetailsToStore(v); });
        callbacks.onCloseAll = guarded([this](const DetailsValues& v) { closeProfileFlow(v); });
        if (!pushed) {
            callbacks.onSubmitAndDismiss = guarded([this](const DetailsValues& v) { submitProfileSection(v); });
            callbacks.onDismiss = [this] { backToList(); };
        } else {
            // In a pushed wizard submitting only commits; leaving is the separate dismiss
            // callback. The unpushed one uses submitProfileSection, which also clears the section
            // and so returns to the list.
            callbacks.onSubmitAndDismiss = guarded([this](const DetailsValues& v) { commitDetailsValues(v); });
            callbacks.dismiss = [this] { popPushedScreen(); };
        }
        const auto localize = [this, section](WizardConfig& shown) {
            shown.title = text(sectionTitleKey(section));
            shown.steps = wizardSteps(section, m_store.currentUILanguage());
        };
        screen = new ProfileSectionWizardHost(m_store, localize, *m_values, callbacks, this);
    }
    screen->setProperty("profileSection", toRaw(section));
    return screen;
}

// First-run: the identity wizard (empty identity in the baseline) or the identity editor.
QWidget* HomeView::buildDetailsWizardScreen()
{
    if (sectionHasContent(ProfileSection::identity, m_baseline)) {
        ProfileSectionEditorHost::Callbacks callbacks;
        callbacks.onApplyValues = guarded([this](const DetailsValues& v) { applyDetailsToStore(v); });
        // Finishing the editor takes the same route as submitting the wizard, so a user whose
        // identity was already filled also completes onboarding.
        callbacks.onCloseAll = guarded([this](const DetailsValues& v) { submitDetailsWizard(v); });
        callbacks.dismiss = guarded([this] { popPushedScreen(); });
        const auto localize = [this] {
            ProfileSectionEditorHost::Texts texts;
            texts.title = text(sectionTitleKey(ProfileSection::identity));
            texts.fields = detailsFields(ProfileSection::identity, m_store.currentUILanguage());
            return texts;
        };
        return new ProfileSectionEditorHost(m_store, localize, *m_values, callbacks, this);
    }
    auto* screen = new BoxFrame(BoxStyle{AppPalette::Role::background}, this);
    screen->setObjectName(QStringLiteral("screen.onboardingWizard"));
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new StudioTopBar(screen);
    auto* close = makeTopBarButton(m_store, QStringLiteral("xmark"), QStringLiteral("wizard.close"), bar);
    close->setObjectName(QStringLiteral("onboarding.closeWizard"));
    connect(close, &QAbstractButton::clicked, this, &HomeView::closeDetailsWizard);
    bar->row()->addWidget(close);
    bar->row()->addWidget(makeDetailsSavedBadge(m_store, bar));
    bar->row()->addStretch(1);
    layout->addWidget(bar);

    WizardConfig config;
    config.localize = [this](WizardConfig& shown) {
        shown.title = text(sectionTitleKey(ProfileSection::identity));
        shown.steps = identityWizardSteps(m_store.currentUILanguage());
    };
    // Run once now so that the title and steps exist before WizardFlowView is constructed. The
    // function fills the config passed to it and captures only the view, so it works equally on a
    // copy.
    config.localize(config);
    config.autofocusOnAppear = true;
    // Store writes wait for a pause of 900 ms in the typing. The working copy does not depend on
    // this delay, as the valuesEdited connection below updates it separately.
    config.onValuesChangeDebounceMs = 900;
    config.onValuesChange = guarded([this](const WizardValues& v) { applyDetailsToStore(v); });
    config.onCancel = guarded([this](const WizardValues& v) { cancelDetailsWizard(v); });
    config.onSubmit = guarded([this](const WizardValues& v) { submitDetailsWizard(v); });
    config.showsTopBarBackButton = false;
    config.stepCounterTextResolver = [this](const WizardStep& step, int, const QList<WizardStep>&, const WizardValues&) {
        return firstRunStepCounter(step.id, m_store.currentUILanguage());
    };
    config.primaryButtonTitleResolver = [this](const WizardStep& step, int, const QList<WizardStep>&,
                                               const WizardValues& values) {
        return firstRunPrimaryTitle(step.id, values, m_store.currentUILanguage());
    };
    config.advanceDecisionResolver = [](const WizardStep& step, int index, const QList<WizardStep>& steps,
                                        const WizardValues& values) {
        return firstRunAdvance(step.id, index, int(steps.size()), values);
    };
    auto* wizard = new WizardFlowView(m_store, config, m_values->values(), screen);
    // The wizard edits the field of its step.
    connect(wizard, &WizardFlowView::valuesEdited, this, [this, wizard](const WizardValues& v) {
        // A step's id is also the key of its value. Copying just that one entry keeps the wizard's
        // older copies of other fields from overwriting newer ones in the working copy.
        const QString id = wizard->currentStep().id;
        m_values->setValue(id, v.value(id));
    });
    followWorkingCopy(wizard, *m_values);
    // The bar above carries Close; the wizard's own copy would repeat it.
    if (auto* ownClose = wizard->findChild<QWidget*>(QStringLiteral("wizard.close")))
        ownClose->hide();
    // The wizard takes all the width up to 960, and the trailing stretch gets the rest. On a 1200
    // wide screen that leaves 240 on the trailing side.
    wizard->setMaximumWidth(960);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(wizard, 1);
    row->addStretch(0);
    layout->addLayout(row, 1);
    return screen;
}

// Onboarding mode: keeps the pushed screens in step with the view state.
void HomeView::syncPushedScreens()
{
    if (!m_onboardingMode)
        return;
    auto drop = [this](Pushed::Kind kind) {
        // Runs from the end because removeAt shifts the later entries down; counting up would skip
        // the one after each removal. Dropping the list also drops the sections opened from it,
        // which would otherwise stay without a screen to go back to.
        for (int i = int(m_pushed.size()) - 1; i >= 0; --i) {
            if (m_pushed.at(i).kind == kind || (kind == Pushed::Kind::list && m_pushed.at(i).kind == Pushed::Kind::section)) {
                if (QWidget* w = m_pushed.at(i).widget) {
                    w->hide();
                    w->deleteLater();
                }
                m_pushed.removeAt(i);
            }
        }
    };
    auto has = [this](Pushed::Kind kind) {
        return std::any_of(m_pushed.begin(), m_pushed.end(), [kind](const Pushed& p) { return p.kind == kind; });
    };
    // A screen is built only when its kind is missing, so repeated calls keep the existing widget
    // and its state. The list is handled before the wizard, so when both are added in one call the
    // wizard ends up on top.
    if (!m_showDetailsSectionPicker)
        drop(Pushed::Kind::list);
    else if (!has(Pushed::Kind::list))
        m_pushed.append({Pushed::Kind::list, std::nullopt, buildSectionList(true)});
    if (!m_showDetailsWizard)
        drop(Pushed::Kind::wizard);
    else if (!has(Pushed::Kind::wizard))
        m_pushed.append({Pushed::Kind::wizard, std::nullopt, buildDetailsWizardScreen()});
    // Raising in stack order leaves the last entry topmost, the same one that popPushedScreen
    // takes off first.
    for (const Pushed& p : std::as_const(m_pushed)) {
        if (p.widget) {
            p.widget->show();
            p.widget->raise();
        }
    }
    layoutChildren();
}

}  // namespace quorvane
