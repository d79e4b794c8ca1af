#pragma once

#include <QByteArray>
#include <QString>

namespace quorvane::updater {

// True when `signature` (64 bytes) is a valid Ed25519 signature of the file's
// whole content under `publicKey` (32 raw bytes).
bool verifyEd25519File(const QByteArray& publicKey, const QByteArray& signature,
                       const QString& filePath);
bool verifyEd25519(const QByteArray& publicKey, const QByteArray& signature,
                   const unsigned char* data, size_t size);

}  // namespace quorvane::updater
