/*
 * Builds the data that package tests work on: encoded images, ZIP archives held in memory, and a
 * filled sample project. fullSampleProject fills the records and calls makeImage for the pictures;
 * SampleProject::write then hands those fields to the transfer service, with source() supplying
 * image bytes by artwork id. A test can take a package apart with unpackZip, change it with
 * setEntry and pack it again with makeZip. The sample uses fixed ids and dates, so two calls give
 * records that match each other. Archives that cannot be opened and entries that are not found end
 * in std::runtime_error.
 */
#include "PackageTestSupport.h"

#include "rendering/ImageOptimizer.h"

#include <vips/vips8>
#include <zip.h>

#include <stdexcept>

namespace quorvane::test {

QByteArray makeImage(const QString& type, int width, int height)
{
    ensureImageLibrary();
    // Adding one constant per band to a black image gives a flat colour, but the sum is a float
    // image. The cast brings it back to 8 bits per band, and the copy changes only the tag that
    // tells the encoders to read the bands as sRGB.
    const vips::VImage image = (vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
                                + std::vector<double>{200, 80, 30})
                                   .cast(VIPS_FORMAT_UCHAR)
                                   .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // libvips picks the encoder from the suffix, so "png" becomes ".png". A type it has no saver
    // for makes write_to_buffer throw.
    const QByteArray suffix = "." + type.toLatin1();
    void* buffer = nullptr;
    size_t length = 0;
    image.write_to_buffer(suffix.constData(), &buffer, &length);
    // The constructor copies the bytes, so the buffer that libvips allocated can be released right
    // after. It comes from GLib's allocator and must go back through g_free.
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(length));
    g_free(buffer);
    return bytes;
}

QByteArray makeZip(const QList<ZipEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    // A null pointer with length 0 gives an empty in-memory source that libzip grows when it
    // writes the archive.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive)
        throw std::runtime_error("zip_open_from_source");
    // The open archive owns the source and zip_close drops that reference. This extra one keeps
    // the written bytes readable afterwards, and the zip_source_free at the end releases it.
    zip_source_keep(buffer);
    for (const ZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        zip_int64_t index;
        // Only a name ending in "/" without a Unix mode becomes a plain directory entry, and its
        // data is ignored. With a mode set, even such a name goes through the file branch, so its
        // data is written too.
        if (entry.name.endsWith(QLatin1Char('/')) && !entry.unixMode) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The source borrows the bytes (last argument 0) and libzip reads them only in
            // zip_close. The list must therefore stay alive and unchanged until then, which is why
            // the loop takes references and not copies.
            zip_source_t* source = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
            index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
            if (index >= 0)
                zip_set_file_compression(archive, zip_uint64_t(index), entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        // Neither add call passes an overwrite flag, so a second entry with the same name also
        // lands here and throws.
        if (index < 0)
            throw std::runtime_error(std::string("zip add ") + zip_strerror(archive));
        // Unix systems keep the file mode in the upper 16 bits of the external attributes. The
        // symbolic link mode 0120777 is 0xA1FF, so 0xA1FF0000 is stored.
        if (entry.unixMode)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, *entry.unixMode << 16);
    }
    // The archive is written into the buffer here, so the size and bytes can be read only after
    // this call.
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close");
    zip_source_open(buffer);
    // Seeking to the end and asking for the position gives the archive size; the second seek goes
    // back so that the read starts at byte 0.
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    zip_source_read(buffer, bytes.data(), zip_uint64_t(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

// Does not read the Unix mode back, so a symbolic link returns as an ordinary entry whose data is
// the link target. Packing the result again with makeZip loses such modes.
QList<ZipEntry> unpackZip(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // Borrows the caller's bytes without copying them. That is enough because the archive is
    // discarded before the function returns.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        // A failed open leaves the source with the caller, so it is freed here; after a successful
        // open zip_discard takes care of it.
        zip_source_free(source);
        throw std::runtime_error("unpackZip: not an archive");
    }
    QList<ZipEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        ZipEntry entry;
        entry.name = QString::fromUtf8(st.name);
        entry.compress = st.comp_method != ZIP_CM_STORE;
        if (!entry.name.endsWith(QLatin1Char('/'))) {
            // The buffer gets its full uncompressed size first because zip_fread writes straight
            // into it.
            entry.data.resize(qsizetype(st.size));
            zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
            zip_fread(file, entry.data.data(), st.size);
            zip_fclose(file);
        }
        entries.append(entry);
    }
    zip_discard(archive);
    return entries;
}

// Acts on the first entry with this name only. A replaced entry keeps its position, compression
// and mode; a new one goes to the end, compressed and without a mode. Removing a name that is not
// in the list changes nothing.
void setEntry(QList<ZipEntry>& entries, const QString& name, const std::optional<QByteArray>& data)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name) {
            if (data)
                entries[i].data = *data;
            else
                entries.removeAt(i);
            return;
        }
    }
    if (data)
        entries.append(ZipEntry{name, *data, true, std::nullopt});
}

QByteArray entryData(const QList<ZipEntry>& entries, const QString& name)
{
    for (const ZipEntry& entry : entries) {
        if (entry.name == name)
            return entry.data;
    }
    throw std::runtime_error("no entry " + name.toStdString());
}

OriginalMediaSource SampleProject::source() const
{
    // The lambda holds its own copy of the hash, so the returned function may outlive the sample
    // and does not see later changes to images. An id without an image, such as artwork-4, gives
    // nullopt.
    const QHash<QString, QByteArray> copy = images;
    return [copy](const Artwork& artwork) -> std::optional<QByteArray> {
        const auto it = copy.constFind(artwork.id);
        return it == copy.cend() ? std::nullopt : std::optional(*it);
    };
}

QByteArray SampleProject::write(const QuorvaneTransferService& service) const
{
    // Reads the fields at the time of the call, so a test can edit the sample first and then write
    // it.
    return service.exportProject(project, snapshot, labelOverrides, lastExport, lastImport, backupReminder, source());
}

namespace {

Instant at(double secondsSince1970)
{
    return Instant::fromSecondsSince1970(secondsSince1970);
}

// The base record that callers adjust. Pixel and byte sizes are fixed values and do not describe
// the images made by makeImage, and the path ends in .jpg for whatever type the caller sets later.
Artwork artwork(const QString& id, qint64 sortIndex)
{
    Artwork a;
    a.id = id;
    a.title = QStringLiteral("Title ") + id;
    a.medium = QStringLiteral("Oil on linen");
    a.year = QStringLiteral("2024");
    a.artworkWidth = QStringLiteral("120");
    a.artworkHeight = QStringLiteral("80.5");
    a.artworkDepth = QStringLiteral("3");
    a.artworkText = QStringLiteral("Text with ünïcödé and \"quotes\"\nand a line break");
    a.imagePath = QStringLiteral("/media/") + id + QStringLiteral("_orig.jpg");
    a.mimeType = QStringLiteral("image/jpeg");
    a.imageByteSize = 1234;
    a.originalByteSize = 5678;
    a.width = 64;
    a.height = 48;
    a.aspect = 64.0 / 48.0;
    a.sizeWarning = QStringLiteral("warn");
    a.sizeWarningDismissed = true;
    a.nearLimit = true;
    a.sortIndex = sortIndex;
    a.status = ArtworkStatus::inProgress;
    a.priceCents = 250000;
    a.priceCurrency = QStringLiteral("EUR");
    return a;
}

}  // namespace

SampleProject fullSampleProject()
{
    SampleProject s;
    Project& p = s.project;
    p.id = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    p.kind = ProjectKind::catalogue;
    p.catalogueKind = CatalogueKind::exhibition;
    p.projectName = QStringLiteral(" Spring show ");
    p.projectTitle = QStringLiteral("Printemps — Œuvres");
    p.projectYear = QStringLiteral("2025");
    p.locale = QStringLiteral("fr");
    p.currency = QStringLiteral("EUR");
    p.unit = UnitSystem::in;
    p.orientation = DocumentOrientation::landscape;
    // Fractions such as .25 and .5 are exact in binary, so these times can be compared for
    // equality without rounding.
    p.createdAt = at(1700000000.25);
    p.updatedAt = at(1710000000.5);

    StudioSnapshot& n = s.snapshot;
    n.details.firstName = QStringLiteral("Ada");
    n.details.lastName = QStringLiteral("Lovelace");
    n.details.artistName = QStringLiteral("A.L.");
    n.details.nameDisplayMode = QStringLiteral("both");
    n.details.address = QStringLiteral("1 Rue X");
    n.details.zipcode = QStringLiteral("75001");
    n.details.currentCity = QStringLiteral("Paris");
    n.details.country = QStringLiteral("France");
    n.details.website = QStringLiteral("https://example.org");
    n.details.email = QStringLiteral("ada@example.org");
    n.details.phone = QStringLiteral("+33 1");
    n.details.birthYear = QStringLiteral("1815");
    n.details.birthPlace = QStringLiteral("London");
    n.details.birthCountry = QStringLiteral("UK");
    n.detailsCreatedAt = at(1600000000);
    n.detailsUpdatedAt = at(1600000001.5);
    n.cv.education = {{{QStringLiteral("year"), QStringLiteral("2010")}, {QStringLiteral("title"), QStringLiteral("MFA")}}};
    n.cv.soloExhibitions = {{{QStringLiteral("title"), QStringLiteral("Solo")}}};
    n.cv.press = {{{QStringLiteral("title"), QStringLiteral("Review")}}, {{QStringLiteral("title"), QStringLiteral("Interview")}}};
    n.cvCreatedAt = at(1600000002);
    n.cvUpdatedAt = at(1600000003);
    n.cvTitle = QStringLiteral("Curriculum");
    n.statement = QStringLiteral("My statement.");
    n.statementCreatedAt = at(1600000004);
    n.statementUpdatedAt = at(1600000005);
    n.statementTitle = QStringLiteral("Statement");
    n.projectStatement = QStringLiteral("About this show.");
    n.projectStatementCreatedAt = at(1600000006);
    n.projectStatementUpdatedAt = at(1600000007);
    n.projectStatementTitle = QStringLiteral("The project");
    n.biography = QStringLiteral("Born in London.");
    n.biographyCreatedAt = at(1600000008);
    n.biographyUpdatedAt = at(1600000009);
    n.biographyTitle = QStringLiteral("Bio");
    n.artworks.unit = UnitSystem::in;
    n.artworks.layoutMode = ArtworkLayoutMode::artworkText;

    // Sort indexes follow the list order so that the read-back order is the written one.
    const QStringList types = {QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("tiff")};
    const QStringList mimes = {QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/webp"),
                               QStringLiteral("image/tiff")};
    // Gives artwork-0 to artwork-3 one format each, with widths 32, 33, 34 and 35, so no two
    // images have the same size. The record and its image share the id as key.
    for (int i = 0; i < types.size(); ++i) {
        Artwork a = artwork(QStringLiteral("artwork-%1").arg(i), i);
        a.mimeType = mimes[i];
        n.artworks.images.append(a);
        s.images.insert(a.id, makeImage(types[i], 32 + i, 24));
    }
    // The fifth artwork has no entry in images and lacks the optional path, aspect and currency,
    // which covers the case of absent values. Tests also copy it as a template for further
    // artworks.
    Artwork noImage = artwork(QStringLiteral("artwork-4"), 4);
    noImage.imagePath.reset();
    noImage.status = ArtworkStatus::sold;
    noImage.aspect.reset();
    noImage.priceCurrency.reset();
    n.artworks.images.append(noImage);
    n.artworksCreatedAt = at(1600000010);
    n.artworksUpdatedAt = at(1600000011);

    Document document;
    // The id and projectId are taken from the project now. Changing the project's id later does
    // not update them.
    document.id = QStringLiteral("doc:") + p.id + QStringLiteral(":default");
    document.projectId = p.id;
    document.type = DocumentType::catalogue;
    document.title = QStringLiteral("Catalogue");
    document.orientation = DocumentOrientation::landscape;
    document.createdAt = Instant(700000000.125);
    document.updatedAt = Instant(700000001.75);
    n.documents = {document};
    // Only two of the five artworks are linked, and their sort indexes 0 and 5 leave a gap.
    n.documentArtworkLinks = {DocumentArtworkLink{QStringLiteral("link-0"), document.id, QStringLiteral("artwork-0"), 0},
                              DocumentArtworkLink{QStringLiteral("link-1"), document.id, QStringLiteral("artwork-2"), 5}};

    s.labelOverrides = {LabelOverrideEntry{QStringLiteral("portfolio"), QStringLiteral("fr"), QStringLiteral("pdf.cv.title"),
                                           QStringLiteral("Parcours")},
                        LabelOverrideEntry{QStringLiteral("portfolio"), QStringLiteral("en"), QStringLiteral("pdf.cv.title"),
                                           QString()}};
    s.lastExport = at(1690000000.5);
    s.lastImport = at(1690000100);
    BackupReminderDataFileV1 reminder;
    // The same moment as lastExport above, in milliseconds: 1690000000.5 s is 1690000000500 ms.
    reminder.lastExportAtMs = 1690000000500;
    reminder.changesSinceLastExport = 12;
    reminder.lastReminderAtMs = 1690000200000;
    reminder.dismissedUntilMs = 1690000300000;
    reminder.strongReminderShown = true;
    reminder.remindersEnabled = false;
    reminder.frequency = QStringLiteral("frequent");
    reminder.remindBeforeLargeEdits = true;
    reminder.sessionSignificantChanges = 3;
    s.backupReminder = reminder;
    return s;
}

}  // namespace quorvane::test
