#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>

typedef struct _PopplerDocument PopplerDocument;
typedef struct _PopplerPage PopplerPage;

namespace quorvane {

struct PopplerUnref {
    void operator()(void* object) const;
};
using PopplerPagePtr = std::unique_ptr<PopplerPage, PopplerUnref>;

// A PDF reopened from its bytes, so that its pages can be copied into another PDF.
class PdfReader {
public:
    explicit PdfReader(const QByteArray& data);
    ~PdfReader();
    PdfReader(const PdfReader&) = delete;
    PdfReader& operator=(const PdfReader&) = delete;

    bool isOpen() const { return m_document != nullptr; }
    int pageCount() const;
    PopplerPagePtr page(int index) const;  // null when the page cannot be read
    QSizeF pageSize(int index) const;
    QString pageText(int index) const;

private:
    std::unique_ptr<PopplerDocument, PopplerUnref> m_document;
};

}  // namespace quorvane
