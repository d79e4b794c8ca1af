// The studio: the dashboard in each readiness state, the artist-profile list, a section
// editor with a hovered card and with its inline panel, a section wizard, the project
// shell with each panel, and the first-run welcome (with frames of its animation), its
// details wizard and the artist column.

#include "common/ServiceProbes.h"
#include "Screenshots.h"

#include "SeedProject.h"
#include "store/AppStore.h"
#include "store/SaveScheduler.h"
#include "ui/home/HomeView.h"
#include "ui/home/Onboarding.h"
#include "ui/home/ProfileEditors.h"
#include "ui/home/ProjectShellView.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"

#include <QCoreApplication>
#include <QPointer>

namespace quorvane {

namespace {

// Holds the seed as it was before the first page changed it. A default snapshot, without artwork
// images, means that nothing has been kept yet.
StudioSnapshot& savedSnapshot()
{
    static StudioSnapshot snapshot;
    return snapshot;
}

// The project that was open before studio-after-create made its own; that page's finish reopens it
// by this id.
QString& seedProjectId()
{
    static QString id;
    return id;
}

// Switches to the studio tab as well as finding the view, so a call made just for the pointer
// still changes what the window shows. The result is null if no widget has this object name.
HomeView* studio(ShotContext& c)
{
    c.root.selectTab(TabKey::studio);
    return c.window.findChild<HomeView*>(QStringLiteral("screen.studio"));
}

// Call it before a page changes the store. The artwork images serve as the mark that a copy was
// taken: once the kept snapshot has some, later calls leave it alone, so a page's altered state
// can't replace the seed. This relies on the seeded project having images.
void keepSeed(ShotContext& c)
{
    if (savedSnapshot().artworks.images.isEmpty())
        savedSnapshot() = c.store.snapshot();
}

// Replaces the whole stored snapshot with the kept one, so keepSeed has to have run first;
// otherwise an empty snapshot would be written.
void restoreSeed(ShotContext& c)
{
    // Stored: a later page that reopens the project must find the seed, not this page's state.
    openStoredProject(c.store, [](StudioSnapshot& s) { s = savedSnapshot(); });
    // Leaves any section or list a page had opened, so the next page starts from the top of the
    // studio.
    if (HomeView* home = studio(c))
        home->resetProfileNavigation();
}

// Handling one batch of events can post another, for instance when a new widget asks for layout,
// hence several rounds. Their number is fixed, so a running animation can't hold the driver here.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// A first-run screen laid over the window for one picture.
QPointer<HomeView>& onboardingScreen()
{
    // Guarded, because the view is a child of the window and could be destroyed with it.
    static QPointer<HomeView> view;
    return view;
}

HomeView* showOnboarding(ShotContext& c)
{
    auto* view = new HomeView(c.store, true, &c.window);
    // No layout manages this view: it takes the window's size once and would not follow a later
    // resize.
    view->setGeometry(c.window.rect());
    view->show();
    view->raise();
    onboardingScreen() = view;
    // Lets the view build and lay itself out, so that callers can search it or press its buttons
    // as soon as it is returned.
    settle();
    return view;
}

void dropOnboarding(ShotContext& c)
{
    // Deleted at once and not later, so the view is gone before the project under it changes. The
    // guarded pointer turns null by itself, and deleting null does nothing.
    delete onboardingScreen().data();
    restoreSeed(c);
}

// Each state starts from the kept seed and not from the current store, so the order of the pages
// doesn't matter. "empty" swaps in a default snapshot, "partial" drops the statement and the CV
// but keeps the rest, and any other word, here "ready", leaves the seed whole.
void setDashboardState(ShotContext& c, const QString& state)
{
    keepSeed(c);
    StudioSnapshot s = savedSnapshot();
    if (state == QLatin1String("empty")) {
        s = StudioSnapshot{};
    } else if (state == QLatin1String("partial")) {
        s.statement.clear();
        s.cv = CVData::empty();
    }
    openStoredProject(c.store, [&](StudioSnapshot& stored) { stored = s; });
    if (HomeView* home = studio(c))
        home->resetProfileNavigation();
}

ProjectShellView* shell(ShotContext& c, ProjectShellView::Mode mode)
{
    // The flag makes the shell appear; the events have to run before the search below can find the
    // view. Null is returned if it is still not there.
    probe(c.store).setIsProjectShellActive(true);
    settle();
    auto* view = c.window.findChild<ProjectShellView*>();
    if (view)
        view->setMode(mode);
    return view;
}

QList<ShotPage> homePages()
{
    QList<ShotPage> pages;
    for (const char* state : {"empty", "partial", "ready"}) {
        const QString s = QString::fromLatin1(state);
        pages.append({QStringLiteral("studio-dashboard-") + s, [s](ShotContext& c) { setDashboardState(c, s); }, {},
                      restoreSeed});
    }
    // A project just created: the artist column shows the library's figures at once.
    pages.append({QStringLiteral("studio-after-create"),
                  [](ShotContext& c) {
                      keepSeed(c);
                      // Read before createProject, which changes the current project and with it
                      // the id.
                      seedProjectId() = c.store.project().id;
                      c.store.createProject(QStringLiteral("Harbour Studies"));
                      showOnboarding(c);
                  },
                  {},
                  [](ShotContext& c) {
                      // The seed's content was not altered here, just which project is open. So
                      // this finish reopens the old one and doesn't go through dropOnboarding,
                      // which would write the seed back.
                      delete onboardingScreen().data();
                      c.store.openProject(seedProjectId());
                      if (HomeView* home = studio(c))
                          home->resetProfileNavigation();
                  }});
    pages.append({QStringLiteral("studio-profile-list"),
                  [](ShotContext& c) {
                      keepSeed(c);
                      studio(c)->openDetailsSectionPicker();
                  },
                  {}, restoreSeed});
    pages.append({QStringLiteral("studio-profile-editor-hover"),
                  [](ShotContext& c) {
                      keepSeed(c);
                      HomeView* home = studio(c);
                      home->openDetailsSectionPicker();
                      home->chooseSection(ProfileSection::contact);
                      // The section's cards are looked up next, so the events that build them have
                      // to run first.
                      settle();
                      if (auto* grid = home->findChild<DetailsSectionSummaryList*>())
                          grid->setHoveredFieldID(QStringLiteral("website"));
                  },
                  {}, restoreSeed});
    pages.append({QStringLiteral("studio-profile-editor-panel"),
                  [](ShotContext& c) {
                      keepSeed(c);
                      HomeView* home = studio(c);
                      home->openDetailsSectionPicker();
                      home->chooseSection(ProfileSection::identity);
                      settle();
                      if (auto* host = home->findChild<ProfileSectionEditorHost*>())
                          host->tapCard(QStringLiteral("nameDisplayMode"));
                      // Tapping the card opens the inline editor; this second round lets it come
                      // up before its row with the same id is tapped.
                      settle();
                      if (auto* editor = home->findChild<DetailsInlineEditor*>())
                          editor->tapRow(QStringLiteral("nameDisplayMode"));
                  },
                  {}, restoreSeed});
    pages.append({QStringLiteral("studio-profile-editor-text"),
                  [](ShotContext& c) {
                      keepSeed(c);
                      HomeView* home = studio(c);
                      home->openDetailsSectionPicker();
                      home->chooseSection(ProfileSection::contact);
                      settle();
                      // Goes the same way as the panel page, but for a text field the tap on the
                      // card is enough and no row is chosen afterwards.
                      if (auto* host = home->findChild<ProfileSectionEditorHost*>())
                          host->tapCard(QStringLiteral("email"));
                  },
                  {}, restoreSeed});
    pages.append({QStringLiteral("studio-profile-wizard"),
                  [](ShotContext& c) {
                      keepSeed(c);
                      // The three birth answers are cleared in the stored project before the
                      // section is opened, so the wizard has questions left to ask.
                      openStoredProject(c.store, [](StudioSnapshot& s) {
                          s.details.birthYear.clear();
                          s.details.birthPlace.clear();
                          s.details.birthCountry.clear();
                      });
                      HomeView* home = studio(c);
                      home->openDetailsSectionPicker();
                      home->chooseSection(ProfileSection::birthDetails);
                  },
                  {}, restoreSeed});
    const QList<std::pair<const char*, ProjectShellView::Mode>> modes{
        {"dashboard", ProjectShellView::Mode::dashboard},   {"type", ProjectShellView::Mode::newType},
        {"name", ProjectShellView::Mode::newName},          {"open", ProjectShellView::Mode::openExisting},
        {"recent", ProjectShellView::Mode::openRecent}};
    // The first of each pair just names the page: "type" gives studio-shell-type for the mode
    // newType. These pages change no project data, so their finish turns the shell off and
    // restores nothing.
    for (const auto& [name, mode] : modes) {
        pages.append({QStringLiteral("studio-shell-") + QString::fromLatin1(name),
                      [mode](ShotContext& c) { shell(c, mode); }, {},
                      [](ShotContext& c) { probe(c.store).setIsProjectShellActive(false); }});
    }
    // The time is also the page's name, with one decimal: 1.0 gives studio-onboarding-frame-1.0.
    // Two times that round to the same tenth would give two pages one name.
    for (double t : {1.0, 3.0, 4.0, 5.3, 5.7}) {
        pages.append({QStringLiteral("studio-onboarding-frame-%1").arg(t, 0, 'f', 1),
                      [t](ShotContext& c) {
                          keepSeed(c);
                          openStoredProject(c.store, [](StudioSnapshot& s) { s = StudioSnapshot{}; });
                          HomeView* view = showOnboarding(c);
                          if (auto* animation = view->findChild<OnboardingDocumentsAnimationView*>()) {
                              // The driver turns motion off; the picture shows the running story.
                              animation->setStartDate(0);
                              // With the start at 0, a clock that answers the same t on each call
                              // holds the story at that moment, 5.3 seconds in for t = 5.3,
                              // however long the picture takes.
                              animation->setClock([t] { return t; });
                              animation->setAnimating(true);
                              animation->update();
                          }
                      },
                      {}, dropOnboarding});
    }
    pages.append({QStringLiteral("studio-onboarding-wizard"),
                  [](ShotContext& c) {
                      keepSeed(c);
                      openStoredProject(c.store, [](StudioSnapshot& s) { s = StudioSnapshot{}; });
                      // The wizard is opened straight on the returned view, which works because
                      // showOnboarding has already let its events run.
                      showOnboarding(c)->addDetails();
                  },
                  {}, dropOnboarding});
    pages.append({QStringLiteral("studio-onboarding-artist"),
                  [](ShotContext& c) {
                      // Unlike the wizard page, the project is not emptied, so the artist column
                      // is drawn with the seed's own data.
                      keepSeed(c);
                      showOnboarding(c);
                  },
                  {}, dropOnboarding});
    return pages;
}

}  // namespace

QUORVANE_SCREENSHOT_PAGES(22, homePages);

}  // namespace quorvane
