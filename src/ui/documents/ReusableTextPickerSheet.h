#pragma once

// The sheet that lists texts of other projects to reuse: one row per text (its title,
// then "<source label>: <project>"), or one line when there is none, and Cancel. Choosing
// a row calls `applied` and then `dismissed`; Cancel only `dismissed`. The sheet changes
// no data itself.

#include "model/Project.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace quorvane {

class AppStore;
class PlainTextButton;

class ReusableTextPickerSheet : public QWidget {
    Q_OBJECT

public:
    // Texts are already localized by the caller, except the empty line.
    ReusableTextPickerSheet(AppStore& store, const QString& title, const QList<ReusableTextAsset>& assets,
                            const QString& cancelLabel, const QString& sourceLabel, QWidget* parent = nullptr);

    // The texts again, in a new interface language: the rows change in place.
    void setTexts(const QString& title, const QString& cancelLabel, const QString& sourceLabel);

    // The row of asset `index` (rows are named "textDocument.reusePicker.row.<asset id>").
    QList<QAbstractButton*> rows() const { return m_rows; }
    QAbstractButton* cancelButton() const;
    QLabel* titleLabel() const { return m_title; }

    // The candidates shown (the rows are built again).
    void setAssets(const QList<ReusableTextAsset>& assets);
    // While the candidates are being read: the sheet shows it is busy, and says nothing of
    // an empty list yet.
    void setBusy(bool busy);

    // The sheet in a window of `offered` size: centred, as tall as its rows need, 520 wide at most.
    QRect placement(const QSize& offered) const;

Q_SIGNALS:
    void applied(const quorvane::ReusableTextAsset& asset);
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString sourceLine(const ReusableTextAsset& asset) const;

    QLabel* m_title;
    PlainTextButton* m_cancel;
    QWidget* m_balance;
    QList<QAbstractButton*> m_rows;
    QWidget* m_list;
    AppStore* m_store = nullptr;
    QString m_sourceLabel;
    QList<ReusableTextAsset> m_assets;
    bool m_busy = false;
};

}  // namespace quorvane
