#include "pdf/ImageLibrary.h"

#include <vips/vips.h>

#include <malloc.h>
#include <stdlib.h>

#include <mutex>

namespace quorvane {

namespace {

// Decoders of formats this program never opens, blocked even where a build does not
// mark them untrusted.
constexpr const char* kRefusedLoaders[] = {
    "VipsForeignLoadSvg", "VipsForeignLoadPdf",  "VipsForeignLoadJp2k",      "VipsForeignLoadJxl",
    "VipsForeignLoadMagick", "VipsForeignLoadOpenslide", "VipsForeignLoadMat", "VipsForeignLoadFits",
    "VipsForeignLoadOpenexr", "VipsForeignLoadRad", "VipsForeignLoadPpm", "VipsForeignLoadCsv",
    "VipsForeignLoadMatrix", "VipsForeignLoadAnalyze", "VipsForeignLoadVips", "VipsForeignLoadRaw",
};

constexpr int kMallocArenas = 2;

// libvips' start adds its home to the environment unless it is there already, on whichever
// thread starts it; a variable added while another thread reads the environment (any time
// conversion does) can crash that thread. Set before main, while the process has one thread,
// to what libvips would find: the start leaves the environment alone.
[[maybe_unused]] const bool homeSetBeforeAnyThread = [] {
    setenv("VIPSHOME", QUORVANE_VIPS_PREFIX, 0);
    return true;
}();

}  // namespace

void ensureImageLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("quorvane") != 0)
            vips_error_clear();
        // Warnings about damaged sources would go to standard error; failures are reported
        // through the results instead.
        g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        // Image bytes come from outside: no loaders that are not meant for that.
        vips_block_untrusted_set(TRUE);
        for (const char* name : kRefusedLoaders)
            vips_operation_block_set(name, TRUE);
        // Every image is opened once from its own buffer, so cached operations are never
        // reused; they only keep decoded strips alive.
        vips_cache_set_max(0);
        // libvips' worker threads would each get a malloc arena of their own, and freed
        // image buffers stay mapped in them: a few shared arenas keep the peak near what
        // one derivation needs.
        mallopt(M_ARENA_MAX, kMallocArenas);
    });
}

}  // namespace quorvane
