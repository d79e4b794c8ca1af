// The inline editor's rules as a table of events: editing field, focus, reports and the
// dimension commit; then the values, the display texts and the derived layout facts.

#include "ui/artwork/ArtworkInlineEditorState.h"

#include "ui/artwork/ArtworkFields.h"

#include <gtest/gtest.h>

#include <QList>

#include <functional>

using namespace quorvane;
using State = ArtworkInlineEditorState;

namespace {

// Drives the inline editor's state without widgets or real time: Harness starts it on a small
// artwork, records what its callbacks deliver and holds delayed steps back until runScheduled. A
// Step is a function on a Harness, so a table row can spell out a sequence of taps, typing and
// commits whose end state is then compared. Further tests follow the forced start field,
// autofocus, and the texts and layout facts derived from the state. The last one leaves the state
// and checks the field table that ties ids to members of Artwork.
struct Harness {
    State state;
    int dimensionCommits = 0;
    // One entry for each report of the active field; nullopt stands for the end of editing.
    QList<std::optional<QString>> reported;
    QList<QPair<QString, QString>> changes;
    // Delay in milliseconds and the step itself, so a test can compare the delay without waiting
    // for it.
    QList<QPair<int, std::function<void()>>> scheduled;

    // The callbacks are set before start, so that nothing it triggers is lost. They capture this,
    // so a Harness must stay where it was built and not be copied or moved.
    explicit Harness(State::LayoutStyle style, std::optional<QString> forced = std::nullopt, bool autofocus = false,
                     ArtworkLayoutMode mode = ArtworkLayoutMode::artworkText)
    {
        state.layoutStyle = style;
        state.layoutMode = mode;
        state.autofocus = autofocus;
        state.forcedInitialFieldID = forced;
        state.onCommitDimensions = [this] { ++dimensionCommits; };
        state.onActiveFieldChange = [this](const std::optional<QString>& id) { reported.append(id); };
        state.onChange = [this](const QString& id, const QString& text) { changes.append({id, text}); };
        state.schedule = [this](int ms, std::function<void()> step) { scheduled.append({ms, std::move(step)}); };
        Artwork a;
        a.title = QStringLiteral("Untitled");
        a.medium = QStringLiteral("Oil");
        a.artworkWidth = QStringLiteral("10");
        state.start(a);
    }
    void runScheduled()
    {
        // Runs a copy and empties the list first: a step that schedules another one then adds to
        // the fresh list instead of changing the one being walked, and the new step waits for the
        // next call.
        const auto steps = scheduled;
        scheduled.clear();
        for (const auto& step : steps)
            step.second();
    }
};

using Step = std::function<void(Harness&)>;
// The step keeps the pointer, not the text, so the id has to outlive it; string literals do. The
// same goes for the other step makers below.
Step tap(const char* id)
{
    return [id](Harness& h) { h.state.handleFieldTap(QString::fromLatin1(id)); };
}
Step type(const char* id, const char* text)
{
    // Writes the text without opening the field, so a row that needs the field in editing taps it
    // first.
    return [id, text](Harness& h) { h.state.write(QString::fromLatin1(id), QString::fromLatin1(text)); };
}
Step commit(const char* id)
{
    return [id](Harness& h) { h.state.commitInlineField(QString::fromLatin1(id)); };
}
const Step textTap = [](Harness& h) { h.state.handleArtworkTextRowTap(); };
const Step background = [](Harness& h) { h.state.handleBackgroundTap(); };
const Step closeKeyboard = [](Harness& h) { h.state.handleKeyboardClose(); };
const Step collapse = [](Harness& h) { h.state.handleCollapseRequest(); };
Step beginNumeric(const char* id)
{
    return [id](Harness& h) { h.state.beginNumericEditing(QString::fromLatin1(id)); };
}

TEST(ArtworkInlineEditorState, EventsMoveTheEditingFieldAndFinalizeDimensionsWhenLeavingAChangedOne)
{
    using T = State::Transition;
    // The expected values describe the state after the last step; what happens in between shows up
    // just in the commit count.
    struct Case {
        const char* name;
        State::LayoutStyle style;
        QList<Step> steps;
        std::optional<QString> editing;
        int dimensionCommits;
        T transition;
        // Not the same as the editing field: with the depth or the text being edited, this stays
        // nullopt. The text has its own flag below.
        std::optional<QString> focused;
        bool textFocused;
    };
    const auto W = State::LayoutStyle::wrapped;
    const auto S = State::LayoutStyle::stacked;
    const QString width = QStringLiteral("artworkWidth");
    const QString depth = QStringLiteral("artworkDepth");
    const QString title = QStringLiteral("title");
    // Leaving a dimension commits if one was changed since the last commit. In the second row,
    // width is typed as 30, the tap on depth commits once, and the tap on title leaves an
    // untouched depth, so the count stays 1. Moving on through beginNumericEditing is the
    // exception: the width was changed, yet the count is 0.
    const Case cases[] = {
        {"tap opens a cell", W, {tap("title")}, title, 0, T::none, title, false},
        {"typed width then depth tap: one commit", W, {tap("artworkWidth"), type("artworkWidth", "30"), tap("artworkDepth"), tap("title")},
         title, 1, T::none, title, false},
        {"width then depth without typing: none", W, {tap("artworkWidth"), tap("artworkDepth")}, depth, 0, T::none, std::nullopt, false},
        {"Done in the height after typing", W, {tap("artworkHeight"), type("artworkHeight", "5"), commit("artworkHeight")},
         std::nullopt, 1, T::commit, std::nullopt, false},
        {"Return in the title: no dimension commit", W, {tap("title"), type("title", "T"), commit("title")},
         std::nullopt, 0, T::commit, std::nullopt, false},
        {"second tap closes a wrapped tile", W, {tap("medium"), tap("medium")}, std::nullopt, 0, T::commit, std::nullopt, false},
        {"second tap keeps a stacked row", S, {tap("medium"), background, tap("medium"), tap("medium")},
         QStringLiteral("medium"), 0, T::none, QStringLiteral("medium"), false},
        {"text tap edits the text", W, {tap("artworkDepth"), type("artworkDepth", "2"), textTap}, QStringLiteral("artworkText"),
         1, T::none, std::nullopt, true},
        {"text tap again gives the keyboard back", W, {textTap, [](Harness& h) { h.state.setArtworkTextFocused(false); }, textTap},
         QStringLiteral("artworkText"), 0, T::none, std::nullopt, true},
        {"background tap after a width change", W, {tap("artworkWidth"), type("artworkWidth", "3"), background},
         std::nullopt, 1, T::none, std::nullopt, false},
        {"keyboard close", W, {tap("title"), closeKeyboard}, std::nullopt, 0, T::none, std::nullopt, false},
        {"collapse while nothing is edited", S, {collapse}, std::nullopt, 0, T::collapse, std::nullopt, false},
        {"collapse in a changed depth", S, {tap("artworkDepth"), type("artworkDepth", "4"), collapse},
         std::nullopt, 1, T::collapse, std::nullopt, false},
        {"collapse in the text: no dimension commit", S, {textTap, type("artworkText", "x"), collapse},
         std::nullopt, 0, T::collapse, std::nullopt, false},
        {"numeric begin edits it, no commit", W, {tap("artworkWidth"), type("artworkWidth", "9"), beginNumeric("year")},
         QStringLiteral("year"), 0, T::none, std::nullopt, false},
        {"the commit clears the dirty dimensions", W,
         {tap("artworkWidth"), type("artworkWidth", "1"), tap("artworkHeight"), tap("artworkDepth")}, depth, 1, T::none,
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness for each row, so no dirty field or focus carries over from the row
        // before.
        Harness h(c.style);
        for (const Step& step : c.steps)
            step(h);
        EXPECT_EQ(h.state.editingFieldID, c.editing);
        EXPECT_EQ(h.dimensionCommits, c.dimensionCommits);
        EXPECT_EQ(h.state.lastTransition, c.transition);
        EXPECT_EQ(h.state.focusedFieldID, c.focused);
        EXPECT_EQ(h.state.isArtworkTextFocused, c.textFocused);
    }
}

TEST(ArtworkInlineEditorState, ReportsEveryNewEditingFieldButNotTheForcedOne)
{
    Harness h(State::LayoutStyle::stacked, QStringLiteral("medium"));
    // The forced field is already being edited after start, before the editor appears.
    EXPECT_EQ(h.state.editingFieldID, QStringLiteral("medium"));
    h.state.handleAppear();
    // The forced field is not reported, neither by start nor by handleAppear; the list starts with
    // the first field the user moves to.
    EXPECT_TRUE(h.reported.isEmpty());
    ASSERT_EQ(h.scheduled.size(), 1);
    EXPECT_EQ(h.scheduled.first().first, State::kForcedFocusDelayMs);
    // Focus comes with the delayed step, not with handleAppear itself.
    h.runScheduled();
    EXPECT_EQ(h.state.focusedFieldID, QStringLiteral("medium"));

    h.state.handleFieldTap(QStringLiteral("title"));
    h.state.commitInlineField(QStringLiteral("title"));
    // The full list also shows that the delayed focus on medium added no report of its own.
    EXPECT_EQ(h.reported, (QList<std::optional<QString>>{QStringLiteral("title"), std::nullopt}));

    // The delayed refocus does nothing once the field was left.
    h.scheduled.clear();
    h.state.handleFieldTap(QStringLiteral("title"));
    ASSERT_EQ(h.scheduled.size(), 1);
    EXPECT_EQ(h.scheduled.first().first, State::kRefocusDelayMs);
    // The refocus step is still waiting when editing ends. It has to check the editing field when
    // it runs, or it would bring the keyboard back for a closed field.
    h.state.handleKeyboardClose();
    h.runScheduled();
    EXPECT_EQ(h.state.focusedFieldID, std::nullopt);

    // The forced text field gets the text editor's focus; a forced field left before the
    // delay is not focused again.
    Harness text(State::LayoutStyle::stacked, QStringLiteral("artworkText"));
    text.state.handleAppear();
    text.runScheduled();
    // The text is focused through its flag, not through focusedFieldID.
    EXPECT_TRUE(text.state.isArtworkTextFocused);
    Harness left(State::LayoutStyle::stacked, QStringLiteral("year"));
    left.state.handleAppear();
    // Leaves the forced year while its focus step is still pending.
    left.state.handleBackgroundTap();
    left.runScheduled();
    EXPECT_EQ(left.state.focusedFieldID, std::nullopt);
}

TEST(ArtworkInlineEditorState, AutofocusStartsOnTheFirstEmptyField)
{
    // Fields are tried in the order title, medium, year, height, width, depth, and then the text
    // if the layout has it. With title and medium filled the start is year; with no empty field
    // left it falls back to title. In the second row the text is blank but the layout is artwork,
    // so it is passed over.
    struct Case {
        QStringList filled;
        ArtworkLayoutMode mode;
        const char* expected;
    } cases[] = {
        {{"title", "medium"}, ArtworkLayoutMode::artwork, "year"},
        {{"title", "medium", "year", "artworkHeight", "artworkWidth", "artworkDepth"}, ArtworkLayoutMode::artwork, "title"},
        {{"title", "medium", "year", "artworkHeight", "artworkWidth", "artworkDepth"}, ArtworkLayoutMode::artworkText,
         "artworkText"},
        {{"title", "medium", "year", "artworkHeight", "artworkWidth", "artworkDepth", "artworkText"},
         ArtworkLayoutMode::artworkText, "title"},
    };
    for (const Case& c : cases) {
        Harness h(State::LayoutStyle::wrapped, std::nullopt, true, c.mode);
        // Replaces the values taken from the artwork at start. Fields not listed get two spaces
        // rather than an empty text, so blank has to count as empty.
        for (const char* id : {"title", "medium", "year", "artworkHeight", "artworkWidth", "artworkDepth", "artworkText"})
            h.state.values.insert(QString::fromLatin1(id), c.filled.contains(QString::fromLatin1(id)) ? QStringLiteral("x") : QStringLiteral("  "));
        h.state.handleAppear();
        EXPECT_EQ(h.state.editingFieldID, QString::fromLatin1(c.expected));
        // Unlike a forced field, the field chosen by autofocus is reported.
        EXPECT_EQ(h.reported.size(), 1);
        h.runScheduled();
        if (QString::fromLatin1(c.expected) == QLatin1String("artworkText"))
            EXPECT_TRUE(h.state.isArtworkTextFocused);
        else
            EXPECT_EQ(h.state.focusedFieldID, QString::fromLatin1(c.expected));
    }
}

TEST(ArtworkInlineEditorState, ValuesDisplayTextsAndLayoutFacts)
{
    Harness h(State::LayoutStyle::stacked);
    h.state.write(QStringLiteral("medium"), QStringLiteral("Oil!"));
    h.state.write(QStringLiteral("medium"), QStringLiteral("Oil!"));
    // Writing the same text a second time is no change and gives no second report.
    EXPECT_EQ(h.changes, (QList<QPair<QString, QString>>{{QStringLiteral("medium"), QStringLiteral("Oil!")}}));
    EXPECT_EQ(h.state.dirtyFieldIDs, QSet<QString>{QStringLiteral("medium")});

    bool placeholder = false;
    h.state.values.insert(QStringLiteral("title"), QStringLiteral("   "));
    // A blank title shows a dash and ignores the hint it was given, while the empty depth below
    // shows the hint.
    EXPECT_EQ(h.state.displayValue(QStringLiteral("title"), QStringLiteral("Optional"), &placeholder), QStringLiteral("\u2014"));
    EXPECT_TRUE(placeholder);
    EXPECT_EQ(h.state.displayValue(QStringLiteral("artworkDepth"), QStringLiteral("Optional")), QStringLiteral("Optional"));
    EXPECT_EQ(h.state.displayValue(QStringLiteral("medium"), QString(), &placeholder), QStringLiteral("Oil!"));
    // The flag was still true from the title, so this proves that a real value clears it.
    EXPECT_FALSE(placeholder);

    h.state.handleFieldTap(QStringLiteral("artworkWidth"));
    // In the stacked style, editing one dimension makes the whole group active, and the text
    // section gives way to it until editing ends.
    EXPECT_EQ(h.state.activeGroup(), ArtworkQuickEditTarget::dimensions);
    EXPECT_FALSE(h.state.showsArtworkTextSection());
    EXPECT_TRUE(h.state.isNumericFieldActive());
    EXPECT_TRUE(h.state.shouldBecomeFirstResponder(QStringLiteral("artworkWidth")));
    EXPECT_TRUE(h.state.isCentred(QStringLiteral("artworkWidth")));
    EXPECT_FALSE(h.state.isCentred(QStringLiteral("year")));
    h.state.handleBackgroundTap();
    EXPECT_EQ(h.state.activeGroup(), std::nullopt);
    EXPECT_TRUE(h.state.showsArtworkTextSection());

    Harness wrapped(State::LayoutStyle::wrapped, std::nullopt, false, ArtworkLayoutMode::artwork);
    wrapped.state.handleFieldTap(QStringLiteral("artworkWidth"));
    // The same tap in the wrapped style activates no group and centres nothing.
    EXPECT_EQ(wrapped.state.activeGroup(), std::nullopt);
    EXPECT_FALSE(wrapped.state.isCentred(QStringLiteral("artworkWidth")));
    EXPECT_FALSE(wrapped.state.showsArtworkTextSection());

    EXPECT_EQ(artworkQuickEditTargetFromRaw(QStringLiteral("dimensions")), ArtworkQuickEditTarget::dimensions);
    // An unknown raw text gives nullopt rather than a default target; the capital T is enough to
    // make it unknown.
    EXPECT_EQ(artworkQuickEditTargetFromRaw(QStringLiteral("Title")), std::nullopt);
}

// Every editor reads and writes the texts through the field table: a row pointing at
// another row's text would edit the wrong one.
TEST(ArtworkInlineEditorState, EachFieldOfTheTableHoldsItsOwnText)
{
    QSet<QString> ids;
    for (const artworkfields::Field& f : artworkfields::fields()) {
        const QString id = QString::fromLatin1(f.id);
        ids.insert(id);
        Artwork a;
        // Each field gets its own id as its text, so a mixed-up row would show the id of the field
        // it wrongly reaches.
        ASSERT_TRUE(artworkfields::setValue(a, id, id));
        // Reads through the member pointer directly, which checks setValue on its own before
        // inlineFieldValues is tried.
        EXPECT_EQ(a.*f.member, id);
        const QHash<QString, QString> values = inlineFieldValues(a);
        EXPECT_EQ(values.size(), 7);
        // The other six texts have to stay empty: a write that also reached a second field would
        // pass the check of the first.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            EXPECT_EQ(it.value(), it.key() == id ? id : QString()) << id.toStdString();
        EXPECT_EQ(State::groupOf(id), f.group);
    }
    // A set drops duplicates, so seven entries mean seven different ids.
    EXPECT_EQ(ids.size(), 7);
    Artwork a;
    EXPECT_FALSE(artworkfields::setValue(a, QStringLiteral("notes"), QStringLiteral("x")));
    // A refused id leaves the artwork exactly as it was.
    EXPECT_EQ(a, Artwork{});
}

}  // namespace
