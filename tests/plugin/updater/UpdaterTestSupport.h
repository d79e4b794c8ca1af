/*
 * Supplies updater tests with preferences backed by a settings object, a throwaway signing key
 * pair, and a user who answers at once. A test sets the driver's answers before the updater runs.
 * The driver's callbacks then reply inside the very call that asked and append names to one list,
 * so a test can check the order of events; progress reports leave no entry there. The cancellation
 * received when a download starts is kept until a progress report or the test itself uses it.
 */
#pragma once

#include "plugin/updater/framework/UpdaterConfiguration.h"
#include "plugin/updater/framework/UserDriver.h"
#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace quorvane::test {

// The updater's preferences kept in a program's settings, as the plug-in's host lends them.
class LentPreferences final : public updater::PreferencesStore {
public:
    // Keeps a reference and copies nothing, so the settings must outlive this object and see each
    // write directly.
    explicit LentPreferences(UserDefaults& settings) : m_settings(settings) {}
    std::optional<bool> boolValue(const QString& key) const override { return m_settings.boolValue(key); }
    std::optional<double> doubleValue(const QString& key) const override { return m_settings.doubleValue(key); }
    std::optional<QString> stringValue(const QString& key) const override { return m_settings.stringValue(key); }
    void setBool(const QString& key, bool value) override { m_settings.setBool(key, value); }
    void setDouble(const QString& key, double value) override { m_settings.setDouble(key, value); }
    void setString(const QString& key, const QString& value) override { m_settings.setString(key, value); }

private:
    UserDefaults& m_settings;
};

// A fresh Ed25519 key pair made for the test.
class Ed25519TestKey {
public:
    // The key differs on each run, so a test must take the public key from this object and not
    // from a constant. Throwing on a null result lets the other methods use the key without
    // checking it.
    Ed25519TestKey()
        : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
    {
        if (!m_key)
            throw std::runtime_error("no Ed25519 key");
    }

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t len = 32;
        // The length goes in as the room available and comes back as the bytes written, 32 for
        // Ed25519.
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &len);
        return raw.left(static_cast<qsizetype>(len));
    }

    QByteArray sign(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray sig(64, '\0');
        size_t len = 64;
        // No digest is named because Ed25519 does its own hashing. It also takes the whole message
        // in one call, so there is no update step.
        if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1
            || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                              reinterpret_cast<const unsigned char*>(message.constData()),
                              static_cast<size_t>(message.size()))
                != 1)
            throw std::runtime_error("signing failed");
        return sig;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key{nullptr, &EVP_PKEY_free};
};

// A user who answers as the test says and remembers what was shown.
class ScriptedUserDriver : public updater::UserDriver {
public:
    int choice = updater::dismissChoice;
    bool cancelOnFirstProgress = false;
    bool relaunch = false;

    QStringList events;
    QList<updater::UpdateItem> offered;
    QList<updater::UpdateError> errors;
    QString handedOverFile;
    std::function<void()> cancel;

    void showUpdateFound(const updater::UpdateItem& item, const updater::UserUpdateState&,
                         std::function<void(int)> reply) override
    {
        events << QStringLiteral("found");
        offered << item;
        // Replying comes last, so whatever the answer sets off is recorded after "found".
        reply(choice);
    }
    void showUpdateNotFound(const updater::UpdateError& error) override
    {
        events << QStringLiteral("notFound");
        errors << error;
    }
    void showUpdaterError(const updater::UpdateError& error) override
    {
        events << QStringLiteral("error");
        errors << error;
    }
    void showDownloadInitiated(std::function<void()> cancellation) override
    {
        events << QStringLiteral("download");
        cancel = std::move(cancellation);
    }
    void showDownloadProgress(qint64 received, qint64) override
    {
        // A report of 0 bytes does not count as progress. The member is emptied before the call,
        // so later reports, or one arriving during the cancellation, cannot cancel a second time.
        if (cancelOnFirstProgress && received > 0 && cancel) {
            auto c = std::exchange(cancel, nullptr);
            c();
        }
    }
    void showDownloadedUpdate(const QString& filePath) override
    {
        events << QStringLiteral("handedOver");
        handedOverFile = filePath;
    }
    void showReadyToRelaunch(std::function<void(bool)> reply) override
    {
        events << QStringLiteral("relaunch?");
        reply(relaunch);
    }
    void dismissUpdateInstallation() override { events << QStringLiteral("dismiss"); }
};

}  // namespace quorvane::test
