#include "PortfolioTestSupport.h"

#include "platform/NotificationCenter.h"
#include "store/Thumbnails.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/portfolio/SectionTitles.h"
#include "ui/portfolio/TextDocumentInspectorPreviewSection.h"

#include <QAbstractButton>
#include <QThreadPool>

using namespace quorvane;
using namespace quorvane::test;

namespace {

using Field = TextDocumentInspectorPreviewSection::InspectorReadonlyTitleField;

class Inspector : public PortfolioFixture {
protected:
    void open(TabKey tab)
    {
        TextDocumentInspectorPreviewSection::Callbacks callbacks;
        callbacks.onRequestPreview = [this](TabKey t) { previews.append(t); };
        callbacks.onRequestExport = [this](TabKey t) { exportRequests.append(t); };
        section = std::make_unique<TextDocumentInspectorPreviewSection>(*store, tab, callbacks);
        section->resize(300, 900);
        section->show();
        settle();
    }
    void TearDown() override
    {
        section.reset();
        PortfolioFixture::TearDown();
    }
    template <class T = QAbstractButton>
    T* child(const QString& name)
    {
        T* found = section->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    std::unique_ptr<TextDocumentInspectorPreviewSection> section;
    QList<TabKey> previews, exportRequests;
};

TEST_F(Inspector, ReadonlyTitlesListOnlyCustomisedTitlesOfTheDocument)
{
    open(TabKey::bio);
    store->setIsEditTitlesEnabled(true);
    EXPECT_TRUE(section->readonlyTitleFields().isEmpty());

    // Only the portfolio heading is customised: the row shows the biography's own title.
    ASSERT_TRUE(store->writeSectionTitle({{"portfolio", "pdf.portfolio.section.biography_title"}}, "en", "Life"));
    EXPECT_EQ(section->readonlyTitleFields(), (QList<Field>{{"bio.title", "Biography"}}));
    ASSERT_TRUE(store->writeSectionTitle({{"bio", "pdf.biography.title"}}, "en", "  Path  "));
    EXPECT_EQ(section->readonlyTitleFields(), (QList<Field>{{"bio.title", "Path"}}));
    // An override that is its own key shows the interface title instead.
    ASSERT_TRUE(store->writeSectionTitle({{"bio", "pdf.biography.title"}}, "en", "pdf.biography.title"));
    EXPECT_EQ(section->readonlyTitleFields(), (QList<Field>{{"bio.title", "Biography"}}));

    // Statement tab: the statement the screen shows; blanks are no override.
    section->setSelectedTab(TabKey::statement);
    ASSERT_TRUE(store->writeSectionTitle({{"statement", "pdf.statement.title"}}, "en", "   "));
    EXPECT_TRUE(section->readonlyTitleFields().isEmpty());
    ASSERT_TRUE(store->writeSectionTitle({{"project_statement", "pdf.project_statement.title"}}, "en", "Project"));
    store->setActiveStatementSection(SaveSection::projectStatement);
    EXPECT_EQ(section->documentSection(), SaveSection::projectStatement);
    EXPECT_EQ(section->readonlyTitleFields(), (QList<Field>{{"project_statement.title", "Project"}}));

    // CV: a customised section is listed only while it has entries.
    section->setSelectedTab(TabKey::cv);
    ASSERT_TRUE(store->writeSectionTitle({{"cv", "pdf.cv.section.press"}}, "en", "Reviews"));
    ASSERT_TRUE(store->writeSectionTitle({{"cv", "pdf.cv.section.education"}}, "en", "Studies"));
    EXPECT_EQ(section->readonlyTitleFields(), (QList<Field>{{"cv.education", "Studies"}}));
    store->addCvEntry(CVSectionKey::press, {{QStringLiteral("title"), QStringLiteral("Review")}});
    EXPECT_EQ(section->readonlyTitleFields(),
              (QList<Field>{{"cv.education", "Studies"}, {"cv.press", "Reviews"}}));
    settle();
    EXPECT_NE(section->findChild<QAbstractButton*>("inspector.title.cv.press"), nullptr);
    // Another export language: its own titles first.
    setExportLocale(QStringLiteral("fr"));
    ASSERT_TRUE(store->writeSectionTitle({{"cv", "pdf.cv.section.education"}}, "fr", "Études"));
    EXPECT_EQ(section->readonlyTitleFields().first(), (Field{"cv.education", "Études"}));
}

TEST_F(Inspector, EditTitlesSwitchAndRowsAskForThePanelOfTheDocument)
{
    QList<QVariant> posted;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(notification::openTitleCustomizationPanel, &context,
                                                    [&](const QVariant& object) { posted.append(object); });
    store->setActiveStatementSection(SaveSection::projectStatement);
    open(TabKey::statement);
    auto* toggle = child("inspector.editTitles");
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_TRUE(store->isEditTitlesEnabled());
    EXPECT_EQ(env.defaults->boolValue("quorvane.editTitlesEnabled"), std::optional<bool>(true));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value<SaveSection>(), SaveSection::projectStatement);
    EXPECT_EQ(posted[0].metaType(), QMetaType::fromType<SaveSection>());

    ASSERT_TRUE(store->writeSectionTitle({{"project_statement", "pdf.project_statement.title"}}, "en", "Project"));
    settle();
    child("inspector.title.project_statement.title")->click();
    EXPECT_EQ(posted.size(), 2);

    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_FALSE(store->isEditTitlesEnabled());
    EXPECT_EQ(posted.size(), 2);
    EXPECT_EQ(section->findChild<QAbstractButton*>("inspector.title.project_statement.title"), nullptr);
}

TEST_F(Inspector, SettingsWriteTheStoreAndButtonsWaitForRendering)
{
    open(TabKey::cv);
    child<SegmentedControl>("inspector.format")->segment(1)->click();
    child<ExportLanguagePopoverSelector>("export.language")->choose(QStringLiteral("de"));
    EXPECT_EQ(store->exportOptions().format, PdfFormat::letter);
    EXPECT_EQ(store->exportOptions().exportLocale, QStringLiteral("de"));
    settle();
    EXPECT_EQ(child<ExportLanguagePopoverSelector>("export.language")->selectedCode(), QStringLiteral("de"));
    EXPECT_EQ(child<SegmentedControl>("inspector.format")->currentIndex(), 1);

    child("inspector.preview")->click();
    child("inspector.savePdf")->click();
    EXPECT_EQ(previews, QList<TabKey>{TabKey::cv});
    EXPECT_EQ(exportRequests, QList<TabKey>{TabKey::cv});
    probe(*store).setIsPdfRendering(true);
    settle();
    EXPECT_FALSE(child("inspector.preview")->isEnabled());
    EXPECT_FALSE(child("inspector.savePdf")->isEnabled());
    probe(*store).setIsPdfRendering(false);
    settle();
    EXPECT_TRUE(child("inspector.savePdf")->isEnabled());
}

TEST_F(Inspector, ThumbnailFollowsItsKeyAndShowsThePlaceholderWithoutContent)
{
    store->setBiography(QStringLiteral("  \n "));
    ExportOptions o = store->exportOptions();
    o.format = PdfFormat::letter;
    o.exportLocale = QStringLiteral("de");
    store->setExportOptions(o);
    TextDocumentInspectorThumbPreview bio(*store, SaveSection::bio, true);
    EXPECT_EQ(bio.previewKey(), QStringLiteral("bio|0|letter|de"));
    EXPECT_TRUE(bio.showsPlaceholder());
    EXPECT_EQ(bio.loadCount(), 0);
    TextDocumentInspectorThumbPreview details(*store, SaveSection::details, true);
    EXPECT_TRUE(details.showsPlaceholder());

    // The CV has an entry: progress until the store has written its thumbnail, then the picture.
    TextDocumentInspectorThumbPreview cv(*store, SaveSection::cv, true);
    EXPECT_TRUE(cv.showsProgress());
    ASSERT_TRUE(waitUntil([&] { return !cv.image().isNull(); }));
    EXPECT_TRUE(cv.imageVisible());
    EXPECT_GT(cv.image().height(), cv.image().width());
    EXPECT_EQ(cv.loadedPreviewKey(), std::optional<QString>(cv.previewKey()));

    // Another export language: a new load, the old picture stays until the new one is there.
    const QImage before = cv.image();
    const int loads = cv.loadCount();
    setExportLocale(QStringLiteral("fr"));
    EXPECT_EQ(cv.loadCount(), loads + 1);
    EXPECT_FALSE(cv.image().isNull());
    EXPECT_TRUE(cv.imageVisible());
    ASSERT_TRUE(waitUntil([&] { return cv.loadedPreviewKey() == std::optional<QString>(cv.previewKey()); }));
}

// The inspector outlives a project switch: the other project's picture must not stay on show,
// although the key (section, counter, paper, language) may be the same in both projects.
TEST_F(Inspector, ThumbnailOfTheOldProjectGoesWithTheProjectSwitch)
{
    TextDocumentInspectorThumbPreview bio(*store, SaveSection::bio, true);
    ASSERT_TRUE(waitUntil([&] { return !bio.image().isNull(); }));

    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    settle();
    // The switch tells of the new project before its content: a picture asked for in between
    // has arrived, and been decoded, once a read of the same file after it has.
    bool read = false;
    store->thumbnails().loadDocumentThumbnailData(SaveSection::bio).then(&bio, [&](const std::optional<QByteArray>&) {
        read = true;
    });
    ASSERT_TRUE(waitUntil([&] { return read; }));
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_TRUE(bio.image().isNull());
    EXPECT_TRUE(bio.showsPlaceholder());

    // With content of its own, the new project's picture loads.
    store->setBiography(QStringLiteral("Beta's own words."));
    EXPECT_TRUE(bio.showsProgress());
    ASSERT_TRUE(waitUntil([&] { return !bio.image().isNull(); }));
}

// While the artist types and no page is on show yet, the preview's progress stays as it is: a
// keystroke paints nothing in it. The page of the text the typing paused on comes after.
TEST_F(Inspector, TypingBeforeThePageIsMadePaintsNothingInThePreview)
{
    TextDocumentInspectorThumbPreview bio(*store, SaveSection::bio, true);
    bio.resize(170, 240);
    bio.show();
    settle();
    ASSERT_TRUE(bio.showsProgress());
    // Paints while no page is on show, and in all.
    struct PaintCount : QObject {
        const TextDocumentInspectorThumbPreview* preview = nullptr;
        int waiting = 0;
        int all = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                ++all;
                waiting += preview->image().isNull();
            }
            return false;
        }
    } count;
    count.preview = &bio;
    bio.installEventFilter(&count);
    const QString typed = QStringLiteral(" Paints at night.");
    for (qsizetype i = 1; i <= typed.size(); ++i) {
        store->setBiography(store->snapshot().biography + typed.at(i - 1));
        settle();
    }
    EXPECT_EQ(count.waiting, 0);
    ASSERT_TRUE(waitUntil([&] { return !bio.image().isNull(); }));
    EXPECT_EQ(store->documentPdfThumbGeneratedSignatureBySection().value(SaveSection::bio),
              store->renders().documentRenderKey(SaveSection::bio));
    EXPECT_TRUE(waitUntil([&] { return count.all > 0; }));
}

}  // namespace

namespace {

// The share of a page's pixels that are ink: a one-line page is nearly blank, a page of
// 900 words or of a long CV is not.
double inkShare(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    qint64 ink = 0;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            ink += line[x] < 160;
    }
    return double(ink) / (qint64(gray.width()) * gray.height());
}

QString longText(int words)
{
    QStringList all;
    for (int i = 0; i < words; ++i)
        all.append(i % 12 == 11 ? QStringLiteral("harbour.") : QStringLiteral("light"));
    return all.join(QLatin1Char(' '));
}

}  // namespace

// Two projects, one with a line in every document and one with long ones: after each switch
// every document's preview shows progress, then the open project's own page, never the
// other one's, although the thumbnail file and the preview's counter are the same for both.
TEST_F(Inspector, ThumbnailsShowTheOpenProjectsOwnPageAcrossSwitches)
{
    const QString alpha = store->project().id;
    store->updateProjectStatement(QStringLiteral("A harbour."));
    ASSERT_TRUE(store->createProject(QStringLiteral("Beta")));
    const QString beta = store->project().id;
    store->setBiography(longText(900));
    store->setArtistStatement(longText(900));
    store->updateProjectStatement(longText(900));
    for (CVSectionKey key : {CVSectionKey::education, CVSectionKey::soloExhibitions, CVSectionKey::groupExhibitions}) {
        for (int i = 0; i < 12; ++i) {
            store->addCvEntry(key, {{QStringLiteral("title"), QStringLiteral("Entry %1 of a long CV").arg(i)},
                                    {QStringLiteral("institution"), QStringLiteral("Beaux-Arts de Marseille")},
                                    {QStringLiteral("year"), QString::number(2000 + i)}});
        }
    }

    std::vector<std::unique_ptr<TextDocumentInspectorThumbPreview>> previews;
    for (SaveSection s : {SaveSection::bio, SaveSection::statement, SaveSection::projectStatement, SaveSection::cv}) {
        previews.push_back(std::make_unique<TextDocumentInspectorThumbPreview>(*store, s, true));
        previews.back()->resize(170, 240);
        previews.back()->show();
    }
    Thumbnails& thumbs = store->thumbnails();
    // Whether a preview's page is the long one; one that shows the wrong page is recorded.
    QStringList wrong;
    const auto watch = [&](bool longPages) {
        for (const auto& p : previews) {
            if (!p->image().isNull() && (inkShare(p->image()) > 0.01) != longPages)
                wrong.append(QStringLiteral("%1 in %2").arg(toRaw(p->section()), longPages ? "Beta" : "Alpha"));
        }
    };
    for (int round = 0; round < 6; ++round) {
        const bool toBeta = round % 2 == 1;
        ASSERT_TRUE(store->openProject(toBeta ? beta : alpha));
        ASSERT_EQ(store->snapshot().biography.size() > 1000, toBeta);
        for (const auto& p : previews)
            EXPECT_TRUE(p->showsProgress()) << toRaw(p->section()).toStdString();
        // Settled: every page is there and no thumbnail work is left.
        ASSERT_TRUE(waitUntil([&] {
            watch(toBeta);
            return std::all_of(previews.cbegin(), previews.cend(), [](const auto& p) { return !p->image().isNull(); })
                   && probe(thumbs).standaloneDocumentPdfThumbTasks().isEmpty()
                   && probe(thumbs).inFlightDocumentPdfThumbLoads().isEmpty();
        }, 30000)) << "round " << round;
        QThreadPool::globalInstance()->waitForDone();
        settle();
        watch(toBeta);
        EXPECT_TRUE(wrong.isEmpty()) << "round " << round << ": " << wrong.join(", ").toStdString();
        wrong.clear();
    }
}
