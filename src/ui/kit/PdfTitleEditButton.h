#pragma once

// A pencil button that renames, in place, one title the PDF exports print. Its popover
// edits the user's label override of that title in the current export language; the text
// is written 250 ms after the last keystroke, and again whenever the popover closes, to
// the title and to every mirror label. Reset writes the empty text (the default title).

#include <QAbstractButton>
#include <QList>
#include <QPointer>

class QLabel;
class QPlainTextEdit;

namespace quorvane {

class AppStore;
class Delay;

class PdfTitleEditButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Target {
        QString scope;
        QString key;
        bool operator==(const Target&) const = default;
    };

    PdfTitleEditButton(AppStore& store, const Target& target, const QList<Target>& mirrorTargets = {},
                       QWidget* parent = nullptr);
    ~PdfTitleEditButton() override;

    // The first non-empty override of the target list in the export language, else "".
    QString storedTitle() const;
    // Replaces the pending save by one of `text`, 250 ms from now.
    void scheduleSave(const QString& text);
    void cancelPendingSave();
    // Writes `text` to every label of the list now, all or none: a failing write leaves
    // every label as it was and gives an error toast. True when written.
    bool save(const QString& text);

    // Seeds the draft with the stored title and opens the popover (what a click does).
    void openPopover();
    // The popover's buttons.
    void resetTitle();
    void closePopover();

    bool isPresented() const;
    QString draft() const { return m_draft; }
    bool hasPendingSave() const;
    QWidget* popover() const { return m_popover; }
    QPlainTextEdit* field() const { return m_field; }

    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Target> targets() const;
    void buildPopover();
    void retranslate();
    void popoverHidden();

    AppStore& m_store;
    Target m_target;
    QList<Target> m_mirrors;
    QString m_draft;
    bool m_seeding = false;
    Delay* m_saveDelay;
    QPointer<QWidget> m_popover;
    QLabel* m_heading = nullptr;
    QLabel* m_locale = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QAbstractButton* m_reset = nullptr;
    QAbstractButton* m_close = nullptr;
};

}  // namespace quorvane
