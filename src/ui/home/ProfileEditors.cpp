#include "ui/home/ProfileEditors.h"

#include "platform/InterfaceTime.h"
#include "store/AppStore.h"
#include "ui/home/HomeWidgets.h"
#include "ui/kit/AutosaveBadge.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Wizard.h"

#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvane {

namespace {

Qt::InputMethodHints hintsFor(WizardKeyboard keyboard)
{
    switch (keyboard) {
    case WizardKeyboard::numberPad: return Qt::ImhDigitsOnly;
    case WizardKeyboard::phonePad: return Qt::ImhDialableCharactersOnly;
    case WizardKeyboard::emailAddress: return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
    case WizardKeyboard::url: return Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase;
    default: return Qt::ImhNone;
    }
}

HomeButton::Look accentButtonLook()
{
    HomeButton::Look look;
    look.box = BoxStyle{AppPalette::Role::accent, 1.0, std::nullopt, 1.0, 10};
    look.ink = AppPalette::Role::onAccent;
    look.height = 32;
    return look;
}

void styleLineEdit(QLineEdit* edit, int size)
{
    edit->setFrame(false);
    edit->setFont(kitFont(size));
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
}

}  // namespace

void DetailsValuesBinding::setValues(const DetailsValues& values)
{
    if (m_values == values)
        return;
    m_values = values;
    Q_EMIT changed();
}

void DetailsValuesBinding::setValue(const QString& key, const QString& value)
{
    if (m_values.contains(key) && m_values.value(key) == value)
        return;
    m_values.insert(key, value);
    Q_EMIT changed();
}

AutosaveBadge* makeDetailsSavedBadge(AppStore& store, QWidget* parent)
{
    auto* badge = new AutosaveBadge(store, false, parent);
    auto refresh = [badge, &store] { badge->setVisible(store.savedFlags().value(SaveSection::details, false)); };
    QObject::connect(&store, &AppStore::savedFlagsChanged, badge, refresh);
    refresh();
    return badge;
}

// --- Numeric field ----------------------------------------------------------------------

DetailsNumericAccessoryTextField::DetailsNumericAccessoryTextField(const QString& fieldId, Callbacks callbacks,
                                                                   QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("detailsEditor.numeric.") + fieldId);
    styleLineEdit(m_edit, 17);
    m_edit->setFixedHeight(22);
    m_edit->installEventFilter(this);
    HomeButton::Look look = accentButtonLook();
    look.height = 24;
    look.box.radius = 8;
    look.fontSize = 13;
    look.padding = 10;
    m_done = new HomeButton(QString(), look, this);
    m_done->setObjectName(QStringLiteral("detailsEditor.numericDone"));
    row->addWidget(m_edit, 1);
    row->addWidget(m_done);
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_callbacks.onTextChanged)
            m_callbacks.onTextChanged(text);
    });
    auto done = [this] {
        if (m_callbacks.onDone)
            m_callbacks.onDone();
    };
    connect(m_edit, &QLineEdit::returnPressed, this, done);
    connect(m_done, &QAbstractButton::clicked, this, done);
}

void DetailsNumericAccessoryTextField::setText(const QString& text)
{
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void DetailsNumericAccessoryTextField::setKeyboardType(WizardKeyboard keyboard)
{
    if (m_keyboard == keyboard)
        return;
    m_keyboard = keyboard;
    m_edit->setInputMethodHints(hintsFor(keyboard));
}

void DetailsNumericAccessoryTextField::setTextAlignment(Qt::Alignment alignment)
{
    if (m_edit->alignment() != alignment)
        m_edit->setAlignment(alignment);
}

void DetailsNumericAccessoryTextField::setDoneTitle(const QString& title)
{
    m_done->setText(title);
    m_done->setAccessibleName(title);
    m_done->updateGeometry();
}

void DetailsNumericAccessoryTextField::setShouldBecomeFirstResponder(bool become)
{
    if (become && !m_edit->hasFocus()) {
        QPointer<QLineEdit> edit = m_edit;
        interfaceTime::singleShot(0, this, [edit] {
            if (edit && !edit->hasFocus())
                edit->setFocus(Qt::OtherFocusReason);
        });
    } else if (!become && m_edit->hasFocus()) {
        m_edit->clearFocus();
    }
}

bool DetailsNumericAccessoryTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn && m_callbacks.onBeginEditing)
            m_callbacks.onBeginEditing();
        else if (event->type() == QEvent::FocusOut && m_callbacks.onEndEditing)
            m_callbacks.onEndEditing();
    }
    return QWidget::eventFilter(watched, event);
}

// --- Inline editor ------------------------------------------------------------------------

DetailsInlineEditor::DetailsInlineEditor(AppStore& store, DetailsValuesBinding& values, Config config, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_values(values)
    , m_config(std::move(config))
{
    setObjectName(QStringLiteral("detailsInlineEditor"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 2, 0, 0);
    m_layout->setSpacing(8);
    connect(&m_values, &DetailsValuesBinding::changed, this, &DetailsInlineEditor::refreshValues);
    rebuild();
}

const DetailsEditorField* DetailsInlineEditor::field(const QString& id) const
{
    for (const DetailsEditorField& f : m_config.fields) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

bool DetailsInlineEditor::usesNumericField(const DetailsEditorField& f) const
{
    return !f.isOptions && (f.id == QLatin1String("birthYear") || f.keyboard == WizardKeyboard::phonePad);
}

void DetailsInlineEditor::setForcedInitialFieldID(const std::optional<QString>& id)
{
    if (m_config.forcedInitialFieldID == id)
        return;
    m_config.forcedInitialFieldID = id;
    rebuild();
}

void DetailsInlineEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    if (m_config.autofocus && !m_editingFieldID) {
        if (!m_config.fields.isEmpty())
            setEditingFieldID(m_config.fields.first().id);
        interfaceTime::singleShot(0, this, [this] { setFocusedFieldID(m_editingFieldID); });
    } else if (!m_config.autofocus && m_config.forcedInitialFieldID && !m_editingFieldID) {
        const QString id = *m_config.forcedInitialFieldID;
        setEditingFieldID(id);
        interfaceTime::singleShot(200, this, [this, id] {
            if (m_editingFieldID == id && id != QLatin1String("birthYear"))
                setFocusedFieldID(id);
        });
    }
}

void DetailsInlineEditor::setEditingFieldID(const std::optional<QString>& id)
{
    if (m_editingFieldID == id)
        return;
    m_editingFieldID = id;
    rebuild();
    if (m_config.onActiveFieldChange)
        m_config.onActiveFieldChange(id);
    if (!id || *id == QLatin1String("birthYear")) {
        setFocusedFieldID(std::nullopt);
        return;
    }
    setFocusedFieldID(id);
    const QString n = *id;
    interfaceTime::singleShot(180, this, [this, n] {
        if (m_editingFieldID == n)
            setFocusedFieldID(n);
    });
}

void DetailsInlineEditor::setFocusedFieldID(const std::optional<QString>& id)
{
    m_focusedFieldID = id;
    if (id && m_textEdit && m_editingFieldID == id) {
        m_textEdit->setFocus(Qt::OtherFocusReason);
    } else if (!id && m_textEdit && m_textEdit->hasFocus()) {
        m_textEdit->clearFocus();
    }
}

void DetailsInlineEditor::tapRow(const QString& fieldId)
{
    const DetailsEditorField* f = field(fieldId);
    if (!f)
        return;
    if (m_editingFieldID == fieldId) {
        if (!f->isOptions && fieldId != QLatin1String("birthYear"))
            setFocusedFieldID(fieldId);
        return;
    }
    setEditingFieldID(fieldId);
}

void DetailsInlineEditor::finishEditing()
{
    setFocusedFieldID(std::nullopt);
    if (m_config.onCommitCurrentEdit)
        m_config.onCommitCurrentEdit();
    setEditingFieldID(std::nullopt);
}

void DetailsInlineEditor::closeKeyboard()
{
    // Done's steps; the row closes at once (the desktop has no keyboard to slide away).
    finishEditing();
}

void DetailsInlineEditor::requestCollapse()
{
    setFocusedFieldID(std::nullopt);
    setEditingFieldID(std::nullopt);
}

void DetailsInlineEditor::refreshValues()
{
    const QString id = m_editingFieldID.value_or(m_config.forcedInitialFieldID.value_or(QString()));
    const DetailsEditorField* f = field(id);
    if (!f)
        return;
    const QString value = m_values.values().value(id);
    if (m_textEdit && m_textEdit->text() != value)
        m_textEdit->setText(value);
    if (m_numeric)
        m_numeric->setText(value);
    if (m_valueLabel) {
        m_valueLabel->setText(detailsDisplayText(*f, m_values.values()));
        setTextRole(m_valueLabel, detailsValueIsEmpty(*f, m_values.values()) ? AppPalette::Role::textSecondary
                                                                              : AppPalette::Role::textPrimary,
                    detailsValueIsEmpty(*f, m_values.values()) ? 0.72 : 1.0);
    }
    if (f->isOptions) {
        for (const DetailsEditorOption& o : f->options) {
            if (auto* chip = findChild<HomeButton*>(QStringLiteral("detailsEditor.option.") + o.id)) {
                HomeButton::Look look = chip->look();
                const bool selected = m_values.values().value(id) == o.id;
                look.box = selected ? BoxStyle{AppPalette::Role::accent, 1.0, std::nullopt, 1.0, 10}
                                    : BoxStyle{std::nullopt, 1.0, AppPalette::Role::cardBorder, 1.0, 10};
                look.ink = selected ? AppPalette::Role::onAccent : AppPalette::Role::textPrimary;
                chip->setChecked(selected);
                chip->setLook(look);
            }
        }
    }
}

void DetailsInlineEditor::rebuild()
{
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_textEdit = nullptr;
    m_numeric = nullptr;
    m_valueLabel = nullptr;
    m_body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(8);
    m_layout->addWidget(m_body);

    const std::optional<QString> shownId = m_editingFieldID ? m_editingFieldID : m_config.forcedInitialFieldID;
    const DetailsEditorField* f = shownId ? field(*shownId) : nullptr;
    if (!f)
        return;
    const bool editing = m_editingFieldID == f->id;
    const bool isMode = f->id == QLatin1String("nameDisplayMode");
    const DetailsValues& values = m_values.values();

    auto* group = new QWidget(m_body);
    group->setObjectName(QStringLiteral("fieldgroup-") + f->id);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    HomeButton::Look rowLook;
    rowLook.box = BoxStyle{isMode ? std::nullopt : std::optional(AppPalette::Role::cardBackground), 1.0,
                           AppPalette::Role::cardBorder, 1.0, 0, false, true};
    rowLook.height = 0;
    rowLook.minimumHeight = 54;
    rowLook.bounce = false;
    rowLook.stretch = true;
    auto* row = new HomeButton(f->label, rowLook, group);
    row->setObjectName(QStringLiteral("field-") + f->id);
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(10, 8, 10, 8);
    rowLayout->setSpacing(4);
    rowLayout->addWidget(makeLabel(f->label.toUpper(), isMode ? 13 : 11, isMode ? QFont::DemiBold : QFont::Normal,
                                   AppPalette::Role::textSecondary, row));
    const QString id = f->id;
    connect(row, &QAbstractButton::clicked, this, [this, id] { tapRow(id); });
    if (!editing) {
        const bool empty = detailsValueIsEmpty(*f, values);
        m_valueLabel = makeElidedLabel(detailsDisplayText(*f, values), 17, QFont::Normal,
                                 empty ? AppPalette::Role::textSecondary : AppPalette::Role::textPrimary, row,
                                 empty ? 0.72 : 1.0);
        rowLayout->addWidget(m_valueLabel);
    } else if (f->isOptions) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const DetailsEditorOption& o : f->options) {
            HomeButton::Look look;
            look.fontSize = 14;
            look.padding = 10;
            look.height = 34;
            auto* chip = new HomeButton(o.title, look, row);
            chip->setObjectName(QStringLiteral("detailsEditor.option.") + o.id);
            chip->setCheckable(true);
            const QString optionId = o.id;
            connect(chip, &QAbstractButton::clicked, this, [this, id, optionId] {
                DetailsValues v = m_values.values();
                v.insert(id, optionId);
                m_values.setValues(v);
                finishEditing();
            });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        rowLayout->addLayout(chips);
    } else if (usesNumericField(*f)) {
        DetailsNumericAccessoryTextField::Callbacks callbacks;
        callbacks.onTextChanged = [this, id](const QString& text) { m_values.setValue(id, text); };
        callbacks.onBeginEditing = [this, id] {
            if (m_editingFieldID != id)
                setEditingFieldID(id);
        };
        callbacks.onEndEditing = [this, id] {
            if (m_focusedFieldID == id)
                m_focusedFieldID.reset();
        };
        callbacks.onDone = [this] { finishEditing(); };
        m_numeric = new DetailsNumericAccessoryTextField(id, callbacks, row);
        m_numeric->setText(values.value(id));
        m_numeric->setKeyboardType(f->keyboard);
        m_numeric->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_numeric->setDoneTitle(uiText(m_store, QStringLiteral("common.ok")));
        m_numeric->lineEdit()->setAccessibleName(f->label);
        rowLayout->addWidget(m_numeric);
        m_numeric->setShouldBecomeFirstResponder(true);
    } else {
        m_textEdit = new QLineEdit(row);
        m_textEdit->setObjectName(QStringLiteral("detailsEditor.input.") + id);
        m_textEdit->setAccessibleName(f->label);
        styleLineEdit(m_textEdit, 17);
        m_textEdit->setInputMethodHints(hintsFor(f->keyboard));
        m_textEdit->setText(values.value(id));
        connect(m_textEdit, &QLineEdit::textEdited, this, [this, id](const QString& text) { m_values.setValue(id, text); });
        connect(m_textEdit, &QLineEdit::returnPressed, this, &DetailsInlineEditor::finishEditing);
        rowLayout->addWidget(m_textEdit);
    }
    groupLayout->addWidget(row);
    bodyLayout->addWidget(group);
    if (editing && f->isOptions)
        refreshValues();

    if (editing && !f->isOptions) {
        auto* doneRow = new QHBoxLayout;
        doneRow->setContentsMargins(0, 6, 0, 0);
        doneRow->setSpacing(8);
        HomeButton::Look closeLook;
        closeLook.leadingSymbol = QStringLiteral("keyboard.chevron.compact.down");
        closeLook.ink = AppPalette::Role::textSecondary;
        closeLook.fontSize = 13;
        closeLook.weight = QFont::Normal;
        closeLook.padding = 4;
        auto* closeKeyboardButton = new HomeButton(uiText(m_store, QStringLiteral("works.close_keyboard")), closeLook,
                                                   m_body);
        closeKeyboardButton->setObjectName(QStringLiteral("detailsEditor.closeKeyboard"));
        connect(closeKeyboardButton, &QAbstractButton::clicked, this, &DetailsInlineEditor::closeKeyboard);
        auto* done = new HomeButton(uiText(m_store, QStringLiteral("common.done")), accentButtonLook(), m_body);
        done->setObjectName(QStringLiteral("detailsEditor.done"));
        connect(done, &QAbstractButton::clicked, this, &DetailsInlineEditor::finishEditing);
        doneRow->addWidget(closeKeyboardButton);
        doneRow->addStretch(1);
        doneRow->addWidget(done);
        bodyLayout->addLayout(doneRow);
    }
}

// --- Side panel ---------------------------------------------------------------------------

DetailsInlineSidePanel::DetailsInlineSidePanel(AppStore& store, DetailsValuesBinding& values, Config config,
                                               QWidget* parent)
    : QWidget(parent)
    , m_activeFieldID(config.initialActiveFieldID)
{
    setObjectName(QStringLiteral("detailsInlinePanel"));
    auto* column = new QWidget(this);
    m_column = column;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 18, 16, 16);
    columnLayout->setSpacing(10);

    DetailsInlineEditor::Config editorConfig;
    editorConfig.fields = config.fields;
    editorConfig.autofocus = false;
    editorConfig.forcedInitialFieldID = m_activeFieldID;
    editorConfig.onCommitCurrentEdit = config.onCommitCurrentEdit;
    auto relay = config.onActiveFieldChange;
    editorConfig.onActiveFieldChange = [this, relay](const std::optional<QString>& id) {
        if (id) {
            m_activeFieldID = id;
            if (m_editor)
                m_editor->setForcedInitialFieldID(id);
        }
        if (relay)
            relay(id);
    };
    m_editor = nullptr;
    m_editor = new DetailsInlineEditor(store, values, editorConfig, column);
    columnLayout->addWidget(m_editor);
    columnLayout->addStretch(1);
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void DetailsInlineSidePanel::resizeEvent(QResizeEvent*)
{
    // A column at most 620 wide, centred at the top.
    const int w = std::min(width(), 620);
    m_column->setGeometry((width() - w) / 2, 0, w, height());
}

void DetailsInlineSidePanel::collapse()
{
    m_editor->requestCollapse();
}

void DetailsInlineSidePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::background());
}

// --- Summary grid -------------------------------------------------------------------------

namespace {

constexpr int kGridMinColumn = 140;
constexpr int kGridSpacing = 8;

}  // namespace

DetailsSectionSummaryList::DetailsSectionSummaryList(const QList<DetailsEditorField>& fields,
                                                     std::function<void(const QString&)> onTapRow, QWidget* parent)
    : QWidget(parent)
    , m_fields(fields)
    , m_onTapRow(std::move(onTapRow))
{
    setObjectName(QStringLiteral("detailsSummaryList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const DetailsEditorField& f : m_fields) {
        HomeButton::Look look;
        look.box = BoxStyle{std::nullopt, 1.0, AppPalette::Role::cardBorder, 1.0, 10};
        look.hasHoverBox = false;
        look.height = 0;
        look.minimumHeight = 54;
        auto* card = new HomeButton(f.label, look, this);
        card->setObjectName(QStringLiteral("detailsCard.") + f.id);
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(4);
        layout->addWidget(makeElidedLabel(f.label.toUpper(), 11, QFont::Normal, AppPalette::Role::textSecondary, card));
        auto* value = makeElidedLabel(QString(), 15, QFont::Normal, AppPalette::Role::textPrimary, card);
        layout->addWidget(value);
        m_valueLabels.append(value);
        m_cards.append(card);
        const QString id = f.id;
        connect(card, &QAbstractButton::clicked, this, [this, id] {
            setHoveredFieldID(std::nullopt);
            if (m_onTapRow)
                m_onTapRow(id);
        });
        connect(card, &HomeButton::hoverChanged, this, [this, id](bool hovered) {
            if (hovered)
                setHoveredFieldID(id);
            else if (m_hoveredFieldID == id)
                setHoveredFieldID(std::nullopt);
        });
    }
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this,
            [this] { setHoveredFieldID(m_hoveredFieldID); });
}

QColor DetailsSectionSummaryList::hoverFill()
{
    return AppPalette::appearance() == Appearance::dark ? AppPalette::surfaceMuted() : QColor(Qt::white);
}

void DetailsSectionSummaryList::setHoveredFieldID(const std::optional<QString>& id)
{
    m_hoveredFieldID = id;
    for (int i = 0; i < m_cards.size(); ++i) {
        HomeButton* card = m_cards.at(i);
        HomeButton::Look look = card->look();
        const bool hovered = id == m_fields.at(i).id;
        card->setProperty("hoverFilled", hovered);
        look.box.customFill = hovered ? std::optional(hoverFill()) : std::nullopt;
        card->setLook(look);
    }
}

void DetailsSectionSummaryList::setValues(const DetailsValues& values)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const bool empty = detailsValueIsEmpty(m_fields.at(i), values);
        QLabel* label = m_valueLabels.at(i);
        label->setText(detailsDisplayText(m_fields.at(i), values));
        setTextRole(label, empty ? AppPalette::Role::textSecondary : AppPalette::Role::textPrimary, empty ? 0.72 : 1.0);
    }
}

int DetailsSectionSummaryList::heightForWidth(int width) const
{
    const int columns = std::max(1, (width + kGridSpacing) / (kGridMinColumn + kGridSpacing));
    const int rows = (int(m_cards.size()) + columns - 1) / columns;
    int height = 0;
    for (int r = 0; r < rows; ++r) {
        int rowHeight = 54;
        for (int c = 0; c < columns && r * columns + c < m_cards.size(); ++c)
            rowHeight = std::max(rowHeight, m_cards.at(r * columns + c)->sizeHint().height());
        height += rowHeight + (r > 0 ? kGridSpacing : 0);
    }
    return height;
}

void DetailsSectionSummaryList::resizeEvent(QResizeEvent*)
{
    place(width());
}

void DetailsSectionSummaryList::place(int width) const
{
    const int columns = std::max(1, (width + kGridSpacing) / (kGridMinColumn + kGridSpacing));
    const double columnWidth = double(width - (columns - 1) * kGridSpacing) / columns;
    int y = 0;
    for (int start = 0; start < m_cards.size(); start += columns) {
        int rowHeight = 54;
        for (int c = 0; c < columns && start + c < m_cards.size(); ++c)
            rowHeight = std::max(rowHeight, m_cards.at(start + c)->sizeHint().height());
        for (int c = 0; c < columns && start + c < m_cards.size(); ++c) {
            const int x = int(c * (columnWidth + kGridSpacing));
            m_cards.at(start + c)->setGeometry(x, y, int(columnWidth), rowHeight);
        }
        y += rowHeight + kGridSpacing;
    }
}

}  // namespace quorvane

namespace quorvane {

// --- Section editor host ------------------------------------------------------------------

ProfileSectionEditorHost::ProfileSectionEditorHost(AppStore& store, const QString& title,
                                                   const QList<DetailsEditorField>& fields,
                                                   DetailsValuesBinding& values, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_title(title)
    , m_fields(fields)
    , m_values(values)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("profileSectionEditor"));
    m_topBar = new StudioTopBar(this);
    m_topBar->setObjectName(QStringLiteral("profileSectionEditor.topBar"));
    auto* back = makeTopBarButton(store, QStringLiteral("chevron.left"), QStringLiteral("wizard.back"), m_topBar);
    back->setObjectName(QStringLiteral("profileSectionEditor.back"));
    connect(back, &QAbstractButton::clicked, this, &ProfileSectionEditorHost::handleBack);
    HomeButton::Look closeLook = topBarButtonLook(QStringLiteral("xmark"));
    closeLook.alignLeading = false;
    auto* close = new HomeButton(QString(), closeLook, m_topBar);
    close->setFixedSize(28, 28);
    close->setObjectName(QStringLiteral("profileSectionEditor.close"));
    close->setAccessibleName(uiText(store, QStringLiteral("wizard.close")));
    connect(close, &QAbstractButton::clicked, this, &ProfileSectionEditorHost::handleCloseAll);
    m_topBar->row()->addWidget(back);
    m_topBar->row()->addWidget(makeDetailsSavedBadge(store, m_topBar));
    m_topBar->row()->addStretch(1);
    m_topBar->row()->addWidget(close);
    // The title spreads over the bar and lets clicks through to the buttons.
    auto* titleLabel = makeLabel(title, 15, QFont::DemiBold, AppPalette::Role::textPrimary, m_topBar);
    titleLabel->setObjectName(QStringLiteral("profileSectionEditor.title"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setProperty("fullTitle", title);
    titleLabel->setGeometry(0, 0, 0, 40);
    titleLabel->raise();

    m_column = new QWidget(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(0);
    m_grid = new DetailsSectionSummaryList(fields, [this](const QString& id) { tapCard(id); }, m_column);
    m_grid->setValues(m_values.values());
    column->addWidget(m_grid);
    column->addStretch(1);
    connect(&m_values, &DetailsValuesBinding::changed, this, [this] { m_grid->setValues(m_values.values()); });
    refreshNavigationRow();
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

ProfileSectionEditorHost::~ProfileSectionEditorHost()
{
    if (isVisible())
        hide();  // the last apply runs while the callbacks still exist
}

QString ProfileSectionEditorHost::navigationTitle() const
{
    return m_showInlineEditor ? uiText(m_store, QStringLiteral("works.edit.title")) : m_title;
}

void ProfileSectionEditorHost::refreshNavigationRow()
{
    if (m_navRow) {
        m_navRow->deleteLater();
        m_navRow = nullptr;
    }
    const bool hasPrevious = m_callbacks.previousSectionTitle.has_value();
    const bool hasNext = m_callbacks.nextSectionTitle.has_value();
    if (m_showInlineEditor || (!hasPrevious && !hasNext))
        return;
    m_navRow = new QWidget(m_column);
    m_navRow->setObjectName(QStringLiteral("profileSectionEditor.navigation"));
    auto* row = new QHBoxLayout(m_navRow);
    row->setContentsMargins(0, 32, 0, 0);
    row->setSpacing(8);
    auto look = [](const QString& leading, const QString& trailing) {
        HomeButton::Look l = accentButtonLook();
        l.leadingSymbol = leading;
        l.trailingSymbol = trailing;
        l.symbolSize = 13;
        l.bounce = false;
        return l;
    };
    if (hasPrevious && m_callbacks.onPreviousSection) {
        auto* previous = new HomeButton(*m_callbacks.previousSectionTitle, look(QStringLiteral("chevron.left"), {}), m_navRow);
        previous->setObjectName(QStringLiteral("profileSectionEditor.previous"));
        previous->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        connect(previous, &QAbstractButton::clicked, this, [this] {
            applyCurrentValues();
            m_callbacks.onPreviousSection();
        });
        row->addWidget(previous);
    }
    row->addStretch(1);
    if (hasNext && m_callbacks.onNextSection) {
        auto* next = new HomeButton(*m_callbacks.nextSectionTitle, look({}, QStringLiteral("chevron.right")), m_navRow);
        next->setObjectName(QStringLiteral("profileSectionEditor.next"));
        next->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        connect(next, &QAbstractButton::clicked, this, [this] {
            applyCurrentValues();
            m_callbacks.onNextSection();
        });
        row->addWidget(next);
    }
    static_cast<QVBoxLayout*>(m_column->layout())->insertWidget(1, m_navRow);
}

void ProfileSectionEditorHost::applyCurrentValues()
{
    if (m_callbacks.onApplyValues)
        m_callbacks.onApplyValues(m_values.values());
}

void ProfileSectionEditorHost::tapCard(const QString& fieldId)
{
    m_activeInlineFieldID = fieldId;
    setShowInlineEditor(true);
}

void ProfileSectionEditorHost::setShowInlineEditor(bool show)
{
    if (m_showInlineEditor == show)
        return;
    m_showInlineEditor = show;
    if (show) {
        DetailsInlineSidePanel::Config config;
        config.fields = m_fields;
        config.initialActiveFieldID = m_activeInlineFieldID;
        config.onCommitCurrentEdit = [this] { applyCurrentValues(); };
        config.onActiveFieldChange = [this](const std::optional<QString>& id) { handleActiveFieldChange(id); };
        m_panel = new DetailsInlineSidePanel(m_store, m_values, config, this);
        layoutPanel();
        m_panel->show();
        m_panel->raise();
    } else if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    refreshNavigationRow();
}

void ProfileSectionEditorHost::handleActiveFieldChange(const std::optional<QString>& id)
{
    m_activeInlineFieldID = id;
    if (!id) {
        // Leave the editor's own call stack before the panel goes.
        QMetaObject::invokeMethod(this, [this] {
            if (!m_activeInlineFieldID)
                setShowInlineEditor(false);
        }, Qt::QueuedConnection);
    }
}

void ProfileSectionEditorHost::handleBack()
{
    applyCurrentValues();
    if (m_showInlineEditor && m_activeInlineFieldID) {
        if (m_panel)
            m_panel->collapse();
        return;
    }
    if (m_showInlineEditor) {
        setShowInlineEditor(false);
        return;
    }
    if (m_callbacks.onBack)
        m_callbacks.onBack();
    else if (m_callbacks.dismiss)
        m_callbacks.dismiss();
}

void ProfileSectionEditorHost::handleCloseAll()
{
    applyCurrentValues();
    if (m_callbacks.onCloseAll)
        m_callbacks.onCloseAll(m_values.values());
}

void ProfileSectionEditorHost::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        applyCurrentValues();
}

void ProfileSectionEditorHost::layoutPanel()
{
    if (m_panel)
        m_panel->setGeometry(0, m_topBar->height(), width(), height() - m_topBar->height());
}

void ProfileSectionEditorHost::resizeEvent(QResizeEvent*)
{
    m_topBar->setGeometry(0, 0, width(), 40);
    if (auto* title = m_topBar->findChild<QLabel*>(QStringLiteral("profileSectionEditor.title"))) {
        // Centred over the whole bar, clear of the back and close buttons.
        const int inset = 120;
        const int w = std::max(0, std::min(width(), 1200) - 2 * inset);
        title->setGeometry((width() - w) / 2, 0, w, 40);
        const QString full = title->property("fullTitle").toString();
        title->setText(QFontMetrics(title->font()).elidedText(full, Qt::ElideRight, w));
    }
    const int w = std::min(width(), 620);
    m_column->setGeometry((width() - w) / 2, 40, w, height() - 40);
    layoutPanel();
}

void ProfileSectionEditorHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::background());
}

// --- Section wizard host ------------------------------------------------------------------

ProfileSectionWizardHost::ProfileSectionWizardHost(AppStore& store, const QString& title,
                                                   const QList<WizardStep>& steps, DetailsValuesBinding& values,
                                                   Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
    , m_values(values)
{
    setObjectName(QStringLiteral("profileSectionWizard"));
    m_topBar = new StudioTopBar(this);
    auto* back = makeTopBarButton(store, QStringLiteral("chevron.left"), QStringLiteral("wizard.back"), m_topBar);
    back->setObjectName(QStringLiteral("profileSectionWizard.back"));
    connect(back, &QAbstractButton::clicked, this, &ProfileSectionWizardHost::back);
    m_topBar->row()->addWidget(back);
    m_topBar->row()->addWidget(makeDetailsSavedBadge(store, m_topBar));
    m_topBar->row()->addStretch(1);

    WizardConfig config;
    config.title = title;
    config.theme = WizardTheme{};
    config.steps = steps;
    config.autofocusOnAppear = true;
    config.onValuesChangeDebounceMs = 900;
    config.onValuesChange = [this](const WizardValues& v) {
        if (m_callbacks.onApplyValues)
            m_callbacks.onApplyValues(v);
    };
    config.onCancel = [this](const WizardValues& v) {
        if (m_callbacks.onCloseAll)
            m_callbacks.onCloseAll(v);
    };
    config.onSubmit = [this](const WizardValues& v) {
        if (m_callbacks.onApplyValues)
            m_callbacks.onApplyValues(v);
        if (m_callbacks.onSubmitAndDismiss)
            m_callbacks.onSubmitAndDismiss(v);
        leave();
    };
    config.dismiss = [this] { leave(); };
    config.embedInNavigationStack = false;
    config.showsTopBarBackButton = true;
    m_wizard = new WizardFlowView(store, config, values.values(), this);
    // The host's bar carries the one Back (a step back, then out); the wizard's own would repeat it.
    for (const QString& name : {QStringLiteral("wizard.topBack"), QStringLiteral("wizard.back")}) {
        if (auto* wizardBack = m_wizard->findChild<QWidget*>(name))
            wizardBack->hide();
    }
    connect(m_wizard, &WizardFlowView::valuesEdited, this, [this](const WizardValues& v) {
        DetailsValues merged = m_values.values();
        for (auto it = v.begin(); it != v.end(); ++it)
            merged.insert(it.key(), it.value());
        m_values.setValues(merged);
    });
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

ProfileSectionWizardHost::~ProfileSectionWizardHost()
{
    if (isVisible())
        hide();  // the wizard hands its values over while the callbacks still exist
}

void ProfileSectionWizardHost::leave()
{
    if (m_callbacks.onDismiss)
        m_callbacks.onDismiss();
    else if (m_callbacks.dismiss)
        m_callbacks.dismiss();
}

void ProfileSectionWizardHost::back()
{
    if (m_wizard->stepIndex() > 0)
        m_wizard->goBack();
    else
        leave();
}

void ProfileSectionWizardHost::resizeEvent(QResizeEvent*)
{
    m_topBar->setGeometry(0, 0, width(), 40);
    m_wizard->setGeometry(0, 40, std::min(width(), 620), height() - 40);
}

void ProfileSectionWizardHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::background());
}

}  // namespace quorvane
