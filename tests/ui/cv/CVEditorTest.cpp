// The CV tab over a real store: the empty state, the overview, the wizard, inline editing
// with its commit rules, moving and deleting entries, the back control and the long-CV
// warning.

#include "CVTestSupport.h"
#include "store/RenderService.h"
#include "common/SnapshotEdits.h"

#include "ui/cv/CVEditorPieces.h"
#include "ui/cv/CVEditorViewModel.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/Wizard.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace quorvane;
using namespace quorvane::test;

namespace {

const CVSectionKey kSolo = CVSectionKey::soloExhibitions;

CVEntry show(const QString& title, const QString& year = QStringLiteral("2020"))
{
    return {{"year", year}, {"title", title}, {"venue", "Kunsthall"}};
}

QStringList titles(const QList<CVEntry>& entries)
{
    QStringList out;
    for (const CVEntry& e : entries)
        out.append(e.value("title"));
    return out;
}

class CVEditing : public CVEditorTest {
protected:
    // Three solo shows, the section open.
    void openSolo()
    {
        addEntries(kSolo, {show("A"), show("B"), show("C")});
        openView();
        view->expandSection(kSolo);
        settle();
        ASSERT_TRUE(find(QStringLiteral("cv.focused"))->isVisible());
    }
    QLineEdit* inlineField(int index, const QString& field)
    {
        return find<QLineEdit>(QStringLiteral("cv.inline.") + inlineFocusKey(kSolo, index, field));
    }
    void clickCell(int index, const QString& field)
    {
        click(QStringLiteral("cv.cell.") + inlineFocusKey(kSolo, index, field));
    }
};

TEST_F(CVEditorTest, AnEmptyCVShowsTheEmptyStateUntilTheUserStartsThenTheTwelveTiles)
{
    openView();
    EXPECT_TRUE(find(QStringLiteral("cv.emptyScreen"))->isVisible());
    EXPECT_NE(shown(QStringLiteral("cv.import.card")), nullptr);
    EXPECT_TRUE(find(QStringLiteral("cv.empty"))->isVisible());

    view->dismissEmptyState();
    settle();
    EXPECT_TRUE(find(QStringLiteral("cv.overview"))->isVisible());
    for (const CVSectionConfig& config : CVSectionConfig::all()) {
        auto* tile = find<CVSectionTile>(QStringLiteral("cv.section.") + toRaw(config.id));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->actionWord(), QStringLiteral("Add entry"));
        EXPECT_EQ(tile->subtitle(), uiText(*store, cvSectionEmptyKey(config.id)));
    }

    // Shown again with the CV still empty: the empty state is back.
    view->hide();
    view->show();
    settle();
    EXPECT_TRUE(find(QStringLiteral("cv.emptyScreen"))->isVisible());
}

TEST_F(CVEditorTest, TheWizardOfAnEmptySectionAddsTheEntryAndCancelWritesNothing)
{
    openView();
    view->dismissEmptyState();
    settle();
    click(QStringLiteral("cv.section.education"));
    ASSERT_NE(view->wizard(), nullptr);
    EXPECT_EQ(view->activeDesktopWizardPayload(), CVWizardPayload::add(CVSectionKey::education));
    EXPECT_TRUE(find(QStringLiteral("cv.back"))->isVisible());

    // Back closes the wizard without writing.
    click(QStringLiteral("cv.back"));
    EXPECT_FALSE(view->activeDesktopWizardPayload());
    EXPECT_TRUE(store->cvEntries(CVSectionKey::education).isEmpty());

    click(QStringLiteral("cv.section.education"));
    WizardFlowView* wizard = view->wizard();
    ASSERT_NE(wizard, nullptr);
    const QStringList answers = {"2004", "MFA", "Academy", "Oslo", "Norway"};
    for (const QString& answer : answers) {
        QLineEdit* field = wizard->lineField();
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, answer);
        wizard->advance();
        settle();
    }
    EXPECT_FALSE(view->activeDesktopWizardPayload());
    const QList<CVEntry> entries = store->cvEntries(CVSectionKey::education);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].value("institution"), QStringLiteral("Academy"));
    EXPECT_EQ(stored().cv.education.value(0).value("country"), QStringLiteral("Norway"));
    // The first entry brings the tile to its edit state.
    EXPECT_EQ(find<CVSectionTile>(QStringLiteral("cv.section.education"))->subtitle(), QStringLiteral("1 entry saved"));
}

// An article's address is its path: the press entry keeps it whole from the wizard as from
// the inline editor, trimmed.
TEST_F(CVEditorTest, APressEntrysAddressIsStoredWholeFromTheWizardAndTheInlineEditor)
{
    const QString address = QStringLiteral("https://www.example.org/article/night-garden-review");
    const CVSectionKey press = CVSectionKey::press;
    openView();
    view->dismissEmptyState();
    settle();
    for (const bool wizardRoad : {true, false}) {
        SCOPED_TRACE(wizardRoad ? "wizard" : "inline editor");
        const int index = int(store->cvEntries(press).size());
        if (wizardRoad) {
            click(QStringLiteral("cv.section.press"));
            WizardFlowView* wizard = view->wizard();
            ASSERT_NE(wizard, nullptr);
            // author, title, outlet, year, then the address; Return moves on and submits.
            for (const QString& answer : {QStringLiteral("Ana Ruiz"), QStringLiteral("Night Garden"),
                                          QStringLiteral("Frieze"), QStringLiteral("2024"), address + QStringLiteral(" ")}) {
                QLineEdit* field = wizard->lineField();
                ASSERT_NE(field, nullptr);
                QTest::keyClicks(field, answer);
                QTest::keyClick(field, Qt::Key_Return);
                settle();
            }
            EXPECT_FALSE(view->activeDesktopWizardPayload());
        } else {
            view->expandSection(press);
            settle();
            const QString key = inlineFocusKey(press, 0, QStringLiteral("url"));
            click(QStringLiteral("cv.cell.") + key);
            auto* field = find<QLineEdit>(QStringLiteral("cv.inline.") + key);
            ASSERT_NE(field, nullptr);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, address);
            click(QStringLiteral("cv.entry.done"));
        }
        ASSERT_EQ(store->cvEntries(press).size(), wizardRoad ? index + 1 : index);
        EXPECT_EQ(store->cvEntries(press).value(0).value("url"), address);
        EXPECT_EQ(stored().cv.press.value(0).value("url"), address);
    }
}

TEST_F(CVEditing, AnInlineEditReachesTheStoreOnlyWhenCommittedByReturnOrDone)
{
    ASSERT_NO_FATAL_FAILURE(openSolo());
    clickCell(1, "title");
    ASSERT_EQ(view->inlineEditingTarget(), (InlineEditingTarget{kSolo, 1, "title"}));
    QLineEdit* field = inlineField(1, "title");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("B"));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(view->inlineFocusedFieldKey(), inlineFocusKey(kSolo, 1, "title"));
    // Only the edited entry and no add control while editing.
    EXPECT_EQ(inlineField(0, "title"), nullptr);
    EXPECT_FALSE(find(QStringLiteral("cv.cell.") + inlineFocusKey(kSolo, 0, "title"))
                 && find(QStringLiteral("cv.cell.") + inlineFocusKey(kSolo, 0, "title"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("cv.add_entry"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("cv.import.action"))->isEnabled());

    field->selectAll();
    QTest::keyClicks(field, "Bravo ");
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"A", "B", "C"}));
    EXPECT_EQ(view->inlineEditingValues().value("title"), QStringLiteral("Bravo "));
    EXPECT_TRUE(view->inlineEditingValues().contains("id"));

    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_FALSE(view->inlineEditingTarget());
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"A", "Bravo", "C"}));  // normalised by the store

    clickCell(2, "venue");
    QTest::keyClicks(inlineField(2, "venue"), " Nord");
    click(QStringLiteral("cv.entry.done"));
    EXPECT_FALSE(view->inlineEditingTarget());
    EXPECT_EQ(store->cvEntries(kSolo)[2].value("venue"), QStringLiteral("Kunsthall Nord"));
    EXPECT_EQ(stored().cv.soloExhibitions.value(2).value("venue"), QStringLiteral("Kunsthall Nord"));
    EXPECT_TRUE(find(QStringLiteral("cv.import.action"))->isEnabled());
}

// A title edited at both ends and committed with Done: each typed stretch is cleaned, what
// was stored between them stays as stored.
TEST_F(CVEditing, DoneCleansEachTypedStretchAndKeepsWhatWasStoredBetweenThem)
{
    addEntries(kSolo, {show("Tom & Jerry <b>")});
    openView();
    view->expandSection(kSolo);
    settle();
    clickCell(0, "title");
    QLineEdit* field = inlineField(0, "title");
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, "The ");
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, " <i>2</i>");
    click(QStringLiteral("cv.entry.done"));
    EXPECT_EQ(store->cvEntries(kSolo)[0].value("title"), QStringLiteral("The Tom & Jerry <b> 2"));
    EXPECT_EQ(stored().cv.soloExhibitions.value(0).value("title"), QStringLiteral("The Tom & Jerry <b> 2"));
}

// One letter typed at the end of a role field stored with double spaces, trailing spaces and
// three line feeds (a package keeps texts as they came): only the letter is added, in the store
// and on a new connection; the field's layout is for what was typed.
TEST_F(CVEditing, ALetterTypedInTheRoleFieldAddsOnlyTheLetter)
{
    const QString kept = QStringLiteral("Lead  designer  \n\n\nTeam of  four \t\nCurated shows");
    ASSERT_TRUE(openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
        s.cv.workExperiences = {{{"id", QStringLiteral("W1")}, {"roleResponsibilities", kept}}};
    }));
    openView();
    view->expandSection(CVSectionKey::workExperiences);
    settle();
    const QString key = inlineFocusKey(CVSectionKey::workExperiences, 0, QStringLiteral("roleResponsibilities"));
    click(QStringLiteral("cv.cell.") + key);
    auto* field = find<QPlainTextEdit>(QStringLiteral("cv.inline.") + key);
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("s"));
    click(QStringLiteral("cv.entry.done"));
    const QString expected = kept + QStringLiteral("s");
    EXPECT_EQ(store->cvEntries(CVSectionKey::workExperiences).value(0).value("roleResponsibilities"), expected);
    EXPECT_EQ(stored().cv.workExperiences.value(0).value("roleResponsibilities"), expected);
}

// Done stores what the field shows, whatever was typed around a stored run that looks like
// markup: a long paragraph pasted and a word typed on either side of it, two words retyped
// around a short one, an entity pasted beside its twin.
TEST_F(CVEditing, DoneStoresWhatTheFieldShowsAroundStoredMarkup)
{
    const QString kept = QStringLiteral(" Use <b> tags &amp; more");
    const QString paragraph = QStringLiteral("Bronze, steel and glass; ").repeated(36).trimmed();
    enum class Keys { pasteOverStartTypeAtEnd, retypeFirstAndLast, pasteAfterFourth };
    const struct {
        CVSectionKey section;
        const char* field;
        QString stored;
        Keys keys;
        QString word;  // pasted or typed
        QString expected;
    } cases[] = {
        {CVSectionKey::commissions, "materials", QStringLiteral("Old words.") + kept, Keys::pasteOverStartTypeAtEnd,
         paragraph, paragraph + kept + QStringLiteral(" 2")},
        {CVSectionKey::workExperiences, "roleResponsibilities", QStringLiteral("Old words.") + kept,
         Keys::pasteOverStartTypeAtEnd, paragraph, paragraph + kept + QStringLiteral(" 2")},
        {kSolo, "title", QStringLiteral("Berlin <i> Vienna"), Keys::retypeFirstAndLast, QStringLiteral("Madrid|Lisbon"),
         QStringLiteral("Madrid <i> Lisbon")},
        {kSolo, "title", QStringLiteral("12345 <b> 67890"), Keys::retypeFirstAndLast, QStringLiteral("abcde|fghij"),
         QStringLiteral("abcde <b> fghij")},
        {kSolo, "title", QStringLiteral("Tom &amp; Jerry"), Keys::pasteAfterFourth, QStringLiteral("&amp; "),
         QStringLiteral("Tom & &amp; Jerry")},
    };
    QMap<CVSectionKey, QList<CVEntry>> seeded;
    for (const auto& c : cases)
        seeded[c.section].append({{"id", QStringLiteral("E%1").arg(seeded.size() * 10 + seeded[c.section].size())},
                                  {c.field, c.stored}});
    // Stored as an earlier edit left them, not through the store's own clean.
    ASSERT_TRUE(openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) {
        for (auto it = seeded.cbegin(); it != seeded.cend(); ++it)
            cvSection(s.cv, it.key()) = it.value();
    }));
    openView();
    QMap<CVSectionKey, int> next;
    QList<std::pair<CVSectionKey, int>> places;
    for (const auto& c : cases) {
        const int index = next[c.section]++;
        places.append({c.section, index});
        SCOPED_TRACE(c.expected.left(40).toStdString());
        view->expandSection(c.section);
        settle();
        const QString key = inlineFocusKey(c.section, index, QLatin1String(c.field));
        click(QStringLiteral("cv.cell.") + key);
        QWidget* field = find(QStringLiteral("cv.inline.") + key);
        ASSERT_NE(field, nullptr);
        const bool lines = qobject_cast<QPlainTextEdit*>(field) != nullptr;
        const auto toStart = [&] { QTest::keyClick(field, Qt::Key_Home, lines ? Qt::ControlModifier : Qt::NoModifier); };
        const auto toEnd = [&] { QTest::keyClick(field, Qt::Key_End, lines ? Qt::ControlModifier : Qt::NoModifier); };
        const auto select = [&](Qt::Key direction, int count) {
            for (int i = 0; i < count; ++i)
                QTest::keyClick(field, direction, Qt::ShiftModifier);
        };
        const auto paste = [&](const QString& text) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        };
        switch (c.keys) {
        case Keys::pasteOverStartTypeAtEnd:
            toStart();
            select(Qt::Key_Right, 10);
            paste(c.word);
            toEnd();
            QTest::keyClicks(field, QStringLiteral(" 2"));
            break;
        case Keys::retypeFirstAndLast: {
            const QStringList words = c.word.split(QLatin1Char('|'));
            toStart();
            select(Qt::Key_Right, int(words[0].size()));
            QTest::keyClicks(field, words[0]);
            toEnd();
            select(Qt::Key_Left, int(words[1].size()));
            QTest::keyClicks(field, words[1]);
            break;
        }
        case Keys::pasteAfterFourth:
            toStart();
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(field, Qt::Key_Right);
            paste(c.word);
            break;
        }
        click(QStringLiteral("cv.entry.done"));
        EXPECT_EQ(store->cvEntries(c.section).value(index).value(c.field), c.expected);
    }
    const StudioSnapshot reopened = stored();
    for (qsizetype i = 0; i < places.size(); ++i) {
        const auto& [section, index] = places.at(i);
        EXPECT_EQ(cvSection(reopened.cv, section).value(index).value(cases[i].field), cases[i].expected) << i;
    }
}

TEST_F(CVEditing, EveryWayOutOfAnInlineEditCommitsAndUntouchedValuesAreNeverWritten)
{
    ASSERT_NO_FATAL_FAILURE(openSolo());
    const qint64 before = store->snapshot().cv.soloExhibitions.size();
    // A second click on the edited field ends it; nothing typed, nothing written.
    clickCell(0, "year");
    view->beginInlineEditing(kSolo, 0, "year", store->cvEntries(kSolo)[0]);
    settle();
    EXPECT_FALSE(view->inlineEditingTarget());
    EXPECT_EQ(store->snapshot().cv.soloExhibitions.size(), before);

    // The application going inactive commits without ending the edit.
    clickCell(0, "title");
    QTest::keyClicks(inlineField(0, "title"), "1");
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    settle();
    EXPECT_EQ(store->cvEntries(kSolo)[0].value("title"), QStringLiteral("A1"));
    EXPECT_TRUE(view->inlineEditingTarget());

    // Focus leaving the field ends the edit and writes it.
    QTest::keyClicks(inlineField(0, "title"), "2");
    inlineField(0, "title")->clearFocus();
    settle();
    EXPECT_FALSE(view->inlineEditingTarget());
    EXPECT_EQ(store->cvEntries(kSolo)[0].value("title"), QStringLiteral("A12"));

    // The editor disappearing commits.
    clickCell(2, "title");
    QTest::keyClicks(inlineField(2, "title"), "4");
    view->hide();
    settle();
    EXPECT_EQ(store->cvEntries(kSolo)[2].value("title"), QStringLiteral("C4"));
}

TEST_F(CVEditing, StartingAnotherInlineEditCommitsTheWorkingCopyFirst)
{
    ASSERT_NO_FATAL_FAILURE(openSolo());
    clickCell(0, "title");
    QTest::keyClicks(inlineField(0, "title"), "lpha");
    // A cell takes no focus: the field keeps it, so only the new edit can commit.
    view->beginInlineEditing(kSolo, 0, "venue", store->cvEntries(kSolo)[0]);
    settle();
    EXPECT_EQ(store->cvEntries(kSolo)[0].value("title"), QStringLiteral("Alpha"));
    EXPECT_EQ(view->inlineEditingTarget(), (InlineEditingTarget{kSolo, 0, "venue"}));
    EXPECT_EQ(view->inlineEditingValues().value("title"), QStringLiteral("Alpha"));
    QLineEdit* venue = inlineField(0, "venue");
    ASSERT_NE(venue, nullptr);
    QTest::keyClicks(venue, "!");
    QTest::keyClick(venue, Qt::Key_Return);
    settle();
    EXPECT_EQ(store->cvEntries(kSolo)[0], (CVEntry{{"id", store->cvEntries(kSolo)[0].value("id")},
                                                   {"year", "2020"},
                                                   {"title", "Alpha"},
                                                   {"venue", "Kunsthall!"}}));
}

TEST_F(CVEditing, MovingReachesTheStoreAfterTheLiftAndBlocksEditsThatWouldLandOnAnotherEntry)
{
    ASSERT_NO_FATAL_FAILURE(openSolo());
    interfaceTime::setManual(true);
    EXPECT_FALSE(find(QStringLiteral("cv.entry.up.soloExhibitions-0"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("cv.entry.down.soloExhibitions-2"))->isEnabled());

    // The scale the row of `entry` is drawn at, checked against what the screen shows of it:
    // the row whole, its left edge (the cells' border, the Up button) and its right edge
    // (the Delete pill) where the scale puts them.
    const auto drawnRowScale = [&](const CVEntry& entry, qint64 index) {
        settle();
        QWidget* row = find(QStringLiteral("cv.entry.") + entryRowKey(kSolo, entry, index));
        if (!row)
            return 0.0;
        const double scale = drawnScale(row);
        const QRectF painted = row->graphicsEffect() ? row->graphicsEffect()->boundingRect() : QRectF(row->rect());
        EXPECT_NEAR(painted.width(), row->width() * scale, 0.01);
        EXPECT_NEAR(painted.center().y(), QRectF(row->rect()).center().y(), 0.01);

        const QImage screen = view->grab().toImage();
        const QPoint at = row->mapTo(view.get(), QPoint(0, 0));
        const int margin = 22;  // inside the page's padding on either side
        const QRgb page = screen.pixel(at.x() - margin, at.y() + row->height() / 2);
        const auto differs = [&](QRgb c) {
            return std::abs(qRed(c) - qRed(page)) + std::abs(qGreen(c) - qGreen(page))
                       + std::abs(qBlue(c) - qBlue(page)) > 24;
        };
        int left = INT_MAX;
        int right = INT_MIN;
        for (int y = at.y() + 10; y < at.y() + row->height() - 10; ++y) {
            for (int x = at.x() - margin; x < at.x() + row->width() + margin; ++x) {
                if (differs(screen.pixel(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        const double centre = at.x() + row->width() / 2.0;
        EXPECT_NEAR(left, centre - row->width() * scale / 2, 2.0) << "scale " << scale;
        EXPECT_NEAR(right + 1, centre + row->width() * scale / 2, 2.0) << "scale " << scale;
        return scale;
    };
    const CVEntry a = store->cvEntries(kSolo)[0];
    const CVEntry b = store->cvEntries(kSolo)[1];
    click(QStringLiteral("cv.entry.down.soloExhibitions-0"));
    EXPECT_EQ(view->movingRowKey(), entryRowKey(kSolo, a, 0));
    EXPECT_DOUBLE_EQ(drawnRowScale(a, 0), 1.035);
    EXPECT_DOUBLE_EQ(drawnRowScale(b, 1), 1.0);
    interfaceTime::advance(60);
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"A", "B", "C"}));

    // Between the tap and the store call, an edit or a deletion on the old position is refused.
    clickCell(0, "title");
    EXPECT_FALSE(view->inlineEditingTarget());
    view->requestEntryDeletion(kSolo, 0);
    EXPECT_FALSE(view->pendingDeleteTarget());

    interfaceTime::advance(70);
    settle();
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"B", "A", "C"}));
    EXPECT_TRUE(view->movingRowSettling());
    EXPECT_DOUBLE_EQ(drawnRowScale(a, 1), 1.01);
    interfaceTime::advance(240);
    EXPECT_DOUBLE_EQ(drawnRowScale(a, 1), 1.0);

    // A second move takes the moving look over; the first one's end leaves it alone.
    const CVEntry c = store->cvEntries(kSolo)[2];
    click(QStringLiteral("cv.entry.up.soloExhibitions-2"));
    interfaceTime::advance(130);
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"B", "C", "A"}));
    interfaceTime::advance(160);  // the first move's end
    EXPECT_EQ(view->movingRowKey(), entryRowKey(kSolo, c, 2));
    interfaceTime::advance(400);
    EXPECT_FALSE(view->movingRowKey());

    // After the move the edit lands on the entry shown at that place.
    settle();
    clickCell(1, "title");
    QTest::keyClicks(inlineField(1, "title"), "+");
    QTest::keyClick(inlineField(1, "title"), Qt::Key_Return);
    settle();
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"B", "C+", "A"}));
    EXPECT_EQ(titles(stored().cv.soloExhibitions), QStringList({"B", "C+", "A"}));
}

// A new CV, or another project's CV, replaces the editor's whole state, as another project
// does; the inline edit still open is committed to the CV it was made in first.
TEST_F(CVEditing, ANewOrReusedCVStartsTheEditorAfreshAfterCommittingTheOpenEdit)
{
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    store->addCvEntry(kSolo, show("Beta show"));
    ASSERT_TRUE(store->openProject(projectId));
    ASSERT_NO_FATAL_FAILURE(openSolo());
    // The CV as the store holds it when it announces the replacement (the editor hears first).
    QStringList committed;
    QObject::connect(store.get(), &AppStore::linkedCVWillChange, view.get(),
                     [&] { committed = titles(store->cvEntries(kSolo)); });
    const auto expectFresh = [&] {
        settle();
        EXPECT_FALSE(view->expandedSectionID());
        EXPECT_FALSE(view->inlineEditingTarget());
        EXPECT_TRUE(view->inlineEditingValues().isEmpty());
        EXPECT_FALSE(find(QStringLiteral("cv.focused"))->isVisible());
    };

    // Toolbar +, "Add new CV".
    clickCell(1, "title");
    QTest::keyClicks(inlineField(1, "title"), "2");
    ASSERT_TRUE(store->createTextDocument(SaveSection::cv));
    EXPECT_EQ(committed, QStringList({"A", "B2", "C"}));
    expectFresh();
    EXPECT_TRUE(store->cvEntries(kSolo).isEmpty());
    EXPECT_TRUE(find(QStringLiteral("cv.emptyScreen"))->isVisible());

    // Reusing the other project's CV.
    addEntries(kSolo, {show("N")});
    view->expandSection(kSolo);
    settle();
    clickCell(0, "title");
    QTest::keyClicks(inlineField(0, "title"), "ew");
    QList<ReusableCVAsset> offered;
    ASSERT_TRUE(waitUntil([&] { return !(offered = store->reusableCVAssets()).isEmpty(); }));
    ASSERT_EQ(offered.size(), 1);
    ASSERT_TRUE(store->reuseCVAsset(offered.first()));
    EXPECT_EQ(committed, QStringList({"New"}));
    expectFresh();
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"Beta show"}));
}

TEST_F(CVEditing, ADoubleClickOnUpMovesTheEntryOnce)
{
    ASSERT_NO_FATAL_FAILURE(openSolo());
    interfaceTime::setManual(true);
    click(QStringLiteral("cv.entry.up.soloExhibitions-2"));
    interfaceTime::advance(40);
    click(QStringLiteral("cv.entry.up.soloExhibitions-2"));  // during the lift: refused
    interfaceTime::advance(130);
    settle();
    interfaceTime::advance(600);
    settle();
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"A", "C", "B"}));
    EXPECT_FALSE(view->isMovePending());
    EXPECT_EQ(titles(stored().cv.soloExhibitions), QStringList({"A", "C", "B"}));
}

TEST_F(CVEditing, DeletingAsksFirstAndCancelKeepsTheEntry)
{
    ASSERT_NO_FATAL_FAILURE(openSolo());
    click(QStringLiteral("cv.entry.delete.soloExhibitions-1"));
    auto* box = find<QMessageBox>(QStringLiteral("cv.delete.confirm"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(view->pendingDeleteTarget(), (CVRowTarget{kSolo, 1}));
    EXPECT_EQ(box->text(), QStringLiteral("Delete entry?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("This action cannot be undone."));
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cv.delete.confirm.cancel")), Qt::LeftButton);
    settle();
    EXPECT_FALSE(view->pendingDeleteTarget());
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"A", "B", "C"}));

    click(QStringLiteral("cv.entry.delete.soloExhibitions-1"));
    box = find<QMessageBox>(QStringLiteral("cv.delete.confirm"));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cv.delete.confirm.delete")), Qt::LeftButton);
    settle();
    EXPECT_FALSE(view->pendingDeleteTarget());
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"A", "C"}));
    EXPECT_EQ(titles(stored().cv.soloExhibitions), QStringList({"A", "C"}));

    // Deleting the entry being edited ends the edit without writing its values.
    clickCell(0, "title");
    QTest::keyClicks(inlineField(0, "title"), "zzz");
    view->confirmEntryDeletion(kSolo, 0);
    settle();
    EXPECT_FALSE(view->inlineEditingTarget());
    EXPECT_TRUE(view->inlineEditingValues().isEmpty());
    EXPECT_EQ(titles(store->cvEntries(kSolo)), QStringList({"C"}));

    // A single entry has no Up and Down; deleting it leaves the add control alone.
    settle();
    EXPECT_EQ(find(QStringLiteral("cv.entry.up.soloExhibitions-0")), nullptr);
    store->deleteCvEntry(kSolo, 0);
    settle();
    EXPECT_TRUE(find(QStringLiteral("cv.add_entry"))->isVisible());
}

TEST_F(CVEditing, BackClosesTheSectionAfterItsFadeAndTheWizardFirst)
{
    ASSERT_NO_FATAL_FAILURE(openSolo());
    // Back during an edit writes and ends it, and the section stays open.
    clickCell(1, "title");
    QTest::keyClicks(inlineField(1, "title"), "3");
    ASSERT_TRUE(view->inlineEditingTarget());
    click(QStringLiteral("cv.back"));
    EXPECT_FALSE(view->inlineEditingTarget());
    EXPECT_EQ(view->expandedSectionID(), kSolo);
    EXPECT_EQ(store->cvEntries(kSolo)[1].value("title"), QStringLiteral("B3"));

    interfaceTime::setManual(true);
    click(QStringLiteral("cv.add_entry"));
    ASSERT_TRUE(view->activeDesktopWizardPayload());
    click(QStringLiteral("cv.back"));
    EXPECT_FALSE(view->activeDesktopWizardPayload());
    EXPECT_EQ(view->expandedSectionID(), kSolo);
    click(QStringLiteral("cv.back"));
    EXPECT_FALSE(view->isFocusedLayerVisible());
    EXPECT_EQ(view->expandedSectionID(), kSolo);
    interfaceTime::advance(200);
    settle();
    EXPECT_FALSE(view->expandedSectionID());
    EXPECT_TRUE(find(QStringLiteral("cv.overview"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("cv.back"))->isVisible());
}

TEST_F(CVEditorTest, TheLongCVBadgeShowsForACVOverTwoPagesAndNotForAShortOne)
{
    struct Case {
        const char* name;
        int entries;
        bool warns;
    };
    for (const Case& c : {Case{"short", 3, false}, Case{"long", 140, true}}) {
        SCOPED_TRACE(c.name);
        QList<CVEntry> entries;
        for (int i = 0; i < c.entries; ++i)
            entries.append(show(QStringLiteral("Exhibition %1 with a fairly long title").arg(i), QString::number(1990 + i % 30)));
        test::openStoredSnapshot(*store, *env.repository, [&](StudioSnapshot& s) { cvSection(s.cv, kSolo) = entries; });
        openView();
        view->dismissEmptyState();
        settle();
        // The check renders through the cache under the export's key.
        ASSERT_TRUE(waitUntil([&] { return store->renders().cachedPdfRenderResult(store->renders().documentRenderKey(SaveSection::cv)).has_value(); }));
        settle();
        EXPECT_EQ(view->viewModel().hasLongPdfWarning(), c.warns);
        EXPECT_EQ(find(QStringLiteral("cv.warning.badge"))->isVisible(), c.warns);
        if (c.warns) {
            click(QStringLiteral("cv.warning.badge"));
            EXPECT_TRUE(view->showLongHelpPopover());
            view->setShowLongHelpPopover(false);
            // Not in an expanded section.
            view->expandSection(kSolo);
            settle();
            EXPECT_FALSE(find(QStringLiteral("cv.warning.badge"))->isVisible());
        }
        view.reset();
    }
}

}  // namespace

namespace {

// `count` characters as the artist sees them, several of them more than one code unit (a
// joined emoji, an accent after its letter), with no space for the store to tidy.
QString charactersOf(qint64 count)
{
    return truncatedToGraphemes(QStringLiteral("Ab\U0001F469\u200D\U0001F3A8e\u0301-").repeated(int(count)), count);
}

QString shownText(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    return typedText(static_cast<QPlainTextEdit*>(field));
}

// Everything selected, `pasted` pasted over it, then "-END" typed.
void pasteOverAllThenType(QWidget* field, const QString& pasted)
{
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("-END"));
}

}  // namespace

// A work experience's responsibilities show what Done keeps: 2,500 characters of several
// lines pasted over the whole text, then "-END" typed, in the inline editor and in the
// wizard's step: the field keeps the first 2,000 and refuses the rest, the store and the
// database hold exactly what it showed.
TEST_F(CVEditorTest, TheResponsibilitiesShowWhatTheyKeepAfterAPastePastTheirCap)
{
    const CVSectionKey work = CVSectionKey::workExperiences;
    const QString id = QStringLiteral("roleResponsibilities");
    QString pasted;
    while (pasted.size() < 2500)
        pasted += QStringLiteral("Led the print studio's team of four \U0001F469\u200D\U0001F3A8, curated shows.\n");
    pasted = pasted.left(2500);
    ASSERT_EQ(cvFieldLimit(id), 2000);
    const QString kept = truncatedToGraphemes(pasted, 2000);
    // What the store's layout leaves as it is, so that only the cap decides.
    ASSERT_EQ(normalizeCVEntry({{id, kept}}).value(id), kept);
    addEntries(work, {{{"positionTitle", "Printer"}, {id, "Old"}}});
    openView();
    view->expandSection(work);
    settle();
    for (const bool wizardRoad : {false, true}) {
        SCOPED_TRACE(wizardRoad ? "wizard" : "inline editor");
        QPlainTextEdit* field = nullptr;
        if (wizardRoad) {
            view->openAddEntryWizard(work);
            settle();
            WizardFlowView* wizard = view->wizard();
            ASSERT_NE(wizard, nullptr);
            for (int i = 0; i < 10 && wizard->currentStep().id != id; ++i)
                wizard->advance();
            settle();
            field = wizard->multilineField();
        } else {
            const QString key = inlineFocusKey(work, 0, id);
            click(QStringLiteral("cv.cell.") + key);
            field = find<QPlainTextEdit>(QStringLiteral("cv.inline.") + key);
        }
        ASSERT_NE(field, nullptr);
        pasteOverAllThenType(field, pasted);
        EXPECT_EQ(typedText(field), kept);
        if (wizardRoad) {
            for (int i = 0; i < 10 && view->wizard(); ++i) {
                view->wizard()->advance();
                settle();
            }
            ASSERT_EQ(view->wizard(), nullptr);
        } else {
            click(QStringLiteral("cv.entry.done"));
        }
        const QList<CVEntry> entries = store->cvEntries(work);
        EXPECT_EQ(entries.value(wizardRoad ? 1 : 0).value(id), kept);
        EXPECT_EQ(stored().cv.workExperiences.value(wizardRoad ? 1 : 0).value(id), kept);
    }
}

// Every field of every section, in the inline editor and in the wizard: a paste past the
// store's limit over the whole text keeps what fits, "-END" typed after it is refused, and
// the store and the database hold what the field showed.
TEST_F(CVEditorTest, EveryFieldTakesNoMoreThanTheStoreKeeps)
{
    for (const CVSectionConfig& section : CVSectionConfig::all()) {
        CVEntry entry;
        for (const CVFieldConfig& field : section.fields)
            entry.insert(field.id, QStringLiteral("x"));
        addEntries(section.id, {entry});
    }
    openView();
    const auto keptOf = [](const QString& id) {
        const qint64 limit = cvFieldLimit(id);
        EXPECT_GT(limit, 0) << id.toStdString();
        return charactersOf(limit);
    };
    for (const CVSectionConfig& section : CVSectionConfig::all()) {
        SCOPED_TRACE(toRaw(section.id).toStdString());
        view->expandSection(section.id);
        settle();
        for (const CVFieldConfig& field : section.fields) {
            SCOPED_TRACE(field.id.toStdString());
            const QString key = inlineFocusKey(section.id, 0, field.id);
            click(QStringLiteral("cv.cell.") + key);
            QWidget* editor = find(QStringLiteral("cv.inline.") + key);
            ASSERT_NE(editor, nullptr);
            pasteOverAllThenType(editor, charactersOf(cvFieldLimit(field.id) + 25));
            EXPECT_EQ(shownText(editor), keptOf(field.id));
            click(QStringLiteral("cv.entry.done"));
            EXPECT_EQ(store->cvEntries(section.id).value(0).value(field.id), keptOf(field.id));
        }
        view->openAddEntryWizard(section.id);
        settle();
        WizardFlowView* wizard = view->wizard();
        ASSERT_NE(wizard, nullptr);
        for (const CVFieldConfig& field : section.fields) {
            SCOPED_TRACE("wizard " + field.id.toStdString());
            ASSERT_EQ(view->wizard(), wizard);
            ASSERT_EQ(wizard->currentStep().id, field.id);
            QWidget* editor = wizard->lineField() ? static_cast<QWidget*>(wizard->lineField()) : wizard->multilineField();
            ASSERT_NE(editor, nullptr);
            pasteOverAllThenType(editor, charactersOf(cvFieldLimit(field.id) + 25));
            EXPECT_EQ(shownText(editor), keptOf(field.id));
            wizard->advance();
            settle();
        }
        EXPECT_EQ(view->wizard(), nullptr);
        EXPECT_EQ(store->cvEntries(section.id).size(), 2);
        for (const CVFieldConfig& field : section.fields)
            EXPECT_EQ(store->cvEntries(section.id).value(1).value(field.id), keptOf(field.id)) << field.id.toStdString();
    }
    const StudioSnapshot reopened = stored();
    for (const CVSectionConfig& section : CVSectionConfig::all()) {
        const QList<CVEntry>& entries = cvSection(reopened.cv, section.id);
        ASSERT_EQ(entries.size(), 2) << toRaw(section.id).toStdString();
        for (const CVEntry& entry : entries) {
            for (const CVFieldConfig& field : section.fields)
                EXPECT_EQ(entry.value(field.id), keptOf(field.id)) << field.id.toStdString();
        }
    }
}
