// The portfolio export sheet, the section-title panel and the inspector's text-document
// section, as the workspace hosts them.

#include "ui/shell/HostedPieces.h"

#include "ui/portfolio/PortfolioExportSheetView.h"
#include "ui/portfolio/TextDocumentInspectorPreviewSection.h"
#include "ui/portfolio/TextDocumentTitleCustomizationSheet.h"

namespace quorvane {

QWidget* createPortfolioExportSheetView(AppStore& store, const PortfolioExportSheetHost& host, QWidget* parent)
{
    // The sheet always offers the five export languages.
    return new PortfolioExportSheetView(store, {host.onClose, host.onExport, host.onRequestTitleCustomization},
                                        parent);
}

QWidget* createTextDocumentTitleCustomizationSheet(AppStore& store, const TitleCustomizationSheetHost& host,
                                                   QWidget* parent)
{
    return new TextDocumentTitleCustomizationSheet(
        store, {host.section, host.showsExportLanguage, host.onClose, host.exportLanguages}, parent);
}

QWidget* createTextDocumentInspectorPreviewSection(AppStore& store, const TextDocumentInspectorPreviewSectionHost& host,
                                                   QWidget* parent)
{
    return new TextDocumentInspectorPreviewSection(store, host.selectedTab,
                                                   {host.onRequestPreview, host.onRequestExport}, parent);
}

}  // namespace quorvane
