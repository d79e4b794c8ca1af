/*
 * Classifies storage failures and turns caught exceptions into text for the interface. An SQLite
 * result code goes through statementFailed, which records damage, lock and write-failure causes as
 * separate marks on the exception. errorText later reads those marks rather than the code, so an
 * error built through the plain constructor gets a specific message only if its thrower marked it
 * or it is a recognised subclass. The web-CV errors travel as codes instead and are converted back
 * by webCVError.
 */
#include "storage/StorageError.h"

#include "model/Json.h"
#include "model/LocalizedStrings.h"
#include "storage/FilesMediaStore.h"

#include <cerrno>

namespace quorvane {

QString toString(WebCVPersistenceError error)
{
    switch (error) {
    case WebCVPersistenceError::unsupportedRepository: return QStringLiteral("unsupportedRepository");
    case WebCVPersistenceError::unavailableContext: return QStringLiteral("unavailableContext");
    case WebCVPersistenceError::stalePreview: return QStringLiteral("stalePreview");
    case WebCVPersistenceError::importInProgress: return QStringLiteral("importInProgress");
    }
    // Reached only by a value outside the four enumerators, which yields a null string.
    return {};
}

// The base class is initialised first, so it copies the text for what() before the last
// initialiser moves description away.
StorageError::StorageError(QString domain, int code, QString description)
    : std::runtime_error(description.toStdString())
    , m_domain(std::move(domain))
    , m_code(code)
    , m_description(std::move(description))
{
}

StorageError StorageError::statementFailed(int resultCode)
{
    // The code is stored whole, extended bits included, while the three classifiers below look
    // only at its low byte.
    StorageError error(kRepositoryDomain, resultCode,
                       QStringLiteral("SQLite statement failed with code ") + QString::number(resultCode));
    error.markDatabaseDamaged(isDamageResultCode(resultCode));
    error.markDatabaseBusy(isBusyResultCode(resultCode));
    error.markWriteFailure(writeFailureOfResultCode(resultCode));
    return error;
}

// Takes errno values only. The numbers overlap with SQLite's: on Linux 13 is EACCES and gives
// notWritable here, while writeFailureOfResultCode reads 13 as a full disk.
StorageError::WriteFailure StorageError::writeFailureOfSystemError(int error)
{
    switch (error) {
    case ENOSPC:
    // A used-up quota is reported like a full disk.
    case EDQUOT:
        return WriteFailure::diskFull;
    case EFBIG:
        return WriteFailure::fileTooLarge;
    case EACCES:
    case EPERM:
    case EROFS:
        return WriteFailure::notWritable;
    default:
        return WriteFailure::none;
    }
}

StorageError::WriteFailure StorageError::writeFailureOfResultCode(int resultCode)
{
    // An extended code carries its primary code in the low byte: 2067, a unique constraint, is 8 *
    // 256 + 19 and so lands on 19, refused.
    switch (resultCode & 0xff) {
    case 13:  // SQLITE_FULL
        return WriteFailure::diskFull;
    case 3:   // SQLITE_PERM
    case 8:   // SQLITE_READONLY
    case 14:  // SQLITE_CANTOPEN: its journal cannot be made beside the file
        return WriteFailure::notWritable;
    case 19:  // SQLITE_CONSTRAINT
        return WriteFailure::refused;
    default:
        return WriteFailure::none;
    }
}

bool StorageError::isBusyResultCode(int resultCode)
{
    const int primary = resultCode & 0xff;
    return primary == 5 || primary == 6;  // SQLITE_BUSY, SQLITE_LOCKED
}

bool StorageError::isDamageResultCode(int resultCode)
{
    const int primary = resultCode & 0xff;
    return primary == 11 || primary == 26;  // SQLITE_CORRUPT, SQLITE_NOTADB
}

StorageError StorageError::webCV(WebCVPersistenceError error)
{
    // Codes follow the order of the cases, from 1.
    return StorageError(kWebCVDomain, static_cast<int>(error) + 1, toString(error));
}

std::optional<WebCVPersistenceError> StorageError::webCVError() const
{
    // Undoes the + 1 of webCV: code 3 becomes value 2, stalePreview. The bound 4 is the number of
    // enumerators and must grow with them, or a new case would come back as nullopt.
    if (m_domain != kWebCVDomain || m_code < 1 || m_code > 4)
        return std::nullopt;
    return static_cast<WebCVPersistenceError>(m_code - 1);
}

bool StorageError::isBusyError(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so no error counts as not busy.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const StorageError& e) {
        // The mark decides, not the code: an error constructed by hand with code 5 is busy only
        // after markDatabaseBusy().
        return e.isDatabaseBusy();
    } catch (...) {
        return false;
    }
}

InterfaceText errorText(const std::exception_ptr& error, bool retried)
{
    try {
        // Rethrowing lets the handlers sort the error by type. They are tried in order, so
        // StorageError must stay ahead of std::exception, its indirect base.
        std::rethrow_exception(error);
    } catch (const StorageError& e) {
        // The first match wins: damage hides a busy mark, and both hide a write failure.
        if (e.isDatabaseDamaged())
            return InterfaceText::fromKey(QStringLiteral("storage.database.damaged"));
        if (e.isDatabaseBusy())
            return InterfaceText::fromKey(retried ? QStringLiteral("storage.database.busy")
                                                  : QStringLiteral("storage.database.busy.refused"));
        switch (e.writeFailure()) {
        case StorageError::WriteFailure::diskFull:
            return InterfaceText::fromKey(QStringLiteral("storage.write.disk_full"));
        case StorageError::WriteFailure::fileTooLarge:
            return InterfaceText::fromKey(QStringLiteral("storage.write.file_too_large"));
        case StorageError::WriteFailure::notWritable:
            return InterfaceText::fromKey(QStringLiteral("storage.write.not_writable"));
        case StorageError::WriteFailure::refused:
            return InterfaceText::fromKey(QStringLiteral("storage.write.refused"));
        case StorageError::WriteFailure::folderMissing:
            return InterfaceText::fromKey(QStringLiteral("storage.write.folder_missing"));
        case StorageError::WriteFailure::newerStored:
            return InterfaceText::fromKey(QStringLiteral("storage.write.newer_stored"));
        case StorageError::WriteFailure::newerStoredChange:
            return InterfaceText::fromKey(QStringLiteral("storage.write.newer_stored_change"));
        case StorageError::WriteFailure::none:
            break;
        }
        // Catching by reference keeps the thrown object's real type, which this cast relies on.
        if (const auto* file = dynamic_cast<const FileSystemError*>(&e);
            file && file->kind() == FileSystemError::Kind::invalidName)
            return InterfaceText::fromKey(QStringLiteral("error.file_name_invalid"));
        return InterfaceText::verbatim(e.description());
    } catch (const JsonDecodingError&) {
        // The platform's own description of data that cannot be decoded, in the artist's language.
        return InterfaceText::fromKey(QStringLiteral("error.data_unreadable"));
    } catch (const std::exception& e) {
        return InterfaceText::verbatim(QString::fromUtf8(e.what()));
    } catch (...) {
        return InterfaceText::verbatim(QStringLiteral("Unknown error"));
    }
}

QString describeError(const std::exception_ptr& error, const QString& language, bool retried)
{
    return errorText(error, retried).in(language);
}

}  // namespace quorvane
