// The studio's pure side: the dashboard judgement, the details vocabulary, the figures'
// dates, the first-run rules and the onboarding animation at fixed times.

#include "ui/home/HomeModel.h"

#include "model/LocalizedStrings.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Checks the functions behind the home screen by calling them with hand-built values and comparing
// the results; no widget or store is opened. The helpers here build studio snapshots, which feed
// the dashboard judgement and the summary cards. The details tests go from string values keyed by
// field id to fields, wizard steps and display text. Dates take the current time as an argument
// and the animation takes a time in seconds, so results do not depend on when the tests run. The
// tests share no state, so their order does not matter.
Artwork artwork()
{
    Artwork a;
    a.id = QUuid::createUuid().toString();
    return a;
}

// Takes the snapshot by value, so the caller's own stays as it was and one base can serve many
// table rows. Added artworks get an id of their own and are otherwise default; with n at 0 the
// snapshot comes back unchanged.
StudioSnapshot withArtworks(StudioSnapshot s, int n)
{
    for (int i = 0; i < n; ++i)
        s.artworks.images.append(artwork());
    return s;
}

TEST(DashboardSummary, TableOfProjects)
{
    using R = StudioDashboardReadiness;
    using A = StudioDashboardNextAction;
    StudioSnapshot named;
    named.details.firstName = QStringLiteral("Ada");
    StudioSnapshot full = withArtworks(named, 2);
    full.biography = QStringLiteral("Bio");
    full.statement = QStringLiteral("Statement");
    full.cv.education.append(CVEntry{});
    // The project statement counts in statementCount and lifts readiness from empty to partial,
    // yet it fills none of the five parts, so completedCount stays 0.
    StudioSnapshot onlyProjectStatement;
    onlyProjectStatement.projectStatement = QStringLiteral("P");
    // A default entry without text already fills the CV part, so this row expects a completedCount
    // of 1.
    StudioSnapshot onlyCV;
    onlyCV.cv.press.append(CVEntry{});
    // Spaces and line breaks alone count as nothing written, so the result equals that of the
    // default snapshot.
    StudioSnapshot blankNames;
    blankNames.details.firstName = QStringLiteral("  \n ");
    blankNames.biography = QStringLiteral("\n\n");
    // Four of the five parts are filled, which leaves adding artworks as the next step.
    StudioSnapshot noArtworks = named;
    noArtworks.biography = QStringLiteral("b");
    noArtworks.statement = QStringLiteral("s");
    noArtworks.cv.education.append(CVEntry{});

    struct Case {
        const char* name;
        StudioSnapshot snapshot;
        // The number of finished artworks is handed in beside the snapshot, not derived from it,
        // so it can disagree with the artwork list.
        qint64 complete;
        // nullopt means no limit: the row with 500 artworks does not report the limit as reached.
        std::optional<qint64> limit;
        R readiness;
        // The next step follows a fixed order: identity, adding artworks, completing one, then the
        // biography. Export comes up once the five parts are filled.
        A next;
        qint64 completed, completeArtworks, incomplete, statements;
        bool limitReached;
    };
    // The count is held between 0 and the number of artworks: with two artworks, -2 becomes 0
    // complete and 2 incomplete, and 9 becomes 2 and 0. One complete artwork fills the artworks
    // part, so 1 of 15 moves on to the biography with 14 still incomplete. The limit is reached at
    // equality: 15 artworks report it, 14 do not.
    const QList<Case> cases{
        {"default", StudioSnapshot{}, 0, 15, R::empty, A::addIdentity, 0, 0, 0, 0, false},
        {"project statement only", onlyProjectStatement, 0, 15, R::partial, A::addIdentity, 0, 0, 0, 1, false},
        {"one empty CV entry", onlyCV, 0, 15, R::partial, A::addIdentity, 1, 0, 0, 0, false},
        {"blank names and bio", blankNames, 0, 15, R::empty, A::addIdentity, 0, 0, 0, 0, false},
        {"three incomplete", withArtworks(named, 3), 0, 15, R::partial, A::completeArtworks, 1, 0, 3, 0, false},
        {"no artworks, rest written", noArtworks, 0, 15, R::partial, A::addArtworks, 4, 0, 0, 1, false},
        {"negative count", withArtworks(named, 2), -2, 15, R::partial, A::completeArtworks, 1, 0, 2, 0, false},
        {"count too large", withArtworks(named, 2), 9, 15, R::partial, A::addBiography, 2, 2, 0, 0, false},
        {"all five", full, 2, 15, R::ready, A::exportPortfolio, 5, 2, 0, 1, false},
        {"15 of 15", withArtworks(named, 15), 1, 15, R::partial, A::addBiography, 2, 1, 14, 0, true},
        {"14 of 15", withArtworks(named, 14), 1, 15, R::partial, A::addBiography, 2, 1, 13, 0, false},
        {"catalogue of 500", withArtworks(named, 500), 1, std::nullopt, R::partial, A::addBiography, 2, 1, 499, 0, false},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the expectations below are shared by the whole
        // table.
        SCOPED_TRACE(c.name);
        const StudioDashboardSummary s = HomeViewModel::dashboardSummary(c.snapshot, c.complete, c.limit);
        EXPECT_EQ(s.readiness, c.readiness);
        EXPECT_EQ(s.nextAction, c.next);
        EXPECT_EQ(s.completedCount, c.completed);
        EXPECT_EQ(s.completeArtworks, c.completeArtworks);
        EXPECT_EQ(s.incompleteArtworks, c.incomplete);
        EXPECT_EQ(s.statementCount, c.statements);
        EXPECT_EQ(s.artworkLimitReached, c.limitReached);
    }
}

TEST(DetailsVocabulary, CompletionApplyAndContent)
{
    // The input is brought to the full set of 14 keys: an unknown key is dropped, a missing one is
    // filled in, and a given value is kept even when empty. So an explicit empty nameDisplayMode
    // stays empty, while an absent one becomes "legal".
    const DetailsValues completed = completedDetailsValues({{QStringLiteral("nameDisplayMode"), QString()},
                                                            {QStringLiteral("bogus"), QStringLiteral("x")}});
    EXPECT_EQ(completed.size(), 14);
    EXPECT_EQ(completed.value(QStringLiteral("nameDisplayMode")), QString());
    EXPECT_FALSE(completed.contains(QStringLiteral("bogus")));
    EXPECT_EQ(completedDetailsValues({}).value(QStringLiteral("nameDisplayMode")), QStringLiteral("legal"));

    ArtistDetails d;
    d.firstName = QStringLiteral("Ada");
    d.birthYear = QStringLiteral("1989");
    d.email = QStringLiteral("a@b.c");
    // Three set fields still give 14 entries, so unset fields are present too.
    EXPECT_EQ(detailsValues(d).size(), 14);

    // The display mode does not count as content. It has a default, so counting it would make an
    // untouched identity section look filled.
    EXPECT_FALSE(sectionHasContent(ProfileSection::identity, {{QStringLiteral("nameDisplayMode"), QStringLiteral("both")}}));
    EXPECT_FALSE(sectionHasContent(ProfileSection::identity, {{QStringLiteral("firstName"), QStringLiteral("   ")}}));
    EXPECT_TRUE(sectionHasContent(ProfileSection::identity, {{QStringLiteral("firstName"), QStringLiteral("A")}}));
    EXPECT_TRUE(sectionHasContent(ProfileSection::contact, {{QStringLiteral("phone"), QStringLiteral("+1")}}));

    // Identity is the first section and the postal address the last; both ends give nullopt
    // instead of wrapping round.
    EXPECT_EQ(previousProfileSection(ProfileSection::identity), std::nullopt);
    EXPECT_EQ(nextProfileSection(ProfileSection::contact), ProfileSection::postalAddress);
    EXPECT_EQ(nextProfileSection(ProfileSection::postalAddress), std::nullopt);
    EXPECT_EQ(profileSectionFromRaw(QStringLiteral("birthDetails")), ProfileSection::birthDetails);
    // Raw names match by exact case, so a capital letter finds nothing.
    EXPECT_EQ(profileSectionFromRaw(QStringLiteral("Contact")), std::nullopt);
}

TEST(DetailsVocabulary, CatalogueAcrossLanguages)
{
    const auto en = detailsFields(ProfileSection::contact, QStringLiteral("en"));
    const auto fr = detailsFields(ProfileSection::contact, QStringLiteral("fr"));
    // ASSERT ends the test on a wrong size, since the at() calls below need indexes 0 to 2.
    ASSERT_EQ(en.size(), 3);
    EXPECT_EQ(en.at(0).keyboard, WizardKeyboard::emailAddress);
    EXPECT_EQ(en.at(1).keyboard, WizardKeyboard::emailAddress);  // the website too
    EXPECT_EQ(en.at(2).keyboard, WizardKeyboard::phonePad);
    EXPECT_EQ(en.at(2).placeholder, QStringLiteral("+33 ..."));
    EXPECT_EQ(fr.at(2).placeholder, QStringLiteral("+33 ..."));
    // Labels are translated but ids are not: values are looked up by field id, so it has to stay
    // the same when the language changes.
    EXPECT_NE(en.at(0).label, fr.at(0).label);
    EXPECT_EQ(en.at(0).id, fr.at(0).id);
    EXPECT_EQ(detailsFields(ProfileSection::birthDetails, QStringLiteral("en")).at(0).keyboard, WizardKeyboard::numberPad);

    // Equal lists for one language; an option title changes equality and hash.
    auto identity = detailsFields(ProfileSection::identity, QStringLiteral("en"));
    EXPECT_EQ(identity, detailsFields(ProfileSection::identity, QStringLiteral("en")));
    DetailsEditorField mode = identity.at(3);
    DetailsEditorField changed = mode;
    changed.options[1].title = QStringLiteral("Pseudonym");
    EXPECT_FALSE(mode == changed);
    // Unequal values may share a hash in general; this pair shows that an option title takes part
    // in it.
    EXPECT_NE(qHash(mode), qHash(changed));

    const auto steps = identityWizardSteps(QStringLiteral("en"));
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps.at(3).kind.type, WizardFieldKind::Type::options);
    EXPECT_TRUE(steps.at(3).help.has_value());
    EXPECT_FALSE(steps.at(0).help.has_value());
    EXPECT_EQ(steps.at(0).multilineMinHeight, 180);
    // These 4 postal and 3 birth steps, with the 4 identity steps and 3 contact fields above, add
    // up to the 14 values counted in the first details test.
    EXPECT_EQ(postalAddressWizardSteps(QStringLiteral("en")).size(), 4);
    EXPECT_EQ(birthDetailsWizardSteps(QStringLiteral("en")).size(), 3);
}

TEST(DetailsVocabulary, DisplayText)
{
    const auto fields = detailsFields(ProfileSection::identity, QStringLiteral("en"));
    const DetailsEditorField& first = fields.at(0);
    const DetailsEditorField& mode = fields.at(3);
    DetailsEditorField bare = first;
    bare.placeholder.clear();
    // A value of nothing but white space gives way to the placeholder, in line with
    // detailsValueIsEmpty below.
    EXPECT_EQ(detailsDisplayText(first, {{QStringLiteral("firstName"), QStringLiteral(" \n ")}}), first.placeholder);
    EXPECT_TRUE(detailsValueIsEmpty(first, {{QStringLiteral("firstName"), QStringLiteral(" \n ")}}));
    // With neither a value nor a placeholder, an em dash keeps the text from being blank.
    EXPECT_EQ(detailsDisplayText(bare, {}), QStringLiteral("\u2014"));
    EXPECT_EQ(detailsDisplayText(first, {{QStringLiteral("firstName"), QStringLiteral("  Ada ")}}), QStringLiteral("Ada"));
    // An options field shows the translated title of the stored raw value. A raw value that
    // matches no option, such as " odd ", is shown trimmed instead of being dropped.
    EXPECT_EQ(detailsDisplayText(mode, {{QStringLiteral("nameDisplayMode"), QStringLiteral("artist")}}),
              localizedString(QStringLiteral("home.details.name_mode.artist"), QStringLiteral("en")));
    EXPECT_EQ(detailsDisplayText(mode, {{QStringLiteral("nameDisplayMode"), QStringLiteral(" odd ")}}), QStringLiteral("odd"));
}

TEST(IdentityLines, PartsAndCompleteness)
{
    ArtistDetails d;
    d.currentCity = QStringLiteral(" Paris ");
    EXPECT_TRUE(identityParts(d).isEmpty());  // a city without a country
    d.country = QStringLiteral("France\n");
    d.email = QStringLiteral(" a@b.c ");
    // City and country join into one part once both are present, after trimming: " Paris " and
    // "France\n" give "Paris, France". The email follows as a part of its own.
    EXPECT_EQ(identityParts(d), (QStringList{QStringLiteral("Paris, France"), QStringLiteral("a@b.c")}));
    // The title needs a name; a place and an email do not stand in for one.
    EXPECT_EQ(identityTitle(d, QStringLiteral("en")), QStringLiteral("Artist identity not added"));
    EXPECT_FALSE(isArtistDetailsComplete(d));
    d.firstName = QStringLiteral("Ada");
    d.website = QStringLiteral("ada.example");
    EXPECT_EQ(identityParts(d).first(), QStringLiteral("Ada"));
    EXPECT_TRUE(isArtistDetailsComplete(d));
    // Blanking the website alone undoes completeness, so white space does not satisfy a required
    // field.
    d.website = QStringLiteral("  ");
    EXPECT_FALSE(isArtistDetailsComplete(d));

    // A value stored with a line break or a tab shows on one line.
    for (const QString& c : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\v"), QStringLiteral("\f"),
                             QStringLiteral("\u0085"), QStringLiteral("\u2028"), QStringLiteral("\u2029"),
                             QStringLiteral("\t")}) {
        ArtistDetails stored;
        // The separator sits inside the name and city, at the end of the country and at the start
        // of the website. Inside, it turns into one space, even when it is a carriage return and
        // line feed together; at the edges it is trimmed off.
        stored.firstName = QStringLiteral("Ada") + c + QStringLiteral("Maria");
        stored.currentCity = QStringLiteral("Saint") + c + QStringLiteral("Etienne");
        stored.country = QStringLiteral("France") + c;
        // A break inside the email also becomes a space rather than vanishing, hence the expected
        // "ada@ b.c".
        stored.email = QStringLiteral("ada@") + c + QStringLiteral("b.c");
        stored.website = c + QStringLiteral("ada.example");
        const QStringList parts = identityParts(stored);
        EXPECT_EQ(parts, (QStringList{QStringLiteral("Ada Maria"), QStringLiteral("Saint Etienne, France"),
                                      QStringLiteral("ada@ b.c"), QStringLiteral("ada.example")}))
            << qPrintable(parts.join(QLatin1Char('|')));
        EXPECT_EQ(identityTitle(stored, QStringLiteral("en")), QStringLiteral("Ada Maria"));
    }

    // Zero takes the plural, as 2 does; 1 takes the singular.
    EXPECT_EQ(summaryLabel(QStringLiteral("artworks"), 0, QStringLiteral("en")), QStringLiteral("Artworks"));
    EXPECT_EQ(summaryLabel(QStringLiteral("artworks"), 1, QStringLiteral("en")), QStringLiteral("Artwork"));
    EXPECT_EQ(summaryLabel(QStringLiteral("statement"), 2, QStringLiteral("en")), QStringLiteral("Statements"));

    const StartDetailsText one = startDetailsText({QStringLiteral("T")});
    EXPECT_TRUE(one.paragraphs.isEmpty());
    EXPECT_EQ(startDetailsText({QStringLiteral("T"), QStringLiteral("a")}).paragraphs, QStringList{QStringLiteral("a")});
    // The first string is left out of the paragraphs, the second is a paragraph by itself, and the
    // rest join into one with line breaks: T, a, b, c gives "a" and "b\nc".
    const StartDetailsText four = startDetailsText({QStringLiteral("T"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(four.paragraphs, (QStringList{QStringLiteral("a"), QStringLiteral("b\nc")}));
}

TEST(SummaryFigures, RelativeDatesOnAFixedClock)
{
    const Instant now = Instant::fromSecondsSince1970(1'700'000'000);
    // Offsets are worked out in secondsSinceReference because the Instant constructor takes that
    // count, not seconds since 1970.
    const Instant created(now.secondsSinceReference() - 3 * 3600);
    // Exactly 24 hours back reads "yesterday", not a number of hours.
    const Instant project(now.secondsSinceReference() - 86400);
    const QString en = QStringLiteral("en");
    // Changed 2 s after creation still counts as created; later, as modified.
    EXPECT_EQ(summaryDateHelper(Instant(created.secondsSinceReference() - 2), created, project, now, en),
              QStringLiteral("Created 3 hours ago"));
    // Creation and change lie 10,740 seconds apart here, three hours less a minute, against 2
    // seconds above, so the wording switches to the change time.
    EXPECT_EQ(summaryDateHelper(created, Instant(now.secondsSinceReference() - 60), project, now, en),
              QStringLiteral("Modified 1 minute ago"));
    // Only a change time: it serves as both.
    EXPECT_EQ(summaryDateHelper(std::nullopt, created, project, now, en), QStringLiteral("Created 3 hours ago"));
    // Nothing: the project's creation.
    EXPECT_EQ(summaryDateHelper(std::nullopt, std::nullopt, project, now, en), QStringLiteral("Created yesterday"));
    EXPECT_EQ(relativeDateText(now, now, en), QStringLiteral("now"));
    EXPECT_EQ(relativeDateText(project, now, QStringLiteral("fr")), QStringLiteral("hier"));

    StudioSnapshot s;
    s.statement = QStringLiteral("a");
    s.projectStatement = QStringLiteral("b");
    s.statementCreatedAt = created;
    s.projectStatementCreatedAt = project;
    s = withArtworks(s, 1);
    // Both statements share one card: its count is 2 and its date comes from the earlier one, the
    // project statement of a day ago. Biography and CV are empty here and get no card.
    const auto cards = currentProjectSummaryCards(s, project, now, en);
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards.at(0).id, QStringLiteral("current-statement"));
    EXPECT_EQ(cards.at(0).count, 2);
    EXPECT_EQ(cards.at(0).title, QStringLiteral("Statements"));
    EXPECT_EQ(cards.at(0).helper, QStringLiteral("Created yesterday"));  // the earliest creation
    EXPECT_EQ(cards.at(1).title, QStringLiteral("Artwork"));
    EXPECT_TRUE(currentProjectSummaryCards(StudioSnapshot{}, project, now, en).isEmpty());

    LibraryKPIOverview stats;
    EXPECT_TRUE(librarySummaryCards(stats, en).isEmpty());
    stats.bioCount = 1;
    stats.artworksCount = 7;
    // Figures left at zero get no card, so the two set counts give two cards, with the bio before
    // the artworks.
    const auto library = librarySummaryCards(stats, en);
    ASSERT_EQ(library.size(), 2);
    EXPECT_EQ(library.at(0).id, QStringLiteral("library-bio"));
    EXPECT_EQ(library.at(1).title, QStringLiteral("Artworks"));
    EXPECT_EQ(library.at(1).helper, QStringLiteral("Across all projects"));
}

TEST(FirstRunWizard, CounterTitleAndAdvance)
{
    const QString en = QStringLiteral("en");
    // The counter spans the three name steps of a four-step wizard; the display mode step has no
    // counter.
    EXPECT_EQ(firstRunStepCounter(QStringLiteral("firstName"), en), QStringLiteral("Step 1 of 3"));
    EXPECT_EQ(firstRunStepCounter(QStringLiteral("artistName"), en), QStringLiteral("Step 3 of 3"));
    EXPECT_EQ(firstRunStepCounter(QStringLiteral("nameDisplayMode"), en), std::nullopt);
    const WizardValues empty{{QStringLiteral("artistName"), QStringLiteral("  ")}};
    const WizardValues named{{QStringLiteral("artistName"), QStringLiteral("Vex")}};
    // The title matches what the press will do: with a blank artist name the wizard ends here,
    // with a name it goes on to the display mode.
    EXPECT_EQ(firstRunPrimaryTitle(QStringLiteral("artistName"), empty, en), QStringLiteral("Continue"));
    EXPECT_EQ(firstRunPrimaryTitle(QStringLiteral("artistName"), named, en), QStringLiteral("Next"));
    EXPECT_EQ(firstRunPrimaryTitle(QStringLiteral("firstName"), named, en), std::nullopt);
    // The arguments are the step id, its index, the number of steps and the values. At index 2 of
    // 4 a blank artist name submits at once and skips the display mode; a filled one leads to
    // index 3.
    EXPECT_EQ(firstRunAdvance(QStringLiteral("artistName"), 2, 4, empty)->kind, WizardAdvanceDecision::Kind::submit);
    const auto next = firstRunAdvance(QStringLiteral("artistName"), 2, 4, named);
    EXPECT_EQ(next->kind, WizardAdvanceDecision::Kind::next);
    EXPECT_EQ(next->index, 3);
    // Index 3 is the last of 4, so there is no further step and the values are submitted.
    EXPECT_EQ(firstRunAdvance(QStringLiteral("nameDisplayMode"), 3, 4, named)->kind, WizardAdvanceDecision::Kind::submit);
    EXPECT_EQ(firstRunAdvance(QStringLiteral("lastName"), 1, 4, named), std::nullopt);
}

TEST(OnboardingAnimation, FramesAtFixedTimes)
{
    // The curve trails time at first, then runs ahead: 0.225 at a quarter, 0.851 at half. The
    // tolerance leaves room for expected values rounded to three places.
    EXPECT_NEAR(onboardingEase(0.25), 0.225, 0.002);
    EXPECT_NEAR(onboardingEase(0.5), 0.851, 0.002);
    EXPECT_NEAR(onboardingEase(0.75), 0.974, 0.002);
    const OnboardingTimeline tl;
    // The end of the story; the frame asked for at 99 s below is held at this time.
    EXPECT_DOUBLE_EQ(tl.t7(), 5.7);

    const OnboardingFrame at1 = onboardingFrameAt(1.0);
    EXPECT_DOUBLE_EQ(at1.cardOpacity[0], 1.0);
    // 0.851 is the eased value of 0.5, so after one second the second card is halfway through its
    // fade, while the first has finished and the third has not begun.
    EXPECT_NEAR(at1.cardOpacity[1], 0.851, 0.002);
    EXPECT_DOUBLE_EQ(at1.cardOpacity[2], 0.0);
    EXPECT_DOUBLE_EQ(at1.cardX[0], 24);
    EXPECT_FALSE(at1.scanVisible);

    const OnboardingFrame at3 = onboardingFrameAt(3.0);
    EXPECT_TRUE(at3.scanVisible);
    // This has to be a floating division, as 5 / 9 in integers would give 0. The expected offset
    // is 98.889 - 1.5, about 97.389.
    EXPECT_NEAR(at3.scanOffset, 5.0 / 9 * 178 - 1.5, 1e-9);

    // The blink: hidden in the 2nd, 4th, 6th and 8th eighth of 3.5..3.68.
    for (int eighth = 0; eighth < 8; ++eighth) {
        // Samples the middle of each 0.0225 s slice, so that rounding at a slice edge cannot flip
        // the result: the first sample, 3.51125, is visible and the second, 3.53375, is hidden.
        const double t = 3.5 + (eighth + 0.5) * 0.18 / 8;
        EXPECT_EQ(onboardingFrameAt(t).scanVisible, eighth % 2 == 0) << t;
    }
    EXPECT_FALSE(onboardingFrameAt(3.6).spinnerVisible);
    EXPECT_TRUE(onboardingFrameAt(4.0).spinnerVisible);
    // 420 degrees is one full turn and 60 degrees more, so the angle is not wrapped at 360.
    EXPECT_NEAR(onboardingFrameAt(4.4999).spinnerDegrees, 420, 0.1);
    // The scan line shows a second time between the spinner and the check, so its visibility is
    // not one unbroken span.
    const OnboardingFrame at47 = onboardingFrameAt(4.7);
    EXPECT_FALSE(at47.spinnerVisible);
    EXPECT_TRUE(at47.scanVisible);
    EXPECT_FALSE(at47.checkVisible);
    const OnboardingFrame at53 = onboardingFrameAt(5.35);
    EXPECT_TRUE(at53.checkVisible);
    EXPECT_NEAR(at53.checkOpacity, 0.5, 1e-9);
    EXPECT_FALSE(at53.scanVisible);
    const OnboardingFrame end = onboardingFrameAt(99);
    EXPECT_DOUBLE_EQ(end.t, 5.7);
    EXPECT_FALSE(end.checkVisible || end.scanVisible || end.spinnerVisible);
    const OnboardingFrame rest = onboardingRestingFrame();
    // The last frame has to match the resting picture, which the view shows once animation is
    // switched off; a difference would make the cards jump.
    EXPECT_EQ(end.cardX, rest.cardX);
    EXPECT_EQ(end.cardOpacity, rest.cardOpacity);
    EXPECT_DOUBLE_EQ(windowProgress(1, 2, 2), 0);  // a zero window jumps at its end
    EXPECT_DOUBLE_EQ(windowProgress(2, 2, 2), 1);
}

TEST(OnboardingLayout, CompressesWithHeight)
{
    const OnboardingMetrics tall = onboardingMetrics(900, true);
    EXPECT_DOUBLE_EQ(tall.headline, 34);
    EXPECT_DOUBLE_EQ(tall.animationScale, 0.8);
    // At 740 the sizes have shrunk with the height: the headline goes from 34 at 900 to 31, and
    // the animation scale from 0.8 to 0.71.
    const OnboardingMetrics mid = onboardingMetrics(740, true);
    EXPECT_DOUBLE_EQ(mid.headline, 31);
    EXPECT_DOUBLE_EQ(mid.subline, 17.5);
    EXPECT_DOUBLE_EQ(mid.skip, 14.5);
    EXPECT_NEAR(mid.animationScale, 0.71, 1e-9);
    EXPECT_DOUBLE_EQ(mid.topSpacer, 12);
    EXPECT_DOUBLE_EQ(mid.bottomSpacer, 9);
    const OnboardingMetrics shortCompact = onboardingMetrics(500, false);
    EXPECT_DOUBLE_EQ(shortCompact.headline, 24);
    EXPECT_DOUBLE_EQ(shortCompact.kicker, 13);
    EXPECT_DOUBLE_EQ(shortCompact.chevron, 11);
    EXPECT_DOUBLE_EQ(shortCompact.skipTop, 14);
    EXPECT_DOUBLE_EQ(shortCompact.frameWidth, 368);
    // The limit is inclusive: 700 counts as large and 699.5 does not.
    EXPECT_TRUE(onboardingIsLargeLayout(700));
    EXPECT_FALSE(onboardingIsLargeLayout(699.5));
}

}  // namespace
}  // namespace quorvane
