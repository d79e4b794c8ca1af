#pragma once

// The web CV import sheet's field preview as a list that lays out and paints only the
// rows in view: a file may bring thousands of entries. Each row is one paragraph (a help
// text, a heading, a note), one labelled value (a caption over a wrapping value) or the
// divider, with the space above it that the stacked layout of the preview gives.

#include "ui/kit/Palette.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QString>

namespace quorvane {

struct WebCVPreviewRow {
    enum class Kind {
        help,          // 13, secondary, wrapping
        heading,       // 15 semibold
        sectionTitle,  // 13 semibold
        count,         // 13, secondary
        entryTitle,    // 12 semibold
        fieldTitle,    // 12 semibold (an adjusted field's label)
        value,         // caption `label` (12, secondary) over `text` (13, wrapping)
        divider,
    };
    Kind kind = Kind::help;
    QString text;
    QString label;
    int gapAbove = 0;
    // The row's identifier ("cv.import.preview.details.firstName"), or empty.
    QString identifier;

    bool operator==(const WebCVPreviewRow&) const = default;
};

// What turns the rows a model shows into the next ones: the rows kept at each end and the
// rows in between. Made on any thread, from the rows of one version of the model.
struct WebCVPreviewChange {
    quint64 baseVersion = 0;
    qsizetype head = 0;
    qsizetype tail = 0;
    QList<WebCVPreviewRow> rows;
};

class WebCVPreviewModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles { rowRole = Qt::UserRole + 1, identifierRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QList<WebCVPreviewRow>& rows() const { return m_rows; }
    // Counts the changes of the rows: a change made from another version is made again.
    quint64 version() const { return m_version; }
    // On any thread: the change from `shown` (the rows of `version`) to `next`.
    static WebCVPreviewChange change(quint64 version, const QList<WebCVPreviewRow>& shown,
                                     QList<WebCVPreviewRow> next);
    // Replaces the rows, announcing only the stretch that differs from the rows shown
    // (what a keep/replace switch changes), so that the list measures no more than that.
    void apply(WebCVPreviewChange change);
    void setRows(QList<WebCVPreviewRow> rows) { apply(change(m_version, m_rows, std::move(rows))); }
    // The position of the row with this identifier, or -1.
    int rowWithIdentifier(const QString& identifier) const;
    // The row's height at this width, measured once per width.
    int rowHeight(int row, int width) const;

private:
    QList<WebCVPreviewRow> m_rows;
    quint64 m_version = 0;
    mutable QList<int> m_heights;  // -1: not measured at m_measuredWidth
    mutable int m_measuredWidth = -1;
};

class WebCVPreviewList : public QListView {
    Q_OBJECT

public:
    explicit WebCVPreviewList(QWidget* parent = nullptr);
    WebCVPreviewModel* previewModel() const { return m_model; }

protected:
    // Copy takes the current row's value (the values are there to be copied).
    void keyPressEvent(QKeyEvent* event) override;

private:
    WebCVPreviewModel* m_model;
};

}  // namespace quorvane

Q_DECLARE_METATYPE(quorvane::WebCVPreviewRow)
