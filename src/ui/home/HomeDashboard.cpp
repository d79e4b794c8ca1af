// The studio's dashboard (or the welcome screen in onboarding mode), the artist column and
// card, and the summary cards.

#include "ui/home/HomeDashboard.h"
#include "ui/home/HomeView.h"

#include "store/AppStore.h"
#include "store/StoreTypes.h"
#include "ui/home/HomeWidgets.h"
#include "ui/home/Onboarding.h"
#include "ui/home/ProfileEditors.h"
#include "ui/kit/DocumentControls.h"
#include "ui/kit/ElidedLinesLabel.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Wizard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Sets up `scroll` as the studio's scrolled pages are: no frame, no horizontal bar, on the
// background, holding `content`.
void setUpScroll(QScrollArea* scroll, QWidget* content)
{
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so with the horizontal bar off its labels
    // wrap or shorten instead of running out sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content here. Qt wants the content's layout in place
    // before this call, so callers build the page first.
    scroll->setWidget(content);
}

QScrollArea* makeScroll(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    setUpScroll(scroll, content);
    return scroll;
}

// Hands back the same label, so a call to makeLabel can be wrapped in place.
QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

// `makeLabel`'s label in the regular weight, on at most two lines (the second elided).
QLabel* twoLineLabel(const QString& text, int size, AppPalette::Role role, QWidget* parent)
{
    auto* label = new ElidedLinesLabel(2, parent);
    label->setText(text);
    label->setFont(kitFont(size));
    setTextRole(label, role);
    // Mouse events pass through the label to the widget beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// --- Dashboard --------------------------------------------------------------------------------

StudioDashboard::StudioDashboard(AppStore& store, Actions actions, QWidget* parent)
    : QScrollArea(parent)
    , m_store(store)
    , m_actions(std::move(actions))
{
    // The constructor lays out the four cards with blank texts and keeps pointers to the parts
    // that change; refresh fills them in. A dashboard that has not been refreshed yet therefore
    // shows empty labels.
    setObjectName(QStringLiteral("studio.dashboard.scroll"));
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 20, 0, 28);
    m_column = new QWidget(content);
    m_column->setObjectName(QStringLiteral("studio.dashboard"));
    // Aligned to the top left, the column keeps its own width instead of stretching over the page.
    // HomeView fixes that width through column().
    outer->addWidget(m_column, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);
    auto* col = new QVBoxLayout(m_column);
    col->setContentsMargins(20, 0, 20, 0);
    col->setSpacing(28);

    // Identity card.
    auto* identity = new QWidget(m_column);
    identity->setObjectName(QStringLiteral("studio.dashboard.identity"));
    auto* idLayout = new QVBoxLayout(identity);
    idLayout->setContentsMargins(0, 0, 0, 0);
    idLayout->setSpacing(12);
    m_identityCaption = makeLabel(QString(), 12, QFont::DemiBold, AppPalette::Role::textSecondary, identity);
    idLayout->addWidget(m_identityCaption);
    m_name = wrapped(makeLabel(QString(), 28, QFont::DemiBold, AppPalette::Role::textPrimary, identity));
    m_name->setObjectName(QStringLiteral("studio.artistName"));
    idLayout->addWidget(m_name);
    m_identityDetails = twoLineLabel(QString(), 16, AppPalette::Role::textSecondary, identity);
    m_identityDetails->setObjectName(QStringLiteral("studio.dashboard.identityDetails"));
    idLayout->addWidget(m_identityDetails);
    HomeButton::Look bordered;
    bordered.box = BoxStyle{AppPalette::Role::secondaryButtonBackground, 1.0, AppPalette::Role::secondaryButtonBorder,
                            1.0, 8};
    bordered.ink = AppPalette::Role::secondaryButtonText;
    bordered.leadingSymbol = QStringLiteral("pencil");
    bordered.height = 34;
    bordered.bounce = false;
    m_identityAction = new HomeButton(QString(), bordered, identity);
    m_identityAction->setObjectName(QStringLiteral("studio.dashboard.identityAction"));
    // Both callbacks in m_actions are called without a test, so whoever creates the dashboard has
    // to supply both.
    connect(m_identityAction, &QAbstractButton::clicked, this, [this] { m_actions.editDetails(); });
    idLayout->addWidget(m_identityAction, 0, Qt::AlignLeft);
    col->addWidget(identity);
    col->addWidget(makeDivider(m_column));

    // Readiness card.
    auto* readiness = new QWidget(m_column);
    readiness->setObjectName(QStringLiteral("studio.dashboard.readiness"));
    auto* rLayout = new QVBoxLayout(readiness);
    rLayout->setContentsMargins(0, 0, 0, 0);
    rLayout->setSpacing(10);
    m_readinessCaption = makeLabel(QString(), 18, QFont::DemiBold, AppPalette::Role::textPrimary, readiness);
    rLayout->addWidget(m_readinessCaption);
    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    m_readinessMark = new SymbolView(QStringLiteral("circle.dotted"), AppPalette::Role::accent, 18, readiness);
    m_readinessMark->setObjectName(QStringLiteral("studio.dashboard.readiness.mark"));
    status->addWidget(m_readinessMark);
    m_readinessState = makeLabel(QString(), 16, QFont::DemiBold, AppPalette::Role::textPrimary, readiness);
    m_readinessState->setObjectName(QStringLiteral("studio.dashboard.readiness.state"));
    status->addWidget(m_readinessState);
    status->addStretch(1);
    status->addSpacing(12);
    m_progress = makeLabel(QString(), 13, QFont::Normal, AppPalette::Role::textSecondary, readiness);
    m_progress->setObjectName(QStringLiteral("studio.dashboard.readiness.progress"));
    status->addWidget(m_progress);
    rLayout->addLayout(status);
    // A warning pill whose text and visibility are decided in refresh, since the limit can appear
    // or go away while the dashboard lives.
    m_limit = new BoxFrame(BoxStyle{AppPalette::Role::warningBackground, 1.0, AppPalette::Role::warningBorder, 1.0, 0,
                                    true},
                           readiness);
    m_limit->setObjectName(QStringLiteral("studio.dashboard.artworkLimit"));
    auto* pillLayout = new QHBoxLayout(m_limit);
    pillLayout->setContentsMargins(9, 5, 9, 5);
    m_limitText = makeLabel(QString(), 13, QFont::DemiBold, AppPalette::Role::warning, m_limit);
    pillLayout->addWidget(m_limitText);
    rLayout->addWidget(m_limit, 0, Qt::AlignLeft);
    col->addWidget(readiness);

    // Next-action card: one button in a framed area.
    auto* nextFrame = new BoxFrame(BoxStyle{AppPalette::Role::surfaceMuted, 1.0, AppPalette::Role::border, 1.0, 0},
                                   m_column);
    auto* nextOuter = new QVBoxLayout(nextFrame);
    nextOuter->setContentsMargins(16, 16, 16, 16);
    HomeButton::Look plainCard;
    plainCard.height = 0;
    plainCard.bounce = false;
    plainCard.stretch = true;
    // The whole card is a single button, and the labels inside are its children. The line that
    // looks like a link at the bottom is a label too, not a second button.
    m_next = new HomeButton(QString(), plainCard, nextFrame);
    m_next->setObjectName(QStringLiteral("studio.dashboard.nextAction.button"));
    auto* nLayout = new QVBoxLayout(m_next);
    nLayout->setContentsMargins(0, 0, 0, 0);
    nLayout->setSpacing(10);
    m_nextCaption = makeLabel(QString(), 12, QFont::DemiBold, AppPalette::Role::textSecondary, m_next);
    nLayout->addWidget(m_nextCaption);
    m_nextTitle = wrapped(makeLabel(QString(), 18, QFont::DemiBold, AppPalette::Role::textPrimary, m_next));
    m_nextTitle->setObjectName(QStringLiteral("studio.dashboard.nextAction.title"));
    nLayout->addWidget(m_nextTitle);
    m_nextHelper = wrapped(makeLabel(QString(), 13, QFont::Normal, AppPalette::Role::textSecondary, m_next));
    nLayout->addWidget(m_nextHelper);
    auto* actionRow = new QHBoxLayout;
    actionRow->setSpacing(6);
    m_nextButtonText = makeLabel(QString(), 17, QFont::DemiBold, AppPalette::Role::accent, m_next);
    actionRow->addWidget(m_nextButtonText);
    actionRow->addWidget(new SymbolView(QStringLiteral("arrow.right"), AppPalette::Role::accent, 15, m_next));
    actionRow->addStretch(1);
    nLayout->addLayout(actionRow);
    // Reads m_nextAction at the time of the click, so the action is the one the latest refresh put
    // on the card. Capturing the value here would tie the button to the first one.
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_actions.nextAction(m_nextAction); });
    nextOuter->addWidget(m_next);
    col->addWidget(nextFrame);
    col->addWidget(makeDivider(m_column));

    // Documents card.
    auto* documents = new QWidget(m_column);
    documents->setObjectName(QStringLiteral("studio.dashboard.documents"));
    auto* dLayout = new QVBoxLayout(documents);
    dLayout->setContentsMargins(0, 0, 0, 0);
    dLayout->setSpacing(0);
    m_documentsCaption = makeLabel(QString(), 18, QFont::DemiBold, AppPalette::Role::textPrimary, documents);
    dLayout->addWidget(m_documentsCaption);
    dLayout->addSpacing(8);
    // The four rows keep this order for the life of the dashboard; refresh changes only their
    // marks and texts.
    m_artworks = addDocumentRow(QStringLiteral("studio.dashboard.document.artworks"), documents);
    dLayout->addWidget(m_artworks.row);
    dLayout->addWidget(makeDivider(documents));
    m_bio = addDocumentRow(QStringLiteral("studio.dashboard.document.bio"), documents);
    dLayout->addWidget(m_bio.row);
    dLayout->addWidget(makeDivider(documents));
    m_statement = addDocumentRow(QStringLiteral("studio.dashboard.document.statement"), documents);
    dLayout->addWidget(m_statement.row);
    dLayout->addWidget(makeDivider(documents));
    m_cv = addDocumentRow(QStringLiteral("studio.dashboard.document.cv"), documents);
    dLayout->addWidget(m_cv.row);
    col->addWidget(documents);

    // Comes last because the scroll area should receive a content widget whose layout is already
    // complete.
    setUpScroll(this, content);
}

QString StudioDashboard::text(const QString& key, const QVariantList& args) const
{
    return uiText(m_store, key, args);
}

// A row of the documents card: mark, title, space, status; one accessible element.
StudioDashboard::DocumentRow StudioDashboard::addDocumentRow(const QString& id, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(id);
    row->setMinimumHeight(42);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* mark = new SymbolView(QStringLiteral("circle"), AppPalette::Role::textSecondary, 17, row);
    mark->setObjectName(id + QStringLiteral(".mark"));
    layout->addWidget(mark);
    auto* title = makeLabel(QString(), 16, QFont::Medium, AppPalette::Role::textPrimary, row);
    title->setObjectName(id + QStringLiteral(".title"));
    layout->addWidget(title);
    // The stretch pushes the status to the right edge, and the fixed spacing after it keeps at
    // least 12 between title and status when the row is narrow.
    layout->addStretch(1);
    layout->addSpacing(12);
    auto* status = makeLabel(QString(), 13, QFont::Normal, AppPalette::Role::textSecondary, row);
    status->setObjectName(id + QStringLiteral(".status"));
    layout->addWidget(status);
    // The order has to match the members of DocumentRow. The pointers are only borrowed: the row
    // owns its mark and labels as their Qt parent.
    return {row, mark, title, status};
}

// Completeness decides only the mark; the words come from the caller. The accessible name joins
// title and status with a comma, so one element carries what the separate labels show.
void StudioDashboard::showDocumentRow(const DocumentRow& row, bool complete, const QString& title,
                                      const QString& status)
{
    if (complete)
        row.mark->setSymbol(QStringLiteral("checkmark.circle.fill"), AppPalette::Role::success);
    else
        row.mark->setSymbol(QStringLiteral("circle"), AppPalette::Role::textSecondary);
    row.title->setText(title);
    row.status->setText(status);
    row.row->setAccessibleName(title + QStringLiteral(", ") + status);
}

// Fills the existing widgets from the summary and from the store as it is now. The artist details,
// the language and the artwork limit are read here and not taken from the summary, so the summary
// should be computed just before the call. Texts are looked up again each time, which also brings
// in a changed interface language.
void StudioDashboard::refresh(const StudioDashboardSummary& summary)
{
    const ArtistDetails& details = m_store.snapshot().details;
    const QString language = m_store.currentUILanguage();
    m_nextAction = summary.nextAction;

    m_identityCaption->setText(text(QStringLiteral("studio.dashboard.identity")).toUpper());
    m_name->setText(identityTitle(details, language));
    // With a display name that is not blank, the first part is the name already shown above and is
    // dropped. This relies on identityParts putting the name first in that case. Three parts then
    // leave two, joined by a middle dot; when none are left the line is hidden and takes no room.
    QStringList detailParts = identityParts(details);
    if (!details.displayName().trimmed().isEmpty())
        detailParts.removeFirst();
    m_identityDetails->setText(detailParts.join(QStringLiteral(" \u00B7 ")));
    m_identityDetails->setVisible(!detailParts.isEmpty());
    // The button follows the suggested next action: while that is to add the identity it offers
    // adding, otherwise editing.
    m_identityAction->setText(text(summary.nextAction == StudioDashboardNextAction::addIdentity
                                       ? QStringLiteral("studio.add_artist_details")
                                       : QStringLiteral("studio.edit_artist_details")));
    m_identityAction->setAccessibleName(m_identityAction->text());

    m_readinessCaption->setText(text(QStringLiteral("studio.dashboard.readiness")));
    // The mark knows two cases and the text below three: empty and partial share the dotted mark,
    // and only ready gets the check mark.
    const bool ready = summary.readiness == StudioDashboardReadiness::ready;
    if (ready)
        m_readinessMark->setSymbol(QStringLiteral("checkmark.circle.fill"), AppPalette::Role::success);
    else
        m_readinessMark->setSymbol(QStringLiteral("circle.dotted"), AppPalette::Role::accent);
    m_readinessState->setText(text(summary.readiness == StudioDashboardReadiness::empty
                                       ? QStringLiteral("studio.dashboard.state.empty")
                                   : ready ? QStringLiteral("studio.dashboard.state.ready")
                                           : QStringLiteral("studio.dashboard.state.partial")));
    // The total is a constant 5, so completedCount has to be counted on that same scale; a count
    // of 3 passes 3 and 5 to the text.
    m_progress->setText(text(QStringLiteral("studio.dashboard.progress"), {summary.completedCount, 5}));
    const std::optional<qint64> limit = m_store.artworkLimit();
    // The pill needs both the flag and an actual limit. Without a limit it is hidden whatever the
    // flag says, and the block below is skipped because there is no number to read.
    m_limit->setVisible(summary.artworkLimitReached && limit.has_value());
    if (limit) {
        m_limitText->setText(text(QStringLiteral("works.limit_reached"), {*limit}));
        m_limit->setAccessibleName(m_limitText->text());
    }

    // The three texts of the card share one key stem for the action and differ in the suffix. The
    // button text goes to the button itself, to its accessible name and to the visible label in
    // the last row.
    const QString buttonText = text(nextActionTextKey(summary.nextAction, QStringLiteral(".button")));
    m_next->setText(buttonText);
    m_next->setAccessibleName(buttonText);
    m_nextCaption->setText(text(QStringLiteral("studio.dashboard.next_action")).toUpper());
    m_nextTitle->setText(text(nextActionTextKey(summary.nextAction, QStringLiteral(".title"))));
    m_nextHelper->setText(text(nextActionTextKey(summary.nextAction, QStringLiteral(".helper"))));
    m_nextButtonText->setText(buttonText);

    m_documentsCaption->setText(text(QStringLiteral("studio.dashboard.documents")));
    const auto status = [this](bool complete) {
        return text(complete ? QStringLiteral("studio.dashboard.status.complete")
                             : QStringLiteral("studio.dashboard.status.todo"));
    };
    // One complete artwork is enough for the check mark. With 12 artworks of which 1 is complete,
    // the row counts as done while its status still passes both numbers, 12 and 1.
    showDocumentRow(m_artworks, summary.completeArtworks > 0,
                    summaryLabel(QStringLiteral("artworks"), summary.totalArtworks, language),
                    text(QStringLiteral("studio.dashboard.artworks_progress"),
                         {summary.totalArtworks, summary.completeArtworks}));
    showDocumentRow(m_bio, summary.hasBiography, text(QStringLiteral("screen.bio")), status(summary.hasBiography));
    // Any number of statements above zero completes the row, and the same count goes into the
    // title through summaryLabel.
    showDocumentRow(m_statement, summary.statementCount > 0,
                    summaryLabel(QStringLiteral("statement"), summary.statementCount, language),
                    status(summary.statementCount > 0));
    showDocumentRow(m_cv, summary.hasCV, text(QStringLiteral("screen.cv")), status(summary.hasCV));
}

// --- Studio pages -----------------------------------------------------------------------------

// The dashboard (studio mode) or the welcome screen (onboarding mode), built once and then
// refreshed in place.
void HomeView::showDashboard()
{
    if (m_onboardingMode) {
        // Built only when another page is showing or there is no view yet. Otherwise the existing
        // view stays and merely gets its layout and texts again.
        if (m_pageKind != PageKind::onboardingEmpty || !m_emptyState) {
            OnboardingEmptyStateView::Config config;
            config.isLargeLayout = onboardingIsLargeLayout(width());
            // With the details wizard showing, the view is told to start in its final state.
            config.forceFinalState = m_showDetailsWizard;
            config.onAddDetails = [this] { addDetails(); };
            config.onSkip = [this] { skipOnboarding(); };
            m_emptyState = new OnboardingEmptyStateView(config, this);
            setPage(m_emptyState, PageKind::onboardingEmpty);
        }
        // Set again on each call, because the width may have changed since the view was built with
        // its first value.
        m_emptyState->setLargeLayout(onboardingIsLargeLayout(width()));
        // The six texts go by position: kicker, headline, subline, main button, skip button,
        // helper. They are fetched on each call, so an existing view also follows the interface
        // language.
        m_emptyState->setTexts({text(QStringLiteral("onboarding.empty.kicker")),
                                text(QStringLiteral("onboarding.empty.headline")),
                                text(QStringLiteral("onboarding.empty.subline")),
                                text(QStringLiteral("onboarding.empty.cta")),
                                text(QStringLiteral("onboarding.empty.skip")),
                                text(QStringLiteral("onboarding.empty.helper"))});
        return;
    }
    if (m_pageKind != PageKind::dashboard || !m_dashboard) {
        // The callbacks go by position as well: first the one for editing details, then the one
        // for the next action.
        m_dashboard = new StudioDashboard(m_store, {[this] { openDetailsSectionPicker(); },
                                                    [this](StudioDashboardNextAction a) { performNextAction(a); }},
                                          this);
        m_dashboard->column()->setFixedWidth(columnWidth(960));
        setPage(m_dashboard, PageKind::dashboard);
    }
    // Runs for a new dashboard as well as a kept one; a new one has nothing but blank labels until
    // this call.
    m_dashboard->refresh(dashboardSummary());
}

// Onboarding mode with identity content: the artist card and the figures.
QWidget* HomeView::buildArtistColumn()
{
    // Builds a new widget tree on each call and hands it to the caller inside its scroll area. The
    // contents are a picture of the store at this moment, so later changes need another build.
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("studio.artistColumn"));
    column->setFixedWidth(columnWidth(560));
    m_artistColumn = column;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(16);
    // Without identity content there is no card and there are no figures, only the prompt with a
    // button that opens the section picker.
    if (hasIdentityContent(m_store.snapshot().details)) {
        col->addWidget(buildArtistCard());
        col->addWidget(buildSummarySections());
    } else {
        // The text is one string with line breaks; it is split into lines, from which
        // startDetailsText makes the title and the paragraphs.
        const StartDetailsText start = startDetailsText(text(QStringLiteral("studio.start_details")).split(QLatin1Char('\n')));
        auto* empty = new DesktopDocumentEmptyState(start.title, start.paragraphs,
                                                    text(QStringLiteral("studio.add_artist_details")), column);
        empty->setObjectName(QStringLiteral("studio.artistEmptyState"));
        connect(empty, &DesktopDocumentEmptyState::actionClicked, this, &HomeView::openDetailsSectionPicker);
        col->addWidget(empty);
    }
    outer->addWidget(column, 0, Qt::AlignTop | Qt::AlignLeft);
    outer->addStretch(1);
    // The content moves into the scroll area here, after its layout is complete, as setUpScroll
    // expects.
    auto* scroll = makeScroll(content, this);
    scroll->setObjectName(QStringLiteral("studio.artistScroll"));
    return scroll;
}

QWidget* HomeView::buildArtistCard()
{
    const ArtistDetails& details = m_store.snapshot().details;
    // Created without a parent; buildArtistColumn's layout adopts the card when it is added there.
    auto* card = new BoxFrame(BoxStyle{AppPalette::Role::cardBackground, 1.0, AppPalette::Role::cardBorder, 1.0, 4});
    card->setObjectName(QStringLiteral("studio.artistCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    const QStringList parts = identityParts(details);
    // The first part becomes the large heading and the rest follow as smaller lines. With no parts
    // the card holds just the edit button, and with one part the inner block for the rest is not
    // made.
    if (!parts.isEmpty()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(0);
        auto* name = wrapped(makeLabel(parts.first(), 28, QFont::DemiBold, AppPalette::Role::textPrimary, card));
        name->setObjectName(QStringLiteral("studio.artistName"));
        block->addWidget(name);
        if (parts.size() > 1) {
            auto* rest = new QVBoxLayout;
            rest->setSpacing(4);
            for (const QString& part : parts.mid(1))
                rest->addWidget(wrapped(makeLabel(part, 16, QFont::Normal, AppPalette::Role::textSecondary, card)));
            block->addLayout(rest);
        }
        layout->addLayout(block);
    }
    HomeButton::Look look;
    look.box = BoxStyle{AppPalette::Role::secondaryButtonBackground, 1.0, AppPalette::Role::secondaryButtonBorder, 1.0, 8};
    look.ink = AppPalette::Role::secondaryButtonText;
    look.leadingSymbol = QStringLiteral("pencil");
    look.height = 34;
    // Complete and incomplete details differ only in the wording of the button; both lead to
    // editArtistDetails.
    auto* edit = new HomeButton(text(isArtistDetailsComplete(details) ? QStringLiteral("studio.edit_artist_details_complete")
                                                                      : QStringLiteral("studio.edit_artist_details_incomplete")),
                                look, card);
    edit->setObjectName(QStringLiteral("studio.artistCard.edit"));
    connect(edit, &QAbstractButton::clicked, this, &HomeView::editArtistDetails);
    layout->addSpacing(12);
    layout->addWidget(edit, 0, Qt::AlignLeft);
    return card;
}

namespace {

// Adaptive columns between `minimum` and `maximum` wide, leading-aligned.
class CardGrid : public QWidget {
public:
    CardGrid(int minimum, int maximum, int spacing, QWidget* parent)
        : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_spacing(spacing)
    {
        // The fixed vertical policy together with height-for-width lets the parent layout ask for
        // the height at a given width and then keep to it.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // The grid becomes the card's Qt parent and so its owner. Nothing is placed here; cards get
    // their positions in the next resizeEvent, so add them before the grid is shown.
    void addCard(QWidget* card)
    {
        card->setParent(this);
        m_cards.append(card);
    }
    bool hasHeightForWidth() const override { return true; }
    // Only measures: with apply false, place moves no card.
    int heightForWidth(int w) const override { return place(w, false); }
    // Asks for the width of one column, but takes the height at the present width, counting at
    // least that one column.
    QSize sizeHint() const override { return {m_minimum, heightForWidth(std::max(width(), m_minimum))}; }

protected:
    // The grid takes the height its rows need at its width.
    void resizeEvent(QResizeEvent*) override
    {
        // Fixing the height causes a second resize event at the same width. That one computes the
        // same height and stops at the comparison, so the two do not call each other endlessly.
        const int h = place(width(), true);
        if (h != height())
            setFixedHeight(h);
    }

private:
    // One walk over the rows serves both measuring and placing, so the reported height and the
    // real positions cannot drift apart. The method is const although it can move the cards,
    // because it changes only the widgets pointed to.
    int place(int w, bool apply) const
    {
        // With 190, 300 and 14 as in the summary sections, a width of 500 gives 514 / 204 = 2
        // columns of (500 - 14) / 2 = 243, the second at x = 257. A width of 330 gives 1 column,
        // held to 300, with 30 left free on the right. Below the minimum there is still one
        // column, as narrow as the grid.
        const int columns = std::max(1, (w + m_spacing) / (m_minimum + m_spacing));
        const int cw = std::min(m_maximum, (w - (columns - 1) * m_spacing) / columns);
        int y = 0;
        for (int start = 0; start < m_cards.size(); start += columns) {
            int rowHeight = 0;
            for (int c = 0; c < columns && start + c < m_cards.size(); ++c) {
                QWidget* card = m_cards.at(start + c);
                // A card whose height depends on its width is asked for the height at the real
                // column width; its size hint would assume some other width.
                rowHeight = std::max(rowHeight, card->hasHeightForWidth() ? card->heightForWidth(cw) : card->sizeHint().height());
            }
            // A second loop, because each card gets the height of the tallest in its row, which is
            // known only after the first.
            if (apply) {
                for (int c = 0; c < columns && start + c < m_cards.size(); ++c)
                    m_cards.at(start + c)->setGeometry(c * (cw + m_spacing), y, cw, rowHeight);
            }
            y += rowHeight + m_spacing;
        }
        // Takes off the spacing counted after the last row: two rows of 100 add up to 228 and give
        // 214. An empty grid would come to -14, so the result is held at 0.
        return std::max(0, y - m_spacing);
    }
    int m_minimum, m_maximum, m_spacing;
    QList<QWidget*> m_cards;
};

// One figure with its title and helper. The object name of the card carries its id, while the
// labels inside have the same names in each card, so look them up within a card and not in the
// whole page.
QWidget* summaryCardView(const StudioSummaryCard& card, QWidget* parent)
{
    auto* view = new BoxFrame(BoxStyle{AppPalette::Role::cardBackground, 1.0, AppPalette::Role::cardBorder, 1.0, 4}, parent);
    view->setObjectName(QStringLiteral("studio.summary.") + card.id);
    view->setMinimumHeight(92);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(5);
    auto* count = makeLabel(QString::number(card.count), 24, QFont::DemiBold, AppPalette::Role::textPrimary, view);
    count->setObjectName(QStringLiteral("count"));
    layout->addWidget(count);
    auto* title = makeLabel(card.title, 16, QFont::DemiBold, AppPalette::Role::textPrimary, view);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    auto* helper = twoLineLabel(card.helper, 13, AppPalette::Role::textSecondary, view);
    helper->setObjectName(QStringLiteral("helper"));
    layout->addWidget(helper);
    // Keeps the texts at the top when a taller neighbour stretches the card.
    layout->addStretch(1);
    return view;
}

}  // namespace

// The figures are computed once, during the build, and do not change afterwards; a later state of
// the store needs a new call. The box has no parent until the caller's layout takes it.
QWidget* HomeView::buildSummarySections()
{
    const QString language = m_store.currentUILanguage();
    // Taken from m_now and not directly from the system clock, so the figures follow whatever time
    // source the view was given.
    const Instant now = m_now();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("studio.summarySections"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Captures by reference, which holds because the lambda is used only inside this method. A
    // section without cards is left out altogether, so no heading stands over an empty grid.
    auto section = [&](const QString& id, const QString& titleKey, const QList<StudioSummaryCard>& cards) {
        if (cards.isEmpty())
            return;
        auto* sectionBox = new QWidget(box);
        sectionBox->setObjectName(id);
        auto* s = new QVBoxLayout(sectionBox);
        s->setContentsMargins(0, 4, 0, 0);
        s->setSpacing(14);
        s->addWidget(makeLabel(text(titleKey).toUpper(), 12, QFont::DemiBold, AppPalette::Role::textSecondary, sectionBox));
        // The grid is the parent of its cards from the start, so addCard has only to list them.
        auto* grid = new CardGrid(190, 300, 14, sectionBox);
        for (const StudioSummaryCard& card : cards)
            grid->addCard(summaryCardView(card, grid));
        s->addWidget(grid);
        layout->addWidget(sectionBox);
    };
    // The current project comes first and the library second; the order of these two calls is the
    // order on the page.
    section(QStringLiteral("studio.kpi.currentProject"), QStringLiteral("studio.kpi.current_project"),
            currentProjectSummaryCards(m_store.snapshot(), m_store.project().createdAt, now, language));
    section(QStringLiteral("studio.kpi.library"), QStringLiteral("studio.kpi.library"),
            librarySummaryCards(m_store.libraryStatistics(), language));
    return box;
}

}  // namespace quorvane
