// The studio's dashboard (or the welcome screen in onboarding mode), the artist column and
// card, and the summary cards.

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

QScrollArea* makeScroll(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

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
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A row of a documents card: mark, title, space, status; one accessible element.
QWidget* documentRow(const QString& id, bool complete, const QString& title, const QString& status, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(id);
    row->setMinimumHeight(42);
    row->setAccessibleName(title + QStringLiteral(", ") + status);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* mark = complete ? new SymbolView(QStringLiteral("checkmark.circle.fill"), AppPalette::Role::success, 17, row)
                          : new SymbolView(QStringLiteral("circle"), AppPalette::Role::textSecondary, 17, row);
    mark->setObjectName(id + QStringLiteral(".mark"));
    layout->addWidget(mark);
    auto* titleLabel = makeLabel(title, 16, QFont::Medium, AppPalette::Role::textPrimary, row);
    titleLabel->setObjectName(id + QStringLiteral(".title"));
    layout->addWidget(titleLabel);
    layout->addStretch(1);
    layout->addSpacing(12);
    auto* statusLabel = makeLabel(status, 13, QFont::Normal, AppPalette::Role::textSecondary, row);
    statusLabel->setObjectName(id + QStringLiteral(".status"));
    layout->addWidget(statusLabel);
    return row;
}

}  // namespace

// The dashboard (studio mode) or the welcome screen (onboarding mode).
QWidget* HomeView::buildDashboard()
{
    if (m_onboardingMode) {
        OnboardingEmptyStateView::Config config;
        config.isLargeLayout = onboardingIsLargeLayout(width());
        config.kicker = text(QStringLiteral("onboarding.empty.kicker"));
        config.headline = text(QStringLiteral("onboarding.empty.headline"));
        config.subline = text(QStringLiteral("onboarding.empty.subline"));
        config.cta = text(QStringLiteral("onboarding.empty.cta"));
        config.skip = text(QStringLiteral("onboarding.empty.skip"));
        config.helper = text(QStringLiteral("onboarding.empty.helper"));
        config.forceFinalState = m_showDetailsWizard;
        config.onAddDetails = [this] { addDetails(); };
        config.onSkip = [this] { skipOnboarding(); };
        auto* view = new OnboardingEmptyStateView(config, this);
        m_emptyState = view;
        return view;
    }
    const StudioDashboardSummary summary = dashboardSummary();
    const ArtistDetails& details = m_store.snapshot().details;
    const QString language = m_store.currentUILanguage();

    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 20, 0, 28);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("studio.dashboard"));
    column->setFixedWidth(columnWidth(960));
    outer->addWidget(column, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addStretch(1);
    m_dashboardColumn = column;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 0, 20, 0);
    col->setSpacing(28);

    // Identity card.
    auto* identity = new QWidget(column);
    identity->setObjectName(QStringLiteral("studio.dashboard.identity"));
    auto* idLayout = new QVBoxLayout(identity);
    idLayout->setContentsMargins(0, 0, 0, 0);
    idLayout->setSpacing(12);
    idLayout->addWidget(makeLabel(text(QStringLiteral("studio.dashboard.identity")).toUpper(), 12, QFont::DemiBold,
                                  AppPalette::Role::textSecondary, identity));
    auto* name = wrapped(makeLabel(identityTitle(details, language), 28, QFont::DemiBold, AppPalette::Role::textPrimary,
                                   identity));
    name->setObjectName(QStringLiteral("studio.artistName"));
    idLayout->addWidget(name);
    const QStringList parts = identityParts(details);
    QStringList detailParts = parts;
    if (!details.displayName().trimmed().isEmpty())
        detailParts.removeFirst();
    if (!detailParts.isEmpty()) {
        auto* line = twoLineLabel(detailParts.join(QStringLiteral(" \u00B7 ")), 16, AppPalette::Role::textSecondary,
                                  identity);
        line->setObjectName(QStringLiteral("studio.dashboard.identityDetails"));
        idLayout->addWidget(line);
    }
    HomeButton::Look bordered;
    bordered.box = BoxStyle{AppPalette::Role::secondaryButtonBackground, 1.0, AppPalette::Role::secondaryButtonBorder,
                            1.0, 8};
    bordered.ink = AppPalette::Role::secondaryButtonText;
    bordered.leadingSymbol = QStringLiteral("pencil");
    bordered.height = 34;
    bordered.bounce = false;
    auto* profile = new HomeButton(text(summary.nextAction == StudioDashboardNextAction::addIdentity
                                            ? QStringLiteral("studio.add_artist_details")
                                            : QStringLiteral("studio.edit_artist_details")),
                                   bordered, identity);
    profile->setObjectName(QStringLiteral("studio.dashboard.identityAction"));
    connect(profile, &QAbstractButton::clicked, this, &HomeView::openDetailsSectionPicker);
    idLayout->addWidget(profile, 0, Qt::AlignLeft);
    col->addWidget(identity);
    col->addWidget(makeDivider(column));

    // Readiness card.
    auto* readiness = new QWidget(column);
    readiness->setObjectName(QStringLiteral("studio.dashboard.readiness"));
    auto* rLayout = new QVBoxLayout(readiness);
    rLayout->setContentsMargins(0, 0, 0, 0);
    rLayout->setSpacing(10);
    rLayout->addWidget(makeLabel(text(QStringLiteral("studio.dashboard.readiness")), 18, QFont::DemiBold,
                                 AppPalette::Role::textPrimary, readiness));
    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    const bool ready = summary.readiness == StudioDashboardReadiness::ready;
    auto* mark = ready ? new SymbolView(QStringLiteral("checkmark.circle.fill"), AppPalette::Role::success, 18, readiness)
                       : new SymbolView(QStringLiteral("circle.dotted"), AppPalette::Role::accent, 18, readiness);
    mark->setObjectName(QStringLiteral("studio.dashboard.readiness.mark"));
    status->addWidget(mark);
    const QString stateKey = summary.readiness == StudioDashboardReadiness::empty ? QStringLiteral("studio.dashboard.state.empty")
                             : ready ? QStringLiteral("studio.dashboard.state.ready")
                                     : QStringLiteral("studio.dashboard.state.partial");
    auto* stateLabel = makeLabel(text(stateKey), 16, QFont::DemiBold, AppPalette::Role::textPrimary, readiness);
    stateLabel->setObjectName(QStringLiteral("studio.dashboard.readiness.state"));
    status->addWidget(stateLabel);
    status->addStretch(1);
    status->addSpacing(12);
    auto* progress = makeLabel(text(QStringLiteral("studio.dashboard.progress"), {summary.completedCount, 5}), 13,
                               QFont::Normal, AppPalette::Role::textSecondary, readiness);
    progress->setObjectName(QStringLiteral("studio.dashboard.readiness.progress"));
    status->addWidget(progress);
    rLayout->addLayout(status);
    if (summary.artworkLimitReached && m_store.artworkLimit()) {
        auto* pill = new BoxFrame(BoxStyle{AppPalette::Role::warningBackground, 1.0, AppPalette::Role::warningBorder,
                                           1.0, 0, true},
                                  readiness);
        pill->setObjectName(QStringLiteral("studio.dashboard.artworkLimit"));
        auto* pillLayout = new QHBoxLayout(pill);
        pillLayout->setContentsMargins(9, 5, 9, 5);
        auto* pillText = makeLabel(text(QStringLiteral("works.limit_reached"), {*m_store.artworkLimit()}), 13,
                                   QFont::DemiBold, AppPalette::Role::warning, pill);
        pillLayout->addWidget(pillText);
        pill->setAccessibleName(pillText->text());
        rLayout->addWidget(pill, 0, Qt::AlignLeft);
    }
    col->addWidget(readiness);

    // Next-action card: one button in a framed area.
    auto* nextFrame = new BoxFrame(BoxStyle{AppPalette::Role::surfaceMuted, 1.0, AppPalette::Role::border, 1.0, 0},
                                   column);
    auto* nextOuter = new QVBoxLayout(nextFrame);
    nextOuter->setContentsMargins(16, 16, 16, 16);
    HomeButton::Look plainCard;
    plainCard.height = 0;
    plainCard.bounce = false;
    plainCard.stretch = true;
    const QString buttonText = text(nextActionTextKey(summary.nextAction, QStringLiteral(".button")));
    auto* next = new HomeButton(buttonText, plainCard, nextFrame);
    next->setObjectName(QStringLiteral("studio.dashboard.nextAction.button"));
    next->setAccessibleName(buttonText);
    auto* nLayout = new QVBoxLayout(next);
    nLayout->setContentsMargins(0, 0, 0, 0);
    nLayout->setSpacing(10);
    nLayout->addWidget(makeLabel(text(QStringLiteral("studio.dashboard.next_action")).toUpper(), 12, QFont::DemiBold,
                                 AppPalette::Role::textSecondary, next));
    auto* nextTitle = wrapped(makeLabel(text(nextActionTextKey(summary.nextAction, QStringLiteral(".title"))), 18,
                                        QFont::DemiBold, AppPalette::Role::textPrimary, next));
    nextTitle->setObjectName(QStringLiteral("studio.dashboard.nextAction.title"));
    nLayout->addWidget(nextTitle);
    nLayout->addWidget(wrapped(makeLabel(text(nextActionTextKey(summary.nextAction, QStringLiteral(".helper"))), 13,
                                         QFont::Normal, AppPalette::Role::textSecondary, next)));
    auto* actionRow = new QHBoxLayout;
    actionRow->setSpacing(6);
    actionRow->addWidget(makeLabel(buttonText, 17, QFont::DemiBold, AppPalette::Role::accent, next));
    actionRow->addWidget(new SymbolView(QStringLiteral("arrow.right"), AppPalette::Role::accent, 15, next));
    actionRow->addStretch(1);
    nLayout->addLayout(actionRow);
    const StudioDashboardNextAction action = summary.nextAction;
    connect(next, &QAbstractButton::clicked, this, [this, action] { performNextAction(action); });
    nextOuter->addWidget(next);
    col->addWidget(nextFrame);
    col->addWidget(makeDivider(column));

    // Documents card.
    auto* documents = new QWidget(column);
    documents->setObjectName(QStringLiteral("studio.dashboard.documents"));
    auto* dLayout = new QVBoxLayout(documents);
    dLayout->setContentsMargins(0, 0, 0, 0);
    dLayout->setSpacing(0);
    dLayout->addWidget(makeLabel(text(QStringLiteral("studio.dashboard.documents")), 18, QFont::DemiBold,
                                 AppPalette::Role::textPrimary, documents));
    dLayout->addSpacing(8);
    auto status3 = [this](bool complete) {
        return text(complete ? QStringLiteral("studio.dashboard.status.complete") : QStringLiteral("studio.dashboard.status.todo"));
    };
    dLayout->addWidget(documentRow(QStringLiteral("studio.dashboard.document.artworks"), summary.completeArtworks > 0,
                                   summaryLabel(QStringLiteral("artworks"), summary.totalArtworks, language),
                                   text(QStringLiteral("studio.dashboard.artworks_progress"),
                                        {summary.totalArtworks, summary.completeArtworks}),
                                   documents));
    dLayout->addWidget(makeDivider(documents));
    dLayout->addWidget(documentRow(QStringLiteral("studio.dashboard.document.bio"), summary.hasBiography,
                                   text(QStringLiteral("screen.bio")), status3(summary.hasBiography), documents));
    dLayout->addWidget(makeDivider(documents));
    dLayout->addWidget(documentRow(QStringLiteral("studio.dashboard.document.statement"), summary.statementCount > 0,
                                   summaryLabel(QStringLiteral("statement"), summary.statementCount, language),
                                   status3(summary.statementCount > 0), documents));
    dLayout->addWidget(makeDivider(documents));
    dLayout->addWidget(documentRow(QStringLiteral("studio.dashboard.document.cv"), summary.hasCV,
                                   text(QStringLiteral("screen.cv")), status3(summary.hasCV), documents));
    col->addWidget(documents);

    auto* scroll = makeScroll(content, this);
    scroll->setObjectName(QStringLiteral("studio.dashboard.scroll"));
    return scroll;
}

// Onboarding mode with identity content: the artist card and the figures.
QWidget* HomeView::buildArtistColumn()
{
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
    if (hasIdentityContent(m_store.snapshot().details)) {
        col->addWidget(buildArtistCard());
        col->addWidget(buildSummarySections());
    } else {
        const StartDetailsText start = startDetailsText(text(QStringLiteral("studio.start_details")).split(QLatin1Char('\n')));
        auto* empty = new DesktopDocumentEmptyState(start.title, start.paragraphs,
                                                    text(QStringLiteral("studio.add_artist_details")), column);
        empty->setObjectName(QStringLiteral("studio.artistEmptyState"));
        connect(empty, &DesktopDocumentEmptyState::actionClicked, this, &HomeView::openDetailsSectionPicker);
        col->addWidget(empty);
    }
    outer->addWidget(column, 0, Qt::AlignTop | Qt::AlignLeft);
    outer->addStretch(1);
    auto* scroll = makeScroll(content, this);
    scroll->setObjectName(QStringLiteral("studio.artistScroll"));
    return scroll;
}

QWidget* HomeView::buildArtistCard()
{
    const ArtistDetails& details = m_store.snapshot().details;
    auto* card = new BoxFrame(BoxStyle{AppPalette::Role::cardBackground, 1.0, AppPalette::Role::cardBorder, 1.0, 4});
    card->setObjectName(QStringLiteral("studio.artistCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    const QStringList parts = identityParts(details);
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
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void addCard(QWidget* card)
    {
        card->setParent(this);
        m_cards.append(card);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return place(w, false); }
    QSize sizeHint() const override { return {m_minimum, heightForWidth(std::max(width(), m_minimum))}; }

protected:
    // The grid takes the height its rows need at its width.
    void resizeEvent(QResizeEvent*) override
    {
        const int h = place(width(), true);
        if (h != height())
            setFixedHeight(h);
    }

private:
    int place(int w, bool apply) const
    {
        const int columns = std::max(1, (w + m_spacing) / (m_minimum + m_spacing));
        const int cw = std::min(m_maximum, (w - (columns - 1) * m_spacing) / columns);
        int y = 0;
        for (int start = 0; start < m_cards.size(); start += columns) {
            int rowHeight = 0;
            for (int c = 0; c < columns && start + c < m_cards.size(); ++c) {
                QWidget* card = m_cards.at(start + c);
                rowHeight = std::max(rowHeight, card->hasHeightForWidth() ? card->heightForWidth(cw) : card->sizeHint().height());
            }
            if (apply) {
                for (int c = 0; c < columns && start + c < m_cards.size(); ++c)
                    m_cards.at(start + c)->setGeometry(c * (cw + m_spacing), y, cw, rowHeight);
            }
            y += rowHeight + m_spacing;
        }
        return std::max(0, y - m_spacing);
    }
    int m_minimum, m_maximum, m_spacing;
    QList<QWidget*> m_cards;
};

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
    layout->addStretch(1);
    return view;
}

}  // namespace

QWidget* HomeView::buildSummarySections()
{
    const QString language = m_store.currentUILanguage();
    const Instant now = m_now();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("studio.summarySections"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto section = [&](const QString& id, const QString& titleKey, const QList<StudioSummaryCard>& cards) {
        if (cards.isEmpty())
            return;
        auto* sectionBox = new QWidget(box);
        sectionBox->setObjectName(id);
        auto* s = new QVBoxLayout(sectionBox);
        s->setContentsMargins(0, 4, 0, 0);
        s->setSpacing(14);
        s->addWidget(makeLabel(text(titleKey).toUpper(), 12, QFont::DemiBold, AppPalette::Role::textSecondary, sectionBox));
        auto* grid = new CardGrid(190, 300, 14, sectionBox);
        for (const StudioSummaryCard& card : cards)
            grid->addCard(summaryCardView(card, grid));
        s->addWidget(grid);
        layout->addWidget(sectionBox);
    };
    section(QStringLiteral("studio.kpi.currentProject"), QStringLiteral("studio.kpi.current_project"),
            currentProjectSummaryCards(m_store.snapshot(), m_store.project().createdAt, now, language));
    section(QStringLiteral("studio.kpi.library"), QStringLiteral("studio.kpi.library"),
            librarySummaryCards(m_store.libraryStatistics(), language));
    return box;
}

}  // namespace quorvane
