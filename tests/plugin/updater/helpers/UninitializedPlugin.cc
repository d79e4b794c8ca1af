// A plug-in of the right interface whose updater controller never exists.
#include "plugin/updater/QuorvaneUpdriftAdapterPlugin.h"

#include <QObject>

// Every query answers no or 0 and a check does nothing, so a host gets past the interface cast and
// has to decide by the initialization answer. The block can be set and read back, but nothing in
// this class calls it.
class UninitializedPlugin : public QObject, public quorvane::QuorvaneUpdriftAdapterPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvaneUpdriftAdapterPlugin_iid)
    Q_INTERFACES(quorvane::QuorvaneUpdriftAdapterPlugin)
public:
    bool isUpdaterControllerInitialized() const override { return false; }
    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return false; }
    bool allowsAutomaticUpdates() const override { return false; }
    qint64 updateAvailability() const override { return 0; }
    bool isUpdateSessionInProgress() const override { return false; }
    std::function<void()> updateStateDidChange() const override { return m_block; }
    void setUpdateStateDidChange(std::function<void()> block) override { m_block = std::move(block); }
    void checkForUpdates() override {}

private:
    std::function<void()> m_block;
};

#include "UninitializedPlugin.moc"
