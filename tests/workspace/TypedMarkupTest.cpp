// What the artist typed is shown as typed: with markup in every field the artist fills in,
// no label or tooltip of the screens and panels reads it as rich text.

#include "ShellTestSupport.h"

#include "platform/NotificationCenter.h"
#include "store/StoreEditing.h"
#include "store/StoreTestSupport.h"
#include "ui/cv/CVSections.h"
#include "ui/works/grid/WorksDesktopGrid.h"

#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QTextDocument>

namespace quorvane::test {
namespace {

// Read as markup, it turns bold and italic.
const QString kTitle = QStringLiteral("<b>Nocturne</b> in <i>blue</i>");

class TypedMarkupTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Read as markup, the medium would load this file into the label.
        picture = dir.filePath(QStringLiteral("picture.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(picture));
        medium = QStringLiteral("<img src=\"%1\"> Oil on <b>linen</b>").arg(picture);

        // As the name's field hands it once the tags were typed as entities.
        ASSERT_TRUE(store().renameProject(kTitle));
        ASSERT_TRUE(store().setProjectTitle(kTitle));
        ASSERT_EQ(store().project().projectName, kTitle);
        ASSERT_TRUE(openStoredSnapshot(store(), *booted.storage.repository, [&](StudioSnapshot& s) {
            ArtistDetails& d = s.details;
            for (QString* field : {&d.firstName, &d.lastName, &d.artistName, &d.address, &d.zipcode, &d.currentCity,
                                   &d.country, &d.website, &d.email, &d.phone, &d.birthYear, &d.birthPlace,
                                   &d.birthCountry})
                *field = kTitle;
            for (const CVSectionConfig& config : CVSectionConfig::all()) {
                CVEntry entry;
                for (const CVFieldConfig& field : config.fields)
                    entry.insert(field.id, kTitle);
                cvSection(s.cv, config.id).append(entry);
            }
            for (QString* text : {&s.biography, &s.statement, &s.projectStatement, &s.cvTitle, &s.biographyTitle,
                                  &s.statementTitle, &s.projectStatementTitle})
                *text = kTitle;
            s.artworks.layoutMode = ArtworkLayoutMode::artworkText;
            for (const QString& id : {QStringLiteral("first"), QStringLiteral("second")}) {
                Artwork artwork = makeArtwork(id, kTitle);
                artwork.medium = medium;
                artwork.year = kTitle;
                artwork.artworkText = kTitle;
                artwork.sortIndex = s.artworks.images.size();
                s.artworks.images.append(artwork);
            }
            for (Document& document : s.documents)
                document.title = kTitle;
        }));
        store().setIsEditTitlesEnabled(true);
        for (const CVSectionConfig& config : CVSectionConfig::all())
            ASSERT_TRUE(store().writeSectionTitle({{QStringLiteral("cv"), *pdfTitleKey(config.id)}},
                                                  store().exportOptions().exportLocale, kTitle));
        settle();
    }

    bool quotesTyped(const QString& text) const
    {
        return text.contains(QLatin1String("nocturne"), Qt::CaseInsensitive) || text.contains(picture);
    }

    // Every label of the window that quotes what was typed shows it as written, a label
    // reads markup only where the program chose it, and no tooltip reads a typed text as
    // markup. Returns the labels that quote what was typed.
    QList<QLabel*> expectShownAsTyped(const std::string& where)
    {
        QList<QLabel*> quoting;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            const QString tip = widget->toolTip();
            EXPECT_FALSE(quotesTyped(tip) && Qt::mightBeRichText(tip)) << where << ": " << tip.toStdString();
            auto* label = qobject_cast<QLabel*>(widget);
            if (!label)
                continue;
            const std::string what = where + ": " + label->objectName().toStdString() + " \""
                                     + label->text().toStdString() + "\"";
            EXPECT_FALSE(label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())) << what;
            if (quotesTyped(label->text())) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << what;
                quoting.append(label);
            }
        }
        return quoting;
    }

    QString picture;
    QString medium;
};

TEST_F(TypedMarkupTest, NoScreenOrPanelReadsWhatWasTypedAsMarkup)
{
    window->activateWindow();
    root().state().setDesktopInspectorPresented(true);
    for (TabKey tab : {TabKey::studio, TabKey::cv, TabKey::bio, TabKey::statement, TabKey::works}) {
        root().selectTab(tab);
        settle();
        expectShownAsTyped(toRaw(tab).toStdString());
    }
    const QList<QLabel*> sidebar = expectShownAsTyped("project name");
    auto* projectName = find<QLabel>(QStringLiteral("sidebar.projectName"));
    ASSERT_NE(projectName, nullptr);
    EXPECT_TRUE(sidebar.contains(projectName));
    EXPECT_TRUE(projectName->text().startsWith(QStringLiteral("<b>Nocturne</b>")));  // elided at its end
    root().state().setStatementSidebarExpanded(true);
    settle();
    click(QStringLiteral("sidebar.statement.project"));
    expectShownAsTyped("project statement");

    // The focused CV section under its own title.
    root().selectTab(TabKey::cv);
    settle();
    click(QStringLiteral("cv.section.soloExhibitions"));
    expectShownAsTyped("CV section");
    auto* sectionTitle = find<QLabel>(QStringLiteral("cv.focused.title"));
    ASSERT_NE(sectionTitle, nullptr);
    EXPECT_TRUE(sectionTitle->isVisible());
    EXPECT_EQ(sectionTitle->text(), kTitle);
    EXPECT_EQ(sectionTitle->textFormat(), Qt::PlainText);

    // The hover card of an artwork, then the artwork chosen in the inspector.
    root().selectTab(TabKey::works);
    settle();
    auto* grid = window->findChild<WorksDesktopGrid*>();
    ASSERT_NE(grid, nullptr);
    QWidget* card = grid->card(QStringLiteral("first"));
    ASSERT_NE(card, nullptr);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(card, &enter);
    settle();
    ASSERT_TRUE(grid->hoverMetaCard()->isVisible());
    expectShownAsTyped("hover card");
    QStringList rows;
    for (QLabel* row : grid->hoverMetaCard()->findChildren<QLabel*>()) {
        EXPECT_EQ(row->textFormat(), Qt::PlainText) << row->text().toStdString();
        rows.append(row->text());
    }
    EXPECT_EQ(rows, QStringList({kTitle, medium, QStringLiteral("20 x 10 cm"), kTitle, kTitle}));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    expectShownAsTyped("artwork inspector");

    NotificationCenter& center = NotificationCenter::defaultCenter();
    const std::pair<const char*, std::function<void()>> panels[] = {
        {"settings", [&] { root().state().setOpen(InsetPanel::settings, true); }},
        {"export sheet", [&] { center.post(notification::openPortfolioExportSheet); }},
        {"section titles",
         [&] { center.post(notification::openTitleCustomizationPanel, QVariant::fromValue(SaveSection::cv)); }},
    };
    for (const auto& [name, open] : panels) {
        open();
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return overlay().topPanel() != nullptr;
        })) << name;
        expectShownAsTyped(name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
    }

    // Another project: the studio lists both, and its vault offers the first one's artworks.
    ASSERT_TRUE(store().createProject(kTitle + QStringLiteral(" 2")));
    settle();
    root().selectTab(TabKey::studio);
    settle();
    expectShownAsTyped("studio with two projects");
    root().selectTab(TabKey::works);
    settle();
    center.post(notification::openVaultArtworkPanel);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return overlay().topPanel() != nullptr;
    }));
    expectShownAsTyped("artworks of other projects");
}

}  // namespace
}  // namespace quorvane::test
