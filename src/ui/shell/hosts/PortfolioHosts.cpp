// The portfolio export sheet, the section-title panel and the inspector's text-document
// section, as the workspace hosts them. Each returns null until its screen exists.

#include "ui/shell/HostedPieces.h"

namespace quorvane {

QWidget* createPortfolioExportSheetView(AppStore&, const PortfolioExportSheetHost&, QWidget*)
{
    return nullptr;
}

QWidget* createTextDocumentTitleCustomizationSheet(AppStore&, const TitleCustomizationSheetHost&, QWidget*)
{
    return nullptr;
}

QWidget* createTextDocumentInspectorPreviewSection(AppStore&, const TextDocumentInspectorPreviewSectionHost&,
                                                   QWidget*)
{
    return nullptr;
}

}  // namespace quorvane
