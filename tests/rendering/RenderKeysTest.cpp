// Render keys change with every input a render draws, and with nothing else; the
// portfolio shows the first document's linked artworks in position order.
#include "RenderTestSupport.h"
#include "store/RenderService.h"
#include "common/SnapshotEdits.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace {

// All the keys of a store at one moment, so that a test can take them before and after an edit and
// compare them field by field.
struct Keys {
    QString portfolio, portfolioNoOuter, signature, selected0, selected1, cv, bio, statement, projectStatement;
    // The values fill the fields by position, so a new field must be added at the same place in
    // both lists. The export options are read once and passed to the portfolio keys; the document
    // keys take none and have to find the paper format in the store themselves.
    static Keys of(AppStore& s)
    {
        const ExportOptions o = s.exportOptions();
        return {s.renders().portfolioRenderKey(o, true),
                s.renders().portfolioRenderKey(o, false),
                s.renders().portfolioPreviewInputSignature(o),
                s.renders().selectedArtworkRenderKey(QStringLiteral("art-0"), o),
                s.renders().selectedArtworkRenderKey(QStringLiteral("art-1"), o),
                s.renders().documentRenderKey(SaveSection::cv),
                s.renders().documentRenderKey(SaveSection::bio),
                s.renders().documentRenderKey(SaveSection::statement),
                s.renders().documentRenderKey(SaveSection::projectStatement)};
    }
};

}  // namespace

TEST(RenderKeys, PrefixesAndStability)
{
    RenderFixture f;
    populate(f, 2);
    const Keys a = Keys::of(*f.store);
    // Taken again without an edit in between. A key that held a time, a random value or an
    // unstable hash order could differ here, and the cache would then miss on unchanged input.
    const Keys b = Keys::of(*f.store);
    EXPECT_EQ(a.portfolio, b.portfolio);
    EXPECT_TRUE(a.portfolio.startsWith(QStringLiteral("portfolio:")));
    EXPECT_TRUE(a.signature.startsWith(QStringLiteral("portfolio_preview_input:")));
    EXPECT_TRUE(a.selected0.startsWith(QStringLiteral("portfolio_selected_artwork:")));
    EXPECT_TRUE(a.projectStatement.startsWith(QStringLiteral("project_statement:")));
    // The flag for the outer pages is part of the key. Without it the full portfolio and the
    // artwork pages alone would share one cached result.
    EXPECT_NE(a.portfolio, a.portfolioNoOuter);
    EXPECT_NE(a.selected0, a.selected1);
    bool isNumber = false;
    // Cutting the three characters of "cv:" must leave a whole signed 64-bit number and nothing
    // else, since toLongLong reports failure on any leftover text.
    a.cv.mid(3).toLongLong(&isNumber);
    EXPECT_TRUE(isNumber) << a.cv.toStdString();
}

TEST(RenderKeys, WhichEditsChangeWhichKeys)
{
    struct Case {
        const char* name;
        std::function<void(AppStore&)> edit;
        // portfolio, signature, selected0, selected1, cv, bio, statement, projectStatement
        std::array<bool, 8> changes;
    };
    // Turns an edit of the snapshot into an edit of the store, for changes made directly and not
    // through a store method. The function is captured by value because the table runs it after
    // this call has returned.
    auto snap = [](std::function<void(StudioSnapshot&)> fn) {
        return [fn](AppStore& s) { probe(s).publishSnapshot(fn); };
    };
    auto artworkTitle = [](QString id) {
        return [id](AppStore& s) { s.updateArtwork(id, [](Artwork& a) { a.title = QStringLiteral("New"); }); };
    };
    // Each row names one edit and the keys it may change, in the order given above. A false
    // matters as much as a true: a key that changes too often costs needless renders, one that
    // changes too seldom serves an old PDF. The unlinked artwork changes only the preview
    // signature, which therefore covers more than the linked artworks. Image quality leaves the
    // four text documents alone, while paper format reaches all eight.
    const QList<Case> cases{
        {"artwork title", artworkTitle(QStringLiteral("art-0")),
         {true, true, true, false, false, false, false, false}},
        {"unlinked artwork", artworkTitle(QStringLiteral("art-2")),
         {false, true, false, false, false, false, false, false}},
        {"artist detail", [](AppStore& s) {
             // The other listed fields are passed with their present values, so that the edit is
             // about the phone number. The map is complete before the call starts, so reading
             // through this reference is done before the details are replaced.
             const ArtistDetails& d = s.snapshot().details;
             s.updateArtistDetails({{QStringLiteral("firstName"), d.firstName}, {QStringLiteral("lastName"), d.lastName},
                                    {QStringLiteral("nameDisplayMode"), d.nameDisplayMode}, {QStringLiteral("email"), d.email},
                                    {QStringLiteral("currentCity"), d.currentCity}, {QStringLiteral("phone"), QStringLiteral("+33 1")}});
         },
         {true, true, true, true, true, true, true, true}},
        {"biography", [](AppStore& s) { s.setBiography(s.snapshot().biography + QStringLiteral("!")); },
         {true, true, true, true, false, true, false, false}},
        {"project statement", [](AppStore& s) { s.updateProjectStatement(s.snapshot().projectStatement + QStringLiteral("!")); },
         {true, true, true, true, false, false, false, true}},
        {"cv entry", [](AppStore& s) { s.addCvEntry(CVSectionKey::press, CVEntry{{QStringLiteral("title"), QStringLiteral("T")}}); },
         {true, true, true, true, true, false, false, false}},
        {"document titles", snap([](StudioSnapshot& x) {
             // The titles stored with the documents are not drawn, so none of the eight keys may
             // follow them.
             x.biographyTitle = QStringLiteral("B");
             x.statementTitle = QStringLiteral("S");
             x.cvTitle = QStringLiteral("C");
             x.projectStatementTitle = QStringLiteral("P");
         }),
         {false, false, false, false, false, false, false, false}},
        {"link order", snap([](StudioSnapshot& x) { std::swap(x.documentArtworkLinks[0].position, x.documentArtworkLinks[1].position); }),
         {true, true, true, true, false, false, false, false}},
        {"paper format", [](AppStore& s) { auto o = s.exportOptions(); o.format = PdfFormat::letter; s.setExportOptions(o); },
         {true, true, true, true, true, true, true, true}},
        {"image quality", [](AppStore& s) { auto o = s.exportOptions(); o.imageQuality = ExportImageQuality::printQuality; s.setExportOptions(o); },
         {true, true, true, true, false, false, false, false}},
        {"edit titles on", [](AppStore& s) { s.setIsEditTitlesEnabled(true); },
         {true, true, true, true, true, true, true, true}},
    };
    // Each case gets a fresh store, so that no edit is measured on top of another.
    for (const Case& c : cases) {
        RenderFixture f;
        populate(f, 3);
        // The third artwork belongs to the project but not to the first document.
        probe(*f.store).publishSnapshot([](StudioSnapshot& x) { x.documentArtworkLinks.removeLast(); });
        // Taken after the link was removed, so the comparison shows the effect of the edit alone.
        const Keys before = Keys::of(*f.store);
        c.edit(*f.store);
        const Keys after = Keys::of(*f.store);
        // The comparisons must stand in the same order as the flags in the table. They are
        // compared as one array, and the case name tells which row failed.
        const std::array<bool, 8> changed{before.portfolio != after.portfolio,   before.signature != after.signature,
                                          before.selected0 != after.selected0,   before.selected1 != after.selected1,
                                          before.cv != after.cv,                 before.bio != after.bio,
                                          before.statement != after.statement,
                                          before.projectStatement != after.projectStatement};
        EXPECT_EQ(changed, c.changes) << c.name;
    }
}

TEST(RenderKeys, CvKeyIgnoresFieldStorageOrderButNotEntryOrder)
{
    RenderFixture f;
    AppStore& s = *f.store;
    const CVEntry a{{QStringLiteral("title"), QStringLiteral("A")}, {QStringLiteral("year"), QStringLiteral("2001")}};
    const CVEntry b{{QStringLiteral("year"), QStringLiteral("2002")}, {QStringLiteral("title"), QStringLiteral("B")}};
    s.addCvEntry(CVSectionKey::press, a);
    s.addCvEntry(CVSectionKey::press, b);
    const QString ab = s.renders().documentRenderKey(SaveSection::cv);
    // Moves the first entry behind the second, so the section holds the same two entries as b, a.
    // The CV prints them in that order, so the key must differ.
    s.moveCvEntry(CVSectionKey::press, 0, 1);
    EXPECT_NE(s.renders().documentRenderKey(SaveSection::cv), ab);
    // The same entries in another section are another CV.
    s.deleteCvEntry(CVSectionKey::press, 0);
    // Index 0 again, because the remaining entry moved up after the first deletion. The press
    // section is empty after this.
    s.deleteCvEntry(CVSectionKey::press, 0);
    // The entries go back in their first order, a then b, so the section they stand in is the only
    // thing that differs from the key taken at the start.
    s.addCvEntry(CVSectionKey::bibliography, a);
    s.addCvEntry(CVSectionKey::bibliography, b);
    EXPECT_NE(s.renders().documentRenderKey(SaveSection::cv), ab);
}

TEST(RenderKeys, LabelSignature)
{
    RenderFixture f;
    AppStore& s = *f.store;
    // While edited titles are off, the signature is one fixed word, whatever titles are stored.
    EXPECT_EQ(s.renders().pdfLabelSignature(QStringLiteral("portfolio"), QStringLiteral("fr")), QStringLiteral("disabled"));
    s.setIsEditTitlesEnabled(true);
    // Switched on without a written title it is already another value, so the switch alone changes
    // the keys built on it.
    EXPECT_EQ(s.renders().pdfLabelSignature(QStringLiteral("portfolio"), QStringLiteral("fr")), QStringLiteral("enabled|empty"));
    // The title for pdf.z is written before the one for pdf.a, yet the signature below lists pdf.a
    // first. It is sorted by label, so the same titles written in another sequence give the same
    // text.
    ASSERT_TRUE(s.writeSectionTitle({{QStringLiteral("portfolio"), QStringLiteral("pdf.z")}}, QStringLiteral("fr"),
                                    QStringLiteral("Zed")));
    ASSERT_TRUE(s.writeSectionTitle({{QStringLiteral("portfolio"), QStringLiteral("pdf.a")}}, QStringLiteral("fr"),
                                    QStringLiteral("Ay")));
    EXPECT_EQ(s.renders().pdfLabelSignature(QStringLiteral("portfolio"), QStringLiteral("fr")),
              QStringLiteral("enabled|pdf.a=Ay|pdf.z=Zed"));
    // The two titles written above are still stored, but they no longer count once the switch is
    // off.
    s.setIsEditTitlesEnabled(false);
    EXPECT_EQ(s.renders().pdfLabelSignature(QStringLiteral("portfolio"), QStringLiteral("fr")), QStringLiteral("disabled"));
}

TEST(PortfolioArtworks, FirstDocumentLinksInPositionOrder)
{
    RenderFixture f;
    populate(f, 3);
    AppStore& s = *f.store;
    // Collects the ids in the order in which the portfolio would show the artworks, so one
    // comparison covers both choice and order.
    auto ids = [&] {
        QStringList out;
        for (const Artwork& a : s.renders().portfolioArtworksData().images)
            out.append(a.id);
        return out;
    };
    // With position 5 the link of art-0 comes after that of art-2, which keeps the place it was
    // given. The second link now names an unknown artwork, which leaves art-1 without a link. Two
    // artworks remain: art-2, then art-0.
    probe(s).publishSnapshot([](StudioSnapshot& x) {
        x.documentArtworkLinks[0].position = 5;  // art-0 last
        x.documentArtworkLinks[1].artworkId = QStringLiteral("gone");  // a link to nothing is skipped
        x.artworks.images[2].sortIndex = -1;  // sort index does not decide
    });
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("art-2"), QStringLiteral("art-0")}));

    // A document without links shows nothing. It is not taken as a reason to show all artworks,
    // and the unit still comes through from the snapshot.
    probe(s).publishSnapshot([](StudioSnapshot& x) { x.documentArtworkLinks.clear(); });
    EXPECT_TRUE(ids().isEmpty());
    EXPECT_EQ(s.renders().portfolioArtworksData().unit, s.snapshot().artworks.unit);

    // Without any document there is no choice to follow, so all artworks are shown in their list
    // order. art-2 stays last although its sort index was set to -1 above.
    probe(s).publishSnapshot([](StudioSnapshot& x) { x.documents.clear(); });
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("art-0"), QStringLiteral("art-1"), QStringLiteral("art-2")}));
}
