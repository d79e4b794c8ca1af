/*
 * Writes and reads zip packages through libzip. The writer queues entries, and their bytes go into
 * memory or a file only when finish or finishFile closes the archive; an error or a finish leaves
 * it unusable. The reading side walks the central directory itself, lets libzip open and check the
 * archive, then validates the entries and builds a tree of nodes. Later reads use the index and
 * declared size kept in those nodes. Problems while opening are thrown, while reads report a
 * status.
 */
#include "transfer/PackageArchive.h"

#include <zip.h>

#include <dlfcn.h>

#include <QFile>
#include <QScopeGuard>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <ctime>
#include <limits>

namespace quorvane {

namespace {

// Never returns, so the code after a failed check may rely on the condition it tested.
[[noreturn]] void refuse(QuorvaneTransferError error)
{
    throw QuorvaneTransferException(error);
}

// Drops one reference to the source. Once an archive has taken over that reference, the pointer
// must be released or an extra reference kept.
struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

// libzip draws the name of its temporary file from OpenSSL, which then keeps state for the
// calling thread. A pool thread frees it before it goes back to the pool: freed when the
// thread ends, it races OpenSSL's own clean-up when the process exits (a double free).
void releaseThreadCryptoState()
{
    // RTLD_NOLOAD finds the library only if the process already has it, so nothing is loaded just
    // to be cleaned up. A handle obtained this way still counts as a reference, which dlclose
    // gives back.
    void* crypto = dlopen("libcrypto.so.3", RTLD_LAZY | RTLD_NOLOAD);
    if (!crypto)
        return;  // not loaded: libzip drew nothing from it
    if (const auto stop = reinterpret_cast<void (*)()>(dlsym(crypto, "OPENSSL_thread_stop")))
        stop();
    dlclose(crypto);
}

struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using FilePtr = std::unique_ptr<zip_file_t, FileClose>;

// Entries carry no meaningful time; a fixed one keeps equal packages byte-identical.
constexpr time_t kEntryTime = 315576000;  // 1980-01-01 12:00 UTC, inside the DOS range everywhere

// Unix file types in the upper half of the external attributes.
constexpr zip_uint32_t kTypeMask = 0170000;
// Octal file types of a Unix mode. For a regular file the writer stores 0100644 shifted left by
// 16; the reader shifts back and masks, and 0100644 & 0170000 gives 0100000.
constexpr zip_uint32_t kRegular = 0100000;
constexpr zip_uint32_t kDirectory = 0040000;

}  // namespace

// --- writing ----------------------------------------------------------------------------

namespace {

// A source of libzip that asks for its bytes when the archive is written.
struct LazyEntry {
    // Called at every open of the source and expected to deliver exactly `size` bytes.
    std::function<std::optional<QByteArray>()> read;
    // Given up front, so that a STAT request can be answered before any bytes exist.
    zip_uint64_t size = 0;
    // Filled from open to close only, so a large entry does not stay in memory for the whole
    // write.
    QByteArray bytes;
    zip_uint64_t offset = 0;
    zip_error_t error;
};

// libzip calls this with one command at a time. Failure is -1 with the reason left in
// entry->error, which libzip then fetches through ZIP_SOURCE_ERROR.
zip_int64_t lazyEntryCommand(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* entry = static_cast<LazyEntry*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN: {
        std::optional<QByteArray> bytes = entry->read();
        // Missing bytes or a different length count as a read error and make the closing of the
        // archive fail; otherwise the content would not match the size already announced.
        if (!bytes || zip_uint64_t(bytes->size()) != entry->size) {
            zip_error_set(&entry->error, ZIP_ER_READ, 0);
            return -1;
        }
        entry->bytes = *std::move(bytes);
        entry->offset = 0;
        return 0;
    }
    case ZIP_SOURCE_READ: {
        // Hands out at most what is left. With 10000 bytes and requests of 8192, the calls give
        // 8192, 1808 and then 0, which libzip takes as the end.
        const zip_uint64_t count = std::min(length, entry->size - entry->offset);
        std::memcpy(data, entry->bytes.constData() + entry->offset, size_t(count));
        entry->offset += count;
        return zip_int64_t(count);
    }
    case ZIP_SOURCE_CLOSE:
        entry->bytes = QByteArray();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = entry->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&entry->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&entry->error);
        // Once zip_source_function has succeeded, libzip owns the entry and this is where it is
        // deleted.
        delete entry;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Seeking is not offered, so libzip can only read the entry from front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

struct PackageArchiveWriter::State {
    SourcePtr buffer;  // none when writing to a file
    zip_t* archive = nullptr;  // owned until finish(); closing it writes into `buffer` or the file
    QList<QByteArray> contents;  // kept alive until the archive is written
    bool failed = false;

    // The body runs before the members are destroyed, so the archive is dropped, unwritten, while
    // the byte arrays its sources point into still exist.
    ~State()
    {
        if (archive)
            zip_discard(archive);
    }
};

// Does not throw: a failed set-up only sets `failed`, and the add and finish calls then report it.
PackageArchiveWriter::PackageArchiveWriter() : m_state(std::make_unique<State>())
{
    zip_error_t error;
    zip_error_init(&error);
    m_state->buffer.reset(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (m_state->buffer) {
        // On success the archive takes over one reference to the buffer, while the SourcePtr needs
        // one as well. The extra reference keeps the buffer alive after closing, when finish()
        // reads the result from it.
        m_state->archive = zip_open_from_source(m_state->buffer.get(), ZIP_TRUNCATE, &error);
        if (m_state->archive)
            zip_source_keep(m_state->buffer.get());  // the archive releases it on close
    }
    m_state->failed = !m_state->archive;
    zip_error_fini(&error);
}

PackageArchiveWriter::PackageArchiveWriter(const QString& filePath) : m_state(std::make_unique<State>())
{
    int error = 0;
    // `buffer` stays empty here, and that is how finish and finishFile tell the two kinds of
    // writer apart.
    m_state->archive = zip_open(QFile::encodeName(filePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    m_state->failed = !m_state->archive;
}

// Defined here because State is complete only in this file, and unique_ptr needs the complete type
// to delete it.
PackageArchiveWriter::~PackageArchiveWriter() = default;

// An entry that was added but could not get its fixed time also fails the writer, as it would
// break the byte-identical output.
bool PackageArchiveWriter::addDirectory(const QString& path)
{
    if (m_state->failed)
        return false;
    const QByteArray name = path.toUtf8();
    const zip_int64_t index = zip_dir_add(m_state->archive, name.constData(), ZIP_FL_ENC_UTF_8);
    if (index < 0 || zip_file_set_mtime(m_state->archive, zip_uint64_t(index), kEntryTime, 0) != 0) {
        m_state->failed = true;
        return false;
    }
    return true;
}

bool PackageArchiveWriter::addFile(const QString& path, const QByteArray& contents, bool compress)
{
    if (m_state->failed)
        return false;
    // zip_source_buffer is told not to free the data and keeps only a pointer. The list holds a
    // share of the bytes until closing; when it grows, the QByteArray objects move but their data
    // stays in place.
    m_state->contents.append(contents);
    const QByteArray& kept = m_state->contents.constLast();
    return addSource(path, zip_source_buffer(m_state->archive, kept.constData(), zip_uint64_t(kept.size()), 0), compress);
}

bool PackageArchiveWriter::addFile(const QString& path, std::function<std::optional<QByteArray>()> read, qint64 size,
                                   bool compress)
{
    if (m_state->failed)
        return false;
    // A negative size is taken as 0, so only a callback delivering no bytes would then match.
    auto* entry = new LazyEntry{std::move(read), zip_uint64_t(std::max<qint64>(size, 0)), {}, 0, {}};
    zip_error_init(&entry->error);
    zip_source_t* source = zip_source_function(m_state->archive, lazyEntryCommand, entry);
    // libzip did not take the entry over, so it is freed here. The null source still goes to
    // addSource, which marks the writer as failed.
    if (!source) {
        zip_error_fini(&entry->error);
        delete entry;
    }
    return addSource(path, source, compress);
}

// Takes ownership of the source whatever the result: zip_file_add hands it to the archive on
// success, and on failure it is freed here.
bool PackageArchiveWriter::addSource(const QString& path, zip_source_t* source, bool compress)
{
    if (!source) {
        m_state->failed = true;
        return false;
    }
    const QByteArray name = path.toUtf8();
    const zip_int64_t index = zip_file_add(m_state->archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        m_state->failed = true;
        return false;
    }
    const zip_uint64_t entry = zip_uint64_t(index);
    // The archive owns the source from here on, so a failure only marks the writer and must not
    // free it. The mode 0100644 is 0x81A4, stored as 0x81A40000 in the external attributes.
    if (zip_set_file_compression(m_state->archive, entry, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0
        || zip_file_set_mtime(m_state->archive, entry, kEntryTime, 0) != 0
        || zip_file_set_external_attributes(m_state->archive, entry, 0, ZIP_OPSYS_UNIX, (kRegular | 0644) << 16) != 0) {
        m_state->failed = true;
        return false;
    }
    return true;
}

// Works only for a writer made with a file path, and only once. False means failed, already spent,
// cancelled or in-memory.
bool PackageArchiveWriter::finishFile(const std::function<void(double)>& progress,
                                      const std::function<bool()>& isCancelled)
{
    if (m_state->failed || !m_state->archive || m_state->buffer)
        return false;
    // The callbacks live on this stack frame until zip_close has returned.
    if (progress) {
        // The precision of 0.01 asks for a report about every one percent. No free function is
        // given, as the std::function still belongs to the caller.
        zip_register_progress_callback_with_state(
            m_state->archive, 0.01,
            [](zip_t*, double fraction, void* ud) { (*static_cast<const std::function<void(double)>*>(ud))(fraction); },
            nullptr, const_cast<std::function<void(double)>*>(&progress));
    }
    if (isCancelled) {
        // A non-zero answer makes zip_close stop and fail, so cancelling takes the same discard
        // path as a write error.
        zip_register_cancel_callback_with_state(
            m_state->archive,
            [](zip_t*, void* ud) { return (*static_cast<const std::function<bool()>*>(ud))() ? 1 : 0; }, nullptr,
            const_cast<std::function<bool()>*>(&isCancelled));
    }
    // Taken out of the state first, so that the destructor cannot discard the archive a second
    // time.
    zip_t* archive = std::exchange(m_state->archive, nullptr);
    m_state->failed = true;  // spent
    // Runs at either return below, after libzip has finished with its temporary file.
    const auto released = qScopeGuard(releaseThreadCryptoState);
    if (zip_close(archive) != 0) {
        zip_discard(archive);  // removes the temporary file; the destination stays as it was
        return false;
    }
    m_state->contents.clear();
    // libzip leaves out a last step smaller than its precision.
    if (progress)
        progress(1.0);
    return true;
}

// The in-memory counterpart of finishFile: closing writes the archive into `buffer`, which is then
// read back as one byte array. It too works only once.
std::optional<QByteArray> PackageArchiveWriter::finish()
{
    if (m_state->failed || !m_state->archive || !m_state->buffer)
        return std::nullopt;
    zip_t* archive = std::exchange(m_state->archive, nullptr);
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(archive);
        m_state->failed = true;
        return std::nullopt;
    }
    m_state->failed = true;  // spent
    m_state->contents.clear();

    zip_source_t* buffer = m_state->buffer.get();
    if (zip_source_open(buffer) != 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    zip_stat_t st;
    zip_stat_init(&st);
    // The size is checked against what a QByteArray can index before it is narrowed to qsizetype.
    // A short read leaves the result empty instead of returning half an archive.
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
        && st.size <= zip_uint64_t(std::numeric_limits<qsizetype>::max())) {
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        if (zip_source_read(buffer, bytes.data(), st.size) == zip_int64_t(st.size))
            result = std::move(bytes);
    }
    zip_source_close(buffer);
    return result;
}

// --- reading ----------------------------------------------------------------------------

void PackageArchive::ZipCloser::operator()(zip* archive) const
{
    // Discarding closes the handle without writing anything back, which suits archives that are
    // only read.
    zip_discard(archive);
}

namespace {

// Names keep the tree's parts exactly; nothing that could mean a different place passes.
bool isAcceptableName(const QString& name, bool isDirectory)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    // Only a directory may lose one trailing slash. "a/b/" then gives the parts "a" and "b", while
    // "a//b" has an empty part and "media/../x" has a "..", so both are refused.
    QString path = name;
    if (isDirectory && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Walks the central directory before libzip sees it: libzip cuts names at a NUL, and it
// sizes its tables by the entry count the archive claims. False for a directory that
// cannot be walked, claims more than `maximumEntries` entries or holds a name with a NUL.
// `from(offset)` gives the archive's bytes from `offset` to its end (`size`): only the
// end record's window and the directory are asked for.
bool centralDirectoryIsSound(const std::function<QByteArray(quint64)>& from, quint64 size, quint64 maximumEntries)
{
    // The end record takes 22 bytes without its comment, so anything shorter cannot be an archive.
    if (size < 22)
        return false;
    // The end record sits in the last 22 bytes plus at most a 65535-byte comment.
    const quint64 lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;
    // For 100000 bytes the window starts at 100000 - 22 - 65535 = 34443.
    quint64 base = lowest;
    QByteArray window = from(base);
    if (quint64(window.size()) != size - base)
        return false;
    // Takes offsets within the archive, not the window. They must not lie below `base`, so reach()
    // has to succeed before earlier bytes are looked at.
    const auto byte = [&](quint64 at) { return reinterpret_cast<const uchar*>(window.constData()) + (at - base); };
    const auto u16 = [&](quint64 at) { return quint64(qFromLittleEndian<quint16>(byte(at))); };
    const auto u32 = [&](quint64 at) { return quint64(qFromLittleEndian<quint32>(byte(at))); };
    const auto u64 = [&](quint64 at) { return quint64(qFromLittleEndian<quint64>(byte(at))); };
    // Widens the window down to `offset`; false when the bytes cannot be had.
    const auto reach = [&](quint64 offset) {
        if (offset >= base)
            return true;
        // The window is replaced as a whole, so pointers taken from byte() before this are no
        // longer valid.
        base = offset;
        window = from(base);
        return quint64(window.size()) == size - base;
    };

    qint64 end = -1;
    // Goes from the last possible position down to `lowest` inclusive. Comparing before the
    // decrement keeps the unsigned counter right at 0: with 22 bytes, `at` starts at 1, passes the
    // test and is examined as 0, and then the loop ends.
    for (quint64 at = size - 22 + 1; at-- > lowest;) {
        // The signature alone could also occur inside a comment, so the record's own comment
        // length must lead exactly to the end of the archive.
        if (u32(at) == 0x06054b50 && at + 22 + u16(at + 20) == size) {
            end = qint64(at);
            break;
        }
    }
    if (end < 0)
        return false;
    quint64 count = u16(quint64(end) + 10);
    quint64 cdSize = u32(quint64(end) + 12);
    quint64 cdOffset = u32(quint64(end) + 16);
    // One field at its maximum value is enough to switch, and all three values are then taken from
    // the 64-bit record.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
        // Zip64: the locator just before the end record points at the zip64 end record.
        if (quint64(end) < 20 || !reach(quint64(end) - 20) || u32(quint64(end) - 20) != 0x07064b50)
            return false;
        const quint64 record = u64(quint64(end) - 20 + 8);
        // Comparing with `size` first keeps the subtraction from wrapping. The 56 bytes cover the
        // fields read below, the last of which ends at offset 48 + 8.
        if (record > size || size - record < 56 || !reach(record) || u32(record) != 0x06064b50)
            return false;
        count = u64(record + 32);
        cdSize = u64(record + 40);
        cdOffset = u64(record + 48);
    }
    // The offset is tested before it is subtracted, so a huge size cannot wrap past the check. The
    // limit on `count` also bounds the loop below.
    if (count > maximumEntries || cdOffset > size || cdSize > size - cdOffset || !reach(cdOffset))
        return false;
    quint64 at = cdOffset;
    const quint64 cdEnd = cdOffset + cdSize;
    for (quint64 i = 0; i < count; ++i) {
        if (cdEnd - at < 46 || u32(at) != 0x02014b50)
            return false;
        const quint64 nameLength = u16(at + 28);
        // A directory record is 46 fixed bytes followed by name, extra field and comment. A 9-byte
        // name with nothing else gives 55. As `total` is checked before `at` moves, `cdEnd - at`
        // cannot go below zero.
        const quint64 total = 46 + nameLength + u16(at + 30) + u16(at + 32);
        if (cdEnd - at < total)
            return false;
        if (std::memchr(byte(at + 46), 0, nameLength))
            return false;
        at += total;
    }
    return true;
}

}  // namespace

// The raw-data arrays copy nothing and are used only during open(). `m_bytes` keeps the content
// alive for libzip, which reads from it in place for as long as a handle exists.
PackageArchive::PackageArchive(const QByteArray& bytes, qint64 maximumTotalBytes) : m_bytes(bytes)
{
    const quint64 size = quint64(bytes.size());
    open([&](quint64 from) { return QByteArray::fromRawData(bytes.constData() + from, qsizetype(size - from)); },
         size, maximumTotalBytes);
}

PackageArchive::PackageArchive(const QString& filePath, qint64 maximumTotalBytes) : m_filePath(filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QuorvaneTransferError::invalidPackage);
    // A failed seek gives an empty array, which the length check in centralDirectoryIsSound turns
    // into a refusal.
    open([&](quint64 from) { return file.seek(qint64(from)) ? file.readAll() : QByteArray(); }, quint64(file.size()),
         maximumTotalBytes);
}

// Every call makes an independent handle on the same archive, or returns null. An empty file path
// means the archive is in memory.
zip_t* PackageArchive::openZip(int flags) const
{
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr source(m_filePath.isEmpty()
                         ? zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error)
                         : zip_source_file_create(QFile::encodeName(m_filePath).constData(), 0, 0, &error));
    // libzip takes the source over only on success; after a failure SourcePtr still frees it.
    zip_t* archive = source ? zip_open_from_source(source.get(), flags, &error) : nullptr;
    if (archive)
        source.release();  // owned by the archive now
    zip_error_fini(&error);
    return archive;
}

// Goes from cheap to costly: directory walk, libzip's checks, each entry's properties, the total
// size, and only then names and tree. Any refusal throws, so a constructed archive has passed them
// all.
void PackageArchive::open(const std::function<QByteArray(quint64)>& from, quint64 size, qint64 maximumTotalBytes)
{
    m_root.isDirectory = true;
    if (!centralDirectoryIsSound(from, size, quint64(maximumEntryCount)))
        refuse(QuorvaneTransferError::invalidPackage);
    // Consistency checks also refuse duplicate names and local headers that disagree with
    // the central directory.
    m_zip.reset(openZip(ZIP_RDONLY | ZIP_CHECKCONS));
    if (!m_zip)
        refuse(QuorvaneTransferError::invalidPackage);

    // This is libzip's own count, which drives the loop and the reservation, so it is held to the
    // same limit as the one read by the walk.
    const zip_int64_t count = zip_get_num_entries(m_zip.get(), 0);
    if (count < 0 || count > maximumEntryCount)
        refuse(QuorvaneTransferError::invalidPackage);

    struct Entry {
        QString name;
        quint64 size;
        bool isDirectory;
    };
    // Entries are collected first, so that no tree is built for a package whose total is too
    // large.
    std::vector<Entry> entries;
    entries.reserve(std::size_t(count));
    quint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_METHOD))
            refuse(QuorvaneTransferError::invalidPackage);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            refuse(QuorvaneTransferError::invalidPackage);
        if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
            refuse(QuorvaneTransferError::invalidPackage);

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_zip.get(), zip_uint64_t(i), 0, &system, &attributes) != 0)
            refuse(QuorvaneTransferError::invalidPackage);
        bool isDirectory = false;
        if (system == ZIP_OPSYS_UNIX) {
            // A type of 0 means none was recorded and is accepted; a trailing slash can still make
            // the entry a directory. A symbolic link with mode 0120777 masks to 0120000 and is
            // refused.
            const zip_uint32_t type = (attributes >> 16) & kTypeMask;
            if (type != 0 && type != kRegular && type != kDirectory)
                refuse(QuorvaneTransferError::invalidPackage);  // links, devices, pipes, sockets
            isDirectory = type == kDirectory;
        }
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            isDirectory = true;
        if (isDirectory && st.size != 0)
            refuse(QuorvaneTransferError::invalidPackage);

        total += st.size;
        // The sum cannot wrap unnoticed: the previous total is at most the qint64 maximum, so it
        // could only pass 2^64 with an entry size that the first condition already refuses.
        if (st.size > quint64(std::numeric_limits<qint64>::max()) || total > quint64(std::numeric_limits<qint64>::max()))
            refuse(QuorvaneTransferError::packageTooLarge);
        entries.push_back(Entry{name, st.size, isDirectory});
    }
    // A negative maximum counts as 0, which admits only packages without content.
    if (total > quint64(std::max<qint64>(maximumTotalBytes, 0)))
        refuse(QuorvaneTransferError::packageTooLarge);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (!isAcceptableName(entry.name, entry.isDirectory))
            refuse(QuorvaneTransferError::invalidPackage);
        // Every libzip entry was pushed in order, so `i` is also the entry's libzip index, which
        // readEntry needs later.
        insert(entry.name, entry.isDirectory, entry.isDirectory ? -1 : qint64(i), entry.size);
    }
}

PackageArchive::~PackageArchive() = default;

// Adds one entry, creating the folders its path implies. Afterwards a node's index is the libzip
// index for a file, -1 for a folder only implied by deeper entries, and -2 for a folder that was
// listed itself.
void PackageArchive::insert(const QString& name, bool isDirectory, qint64 index, quint64 size)
{
    QString path = name;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    Node* parent = &m_root;
    // "a/b.txt" creates "a" with index -1 and the file below it. A later "a/" turns that into -2,
    // and a second "a/" is refused.
    for (qsizetype p = 0; p < parts.size(); ++p) {
        const bool last = p == parts.size() - 1;
        const QString& part = parts[p];
        Node* existing = parent->childByName.value(part);
        if (existing) {
            // A name may be a directory implied by deeper entries and also listed on its
            // own once; any other repetition, or a file used as a folder, is refused.
            if (!existing->isDirectory || (last && (!isDirectory || existing->index == -2)))
                refuse(QuorvaneTransferError::invalidPackage);
            if (last)
                existing->index = -2;  // the directory's own entry has been seen
            parent = existing;
            continue;
        }
        auto node = std::make_unique<Node>();
        node->name = part;
        node->isDirectory = !last || isDirectory;
        node->index = last ? (isDirectory ? -2 : index) : -1;
        node->declaredSize = last ? size : 0;
        Node* raw = node.get();
        // The map holds plain pointers, while `children` owns the nodes. Growth of the vector
        // moves the unique_ptrs but not the nodes, so the pointers stay valid.
        parent->childByName.insert(part, raw);
        parent->children.push_back(std::move(node));
        parent = raw;
    }
}

// Accepts null or a file as `directory` and answers null, so lookups can be chained and checked
// once at the end.
const PackageArchive::Node* PackageArchive::child(const Node* directory, const QString& name)
{
    if (!directory || !directory->isDirectory)
        return nullptr;
    return directory->childByName.value(name);
}

namespace {

// Shared by all three ways of reading. `contents` is filled only for `ok` and is empty for any
// other status.
PackageArchive::ReadStatus readEntry(zip_t* archive, const PackageArchive::Node* file, qint64 limit,
                                     QByteArray& contents)
{
    using ReadStatus = PackageArchive::ReadStatus;
    contents.clear();
    if (!file || file->isDirectory || file->index < 0)
        return ReadStatus::unreadable;
    // Tested before the buffer is allocated, so a declared size never claims more memory than the
    // caller's limit allows.
    if (limit < 0 || file->declaredSize > quint64(limit))
        return ReadStatus::tooLarge;

    FilePtr handle(zip_fopen_index(archive, zip_uint64_t(file->index), 0));
    if (!handle)
        return ReadStatus::unreadable;
    const qsizetype size = qsizetype(file->declaredSize);
    QByteArray buffer(size, Qt::Uninitialized);
    qsizetype got = 0;
    // zip_fread may return fewer bytes than asked for, so it is repeated until the declared size
    // is reached. An empty file skips the loop but still goes through the end check.
    while (got < size) {
        const zip_int64_t n = zip_fread(handle.get(), buffer.data() + got, zip_uint64_t(size - got));
        if (n <= 0)
            return ReadStatus::unreadable;  // damaged, or shorter than declared
        got += qsizetype(n);
    }
    // Reaching the end checks the CRC; any byte beyond the declared size is a lie.
    char extra = 0;
    // Zero means a proper end; 1 would be a surplus byte, and a negative result an error such as a
    // wrong checksum.
    if (zip_fread(handle.get(), &extra, 1) != 0)
        return ReadStatus::unreadable;
    contents = std::move(buffer);
    return ReadStatus::ok;
}

}  // namespace

// Uses the archive's one main handle, which libzip does not allow several threads to use at once.
// Parallel reads go through readShared or a Reader.
PackageArchive::ReadStatus PackageArchive::read(const Node* file, qint64 limit, QByteArray& contents) const
{
    return readEntry(m_zip.get(), file, limit, contents);
}

// Reads through the Reader's own handle, but the node comes from the PackageArchive's tree, so
// that archive has to stay alive meanwhile.
PackageArchive::ReadStatus PackageArchive::Reader::read(const Node* file, qint64 limit, QByteArray& contents) const
{
    return readEntry(m_zip.get(), file, limit, contents);
}

// For reads from several threads: each call borrows an idle handle or opens a new one, and puts it
// back afterwards. The lock covers only taking and returning, so the reads themselves run side by
// side, and there are never more handles than reads that overlapped.
PackageArchive::ReadStatus PackageArchive::readShared(const Node* file, qint64 limit, QByteArray& contents) const
{
    std::unique_ptr<zip, ZipCloser> handle;
    {
        const std::lock_guard lock(m_idleHandlesLock);
        if (!m_idleHandles.empty()) {
            handle = std::move(m_idleHandles.back());
            m_idleHandles.pop_back();
        }
    }
    if (!handle)
        handle.reset(openZip(ZIP_RDONLY));
    if (!handle) {
        // readEntry normally clears the output, but it is not reached on this path.
        contents.clear();
        return ReadStatus::unreadable;
    }
    const ReadStatus status = readEntry(handle.get(), file, limit, contents);
    const std::lock_guard lock(m_idleHandlesLock);
    // The handle goes back whatever the status was, since a damaged entry does not stop it from
    // reading others.
    m_idleHandles.push_back(std::move(handle));
    return status;
}

// Gives the caller a separate handle, and throws if none can be opened instead of returning a
// Reader that cannot read.
PackageArchive::Reader PackageArchive::reader() const
{
    // The archive passed the checks when it was opened; it is read as it is.
    Reader result;
    result.m_zip.reset(openZip(ZIP_RDONLY));
    if (!result.m_zip)
        refuse(QuorvaneTransferError::invalidPackage);
    return result;
}

}  // namespace quorvane
