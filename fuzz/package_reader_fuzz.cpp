// libFuzzer target of the package reader: any bytes must end in a result or in one of
// the reader's two documented errors, never in a crash, a hang or another exception.

#include "model/Json.h"
#include "transfer/PackageReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const quorvane::ImportedProjectPackage package = quorvane::QuorvaneTransferService{}.importProject(bytes);
        (void)package;
    } catch (const quorvane::QuorvaneTransferException&) {
    } catch (const quorvane::JsonDecodingError&) {
    }
    return 0;
}
