#pragma once

// The CV editor's host of its web CV import session. It plans a picked file on the
// thread that read it, against the details and CV the project had when the load began,
// so that even the largest accepted file never stalls the window; the main thread then
// only adds the storage context. A plan whose data changed meanwhile shows as stale in
// the sheet, as every plan does. Everything else goes to the store.

#include "webcv/WebCVImportSession.h"

#include <memory>

namespace quorvane {

class AppStore;

class WebCVBackgroundPlanning : public WebCVImportHost {
public:
    // `reader` reads the file's bytes (empty: readWebCVFile).
    WebCVBackgroundPlanning(AppStore& store, WebCVFileReader reader = {});
    ~WebCVBackgroundPlanning() override;

    // The session's reader: reads, then plans, off the main thread.
    WebCVFileReader planningReader() const;
    // Main thread, before each load: the data the next plan is made against.
    void captureCurrentData();

    QString currentProjectID() const override;
    ArtistDetails currentDetails() const override;
    CVData currentCV() const override;
    QString currentCVTitle() const override;
    WebCVPreparedImport prepareWebCVImport(const QByteArray& data) override;
    void applyWebCVImport(const WebCVPreparedImport& prepared, WebCVImportChoice identity, WebCVImportChoice cv,
                          std::function<void(std::exception_ptr)> completion) override;

    struct Shared;

private:
    AppStore& m_store;
    std::shared_ptr<Shared> m_shared;
    WebCVFileReader m_reader;
};

}  // namespace quorvane
