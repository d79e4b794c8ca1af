#pragma once

#include "store/StoreTestSupport.h"

#include <vips/vips8>

#include <QFile>

namespace quorvane::test {

// An sRGB image of the size, encoded with libvips' saver for `suffix`; with an EXIF
// orientation tag when `orientation` is not 0, with an alpha channel when `alpha`.
inline QByteArray makeImage(int width, int height, const char* suffix, int orientation = 0, bool alpha = false)
{
    ensureImageLibrary();
    vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", alpha ? 4 : 3))
                             .linear({1.0}, {200.0})
                             .cast(VIPS_FORMAT_UCHAR)
                             .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (orientation != 0)
        image.set("orientation", orientation);
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &buffer, &size);
    QByteArray out(static_cast<const char*>(buffer), qsizetype(size));
    g_free(buffer);
    return out;
}

// Runs an asynchronous store operation that takes a completion and waits for it.
template <class Start>
bool runAndWait(Start start, int timeoutMs = 20000)
{
    bool done = false;
    start([&done] { done = true; });
    return waitUntil([&] { return done; }, timeoutMs);
}

inline QStringList mediaFiles(const FilesMediaStore& media, const QString& prefix)
{
    QDir dir(media.directory());
    return dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace quorvane::test
