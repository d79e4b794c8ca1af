/*
 * Gives render tests a store with known content, control over when its PDFs are drawn, and an
 * independent poppler reading of a PDF. A test builds a RenderFixture, calls populate so that the
 * project has texts and artworks whose image files exist, and may install a ManualRenderer. From
 * then on a render handed to the executor waits in a list until finish or finishWith resolves it
 * by its index, in the order the renders were asked for.
 */
#include "RenderTestSupport.h"
#include "store/AppStore.h"
#include "store/RenderService.h"

#include "RenderingTestImages.h"
#include "storage/FilesMediaStore.h"

#include <poppler.h>

namespace quorvane::test {

namespace {
struct GObjectFree {
    void operator()(void* p) const { g_object_unref(p); }
};
}  // namespace

// Bytes that poppler cannot open give the default facts: opened is false, there are no pages and
// the text is empty.
PdfFacts readPdf(const QByteArray& data)
{
    PdfFacts facts;
    GBytes* bytes = g_bytes_new(data.constData(), gsize(data.size()));
    GError* error = nullptr;
    std::unique_ptr<PopplerDocument, GObjectFree> doc(poppler_document_new_from_bytes(bytes, nullptr, &error));
    // The document keeps its own reference to the bytes, so this one is dropped whether or not
    // opening succeeded.
    g_bytes_unref(bytes);
    if (!doc) {
        if (error)
            g_error_free(error);
        return facts;
    }
    facts.opened = true;
    facts.pages = poppler_document_get_n_pages(doc.get());
    for (int i = 0; i < facts.pages; ++i) {
        std::unique_ptr<PopplerPage, GObjectFree> page(poppler_document_get_page(doc.get(), i));
        // The size is in PDF points, about 595 x 842 for A4. A document without pages leaves it
        // invalid.
        if (i == 0) {
            double w = 0, h = 0;
            poppler_page_get_size(page.get(), &w, &h);
            facts.firstPageSize = QSizeF(w, h);
        }
        char* text = poppler_page_get_text(page.get());
        facts.text += QString::fromUtf8(text) + QLatin1Char('\n');
        g_free(text);
    }
    return facts;
}

// The executor captures this renderer by pointer, so the renderer must stay at its address while
// the store can still ask for renders.
void ManualRenderer::install(AppStore& store)
{
    store.renders().setPdfRenderExecutor([this](const QString& name, std::function<PdfRenderResult()> draw) {
        auto task = Task<PdfRenderResult>::pending();
        // The stored task and the returned one stand for the same pending result: resolving the
        // stored one completes the render for the store.
        m_pending.push_back({name, std::move(draw), task});
        return task;
    });
}

void ManualRenderer::finish(int i)
{
    // Finished entries stay in the list, so an index keeps its meaning and count() includes them.
    // An index not yet asked for throws.
    const Pending& p = m_pending.at(std::size_t(i));
    p.task.resolve(p.draw());
}

void ManualRenderer::finishWith(int i, const PdfRenderResult& result)
{
    m_pending.at(std::size_t(i)).task.resolve(result);
}

RenderFixture::RenderFixture(Time time)
{
    store = env.makeStore(time == Time::real ? Clock::system() : std::shared_ptr<Clock>(env.clock));
    store->createProject(QStringLiteral("Render test"));
}

PdfRenderResult fakeResult(const char* text)
{
    return PdfRenderResult{QByteArray(text), {}};
}

QByteArray jpegBytes(int width, int height)
{
    return encode(markerImage(width, height), ".jpg");
}

QString webDerivativePath(const RenderFixture& f, const QString& id)
{
    return f.env.media->directory() + QLatin1Char('/') + id + QStringLiteral("_web_v1.jpg");
}

void populate(RenderFixture& f, int artworkCount)
{
    // Pictures as files of the media folder, as the add-images job leaves them: a stored
    // project would hold them in the database.
    probe(*f.store).publishSnapshot([&](StudioSnapshot& snap) {
        snap.details.firstName = QStringLiteral("Ada");
        snap.details.lastName = QStringLiteral("Quill");
        snap.details.email = QStringLiteral("ada@example.org");
        snap.details.currentCity = QStringLiteral("Lyon");
        snap.biography = QStringLiteral("Biography words of the artist.");
        snap.statement = QStringLiteral("Statement words about the work.");
        snap.projectStatement = QStringLiteral("Project statement words here.");
        snap.cv.education = {CVEntry{{QStringLiteral("institution"), QStringLiteral("Ecole Regionale")},
                                     {QStringLiteral("year"), QStringLiteral("2010")}}};
        snap.cv.soloExhibitions = {CVEntry{{QStringLiteral("title"), QStringLiteral("Quiet Rooms")},
                                           {QStringLiteral("year"), QStringLiteral("2019")},
                                           {QStringLiteral("venue"), QStringLiteral("Galerie Nord")}}};
        // Replacing the artworks and links, rather than adding to them, keeps a second call from
        // leaving duplicates.
        snap.artworks.images.clear();
        snap.documentArtworkLinks.clear();
        const QByteArray jpeg = jpegBytes(800, 600);
        // Without a document the ID stays empty and the artworks are added unlinked.
        const QString documentID = snap.documents.isEmpty() ? QString() : snap.documents.constFirst().id;
        for (int i = 0; i < artworkCount; ++i) {
            Artwork a = makeArtwork(QStringLiteral("art-%1").arg(i), QStringLiteral("Work number %1").arg(i));
            a.medium = QStringLiteral("Oil on canvas");
            a.imagePath = webDerivativePath(f, a.id);
            a.width = 800;
            a.height = 600;
            a.sortIndex = i;
            writeFileAtomically(*a.imagePath, jpeg);
            snap.artworks.images.append(a);
            if (!documentID.isEmpty())
                snap.documentArtworkLinks.append({QStringLiteral("link-%1").arg(i), documentID, a.id, i});
        }
    });
}

}  // namespace quorvane::test
