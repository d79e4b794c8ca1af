/*
 * Feeds the package importer altered copies of a valid sample and checks either the error it
 * reports or the values it produces. A sample is written and unpacked into entries; a case edits
 * these, zips them again and, where needed, patches the finished bytes for states an ordinary
 * archive would not have. Since one package can break several rules, the expected errors also fix
 * the order of the importer's checks. Further tests cover the version differences, default values,
 * and the rules for identifiers, labels and links called directly.
 */
#include "PackageTestSupport.h"

#include "transfer/PackageChecks.h"
#include "transfer/PackageReader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QtEndian>

#include <variant>

using namespace quorvane;
using namespace quorvane::test;
using json = nlohmann::json;
using E = QuorvaneTransferError;

namespace {

// Either a transfer error or a JSON decoding error passed on unchanged.
struct Outcome {
    // Set only for a transfer error. A JSON decoding error carries no code here and is marked by
    // the flag below.
    std::optional<E> error;
    bool decodingError = false;
    bool accepted = false;
};

// Turns the importer's ways of ending into one value that a table can compare. Only the two
// expected exception types are caught; another one leaves the function and fails the test. The
// service is a parameter so that a case can lower its limits.
Outcome readPackage(const QByteArray& bytes, const QuorvaneTransferService& service = {})
{
    try {
        service.importProject(bytes);
        return Outcome{std::nullopt, false, true};
    } catch (const QuorvaneTransferException& e) {
        return Outcome{e.error(), false, false};
    } catch (const JsonDecodingError&) {
        return Outcome{std::nullopt, true, false};
    }
}

// Gives one text per outcome, so a failed comparison prints readable names. The error is read last
// because it holds a value only when neither flag is set.
std::string describe(const Outcome& o)
{
    if (o.accepted)
        return "accepted";
    if (o.decodingError)
        return "JsonDecodingError";
    return toString(*o.error).toStdString();
}

// Indented output is valid JSON too, so the importer must not depend on the layout the writer
// uses.
QByteArray jsonText(const json& value)
{
    return QByteArray::fromStdString(value.dump(2));
}

// Parses the entry by its full byte range, not as a C string, so its length comes from the data.
// Text that is not JSON throws and ends the test.
json parsed(const QList<ZipEntry>& entries, const QString& name)
{
    const QByteArray data = entryData(entries, name);
    return json::parse(data.constBegin(), data.constEnd());
}

// Edits one JSON entry of the package in place.
void editJson(QList<ZipEntry>& entries, const QString& name, const std::function<void(json&)>& edit)
{
    json value = parsed(entries, name);
    edit(value);
    // Arrays keep their order when written back, which matters for the cases that address artworks
    // or links by index. Object keys may come out in another order.
    setEntry(entries, name, jsonText(value));
}

// Every occurrence of `from` becomes `to` (same length): entry names sit in both the local
// and the central header, so this renames an entry consistently.
QByteArray replaceBytes(QByteArray archive, const QByteArray& from, const QByteArray& to)
{
    // A different length would shift what follows and make the offsets and name lengths recorded
    // in the archive wrong, so the reader would refuse it for another reason than the one under
    // test.
    EXPECT_EQ(from.size(), to.size());
    qsizetype at = 0;
    int count = 0;
    while ((at = archive.indexOf(from, at)) >= 0) {
        archive.replace(at, to.size(), to);
        // Moves past the replacement, so the search does not look at the new bytes again.
        at += to.size();
        ++count;
    }
    // Fewer than two hits means that one of the headers was not renamed and the case does not test
    // what it says.
    EXPECT_GE(count, 2) << from.toStdString();
    return archive;
}

// Header fields of the entry named `name` in both headers: the declared uncompressed size,
// or the general-purpose flags.
QByteArray patchHeaders(QByteArray archive, const QByteArray& name, const std::function<void(char* header, bool central)>& patch)
{
    // The name can also occur in file content, so a hit counts only when the header signature
    // stands at the right distance before it and the header's name length agrees. That length is
    // at offset 26 of a local header, 4 bytes before the name, and at offset 28 of a central one,
    // 18 bytes before it.
    for (qsizetype at = 0; (at = archive.indexOf(name, at)) >= 0; at += name.size()) {
        // Local header: name at +30; central header: name at +46.
        if (at >= 30 && qFromLittleEndian<quint32>(archive.constData() + at - 30) == 0x04034b50
            && qFromLittleEndian<quint16>(archive.constData() + at - 4) == name.size())
            patch(archive.data() + at - 30, false);
        else if (at >= 46 && qFromLittleEndian<quint32>(archive.constData() + at - 46) == 0x02014b50
                 && qFromLittleEndian<quint16>(archive.constData() + at - 18) == name.size())
            patch(archive.data() + at - 46, true);
    }
    return archive;
}

QByteArray declareSize(const QByteArray& archive, const QByteArray& name, quint32 size)
{
    return patchHeaders(archive, name, [size](char* header, bool central) {
        // The size field is at offset 24 in the central header and 22 in the local one. Only the
        // declaration changes; the stored data stays as it was, so the two disagree.
        qToLittleEndian<quint32>(size, header + (central ? 24 : 22));
    });
}

QByteArray markEncrypted(const QByteArray& archive, const QByteArray& name)
{
    return patchHeaders(archive, name, [](char* header, bool central) {
        char* flags = header + (central ? 8 : 6);
        // Bit 0 of the flags marks an encrypted entry. It is added to the existing flags, so
        // 0x0800 becomes 0x0801. The data itself is not encrypted.
        qToLittleEndian<quint16>(qFromLittleEndian<quint16>(flags) | 1, flags);
    });
}

}  // namespace

// Gives each test its own freshly unpacked sample, so a test may edit the entries directly without
// affecting another.
class PackageReaderTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        sample = fullSampleProject();
        // Kept as separate entries, so that an edit can address a file by name and the new archive
        // gets checksums that fit the edited content.
        valid = unpackZip(sample.write());
    }

    SampleProject sample;
    QList<ZipEntry> valid;
};

// Each row changes a valid package in one respect and names the expected outcome. The numbered
// groups follow the order of the importer's checks, so moving a check can change the error of a
// package that breaks two rules.
TEST_F(PackageReaderTable, DamagedAndHostilePackagesAreRefusedWithTheirError)
{
    using Edit = std::function<QByteArray(QList<ZipEntry>&, QuorvaneTransferService&)>;
    struct Case {
        const char* name;
        Edit edit;  // returns the package bytes to read
        // A transfer error is compared by its code; the two outcomes without a code are given as
        // text.
        std::variant<E, const char*> expected;  // "decoding" or "accepted"
    };
    const auto zip = [](QList<ZipEntry>& e) { return makeZip(e); };
    // The edit is returned and run later, after this helper's arguments are gone, so it holds
    // copies of them. The helpers below do the same.
    const auto manifest = [&](const std::function<void(json&)>& f) {
        return Edit([=](QList<ZipEntry>& e, QuorvaneTransferService&) {
            editJson(e, "manifest.json", f);
            return makeZip(e);
        });
    };
    const auto file = [&](const QString& name, const std::function<void(json&)>& f) {
        return Edit([=](QList<ZipEntry>& e, QuorvaneTransferService&) {
            editJson(e, name, f);
            return makeZip(e);
        });
    };
    // Takes a pointer to the limit's member, so one helper serves the different limits. The
    // package stays valid and only the service becomes stricter, which ties the error to that
    // limit.
    const auto limit = [&](qint64 QuorvaneTransferService::*field, qint64 value) {
        return Edit([=](QList<ZipEntry>& e, QuorvaneTransferService& s) {
            s.*field = value;
            return makeZip(e);
        });
    };
    const auto withEntries = [&](const QList<ZipEntry>& extra) {
        return Edit([=](QList<ZipEntry>& e, QuorvaneTransferService&) {
            e.append(extra);
            return makeZip(e);
        });
    };
    const auto appendToEntry = [&](const QString& name, const QByteArray& tail) {
        return Edit([=](QList<ZipEntry>& e, QuorvaneTransferService&) {
            // The tail is added before zipping, so the entry's checksum is right and only the JSON
            // check can object to it.
            setEntry(e, name, entryData(e, name) + tail);
            return makeZip(e);
        });
    };
    const auto without = [&](const QString& name) {
        return Edit([=](QList<ZipEntry>& e, QuorvaneTransferService&) {
            // Passing nullopt removes the entry. An empty byte array would instead leave a file of
            // zero bytes, which is a case of its own further down.
            setEntry(e, name, std::nullopt);
            return makeZip(e);
        });
    };
    // Stored images whose bytes no longer match their checksum, and images that are text.
    const auto damaged = [&](const QStringList& broken, const QStringList& text) {
        // Text images are put in before zipping and so have a correct checksum; they fail only as
        // images. The other kind is altered after zipping and fails when its data is read. Mixing
        // the two shows which artwork's error is reported.
        return Edit([=](QList<ZipEntry>& e, QuorvaneTransferService&) {
            for (const QString& id : text)
                setEntry(e, "media/original/" + id + ".jpg", "hello, not an image " + id.toUtf8());
            QByteArray bytes = zip(e);
            for (const QString& id : broken) {
                const QByteArray image = entryData(e, "media/original/" + id + ".jpg");
                // Sixteen bytes from the middle identify the image in the archive. They can be
                // searched for because images are stored uncompressed.
                const QByteArray middle = image.mid(image.size() / 2, 16);
                const qsizetype at = bytes.indexOf(middle);
                EXPECT_GE(at, 0) << id.toStdString();
                // Inverting the bits changes each of these bytes for certain, while the length and
                // the archive's structure stay intact.
                for (qsizetype i = at; i < at + middle.size(); ++i)
                    bytes[i] = char(~bytes[i]);
            }
            return bytes;
        });
    };
    const QString art = "data/artworks.json";
    const QString rel = "data/project_artworks.json";
    const QString proj = "data/project.json";
    const QString labels = "data/label_overrides.json";

    // The first row is the control: the sample, unpacked and zipped again without an edit, has to
    // be accepted, or the refusals below would prove nothing.
    const QList<Case> cases = {
        {"valid", [&](QList<ZipEntry>& e, QuorvaneTransferService&) { return zip(e); }, "accepted"},
        // 1. size
        {"one byte over the package limit",
         [&](QList<ZipEntry>& e, QuorvaneTransferService& s) {
             QByteArray bytes = zip(e);
             // The limit is derived from the finished archive, so the case stays exactly one byte
             // over if the sample grows.
             s.maximumPackageBytes = bytes.size() - 1;
             return bytes;
         },
         E::packageTooLarge},
        // 2. container
        {"no archive", [](QList<ZipEntry>&, QuorvaneTransferService&) { return QByteArray("just some text"); }, E::invalidPackage},
        {"empty bytes", [](QList<ZipEntry>&, QuorvaneTransferService&) { return QByteArray(); }, E::invalidPackage},
        {"truncated archive",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             const QByteArray b = zip(e);
             // The half that is kept has lost the directory at the end of the archive.
             return b.left(b.size() / 2);
         },
         E::invalidPackage},
        {"central directory cut short",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             const QByteArray b = zip(e);
             // Keeps the 22-byte end record but drops the 8 bytes before it (30 - 22), so the
             // record points to a directory that is shorter than it says.
             return b.left(b.size() - 30) + b.right(22);
         },
         E::invalidPackage},
        {"parent traversal", withEntries({{"../evil.json", "x", true, {}}}), E::invalidPackage},
        {"traversal inside a path", withEntries({{"data/../manifest2.json", "x", true, {}}}), E::invalidPackage},
        {"absolute name", withEntries({{"/etc/evil", "x", true, {}}}), E::invalidPackage},
        {"backslash", withEntries({{"media\\original\\x.jpg", "x", true, {}}}), E::invalidPackage},
        {"dot part", withEntries({{"./manifest.json", "x", true, {}}}), E::invalidPackage},
        {"empty part", withEntries({{"data//extra.json", "x", true, {}}}), E::invalidPackage},
        {"NUL in a name",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             e.append({"extra-Xname", "x", true, {}});
             return replaceBytes(zip(e), "extra-Xname", QByteArray("extra-\0name", 11));
         },
         E::invalidPackage},
        {"duplicate entry",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             // The copy goes in under another name of the same length and is renamed in the
             // finished bytes. Its content equals the real manifest, so only the repeated name can
             // be the reason for the refusal.
             e.append({"manifest.jsoo", entryData(e, "manifest.json"), true, {}});
             return replaceBytes(zip(e), "manifest.jsoo", "manifest.json");
         },
         E::invalidPackage},
        {"file and folder of one name", withEntries({{"manifest.json/inner", "x", true, {}}}), E::invalidPackage},
        {"symbolic link", withEntries({{"media/original/link", "/etc/passwd", false, 0120777}}), E::invalidPackage},
        {"encrypted entry",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) { return markEncrypted(zip(e), "data/project.json"); },
         E::invalidPackage},
        {"entry declaring a huge size",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) { return declareSize(zip(e), "manifest.json", 0xFFFFFFF0u); },
         E::packageTooLarge},
        {"image declaring more than the media limit",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             // The real image is small; the declared 200 MiB alone has to lead to the refusal. For
             // an image this is reported as a media error, unlike the manifest case above.
             return declareSize(zip(e), "media/original/artwork-3.jpg", 200u * 1024 * 1024);
         },
         E::invalidMedia},
        {"compressible entry declaring a small size",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             // Trailing spaces keep the manifest valid JSON and compress to very little. With 1000
             // bytes declared, the content runs far past its declaration, and the manifest then
             // counts as missing.
             setEntry(e, "manifest.json", entryData(e, "manifest.json") + QByteArray(32 * 1024 * 1024, ' '));
             return declareSize(zip(e), "manifest.json", 1000);
         },
         E::missingManifest},
        // 3-4. manifest
        {"no manifest", without("manifest.json"), E::missingManifest},
        {"manifest is a folder",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             setEntry(e, "manifest.json", std::nullopt);
             // The trailing slash makes this a folder. It has the right name, but the manifest
             // must be a file.
             e.prepend({"manifest.json/", {}, true, {}});
             return zip(e);
         },
         E::missingManifest},
        {"manifest over its limit", limit(&QuorvaneTransferService::maximumManifestBytes, 100), E::dataTooLarge},
        {"manifest not JSON",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             setEntry(e, "manifest.json", "{not json");
             return zip(e);
         },
         "decoding"},
        // The parser stops at a NUL byte: nothing may follow a JSON file's value but white space.
        {"manifest with junk after NUL", appendToEntry("manifest.json", QByteArray(1, '\0') + "junk"), "decoding"},
        {"manifest with a second one after NUL",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             // Two complete manifests with a NUL between them: a parser that stops at the NUL
             // would accept the first and overlook the second.
             setEntry(e, "manifest.json", entryData(e, "manifest.json") + QByteArray(1, '\0') + entryData(e, "manifest.json"));
             return zip(e);
         },
         "decoding"},
        {"project.json with junk after NUL", appendToEntry(proj, QByteArray(1, '\0') + "x"), "decoding"},
        {"artworks.json with a NUL after", appendToEntry(art, QByteArray(1, '\0')), "decoding"},
        {"project_artworks.json with junk after NUL", appendToEntry(rel, QByteArray(1, '\0') + "[]"), "decoding"},
        {"label_overrides.json with junk after NUL", appendToEntry("data/label_overrides.json", QByteArray(1, '\0') + "x"),
         E::invalidLabelOverrides},
        {"manifest counts without textBlocks", manifest([](json& m) { m["counts"].erase("textBlocks"); }), "decoding"},
        {"manifest createdAt as text", manifest([](json& m) { m["project"]["createdAt"] = "2025-01-01T00:00:00Z"; }),
         "decoding"},
        // 5-8.
        {"format with a capital", manifest([](json& m) { m["format"] = "Quorvane"; }), E::invalidFormat},
        {"version 2", manifest([](json& m) { m["formatVersion"] = 2; }), E::unsupportedVersion},
        {"version 5", manifest([](json& m) { m["formatVersion"] = 5; }), E::unsupportedVersion},
        {"text blocks 6", manifest([](json& m) { m["counts"]["textBlocks"] = 6; }), E::invalidManifestCounts},
        {"text blocks 8", manifest([](json& m) { m["counts"]["textBlocks"] = 8; }), E::invalidManifestCounts},
        {"negative artwork count", manifest([](json& m) { m["counts"]["artworks"] = -1; }), E::invalidManifestCounts},
        {"media count above the artwork limit", manifest([](json& m) { m["counts"]["media"] = 10001; }),
         E::invalidManifestCounts},
        {"project id with a slash", manifest([](json& m) { m["project"]["id"] = "a/b"; }), E::unsafeIdentifier},
        {"kind with a capital", manifest([](json& m) { m["project"]["kind"] = "Portfolio"; }), E::unsafeIdentifier},
        {"unsafe id is found before missing data",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             // This package breaks two rules. The unsafe id is reported, which shows that the
             // manifest's identifiers are checked before the data files are looked for.
             editJson(e, "manifest.json", [](json& m) { m["project"]["id"] = "a/b"; });
             for (const QString& n : {proj, art, rel, labels})
                 setEntry(e, n, std::nullopt);
             setEntry(e, "data/", std::nullopt);
             return zip(e);
         },
         E::unsafeIdentifier},
        // 9-12. data files
        {"no data folder",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             // With the whole folder gone, the error names project.json, the first of the data
             // files to be looked for.
             for (const QString& n : {proj, art, rel, labels})
                 setEntry(e, n, std::nullopt);
             setEntry(e, "data/", std::nullopt);
             return zip(e);
         },
         E::missingProjectData},
        {"no project.json", without(proj), E::missingProjectData},
        {"no artworks.json", without(art), E::missingArtworksData},
        {"project.json over its limit", limit(&QuorvaneTransferService::maximumProjectDataBytes, 100), E::dataTooLarge},
        {"artworks.json over its limit", limit(&QuorvaneTransferService::maximumArtworksDataBytes, 100), E::dataTooLarge},
        {"project.json without projectStatementTitle", file(proj, [](json& d) { d.erase("projectStatementTitle"); }),
         "decoding"},
        {"layout mode spelled as the case", file(proj, [](json& d) { d["layoutMode"] = "artworkText"; }), "decoding"},
        {"artwork with a fractional sort index", file(art, [](json& a) { a[0]["sortIndex"] = 1.5; }), "decoding"},
        {"artwork count differs", manifest([](json& m) { m["counts"]["artworks"] = 4; }), E::invalidManifestCounts},
        // 13. artwork records
        {"artwork id with a space", file(art, [](json& a) { a[4]["id"] = "bad id"; }), E::unsafeIdentifier},
        {"duplicate artwork id", file(art, [](json& a) { a[4]["id"] = "artwork-0"; }), E::duplicateIdentifier},
        {"media path with another extension",
         file(art, [](json& a) { a[0]["originalMediaFile"] = "media/original/artwork-0.png"; }), E::unsafeMediaPath},
        {"media path with a capital extension",
         file(art, [](json& a) { a[0]["originalMediaFile"] = "media/original/artwork-0.JPG"; }), E::unsafeMediaPath},
        {"media path in another folder", file(art, [](json& a) { a[0]["originalMediaFile"] = "data/artwork-0.jpg"; }),
         E::unsafeMediaPath},
        {"negative sort index", file(art, [](json& a) { a[1]["sortIndex"] = -1; }), E::invalidRelationships},
        {"media count differs", manifest([](json& m) { m["counts"]["media"] = 3; }), E::invalidManifestCounts},
        // 14. relationships
        {"version 4 without relationships", without(rel), E::invalidRelationships},
        {"relationships over the limit",
         [&](QList<ZipEntry>& e, QuorvaneTransferService& s) {
             // The limit equals the size of artworks.json, so that file still passes. The
             // relationships file grows by the same number of spaces, stays valid JSON and goes
             // over. It is reported as a relationship error, not as data that is too large.
             s.maximumArtworksDataBytes = entryData(e, art).size();
             setEntry(e, rel, entryData(e, rel) + QByteArray(entryData(e, art).size(), ' '));
             return zip(e);
         },
         E::invalidRelationships},
        {"relationships not JSON",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             setEntry(e, rel, "[");
             return zip(e);
         },
         "decoding"},
        {"one relationship too few", file(rel, [](json& r) { r.erase(r.size() - 1); }), E::invalidRelationships},
        {"relationship to another artwork", file(rel, [](json& r) { r[0]["artworkId"] = "elsewhere"; }),
         E::invalidRelationships},
        {"orders not from zero", file(rel, [](json& r) { for (auto& x : r) x["order"] = x["order"].get<int>() + 1; }),
         E::invalidRelationships},
        {"relationship of another project", file(rel, [](json& r) { r[2]["projectId"] = "other"; }),
         E::invalidRelationships},
        // 15. documents and links
        {"too many documents", limit(&QuorvaneTransferService::maximumDocumentCount, 0), E::dataTooLarge},
        {"too many links", limit(&QuorvaneTransferService::maximumLinkCount, 1), E::dataTooLarge},
        {"document id with a slash", file(proj, [](json& d) { d["documents"][0]["id"] = "doc/1"; }), E::unsafeIdentifier},
        {"duplicate document",
         file(proj, [](json& d) { d["documents"].push_back(d["documents"][0]); }), E::duplicateIdentifier},
        {"link with a space in its id", file(proj, [](json& d) { d["documentArtworkLinks"][0]["id"] = "link 0"; }),
         E::invalidRelationships},
        {"link to no document", file(proj, [](json& d) { d["documentArtworkLinks"][0]["documentId"] = "nodoc"; }),
         E::invalidRelationships},
        {"link to no artwork", file(proj, [](json& d) { d["documentArtworkLinks"][0]["artworkId"] = "none"; }),
         E::invalidRelationships},
        {"negative link position", file(proj, [](json& d) { d["documentArtworkLinks"][0]["position"] = -1; }),
         E::invalidRelationships},
        {"duplicate link id", file(proj, [](json& d) { d["documentArtworkLinks"][1]["id"] = "link-0"; }),
         E::duplicateIdentifier},
        {"two links at one position", file(proj, [](json& d) { d["documentArtworkLinks"][1]["position"] = 0; }),
         E::duplicateIdentifier},
        // 16. label overrides
        {"label overrides absent", without(labels), "accepted"},
        {"label overrides not JSON",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             // Unlike the other data files, text that cannot be parsed here gives an error of its
             // own instead of a decoding error.
             setEntry(e, labels, "nope");
             return zip(e);
         },
         E::invalidLabelOverrides},
        {"label overrides over their limit",
         [&](QList<ZipEntry>& e, QuorvaneTransferService& s) {
             // One byte below the file's real size. Too large and unreadable are told apart for
             // this file.
             s.maximumLabelOverridesBytes = entryData(e, labels).size() - 1;
             return zip(e);
         },
         E::dataTooLarge},
        {"too many label overrides", limit(&QuorvaneTransferService::maximumLabelOverrideCount, 1), E::dataTooLarge},
        {"blank scope", file(labels, [](json& l) { l[0]["scope"] = "   "; }), E::invalidLabelOverrides},
        {"keys equal once trimmed", file(labels, [](json& l) { l[1]["locale"] = "fr"; l[1]["key"] = " pdf.cv.title "; }),
         E::duplicateIdentifier},
        // 20. media
        {"extra image", withEntries({{"media/original/stray.jpg", makeImage("jpeg", 8, 8), false, {}}}), E::unexpectedMedia},
        {"missing image", without("media/original/artwork-2.jpg"), E::missingMedia},
        {"missing and extra image",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             // One image is taken out and another put in, so the number of images still fits the
             // manifest. The missing one is reported before the unexpected one.
             setEntry(e, "media/original/artwork-2.jpg", std::nullopt);
             e.append({"media/original/stray.jpg", makeImage("jpeg", 8, 8), false, {}});
             return zip(e);
         },
         E::missingMedia},
        {"no image folder",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             QList<ZipEntry> kept;
             for (const ZipEntry& entry : e) {
                 // Drops folder entries as well as files, so no trace of the image folder remains.
                 if (!entry.name.startsWith("media/"))
                     kept.append(entry);
             }
             return makeZip(kept);
         },
         E::missingMedia},
        {"sub-folder among the images is ignored", withEntries({{"media/original/sub/", {}, true, {}}}), "accepted"},
        {"zero-byte image",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             // The entry exists but is empty, so the image counts as invalid and not as missing.
             setEntry(e, "media/original/artwork-0.jpg", QByteArray());
             return zip(e);
         },
         E::invalidMedia},
        {"text under an image name",
         [&](QList<ZipEntry>& e, QuorvaneTransferService&) {
             // The name, path and checksum are in order; only looking at the content reveals that
             // this is no image.
             setEntry(e, "media/original/artwork-0.jpg", "hello, not an image");
             return zip(e);
         },
         E::invalidMedia},
        {"image over the media limit", limit(&QuorvaneTransferService::maximumMediaBytes, 100), E::invalidMedia},
        // Images are read side by side; the first refused one in the package's order decides.
        {"damaged image bytes", damaged({"artwork-1"}, {}), E::missingMedia},
        {"text image before a damaged one", damaged({"artwork-2"}, {"artwork-0"}), E::invalidMedia},
        {"damaged image before a text one", damaged({"artwork-0"}, {"artwork-2"}), E::missingMedia},
        {"unknown entries elsewhere are ignored",
         withEntries({{"notes.txt", "x", true, {}}, {"data/extra.json", "[]", true, {}}, {"media/other/x", "y", true, {}}}),
         "accepted"},
    };

    // Each case starts from its own copy of the entries and a new service with the default limits,
    // so neither an edit nor a lowered limit reaches the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ZipEntry> entries = valid;
        QuorvaneTransferService service;
        // The edit has to run before the read, since it may change the service's limits along with
        // the entries.
        const QByteArray bytes = c.edit(entries, service);
        const Outcome outcome = readPackage(bytes, service);
        if (std::holds_alternative<E>(c.expected)) {
            EXPECT_EQ(describe(outcome), toString(std::get<E>(c.expected)).toStdString());
        } else {
            // Held as a string so that the comparison below looks at the text and not at pointer
            // values. Outcomes are compared by description, so a mismatch prints both names.
            const std::string want = std::get<const char*>(c.expected);
            EXPECT_EQ(describe(outcome), want == "decoding" ? "JsonDecodingError" : "accepted");
        }
    }
}

// Version 3 packages work without the relationships file, and the artworks' own sort indexes
// decide the order.
TEST_F(PackageReaderTable, VersionThreeKeepsStoredSortIndexesInFileOrder)
{
    editJson(valid, "manifest.json", [](json& m) { m["formatVersion"] = 3; });
    setEntry(valid, "data/project_artworks.json", std::nullopt);
    editJson(valid, "data/artworks.json", [](json& a) {
        // The indexes have gaps and a tie: artworks 1 and 2 both have 3. This tells a stable sort
        // from one that may swap equals, and stored numbers from renumbered ones.
        a[0]["sortIndex"] = 7;
        a[1]["sortIndex"] = 3;
        a[2]["sortIndex"] = 3;
        a[3]["sortIndex"] = 0;
        a[4]["sortIndex"] = 9;
    });
    const auto read = QuorvaneTransferService{}.importProject(makeZip(valid));
    QStringList ids;
    QList<qint64> indexes;
    for (const Artwork& a : read.snapshot.artworks.images) {
        ids << a.id;
        indexes << a.sortIndex;
    }
    // Sorted by index: 0, 3, 3, 7, 9. The two with index 3 stay as they stand in the file,
    // artwork-1 before artwork-2.
    EXPECT_EQ(ids, (QStringList{"artwork-3", "artwork-1", "artwork-2", "artwork-0", "artwork-4"}));
    // The indexes come through as stored; renumbering would have given 0 to 4.
    EXPECT_EQ(indexes, (QList<qint64>{0, 3, 3, 7, 9}));
}

// Only the relationships change while artworks.json keeps its sort indexes, so the swapped result
// can come only from the relationships.
TEST_F(PackageReaderTable, VersionFourTakesOrderFromRelationships)
{
    editJson(valid, "data/project_artworks.json", [](json& r) {
        // The two orders are exchanged, not just changed, because the orders must still run from
        // zero without a repeat.
        r[0]["order"] = 1;
        r[1]["order"] = 0;
    });
    const auto read = QuorvaneTransferService{}.importProject(makeZip(valid));
    EXPECT_EQ(read.snapshot.artworks.images[0].id, "artwork-1");
    EXPECT_EQ(read.snapshot.artworks.images[1].id, "artwork-0");
}

// Covers input that is accepted but cleaned up: blank, null, missing or unknown values are
// replaced by defaults or dropped instead of refusing the package.
TEST_F(PackageReaderTable, ProjectAndSnapshotMappingRules)
{
    struct Case {
        const char* name;
        // The three files are handed over together, because some rules concern values that occur
        // in more than one of them.
        std::function<void(json& manifest, json& project, json& artworks)> edit;
        std::function<void(const ImportedProjectPackage&)> check;
    };
    const QList<Case> cases = {
        {"catalogue kind trimmed",
         [](json& m, json&, json&) { m["project"]["catalogueKind"] = "  exhibition\n"; },
         [](const auto& r) { EXPECT_EQ(r.project.catalogueKind, CatalogueKind::exhibition); }},
        {"catalogue kind with a capital gives price",
         [](json& m, json&, json&) { m["project"]["catalogueKind"] = "Exhibition"; },
         [](const auto& r) { EXPECT_EQ(r.project.catalogueKind, CatalogueKind::price); }},
        {"catalogue kind null gives price",
         [](json& m, json&, json&) { m["project"]["catalogueKind"] = nullptr; },
         [](const auto& r) { EXPECT_EQ(r.project.catalogueKind, CatalogueKind::price); }},
        {"portfolio has no catalogue kind",
         [](json& m, json&, json&) { m["project"]["kind"] = "portfolio"; },
         [](const auto& r) {
             EXPECT_EQ(r.project.kind, ProjectKind::portfolio);
             // The sample's catalogue kind is still in the manifest; it is dropped because the
             // project is now a portfolio.
             EXPECT_EQ(r.project.catalogueKind, std::nullopt);
         }},
        {"blank names and locale fall back",
         [](json& m, json&, json&) {
             // Spaces, an empty text and a lone line break count alike as blank.
             m["project"]["projectName"] = "   ";
             m["project"]["projectTitle"] = "";
             m["project"]["locale"] = "\n";
         },
         [](const auto& r) {
             EXPECT_EQ(r.project.projectName, "Portfolio");
             EXPECT_EQ(r.project.projectTitle, "Portfolio");
             EXPECT_EQ(r.project.locale, "en");
         }},
        {"titles trimmed or defaulted, optional titles absent",
         [](json&, json& p, json&) {
             // Empty, padded, absent and null each get a title of their own here. Only the padded
             // one keeps its text, without the surrounding spaces.
             p["cvTitle"] = "";
             p["projectStatementTitle"] = "  Mine  ";
             p.erase("statementTitle");
             p["biographyTitle"] = nullptr;
         },
         [](const auto& r) {
             EXPECT_EQ(r.snapshot.cvTitle, "CV");
             EXPECT_EQ(r.snapshot.projectStatementTitle, "Mine");
             EXPECT_EQ(r.snapshot.statementTitle, "Artist statement");
             EXPECT_EQ(r.snapshot.biographyTitle, "Biography");
         }},
        {"unit from project.json, orientation defaults to portrait",
         [](json& m, json& p, json&) {
             // The two files disagree on purpose: the unit in project.json has to win over the one
             // in the manifest.
             m["project"]["unit"] = "cm";
             p["unit"] = "in";
             p.erase("projectOrientation");
             p.erase("documents");
             p.erase("documentArtworkLinks");
         },
         [](const auto& r) {
             EXPECT_EQ(r.project.unit, UnitSystem::in);
             EXPECT_EQ(r.snapshot.artworks.unit, UnitSystem::in);
             EXPECT_EQ(r.project.orientation, DocumentOrientation::portrait);
             // The absent document list reads as an empty one and is no error.
             EXPECT_TRUE(r.snapshot.documents.isEmpty());
         }},
        {"missing project dates take one current time",
         [](json& m, json&, json&) {
             // One date is absent and the other null; both count as missing.
             m["project"].erase("createdAt");
             m["project"]["updatedAt"] = nullptr;
         },
         [](const auto& r) {
             // Exact equality holds only if the clock is read once for both dates. The lower bound
             // below rules out a zero date, which would pass the equality check too.
             EXPECT_EQ(r.project.createdAt, r.project.updatedAt);
             EXPECT_GT(r.project.createdAt.secondsSinceReference(), 700000000.0);
         }},
        {"unknown status gives none, unknown keys ignored",
         [](json& m, json& p, json& a) {
             // An unknown status is dropped and the artwork kept. This differs from the layout
             // mode in the table above, where an unknown spelling refuses the package.
             a[0]["status"] = "Sold";
             a[1]["aspect"] = nullptr;
             a[1]["somethingNew"] = {1, 2};
             p["future"] = true;
             m["extra"] = "x";
         },
         [](const auto& r) {
             EXPECT_EQ(r.snapshot.artworks.images[0].status, std::nullopt);
             EXPECT_EQ(r.snapshot.artworks.images[1].aspect, std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ZipEntry> entries = valid;
        json m = parsed(entries, "manifest.json");
        json p = parsed(entries, "data/project.json");
        json a = parsed(entries, "data/artworks.json");
        c.edit(m, p, a);
        // The three files are written back even when a case left some of them alone, so each case
        // takes the same path.
        setEntry(entries, "manifest.json", jsonText(m));
        setEntry(entries, "data/project.json", jsonText(p));
        setEntry(entries, "data/artworks.json", jsonText(a));
        // An exception from the import is not caught here and ends the test, so the remaining
        // cases would not run.
        c.check(QuorvaneTransferService{}.importProject(makeZip(entries)));
    }
}

// Checks that the package limit is inclusive, using a limit worked out from the sample itself.
TEST(PackageReader, PackageOfExactlyTheLimitPasses)
{
    SampleProject sample = fullSampleProject();
    const QByteArray bytes = sample.write();
    QuorvaneTransferService service;
    // Deflated JSON makes the archive smaller than its content; the larger figure bounds both.
    qint64 content = 0;
    for (const ZipEntry& e : unpackZip(bytes))
        content += e.data.size();
    service.maximumPackageBytes = std::max<qint64>(bytes.size(), content);
    EXPECT_NO_THROW(service.importProject(bytes));
    // One byte less puts the larger of the two figures over the limit, whichever it is, so the
    // refusal does not depend on how well the sample compresses.
    service.maximumPackageBytes -= 1;
    EXPECT_THROW(service.importProject(bytes), QuorvaneTransferException);
}

TEST(PackageChecks, IdentifierRule)
{
    const QString combining = QString("e") + QChar(0x0301);  // one character, two scalars
    struct Case {
        QString text;
        bool safe;
    };
    // Length counts characters as a reader sees them: 128 combined letters pass although they take
    // 256 UTF-16 units, and 129 do not. A letter made of a surrogate pair is accepted as a first
    // character, while half a pair is refused. Dots, dashes and colons are allowed inside an id
    // but not at its start.
    const QList<Case> cases = {
        {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", true},
        {"doc:abc:default", true},
        {"a_b.c-d", true},
        {"a..b", true},
        {QString(128, 'a'), true},
        {QString(129, 'a'), false},
        {combining.repeated(128), true},
        {combining.repeated(129), false},
        {QString::fromUtf8("Élan"), true},
        {QString::fromUtf8("\xF0\x9D\x90\x80x"), true},  // mathematical bold A: a letter outside the BMP
        {"", false},
        {".", false},
        {"..", false},
        {"-a", false},
        {"_a", false},
        {":a", false},
        {".a", false},
        {"a b", false},
        {"a/b", false},
        {"a\\b", false},
        {QString("a") + QChar(0), false},
        {QString("a") + QChar(0xD800), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuorvaneTransferService::isSafeIdentifier(c.text), c.safe) << c.text.toStdString();
}

// Calls the checks directly, without a package around them, so that each length can be set exactly
// at its bound or one past it.
TEST(PackageChecks, LabelOverrideLengthsCountCharacters)
{
    const QuorvaneTransferService service;
    const auto entry = [](QString scope, QString locale, QString key, QString value) {
        return LabelOverrideDataFileV1Entry{scope, locale, key, value};
    };
    EXPECT_NO_THROW(service.validateLabelOverrides({entry("s", "fr", "k", QString(20000, 'x'))}));
    // An empty value is valid; only the scope, locale and key have to hold text.
    EXPECT_NO_THROW(service.validateLabelOverrides({entry("s", "fr", "k", "")}));
    // Each of the three names is at its longest: 80, 32 and 160 characters.
    EXPECT_NO_THROW(service.validateLabelOverrides({entry(QString(80, 's'), QString(32, 'l'), QString(160, 'k'), "v")}));
    // Four entries are one character over a single bound (20001, 81, 33, 161), and two have a
    // locale or key of white space only. Each is checked alone, so one refusal cannot hide another
    // being accepted.
    for (const auto& bad : {entry("s", "fr", "k", QString(20001, 'x')), entry(QString(81, 's'), "fr", "k", ""),
                            entry("s", QString(33, 'l'), "k", ""), entry("s", "fr", QString(161, 'k'), ""),
                            entry("s", " ", "k", ""), entry("s", "fr", "\n", "")}) {
        // Caught by hand because the error code matters as well as the exception. An accepted
        // entry is recorded as a failure, and the loop goes on to the next.
        try {
            service.validateLabelOverrides({bad});
            ADD_FAILURE() << "accepted";
        } catch (const QuorvaneTransferException& e) {
            EXPECT_EQ(e.error(), E::invalidLabelOverrides);
        }
    }
    // Two links of different documents may share a position.
    ProjectDataFileV1 data;
    data.documents = {Document{"d1", "p", DocumentType::portfolio, "", DocumentOrientation::portrait, {}, {}},
                      Document{"d2", "p", DocumentType::portfolio, "", DocumentOrientation::portrait, {}, {}}};
    // Both links have position 0 but belong to d1 and d2. Within one document the same position is
    // a duplicate, as the table above shows, so positions are unique for each document and not for
    // the project.
    data.documentArtworkLinks = {DocumentArtworkLink{"l1", "d1", "a", 0}, DocumentArtworkLink{"l2", "d2", "a", 0}};
    PackagedArtwork a;
    // Both links name this artwork; without it they would be refused for pointing to no artwork.
    a.id = "a";
    EXPECT_NO_THROW(service.validateProjectData(data, {a}));
}
