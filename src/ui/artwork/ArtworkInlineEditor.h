#pragma once

// The inline editor of an artwork's seven texts: cells with a caption and the value, the
// edited one showing its field; every change goes to the host at once, the dimensions are
// finalized when the user leaves a changed one. Plus the numeric field it uses, which on
// the desktop carries its Done button inline.

#include "ui/artwork/ArtworkInlineEditorState.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QHBoxLayout;
class QVBoxLayout;
class QGridLayout;

namespace quorvane {

class AppStore;
class KitButton;
class RoleLabel;
class StyledMultilineEdit;

// A one-line field for numbers with an inline Done button shown while it has the focus
// (Return does the same). It neither checks nor converts what is typed.
class NumericAccessoryTextField : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const QString&)> setText;  // the binding's write
        std::function<void()> onBeginEditing;
        std::function<void()> onEndEditing;
        std::function<void()> onDone;
    };
    explicit NumericAccessoryTextField(Callbacks callbacks, QWidget* parent = nullptr);

    // Brings the field up to the inputs: text (only when it differs, so the caret stays),
    // alignment, Done title and the focus request (asked one event-loop turn later).
    void update(const QString& text, Qt::Alignment alignment, const QString& doneTitle, bool shouldBecomeFirstResponder);

    QLineEdit* field() const { return m_field; }
    KitButton* doneButton() const { return m_done; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Callbacks m_callbacks;
    QLineEdit* m_field;
    KitButton* m_done;
    bool m_wantsFocus = false;
};

class ArtworkInlineEditor : public QWidget {
    Q_OBJECT

public:
    using LayoutStyle = ArtworkInlineEditorState::LayoutStyle;

    struct Config {
        Artwork artwork;
        UnitSystem unit = UnitSystem::cm;
        ArtworkLayoutMode layoutMode = ArtworkLayoutMode::artwork;
        bool autofocus = false;
        LayoutStyle layoutStyle = LayoutStyle::stacked;
        std::optional<QString> forcedInitialFieldID;
        std::function<void(const std::optional<QString>&)> onActiveFieldChange;
        int collapseRequestToken = 0;
        std::function<void(const QString& id, const QString& text)> onChange;
        std::function<void()> onCommitDimensions;
    };

    ArtworkInlineEditor(AppStore& store, Config config, QWidget* parent = nullptr);

    // The host's newer artwork (re-seeds the values when its texts changed).
    void setArtwork(const Artwork& artwork);
    void setCollapseRequestToken(int token);

    const ArtworkInlineEditorState& state() const { return m_state; }
    // Events (what clicks and keys call), also for tests.
    void tapField(const QString& id);
    void tapArtworkText();
    void tapBackground();
    void closeKeyboard();
    void commitField(const QString& id);

    QWidget* cell(const QString& id) const { return m_cells.value(id); }
    QWidget* closeKeyboardButton() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* makeCell(const QString& id);
    void sync();
    void relayoutWrapped();
    void retranslate();
    static QString fieldSignature(const Artwork& artwork);

    AppStore& m_store;
    Config m_config;
    ArtworkInlineEditorState m_state;
    bool m_appeared = false;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_fields = nullptr;
    QGridLayout* m_grid = nullptr;
    QHash<QString, QWidget*> m_cells;
    QHash<QString, RoleLabel*> m_captions;
    QHash<QString, RoleLabel*> m_values;
    QHash<QString, QLineEdit*> m_lines;
    QHash<QString, NumericAccessoryTextField*> m_numerics;
    QHash<ArtworkQuickEditTarget, QWidget*> m_groups;  // stacked rows
    QWidget* m_textSection = nullptr;
    RoleLabel* m_textCaption = nullptr;
    StyledMultilineEdit* m_text = nullptr;
    KitButton* m_closeKeyboard = nullptr;
    int m_columns = 0;
    bool m_syncing = false;
    bool m_writingText = false;  // the description typed into is on its way to the store
};

}  // namespace quorvane
