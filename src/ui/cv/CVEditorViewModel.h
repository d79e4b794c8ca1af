#pragma once

// The CV editor's long-CV check: whenever the CV or the artist details change (250 ms
// after the last change) and whenever the editor is shown (at once), renders the CV as
// the export does, through the store's render cache, and publishes whether it runs past
// two pages. Only the latest check may publish.

#include "model/ArtistDetails.h"

#include <QObject>

#include <memory>

namespace quorvane {

class AppStore;
class Delay;

class CVEditorViewModel : public QObject {
    Q_OBJECT

public:
    explicit CVEditorViewModel(AppStore& store, QObject* parent = nullptr);
    ~CVEditorViewModel() override;

    AppStore& store() const { return m_store; }
    bool hasLongPdfWarning() const { return m_hasLongPdfWarning; }
    qint64 generation() const { return m_generation; }

    // Cancels the running check and starts a new one after `delayMs`.
    void scheduleLongPdfWarningCheck(int delayMs);

    static constexpr int kDebounceMs = 250;

Q_SIGNALS:
    // Sent on every CV or details change and when the flag changes.
    void changed();

private:
    void handleChange();
    void runCheck(qint64 generation, const std::shared_ptr<bool>& cancelled);

    AppStore& m_store;
    CVData m_lastCV;
    ArtistDetails m_lastDetails;
    Delay* m_delay;
    std::shared_ptr<bool> m_cancelled;  // of the running check
    qint64 m_generation = 0;
    bool m_hasLongPdfWarning = false;
};

}  // namespace quorvane
