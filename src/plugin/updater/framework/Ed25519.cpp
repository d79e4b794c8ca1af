/*
 * Checks Ed25519 signatures with OpenSSL, for a block of memory or for a file that is mapped and
 * passed to the same check. Failures on the way, such as a wrong length or an unreadable file,
 * give false just as a bad signature does.
 */
#include "plugin/updater/framework/Ed25519.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace quorvane::updater {

namespace {
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
}  // namespace

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& signature,
                   const unsigned char* data, size_t size)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
        static_cast<size_t>(publicKey.size())));
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // No digest is named, because Ed25519 does its own hashing and OpenSSL expects null here.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Gives OpenSSL a valid address for an empty message; with size 0 the byte isn't read.
    static const unsigned char empty = 0;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()), data ? data : &empty, size)
        == 1;
}

bool verifyEd25519File(const QByteArray& publicKey, const QByteArray& signature,
                       const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // An empty file can't be mapped, so it is checked as an empty message.
    if (size == 0)
        return verifyEd25519(publicKey, signature, nullptr, 0);
    // Ed25519 signs the message in one piece; mapping avoids a second copy.
    uchar* mapped = file.map(0, size);
    if (!mapped)
        return false;
    const bool ok = verifyEd25519(publicKey, signature, mapped, static_cast<size_t>(size));
    file.unmap(mapped);
    return ok;
}

}  // namespace quorvane::updater
