/*
 * Edits an artwork's texts in place: a field is a cell that shows its text until it is tapped and
 * then swaps in an editor. Decisions live in the state object. Taps, typing, focus changes and
 * timers are passed to it, and sync() brings the widgets in line with it. Since sync() itself
 * changes texts, visibility and focus, a flag marks its run, and handlers use it to tell its
 * effects from the user's. Construction wires the state, builds the widgets, then fills in the
 * texts; the appearance step waits for the first show.
 */
#include "ui/artwork/ArtworkInlineEditor.h"

#include "platform/InterfaceTime.h"
#include "store/AppStore.h"
#include "store/StoreEditing.h"
#include "ui/artwork/ArtworkFields.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/LineFieldTyping.h"
#include "ui/kit/PanelFocus.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace quorvane {

using namespace artworkfields;

// ---- Numeric field -------------------------------------------------------------------------

NumericAccessoryTextField::NumericAccessoryTextField(Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
    , m_field(new QLineEdit(this))
    , m_done(new KitButton(QString(), KitButton::Style::plain, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_field->setFrame(false);
    m_field->setFont(kitFont(15));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_field->setFixedHeight(22);
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    m_done->setFixedHeight(22);
    m_done->setFocusPolicy(Qt::NoFocus);  // pressing Done keeps the field's focus
    m_done->hide();
    row->addWidget(m_done);
    connectTypedEdits(m_field, this, [this](const QString& text) {
        if (m_callbacks.setText)
            m_callbacks.setText(text);
    });
    auto done = [this] {
        if (m_callbacks.onDone)
            m_callbacks.onDone();
    };
    connect(m_field, &QLineEdit::returnPressed, this, done);
    connect(m_done, &QAbstractButton::clicked, this, done);
}

void NumericAccessoryTextField::update(const QString& text, Qt::Alignment alignment, const QString& doneTitle,
                                       bool shouldBecomeFirstResponder)
{
    // setText() would move the cursor to the end and clear the undo history, so an unchanged text
    // is left alone.
    if (m_field->text() != text)
        m_field->setText(text);
    if (m_field->alignment() != (alignment | Qt::AlignVCenter))
        m_field->setAlignment(alignment | Qt::AlignVCenter);
    if (m_done->text() != doneTitle) {
        m_done->setText(doneTitle);
        m_done->setAccessibleName(doneTitle);
    }
    m_wantsFocus = shouldBecomeFirstResponder;
    if (!shouldBecomeFirstResponder && m_field->hasFocus()) {
        m_field->clearFocus();
    } else if (shouldBecomeFirstResponder && !m_field->hasFocus()) {
        // One event-loop turn later, and only while the request still stands: a step
        // queued before the owner let go must not take the focus back.
        QPointer<NumericAccessoryTextField> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->m_wantsFocus && !self->m_field->hasFocus())
                    focusIfShown(self->m_field);
            },
            Qt::QueuedConnection);
    }
}

// Shows Done only while the field has the focus and reports both edges to the owner. The events
// are observed, not consumed: the base class returns false, so the QLineEdit still gets them.
bool NumericAccessoryTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn) {
            m_done->show();
            if (m_callbacks.onBeginEditing)
                m_callbacks.onBeginEditing();
        } else if (event->type() == QEvent::FocusOut) {
            m_done->hide();
            if (m_callbacks.onEndEditing)
                m_callbacks.onEndEditing();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Inline editor -------------------------------------------------------------------------

namespace {

// A field cell: a rounded tile (wrapped) or a row with a bottom line (stacked), a tap target.
class FieldCell : public QWidget {
public:
    FieldCell(bool wrapped, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_wrapped(wrapped)
        , m_onTap(std::move(onTap))
    {
        setMinimumHeight(54);
        applyClickCursor(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The edited cell's line takes the accent, so the open field stands out.
    void setEditing(bool editing)
    {
        if (editing != m_editing) {
            m_editing = editing;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor line = m_editing ? AppPalette::accent() : AppPalette::cardBorder();
        if (m_wrapped) {
            paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::cardBackground(),
                             QPen(line, 1), 12);
        } else {
            p.fillRect(rect(), AppPalette::cardBackground());
            p.fillRect(QRect(0, height() - 1, width(), 1), line);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting the press keeps it from the editor underneath, which would take it as a tap on
        // the background.
        event->accept();
        if (m_onTap)
            m_onTap();
    }

private:
    bool m_wrapped;
    bool m_editing = false;
    std::function<void()> m_onTap;
};

// A plain area that turns a press on it into a callback; used for the description section, whose
// padding would otherwise pass presses on to the editor.
class TapArea : public QWidget {
public:
    TapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

}  // namespace

ArtworkInlineEditor::ArtworkInlineEditor(AppStore& store, Config config, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_config(std::move(config))
{
    setObjectName(QStringLiteral("artwork.inlineEditor"));
    setFocusPolicy(Qt::ClickFocus);
    applyClickCursor(this);
    // The state gets its options, callbacks and scheduler before start(), so anything start()
    // calls finds them in place.
    m_state.layoutStyle = m_config.layoutStyle;
    m_state.layoutMode = m_config.layoutMode;
    m_state.autofocus = m_config.autofocus;
    m_state.forcedInitialFieldID = m_config.forcedInitialFieldID;
    m_state.onActiveFieldChange = m_config.onActiveFieldChange;
    m_state.onChange = m_config.onChange;
    m_state.onCommitDimensions = m_config.onCommitDimensions;
    // Steps the state wants later run here, each followed by sync(), because a change made by a
    // timer has no event handler to bring it to the screen. A delay of 0 means a later event-loop
    // turn, not an immediate call.
    m_state.schedule = [this](int ms, std::function<void()> step) {
        auto run = [this, step = std::move(step)] {
            step();
            sync();
        };
        if (ms == 0)
            QMetaObject::invokeMethod(this, run, Qt::QueuedConnection);
        else
            interfaceTime::singleShot(ms, this, run);
    };
    m_state.start(m_config.artwork);
    build();
    retranslate();
    connect(&m_store, &AppStore::uiLanguageChanged, this, &ArtworkInlineEditor::retranslate);
    sync();
}

// Joins the editable texts in commit order, so two artworks can be compared by what this editor
// shows: title "A" and medium "B" begin "A|B|".
QString ArtworkInlineEditor::fieldSignature(const Artwork& a)
{
    QStringList texts;
    for (const QString& id : commitOrder())
        texts.append(value(a, id));
    return texts.join(QLatin1Char('|'));
}

void ArtworkInlineEditor::setArtwork(const Artwork& artwork)
{
    // Compared with the artwork given last, not with the typed state. A change outside the
    // editable texts leaves the signature equal, so the fields are not reseeded under the user's
    // hands.
    const bool changed = fieldSignature(artwork) != fieldSignature(m_config.artwork);
    m_config.artwork = artwork;
    if (changed) {
        m_state.reseed(artwork);
        sync();
    }
}

void ArtworkInlineEditor::setCollapseRequestToken(int token)
{
    // Only a different number counts, whichever way it changed; the starting one comes from the
    // configuration and so triggers nothing.
    if (token == m_config.collapseRequestToken)
        return;
    m_config.collapseRequestToken = token;
    m_state.handleCollapseRequest();
    sync();
}

// A cell holds both faces of a field, the label for reading and the editor for typing, and sync()
// shows one of them. The editors are filed by id, a numeric field in m_numerics and any other in
// m_lines, so a lookup in the wrong map gives null.
QWidget* ArtworkInlineEditor::makeCell(const QString& id)
{
    const bool wrapped = m_config.layoutStyle == LayoutStyle::wrapped;
    auto* cell = new FieldCell(wrapped, [this, id] { tapField(id); }, this);
    cell->setObjectName(QStringLiteral("field-") + id);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    const bool centred = m_state.isCentred(id);
    auto* caption = new RoleLabel(QString(), kitFont(11, QFont::Medium), AppPalette::Role::textSecondary, cell);
    // The labels let the mouse through, so a press on the text lands on the cell and its tap
    // handler.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(caption);
    auto* value = new RoleLabel(QString(), kitFont(15), AppPalette::Role::textPrimary, cell);
    value->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    value->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(value);
    m_captions.insert(id, caption);
    m_values.insert(id, value);
    if (ArtworkInlineEditorState::numericFieldIDs().contains(id)) {
        auto* numeric = new NumericAccessoryTextField(
            {[this, id](const QString& text) { m_state.write(id, text); },
             [this, id] {
                 // Focus that arrives while sync() is rearranging widgets is not the user starting
                 // to type.
                 if (m_syncing)
                     return;
                 m_state.beginNumericEditing(id);
                 sync();
             },
             [this, id] {
                 // The state has to learn of the end even during sync(), for example when update()
                 // drops the focus; only the nested sync() is left out.
                 m_state.endNumericEditing(id);
                 if (!m_syncing)
                     sync();
             },
             [this, id] { commitField(id); }},
            cell);
        numeric->setObjectName(QStringLiteral("inline.") + id);
        numeric->field()->setObjectName(id);
        setTypedCap(numeric->field(), artworkFieldCap(id));
        column->addWidget(numeric);
        m_numerics.insert(id, numeric);
    } else {
        auto* line = new QLineEdit(cell);
        line->setObjectName(id);
        line->setFrame(false);
        line->setFont(kitFont(15));
        line->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        line->installEventFilter(this);
        connectTypedEdits(line, this, [this, id](const QString& text) { m_state.write(id, text); });
        setTypedCap(line, artworkFieldCap(id));
        connect(line, &QLineEdit::returnPressed, this, [this, id] { commitField(id); });
        column->addWidget(line);
        m_lines.insert(id, line);
    }
    m_cells.insert(id, cell);
    return cell;
}

void ArtworkInlineEditor::build()
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 2, 0, 0);
    m_column->setSpacing(8);
    m_fields = new QWidget(this);
    m_fields->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_column->addWidget(m_fields);
    if (m_config.layoutStyle == LayoutStyle::wrapped) {
        m_grid = new QGridLayout(m_fields);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(8);
        // The cells are made first and placed afterwards, since relayoutWrapped() looks them up in
        // m_cells. This style files nothing in m_groups, so no tile is hidden when another is
        // edited.
        for (const QString& id : formOrder())
            makeCell(id);
        relayoutWrapped();
    } else {
        auto* rows = new QVBoxLayout(m_fields);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        // One row per group, the dimensions side by side in theirs.
        QHBoxLayout* dimensionRow = nullptr;
        // Follows the table, so the rows read title, medium, dimensions, year. The dimensions row
        // is made when the first dimension turns up and filed once for the group, which lets
        // sync() hide or show the three together.
        for (const Field& f : fields()) {
            const QString id = QString::fromLatin1(f.id);
            if (f.multiline)
                continue;
            if (!f.dimension) {
                QWidget* cell = makeCell(id);
                m_groups.insert(f.group, cell);
                rows->addWidget(cell);
                continue;
            }
            if (!dimensionRow) {
                auto* dimensions = new QWidget(m_fields);
                dimensions->setObjectName(QStringLiteral("fieldgroup-dimensions"));
                dimensionRow = new QHBoxLayout(dimensions);
                dimensionRow->setContentsMargins(0, 0, 0, 0);
                dimensionRow->setSpacing(8);
                m_groups.insert(f.group, dimensions);
                rows->addWidget(dimensions);
            }
            dimensionRow->addWidget(makeCell(id), 1);
        }
    }

    m_textSection = new TapArea([this] { tapArtworkText(); }, this);
    m_textSection->setObjectName(QStringLiteral("field-artworkText"));
    auto* section = new QVBoxLayout(m_textSection);
    section->setContentsMargins(10, 8, 10, 8);
    section->setSpacing(0);
    auto* holder = new QWidget(m_textSection);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 16, 0, 0);  // room for the caption above the field
    m_text = new StyledMultilineEdit(holder);
    m_text->editor()->setObjectName(QStringLiteral("artworkText"));
    m_text->setMinimumHeight(68);
    m_text->setMaximumHeight(120);
    m_text->setEditorHeight(88);
    m_text->cleanTyping();
    m_text->setCap(artworkFieldCap(u"artworkText"));
    m_text->editor()->installEventFilter(this);
    holderLayout->addWidget(m_text);
    m_textCaption = new RoleLabel(QString(), kitFont(11, QFont::Medium), AppPalette::Role::textSecondary, holder);
    // Placed by hand in the 16 pixels the holder leaves free; no layout sizes it, so retranslate()
    // has to call adjustSize().
    m_textCaption->move(8, 1);
    m_textCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    section->addWidget(holder);
    auto* bottom = new QWidget(m_textSection);
    bottom->setObjectName(QStringLiteral("field-artworkText-bottom"));
    bottom->setFixedHeight(1);
    section->addWidget(bottom);
    connect(m_text->editor(), &QPlainTextEdit::textChanged, this, [this] {
        // sync() also sets this text, and that change must not go back to the state as typing.
        if (m_syncing)
            return;
        // Raised just for the write: if the owner answers with a new artwork inside it, the sync()
        // that follows knows the text belongs to the typing. The flag falls back on its own when
        // the handler returns.
        const QScopedValueRollback<bool> writing(m_writingText, true);
        m_state.write(QStringLiteral("artworkText"), typedText(m_text->editor()));
    });
    m_column->addWidget(m_textSection);

    // The keyboard toolbar becomes a row under the fields.
    auto* toolbar = new QHBoxLayout;
    toolbar->addStretch(1);
    m_closeKeyboard = new KitButton(QString(), KitButton::Style::plain, this);
    m_closeKeyboard->setObjectName(QStringLiteral("artwork.inline.closeKeyboard"));
    m_closeKeyboard->setSymbol(QStringLiteral("keyboard.chevron.compact.down"));
    m_closeKeyboard->setFocusPolicy(Qt::NoFocus);
    connect(m_closeKeyboard, &QAbstractButton::clicked, this, &ArtworkInlineEditor::closeKeyboard);
    toolbar->addWidget(m_closeKeyboard);
    m_column->addLayout(toolbar);
}

void ArtworkInlineEditor::relayoutWrapped()
{
    if (!m_grid)
        return;
    // An adaptive column of at least 120 points: as many tiles per line as fit.
    const int columns = std::max(1, (std::max(width(), 120) + 8) / (120 + 8));
    if (columns == m_columns)
        return;
    m_columns = columns;
    const QStringList& order = formOrder();
    for (const QString& id : order)
        m_grid->removeWidget(m_cells.value(id));
    // Fills line by line: with 3 columns the fifth field, i = 4, gets row 1, column 1.
    for (int i = 0; i < order.size(); ++i)
        m_grid->addWidget(m_cells.value(order[i]), i / columns, i % columns, Qt::AlignTop);
    // Covers as many columns as there are tiles, to take the stretch back from those just given
    // up; going from 3 to 2, column 2 would otherwise keep its share of the width.
    for (int c = 0; c < order.size(); ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

void ArtworkInlineEditor::retranslate()
{
    for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it) {
        // Accessibility gets the caption as written; only the visible label is upper-cased.
        const QString text = caption(m_store, it.key(), m_config.unit);
        it.value()->setText(upper(text));
        if (QLineEdit* line = m_lines.value(it.key()))
            line->setAccessibleName(text);
        if (NumericAccessoryTextField* numeric = m_numerics.value(it.key()))
            numeric->field()->setAccessibleName(text);
        m_cells.value(it.key())->setAccessibleName(text);
    }
    const QString description = uiText(m_store, QStringLiteral("works.edit.field.artwork_description"));
    m_textCaption->setText(upper(description));
    m_textCaption->adjustSize();
    m_text->editor()->setAccessibleName(description);
    m_closeKeyboard->setText(uiText(m_store, QStringLiteral("works.close_keyboard")));
    m_closeKeyboard->setAccessibleName(m_closeKeyboard->text());
    // The placeholder and the title of the Done button are looked up in sync(), so they change
    // language there.
    sync();
}

// Brings the widgets in line with the state. Hiding an editor or moving the focus sends events
// whose handlers may call sync() again; such a nested call returns at once, and the run in
// progress goes on with the state as it is by then.
void ArtworkInlineEditor::sync()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const QString optional = uiText(m_store, QStringLiteral("common.optional"));
    const QString ok = uiText(m_store, QStringLiteral("common.ok"));
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const QString& id = it.key();
        const bool editing = m_state.editingFieldID == id;
        static_cast<FieldCell*>(it.value())->setEditing(editing);
        bool placeholder = false;
        RoleLabel* value = m_values.value(id);
        value->setText(m_state.displayValue(id, optional, &placeholder));
        value->setRole(placeholder ? AppPalette::Role::textSecondary : AppPalette::Role::textPrimary,
                       placeholder ? 0.72 : 1.0);
        value->setVisible(!editing);
        const Qt::Alignment alignment = m_state.isCentred(id) ? Qt::AlignHCenter : Qt::AlignLeft;
        if (QLineEdit* line = m_lines.value(id)) {
            line->setVisible(editing);
            // Rewritten only on a difference, which spares the cursor while typing and still shows
            // a text the state has changed, such as a reseeded one.
            if (line->text() != m_state.value(id))
                line->setText(m_state.value(id));
            line->setAlignment(alignment | Qt::AlignVCenter);
            if (editing && m_state.focusedFieldID == id && !line->hasFocus())
                focusIfShown(line);
        }
        if (NumericAccessoryTextField* numeric = m_numerics.value(id)) {
            numeric->setVisible(editing);
            numeric->update(m_state.value(id), alignment, ok, m_state.shouldBecomeFirstResponder(id));
        }
    }
    const auto group = m_state.activeGroup();
    // No active group shows all the rows; an active one leaves only its own row on the screen.
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
        it.value()->setVisible(!group || *group == it.key());
    m_textSection->setVisible(m_state.showsArtworkTextSection());
    const QString text = m_state.value(QStringLiteral("artworkText"));
    if (typedText(m_text->editor()) != text) {
        // The store's answer to what was just typed (its cut) is one step with it; a text from
        // elsewhere starts a new history.
        if (m_writingText)
            replaceStoredText(m_text->editor(), text, true);
        else
            setStoredText(m_text->editor(), text);
    }
    if (m_state.isArtworkTextFocused && m_textSection->isVisible() && !m_text->editor()->hasFocus())
        focusIfShown(m_text->editor());
    // A numeric field brings its own Done button, so the general one stays away while such a field
    // is active, unless the description has the focus.
    m_closeKeyboard->setVisible(m_state.editingFieldID &&
                                !(m_state.isNumericFieldActive() && !m_state.isArtworkTextFocused));
    m_syncing = false;
}

void ArtworkInlineEditor::tapField(const QString& id)
{
    m_state.handleFieldTap(id);
    sync();
}

void ArtworkInlineEditor::tapArtworkText()
{
    m_state.handleArtworkTextRowTap();
    sync();
}

void ArtworkInlineEditor::tapBackground()
{
    // The state is told first and the focus moved second, so the FocusOut this causes meets a
    // state that has already dealt with the tap. Taking the focus on the editor itself leaves no
    // text field holding it.
    m_state.handleBackgroundTap();
    setFocus(Qt::MouseFocusReason);
    sync();
}

void ArtworkInlineEditor::closeKeyboard()
{
    m_state.handleKeyboardClose();
    setFocus(Qt::OtherFocusReason);
    sync();
}

void ArtworkInlineEditor::commitField(const QString& id)
{
    m_state.commitInlineField(id);
    setFocus(Qt::OtherFocusReason);
    sync();
}

QWidget* ArtworkInlineEditor::closeKeyboardButton() const
{
    return m_closeKeyboard;
}

void ArtworkInlineEditor::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    tapBackground();
}

void ArtworkInlineEditor::keyPressEvent(QKeyEvent* event)
{
    // Without an open field Escape goes on to the base class, so a surrounding dialog can still
    // react to it.
    if (event->key() == Qt::Key_Escape && m_state.editingFieldID) {
        closeKeyboard();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ArtworkInlineEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayoutWrapped();
}

void ArtworkInlineEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    relayoutWrapped();
    // Later shows, after the widget was merely hidden, do not repeat the appearance step.
    if (!m_appeared) {
        m_appeared = true;
        m_state.handleAppear();
        sync();
    }
}

// Tracks focus for the one-line fields and the description, and catches Escape before they see it.
// The numeric fields are filtered by their own wrapper instead, so they do not turn up here.
bool ArtworkInlineEditor::eventFilter(QObject* watched, QEvent* event)
{
    const bool in = event->type() == QEvent::FocusIn;
    const bool out = event->type() == QEvent::FocusOut;
    if (in || out) {
        if (watched == m_text->editor()) {
            m_state.setArtworkTextFocused(in);
        } else {
            for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
                if (it.value() != watched)
                    continue;
                // A FocusOut clears the state only if it still names this field, so a late one
                // cannot undo a move to another. During sync() it is ignored, since the widgets
                // are then following the state and not the reverse.
                if (in)
                    m_state.setFocusedFieldID(it.key());
                else if (m_state.focusedFieldID == it.key() && !m_syncing)
                    m_state.setFocusedFieldID(std::nullopt);
            }
        }
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        m_state.editingFieldID) {
        closeKeyboard();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvane
