// The works grid beside the inspector, in a child process: text with entities typed into two
// fields, then the cards clicked back and forth. A commit whose refresh committed again used
// to recurse until the stack ran out; the child crashing fails the test, not the runner.
//
// The child is this test executable run again with the filter of its case and
// QUORVANE_INSPECTOR_CHILD set; it reports on its standard output what the fields and the
// store hold ("F <field> <text>", "S <field> <text>") and "DONE" once it got through.

#include "ArtworkTestSupport.h"
#include "app/ProgramProcess.h"
#include "store/AppStore.h"

#include "ui/artwork/WorksInspector.h"
#include "ui/works/WorksView.h"
#include "ui/works/WorksViewModel.h"
#include "ui/works/grid/WorksDesktopGrid.h"

#include <QHBoxLayout>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

using namespace quorvane;
using namespace quorvane::test;

namespace {

constexpr const char* kChildVariable = "QUORVANE_INSPECTOR_CHILD";
const QString kTyped = QStringLiteral("&lt;b&gt;x&lt;/b&gt;");
const QString kStored = QStringLiteral("<b>x</b>");

void report(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

class InspectorBesideCards : public ArtworkTest {
protected:
    void open()
    {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        works = new WorksView(WorksViewModel::forStore(*store), row);
        section = new WorksInspectorArtworkSection(*store, {[] {}}, row);
        layout->addWidget(works, 1);
        layout->addWidget(section);
        showInWindow(row, {1400, 900});
        works->refreshNow();
        settle();
    }
    void clickCard(const QString& id)
    {
        works->refreshNow();
        settle();
        QWidget* card = works->grid()->card(id);
        ASSERT_NE(card, nullptr) << id.toStdString();
        QTest::mouseClick(card, Qt::LeftButton);
        settle();
    }
    QLineEdit* line(const QString& field) const
    {
        WorksInspectorArtworkEditor* editor = section->editor();
        return editor ? editor->findChild<QLineEdit*>(field) : nullptr;
    }
    // Clicks into the field, selects what it holds and types over it.
    void typeOver(const QString& field, const QString& keys)
    {
        QLineEdit* edit = line(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        QTest::mouseClick(edit, Qt::LeftButton);
        settle();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, keys);
        settle();
    }

    WorksView* works = nullptr;
    WorksInspectorArtworkSection* section = nullptr;
};

TEST_F(InspectorBesideCards, ChildTypesEntitiesIntoTwoFieldsAndSwitchesCards)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "runs only as the child of InspectorCardSwitch";
    open();
    clickCard(QStringLiteral("A"));
    ASSERT_NE(line(QStringLiteral("title")), nullptr);
    typeOver(QStringLiteral("title"), kTyped);
    typeOver(QStringLiteral("medium"), kTyped);
    for (const char* id : {"B", "A", "B", "A"})
        clickCard(QLatin1String(id));
    for (const char* field : {"title", "medium"})
        report(QStringLiteral("F %1 %2").arg(QLatin1String(field), line(QLatin1String(field))->text()));

    // Typing the year leaves the other fields as stored.
    typeOver(QStringLiteral("year"), QStringLiteral("2020"));
    QTest::keyClick(line(QStringLiteral("year")), Qt::Key_Return);
    clickCard(QStringLiteral("B"));
    clickCard(QStringLiteral("A"));
    for (const char* field : {"title", "medium", "year"})
        report(QStringLiteral("S %1 %2").arg(QLatin1String(field), line(QLatin1String(field))->text()));
    report(QStringLiteral("S stored-title ") + artwork(QStringLiteral("A")).title);
    report(QStringLiteral("S stored-medium ") + artwork(QStringLiteral("A")).medium);
    report(QStringLiteral("DONE"));
}

TEST(InspectorCardSwitch, EntityTextInTwoFieldsSurvivesCardsClickedBackAndForth)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=InspectorBesideCards.ChildTypesEntitiesIntoTwoFieldsAndSwitchesCards")});
    ASSERT_TRUE(child.waitForStarted(kHangCeilingMs));
    ASSERT_TRUE(child.waitForFinished(kHangCeilingMs)) << "the child hangs";
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child crashed";
    EXPECT_EQ(child.exitCode(), 0);
    ASSERT_TRUE(lines.contains(QStringLiteral("DONE"))) << lines.join(QLatin1Char('\n')).toStdString();

    // Back on the card, each field shows what the store kept of what was typed.
    for (const QString& expected : {QStringLiteral("F title ") + kStored, QStringLiteral("F medium ") + kStored,
                                    QStringLiteral("S title ") + kStored, QStringLiteral("S medium ") + kStored,
                                    QStringLiteral("S year 2020"), QStringLiteral("S stored-title ") + kStored,
                                    QStringLiteral("S stored-medium ") + kStored})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString();
}

}  // namespace
