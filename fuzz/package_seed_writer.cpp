// Writes a few small valid packages as the fuzzer's seed corpus.

#include "rendering/ImageOptimizer.h"
#include "transfer/PackageWriter.h"

#include <vips/vips8>

#include <QFile>

#include <cstdio>

using namespace quorvane;

namespace {

// Encodes a plain grey picture in the format that `suffix` names. Adding 90 to the black image
// turns its pixels into floats, so they are cast back to 8 bits before encoding.
QByteArray image(const char* suffix, int width, int height)
{
    ensureImageLibrary();
    const vips::VImage picture = (vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3)) + 90)
                                     .cast(VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    size_t length = 0;
    picture.write_to_buffer(suffix, &buffer, &length);
    // QByteArray copies the bytes, after which the buffer from libvips is the caller's to release
    // with g_free.
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(length));
    g_free(buffer);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 stands for a wrong call, 1 for a package that could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QList<QByteArray> images = {image(".jpg", 4, 3), image(".png", 3, 3), image(".webp", 5, 2)};

    // Variant 0 is a portfolio with one JPEG artwork, variant 1 a catalogue that adds a PNG,
    // variant 2 a portfolio that adds a WebP.
    for (int variant = 0; variant < 3; ++variant) {
        Project project;
        project.id = QStringLiteral("project-%1").arg(variant);
        project.kind = variant == 1 ? ProjectKind::catalogue : ProjectKind::portfolio;
        project.projectName = QStringLiteral("Seed");
        project.locale = QStringLiteral("en");
        StudioSnapshot snapshot;
        snapshot.biography = QStringLiteral("Bio");
        snapshot.cv.education = {{{QStringLiteral("title"), QStringLiteral("School")}}};
        QHash<QString, QByteArray> media;
        for (int i = 0; i < variant + 1; ++i) {
            Artwork artwork;
            artwork.id = QStringLiteral("a%1").arg(i);
            artwork.sortIndex = i;
            artwork.imagePath = QStringLiteral("x");
            snapshot.artworks.images.append(artwork);
            // Keyed by artwork id, because the export callback below finds the bytes by id and
            // ignores imagePath.
            media.insert(artwork.id, images[i % images.size()]);
        }
        Document document;
        document.id = QStringLiteral("d0");
        document.projectId = project.id;
        snapshot.documents = {document};
        // Links d0 to a0, which both exist in every variant, so the link never dangles.
        snapshot.documentArtworkLinks = {DocumentArtworkLink{QStringLiteral("l0"), QStringLiteral("d0"), QStringLiteral("a0"), 0}};
        const QList<LabelOverrideEntry> labels = {LabelOverrideEntry{QStringLiteral("s"), QStringLiteral("en"), QStringLiteral("k"), QStringLiteral("v")}};
        // The instant is a constant instead of the clock's time, so it does not vary between runs.
        const QByteArray bytes = QuorvaneTransferService{}.exportProject(
            project, snapshot, labels, Instant(1), std::nullopt, std::nullopt,
            [&](const Artwork& a) -> std::optional<QByteArray> { return media.value(a.id); });
        // QFile creates the file but not its folder, so the corpus folder must exist beforehand.
        QFile file(folder + QStringLiteral("/seed-%1.quorvane").arg(variant));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
