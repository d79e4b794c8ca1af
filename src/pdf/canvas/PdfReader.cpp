/*
 * Opens an in-memory PDF through Poppler and hands out its pages, sizes and text. A document that
 * did not open counts zero pages, so `page` refuses every index, and `pageSize` and `pageText`,
 * which go through it, return empty values.
 */
#include "pdf/canvas/PdfReader.h"

#include <poppler.h>

namespace quorvane {

void PopplerUnref::operator()(void* object) const
{
    if (object)
        g_object_unref(object);
}

PdfReader::PdfReader(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    // GLib copies the data here, so the reader does not depend on the caller's array afterwards.
    GBytes* bytes = g_bytes_new(data.constData(), gsize(data.size()));
    GError* error = nullptr;
    PopplerDocument* doc = poppler_document_new_from_bytes(bytes, nullptr, &error);
    g_bytes_unref(bytes);
    if (error)
        g_error_free(error);
    m_document.reset(doc);
}

PdfReader::~PdfReader() = default;

int PdfReader::pageCount() const
{
    return m_document ? poppler_document_get_n_pages(m_document.get()) : 0;
}

PopplerPagePtr PdfReader::page(int index) const
{
    if (!m_document || index < 0 || index >= pageCount())
        return nullptr;
    return PopplerPagePtr(poppler_document_get_page(m_document.get(), index));
}

QSizeF PdfReader::pageSize(int index) const
{
    PopplerPagePtr p = page(index);
    if (!p)
        return {};
    double w = 0, h = 0;
    poppler_page_get_size(p.get(), &w, &h);
    return {w, h};
}

QString PdfReader::pageText(int index) const
{
    PopplerPagePtr p = page(index);
    if (!p)
        return {};
    // The string belongs to the caller; it is copied into `result` before being freed.
    char* text = poppler_page_get_text(p.get());
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

}  // namespace quorvane
