#pragma once

// The artwork sheet's inline editor of the description, opened as the artist opens it.

#include "ui/artwork/ArtworkInlineEditor.h"
#include "ui/artwork/ArtworkSheet.h"

#include <QPlainTextEdit>
#include <QTest>

#include <functional>

namespace quorvane::test {

// The summary's description row, then the field; `settle` after each. Null when a step does
// not show what comes next.
inline QPlainTextEdit* openInlineDescription(ArtworkBoardEditorSheet& sheet, const std::function<void()>& settle)
{
    auto* summary = sheet.findChild<ArtworkQuickSummaryList*>();
    if (!summary)
        return nullptr;
    QTest::mouseClick(summary->row(ArtworkQuickEditTarget::text), Qt::LeftButton);
    settle();
    if (!sheet.sidePanel() || !sheet.sidePanel()->editor())
        return nullptr;
    sheet.sidePanel()->editor()->tapField(QStringLiteral("artworkText"));
    settle();
    return sheet.sidePanel()->editor()->findChild<QPlainTextEdit*>(QStringLiteral("artworkText"));
}

}  // namespace quorvane::test
