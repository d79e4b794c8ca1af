#pragma once

// Generic controls the artwork editors need and the kit lacks: a segmented picker.

#include "ui/kit/Confirmations.h"

#include <QList>
#include <QPair>
#include <QWidget>

namespace quorvane {

class AppStore;
class PaintedButton;

// The question before an artwork is deleted: `name` names the box and, with a suffix, its
// buttons. Built, not yet shown.
Confirmation makeArtworkDeleteConfirmation(QWidget* parent, const AppStore& store, const QString& name);

// Two or more segments side by side, one selected; each segment is a real button named
// `objectName() + "." + value`, with its title as accessible name.
class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    using Option = QPair<QString, QString>;  // value, title
    explicit SegmentedPicker(QWidget* parent = nullptr);

    void setOptions(const QList<Option>& options);
    void setTitles(const QStringList& titles);
    void setValue(const QString& value);
    QString value() const { return m_value; }
    PaintedButton* segment(const QString& value) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user picked `value` (also when it is already the selected one).
    void picked(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Option> m_options;
    QList<PaintedButton*> m_segments;
    QString m_value;
};

}  // namespace quorvane
