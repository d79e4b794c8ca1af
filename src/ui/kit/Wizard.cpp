/*
 * Runs a configured list of steps, one page at a time, and keeps the answers in m_values. An edit
 * passes through typed() or an option's click to writeValue(), which updates m_values and the
 * drafts in m_typing together, emits valuesEdited and schedules a delayed report to the host.
 * Every move first cleans web addresses and reports at once, and only then changes step, submits
 * or closes. Values from the store come in through followStored(), which spares fields still being
 * typed in. m_updatingField is raised while the code itself fills a field, so that this does not
 * count as typing.
 */
#include "ui/kit/Wizard.h"

#include "store/AppStore.h"
#include "ui/kit/Delay.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/LineFieldTyping.h"
#include "ui/kit/PanelFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kColumnMaxWidth = 720;

// A field's caption: its label in capitals, cut to the column.
QString captionText(const QString& label, const QFont& font)
{
    // Capitals come before the cut because they run wider than the label as written. The limit is
    // the column's greatest width, not its present one.
    return QFontMetricsF(font).elidedText(label.toUpper(), Qt::ElideRight, kColumnMaxWidth);
}
constexpr int kInset = 24;
constexpr int kTopBarHeight = 52;
// The step with this id looks different: no caption above its choices, larger help text, and no
// tint on rows that are not selected.
const QString kNameDisplayMode = QStringLiteral("nameDisplayMode");

QLabel* makeLabel(QWidget* parent, const QFont& font, bool wrap)
{
    auto* label = new PlainLabel(parent);
    label->setFont(font);
    label->setWordWrap(wrap);
    return label;
}

// The top bar: the title centred over the whole width, Back and Close laid over its ends.
class TopBar final : public QWidget {
public:
    TopBar(QLabel* title, QWidget* leading, QWidget* trailing, QWidget* parent)
        : QWidget(parent), m_title(title), m_leading(leading), m_trailing(trailing)
    {
        setFixedHeight(kTopBarHeight);
        for (QWidget* w : {static_cast<QWidget*>(title), leading, trailing})
            w->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    // A button's new title (another interface language) asks for room: the ends are placed again.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), AppPalette::color(AppPalette::Role::border, 0.9));
    }

private:
    // The title gets the same room on both sides, set by the wider end, so it stays centred on the
    // bar. With ends of 70 and 90 in a bar 500 wide, side is 90 + 16 = 106 and the title is 288
    // wide. A hidden Back takes no room.
    void place()
    {
        const int y = (height() - 34) / 2;
        m_leading->setGeometry(8, y, m_leading->sizeHint().width(), 34);
        const int trailingWidth = m_trailing->sizeHint().width();
        m_trailing->setGeometry(width() - 8 - trailingWidth, y, trailingWidth, 34);
        const int side = qMax(m_leading->isHidden() ? 0 : m_leading->width(), trailingWidth) + 16;
        m_title->setGeometry(side, 0, qMax(0, width() - 2 * side), height());
    }

    QLabel* m_title;
    QWidget* m_leading;
    QWidget* m_trailing;
};

// The single-line field's card: caption and field, a bottom rule.
class FieldCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::cardBackground());
        painter.fillRect(QRect(0, height() - 1, width(), 1), AppPalette::cardBorder());
    }
};

// One choice of an options step.
class OptionRow final : public QAbstractButton {
public:
    OptionRow(const WizardOption& option, const WizardTheme& theme, bool tintUnselected, QWidget* parent)
        : QAbstractButton(parent), m_option(option), m_theme(theme), m_tintUnselected(tintUnselected)
    {
        setText(option.title);
        setAccessibleDescription(option.subtitle.value_or(QString()));
        // A click toggles the check mark before clicked() is emitted, so clicking the chosen row
        // unchecks it; refreshOptionRows() then checks it again.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        applyClickCursor(this);
        applyPressBounce(this);
    }
    const WizardOption& option() const { return m_option; }
    void setSelected(bool selected)
    {
        setChecked(selected);
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    // The texts stacked with a gap of 2, or the symbol if that is taller, plus the padding. A
    // title 20 high alone gives 22 + 24 = 46; with a subtitle of 15 it is 37 + 24 = 61.
    // paintEvent() measures with the same fonts and rectangle, and the two must stay in step or
    // text is clipped.
    int heightForWidth(int width) const override
    {
        const QRectF text = textRect(width);
        qreal height = QFontMetricsF(titleFont()).boundingRect(text, Qt::TextWordWrap, m_option.title).height();
        if (m_option.subtitle)
            height += 2 + QFontMetricsF(subtitleFont()).boundingRect(text, Qt::TextWordWrap, *m_option.subtitle).height();
        return qCeil(qMax<qreal>(height, kSymbol) + 2 * kPadding);
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    QSize minimumSizeHint() const override { return {120, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        const double tint = selected ? 0.12 : (m_tintUnselected ? 0.04 : 0.0);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        if (tint > 0)
            painter.fillPath(path, AppPalette::color(m_theme.accent, tint));

        const QRectF text = textRect(width());
        painter.setFont(titleFont());
        painter.setPen(AppPalette::textPrimary());
        QRectF titleBox = painter.boundingRect(text, Qt::TextWordWrap, m_option.title);
        const qreal subtitleHeight =
            m_option.subtitle
                ? 2 + QFontMetricsF(subtitleFont()).boundingRect(text, Qt::TextWordWrap, *m_option.subtitle).height()
                : 0;
        // Centres title and subtitle as one block; subtitleHeight includes the gap of 2. In a row
        // 61 high with texts of 20 and 17, top is 12, the same as the padding.
        const qreal top = (height() - titleBox.height() - subtitleHeight) / 2;
        painter.drawText(QRectF(text.left(), top, text.width(), titleBox.height()), Qt::TextWordWrap, m_option.title);
        if (m_option.subtitle) {
            painter.setFont(subtitleFont());
            painter.setPen(AppPalette::color(m_theme.secondaryText));
            painter.drawText(QRectF(text.left(), top + titleBox.height() + 2, text.width(), subtitleHeight),
                             Qt::TextWordWrap, *m_option.subtitle);
        }
        const QColor symbolColor = selected ? AppPalette::color(m_theme.accent)
                                            : AppPalette::color(m_theme.secondaryText, 0.75);
        painter.drawPixmap(QPointF(width() - kPadding - kSymbol, (height() - kSymbol) / 2.0),
                           tintedIcon(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                      symbolColor, kSymbol, devicePixelRatioF()));
    }

private:
    static constexpr int kPadding = 12;
    static constexpr int kSymbol = 22;
    static QFont titleFont() { return kitFont(17, QFont::Medium); }
    static QFont subtitleFont() { return kitFont(12); }
    static QRectF textRect(int width)
    {
        // Leaves room for both paddings, the symbol and a gap of 8: a row 320 wide has 266 for
        // text. The height of 10000 is only a bound that wrapped text does not reach while it is
        // measured.
        return QRectF(kPadding, kPadding, qMax(1, width - 2 * kPadding - kSymbol - 8), 10000);
    }

    WizardOption m_option;
    WizardTheme m_theme;
    bool m_tintUnselected;
};

// Hints ask the input method for a fitting keyboard and do not check what is entered; the rules on
// the text itself are applied in typed().
Qt::InputMethodHints hintsFor(WizardKeyboard keyboard)
{
    switch (keyboard) {
    case WizardKeyboard::url:
    case WizardKeyboard::webSearch:
        return Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase;
    case WizardKeyboard::emailAddress:
        return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
    case WizardKeyboard::numberPad:
    case WizardKeyboard::asciiCapableNumberPad:
        return Qt::ImhDigitsOnly;
    case WizardKeyboard::decimalPad:
        return Qt::ImhFormattedNumbersOnly;
    case WizardKeyboard::phonePad:
        return Qt::ImhDialableCharactersOnly;
    default:
        return Qt::ImhNone;
    }
}

}  // namespace

size_t qHash(const WizardOption& option, size_t seed)
{
    // Whether there is a subtitle goes into the seed, so an option without one and an option with
    // an empty one are hashed differently.
    seed = qHashMulti(seed, option.id, option.title, option.subtitle.has_value() ? 1 : 0);
    return option.subtitle ? qHash(*option.subtitle, seed) : seed;
}

// --- Construction and chrome

WizardFlowView::WizardFlowView(AppStore& store, WizardConfig config, const WizardValues& values, QWidget* parent)
    : QWidget(parent), m_store(store), m_config(std::move(config)), m_values(values),
      m_pendingValuesChange(new Delay(this))
{
    Q_ASSERT(!m_config.steps.isEmpty());
    if (m_config.steps.isEmpty())
        m_config.steps.append(WizardStep{});  // never index an empty list
    m_typing.reset(m_values);
    buildChrome();
    rebuildPage();
    refreshChrome();
    connect(&store, &AppStore::uiLanguageChanged, this, &WizardFlowView::followLanguage);
    // The signal covers the whole application: focus moving to a button, another panel or another
    // window clears the id, and only this wizard's own field sets it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && (now == m_lineEdit || now == m_multilineEdit))
            m_focusedStepID = currentStep().id;
        else
            m_focusedStepID.reset();
    });
    // An edit may still be waiting for its delayed report when the user switches to another
    // application, so it is reported now. A hidden wizard has already done this in hideEvent().
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            handOver();
    });
}

WizardFlowView::~WizardFlowView() = default;

void WizardFlowView::buildChrome()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_title = makeLabel(nullptr, kitFont(17, QFont::DemiBold), false);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setText(m_config.title);
    m_topBack = new KitButton(QString(), KitButton::Style::plain);
    m_topBack->setSymbol(QStringLiteral("chevron.left"));
    m_topBack->setObjectName(QStringLiteral("wizard.topBack"));
    m_topBack->setVisible(m_config.showsTopBarBackButton);
    m_close = new KitButton(QString(), KitButton::Style::plain);
    m_close->setObjectName(QStringLiteral("wizard.close"));
    connect(m_topBack, &QAbstractButton::clicked, this, &WizardFlowView::dismissWizard);
    connect(m_close, &QAbstractButton::clicked, this, &WizardFlowView::cancelWizard);
    outer->addWidget(new TopBar(m_title, m_topBack, m_close, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(kInset, kInset, kInset, kInset);
    auto* column = new QWidget(content);
    column->setMaximumWidth(kColumnMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column takes all the width up to 720, and the two stretches share what is left. In a
    // viewport 1000 wide, 952 remain inside the insets, so each side gets 116.
    centring->addStretch(0);
    centring->addWidget(column, 1, Qt::AlignTop);
    centring->addStretch(0);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(18);

    m_counter = makeLabel(column, kitFont(14, QFont::DemiBold), false);
    setTextRole(m_counter, m_config.theme.secondaryText);
    columnLayout->addWidget(m_counter);

    m_page = new QWidget(column);
    m_pageLayout = new QVBoxLayout(m_page);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageLayout->setSpacing(14);
    columnLayout->addWidget(m_page);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    m_back = new KitButton(QString(), KitButton::Style::bordered, column);
    m_back->setSymbol(QStringLiteral("chevron.left"));
    m_back->setObjectName(QStringLiteral("wizard.back"));
    m_primary = new KitButton(QString(), KitButton::Style::prominent, column);
    m_primary->setTint(m_config.theme.accent);
    m_primary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(m_back);
    bar->addWidget(m_primary, 1);
    columnLayout->addLayout(bar);
    columnLayout->addStretch(1);
    connect(m_back, &QAbstractButton::clicked, this, &WizardFlowView::goBack);
    connect(m_primary, &QAbstractButton::clicked, this, &WizardFlowView::advance);

    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);
    // Comes last because it ends in refreshChrome(), which writes to the counter and both bottom
    // buttons; all of them must exist by now.
    retranslate();
}

void WizardFlowView::retranslate()
{
    const QString back = uiText(m_store, QStringLiteral("wizard.back"));
    m_topBack->setText(back);
    m_back->setText(back);
    m_close->setText(uiText(m_store, QStringLiteral("wizard.close")));
    // For the top bar's buttons this posts the layout request on which TopBar measures and places
    // its ends again.
    for (KitButton* b : {m_topBack, m_back, m_close})
        b->updateGeometry();
    refreshChrome();
}

void WizardFlowView::followLanguage()
{
    if (m_config.localize) {
        // The callback rewrites the configuration in place while m_stepIndex stays as it is, so
        // the steps must keep their order and their ids, under which the values are stored.
        m_config.localize(m_config);
        m_title->setText(m_config.title);
        relabelPage();
    }
    retranslate();
}

// Brings the counter and the bottom buttons in line with the step and the values. It runs after
// every edit as well as after every move, since the resolvers may answer differently for each
// value, so they should be quick.
void WizardFlowView::refreshChrome()
{
    const std::optional<QString> counter = stepCounterText();
    m_counter->setVisible(counter.has_value());
    m_counter->setText(counter.value_or(QString()));
    m_back->setEnabled(m_stepIndex > 0);
    m_primary->setText(primaryButtonTitle());
    m_primary->setAccessibleName(m_primary->text());
    // The identifier follows the position, not the title.
    m_primary->setObjectName(m_stepIndex < m_config.steps.size() - 1 ? QStringLiteral("wizard.next")
                                                                       : QStringLiteral("wizard.save"));
    m_primary->update();
}

void WizardFlowView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), AppPalette::color(m_config.theme.background));
}

// --- Step page

void WizardFlowView::rebuildPage()
{
    const WizardStep& step = currentStep();
    // Two text steps in a row with the same keyboard share one line field, so the focus is not
    // lost on the way. From a name to a city the field stays; from a name to a step with the url
    // keyboard a new one is made.
    const bool keepLine = step.kind.type == WizardFieldKind::Type::text && m_lineEdit && m_lineKeyboard == step.keyboard;
    QWidget* keptCard = keepLine ? m_lineEdit->parentWidget() : nullptr;
    while (QLayoutItem* item = m_pageLayout->takeAt(0)) {
        // Return in the step's own field can get here: the field goes once its key event is over.
        if (QWidget* w = item->widget(); w && w != keptCard) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // Deleting a layout item leaves its widget alive, so the kept card remains a child of
        // m_page until it is added again below.
        delete item;
    }
    // These point into the page just taken down, so they are cleared before anything can reach its
    // widgets through them.
    m_optionRows.clear();
    m_multilineEdit = nullptr;
    m_caption = nullptr;
    m_help = nullptr;
    if (!keepLine) {
        m_lineEdit = nullptr;
        m_lineKeyboard.reset();
    }

    // This caption wraps instead of being cut, and it is not kept in m_caption: relabelPage()
    // builds a page of choices again from the start.
    if (step.kind.type == WizardFieldKind::Type::options && step.id != kNameDisplayMode) {
        auto* caption = makeLabel(m_page, kitFont(11), true);
        caption->setText(step.label.toUpper());
        setTextRole(caption, AppPalette::Role::textSecondary);
        m_pageLayout->addWidget(caption);
    }
    if (step.help && !step.help->isEmpty()) {
        auto* help = makeLabel(m_page, step.id == kNameDisplayMode ? kitFont(17) : kitFont(13), true);
        help->setText(*step.help);
        setTextRole(help, m_config.theme.secondaryText);
        m_pageLayout->addWidget(help);
        m_help = help;
    }

    const auto caption = [&](QWidget* parent) {
        auto* label = makeLabel(parent, kitFont(13, QFont::DemiBold), false);
        label->setText(captionText(step.label, label->font()));
        setTextRole(label, AppPalette::Role::textSecondary);
        m_caption = label;
        return label;
    };

    switch (step.kind.type) {
    case WizardFieldKind::Type::text: {
        if (!keepLine) {
            auto* card = new FieldCard(m_page);
            card->setMinimumHeight(54);
            auto* column = new QVBoxLayout(card);
            column->setContentsMargins(10, 8, 10, 8);
            column->setSpacing(4);
            column->addWidget(caption(card));
            auto* field = new QLineEdit(card);
            field->setFrame(false);
            field->setFont(kitFont(17));
            field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
            field->setInputMethodHints(hintsFor(step.keyboard));
            column->addWidget(field);
            m_lineEdit = field;
            m_lineKeyboard = step.keyboard;
            connectTypedEdits(field, this, [this](const QString& text) {
                if (m_updatingField)
                    return;
                // More than one character at once: a paste (or a drop).
                const qsizetype previous = m_values.value(currentStep().id).size();
                // The old length comes from m_values, which typed() has not changed yet. From "ab"
                // to "abc" is one character more and counts as typing; from nothing to a whole
                // address counts as a paste. A paste over a selection of about the same length
                // passes as typing and is cleaned at the next hand-over.
                typed(currentStep().id, text, text.size() - previous > 1);
            });
            connect(field, &QLineEdit::returnPressed, this, &WizardFlowView::advance);
            keptCard = card;
        } else {
            // The same field, switched to this step: only its caption changes.
            auto* column = static_cast<QVBoxLayout*>(keptCard->layout());
            // The caption is the first item and the field the second. Deleting the label takes its
            // item out of the layout, so the new one goes in at 0 above the untouched field.
            delete column->itemAt(0)->widget();
            column->insertWidget(0, caption(keptCard));
        }
        m_pageLayout->addWidget(keptCard);
        keptCard->show();
        // Another step's value: what was typed into the last one is no step back from it.
        m_updatingField = true;
        giveFieldText(m_lineEdit, m_values.value(step.id));
        m_updatingField = false;
        setTypedCap(m_lineEdit, step.cap);
        // From here on everything is set on each visit, because a kept field still carries the
        // placeholder, name and help of the step before.
        m_lineEdit->setPlaceholderText(step.placeholder);
        m_lineEdit->setObjectName(QStringLiteral("wizard.field.") + step.id);
        m_lineEdit->setAccessibleName(step.label);
        m_lineEdit->setAccessibleDescription(step.help.value_or(QString()));
        m_lineEdit->setToolTip(step.help.value_or(QString()));
        break;
    }
    case WizardFieldKind::Type::multiline: {
        auto* box = new QWidget(m_page);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(caption(box));
        auto* editor = new StyledMultilineEdit(box);
        editor->setEditorHeight(step.multilineMinHeight);
        editor->setCap(step.cap);
        column->addWidget(editor);
        m_multilineEdit = editor->editor();
        // The text goes in before textChanged is connected, so filling the editor is not taken for
        // an edit.
        setStoredText(m_multilineEdit, m_values.value(step.id));
        editor->cleanTyping();
        m_multilineEdit->setObjectName(QStringLiteral("wizard.field.") + step.id);
        m_multilineEdit->setAccessibleName(step.label);
        m_multilineEdit->setAccessibleDescription(step.help.value_or(QString()));
        m_multilineEdit->setToolTip(step.help.value_or(QString()));
        connect(m_multilineEdit, &QPlainTextEdit::textChanged, this, [this] {
            if (m_updatingField)
                return;
            const QString text = typedText(m_multilineEdit);
            const qsizetype previous = m_values.value(currentStep().id).size();
            typed(currentStep().id, text, text.size() - previous > 1);
        });
        m_pageLayout->addWidget(box);
        break;
    }
    case WizardFieldKind::Type::options: {
        auto* box = new QWidget(m_page);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        for (const WizardOption& option : step.kind.options) {
            auto* row = new OptionRow(option, m_config.theme, step.id != kNameDisplayMode, box);
            // The handler keeps copies of both ids: step refers into m_config, which a change of
            // language may rewrite while the row is alive.
            const QString stepID = step.id;
            connect(row, &QAbstractButton::clicked, this, [this, stepID, id = option.id] {
                // Stored as chosen, without clean-up; no advance, no focus change.
                writeValue(stepID, id);
                refreshOptionRows();
            });
            column->addWidget(row);
            m_optionRows.append(row);
        }
        m_pageLayout->addWidget(box);
        refreshOptionRows();
        break;
    }
    }
}

void WizardFlowView::relabelPage()
{
    const WizardStep& step = currentStep();
    QWidget* field = m_lineEdit ? static_cast<QWidget*>(m_lineEdit) : m_multilineEdit;
    if (!field) {
        // Choices hold nothing typed: the page is made again, the focus kept on its row.
        const qsizetype focused = m_optionRows.indexOf(QApplication::focusWidget());
        rebuildPage();
        // The row is found again by position, as the old rows are gone. The test covers both a
        // focus that was elsewhere (−1) and a list that has become shorter.
        if (focused >= 0 && focused < m_optionRows.size())
            m_optionRows.at(focused)->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The field stays as it is, with what was typed, its caret and its undo history.
    if (m_caption)
        m_caption->setText(captionText(step.label, m_caption->font()));
    if (m_help)
        m_help->setText(step.help.value_or(QString()));
    if (m_lineEdit)
        m_lineEdit->setPlaceholderText(step.placeholder);
    field->setAccessibleName(step.label);
    field->setAccessibleDescription(step.help.value_or(QString()));
    field->setToolTip(step.help.value_or(QString()));
}

// Checks the row whose id is the stored value and unchecks the others. The rows belong to no
// button group, so this is what keeps the choice single. A step without a value matches no row
// unless an option's id is empty, and on a text page the list is empty and nothing happens.
void WizardFlowView::refreshOptionRows()
{
    const QString value = m_values.value(currentStep().id);
    for (QWidget* w : m_optionRows) {
        auto* row = static_cast<OptionRow*>(w);
        row->setSelected(row->option().id == value);
    }
}

// --- State

const WizardStep& WizardFlowView::currentStep() const
{
    // Clamps the index instead of trusting it: 5 in a list of three gives the last step. The
    // constructor makes sure that there is at least one step to return.
    const int n = int(m_config.steps.size());
    const int index = n < 2 ? 0 : qBound(0, m_stepIndex, n - 1);
    return m_config.steps[index];
}

void WizardFlowView::setValues(const WizardValues& values)
{
    m_values = values;
    m_typing.reset(m_values);
    showCurrentValue(true);
}

// Takes changes from the store without touching what is being typed. If the user has typed in the
// name and the store changes name and city, only the city moves. Nothing is emitted or reported
// back, so a store update does not come round again as an edit.
void WizardFlowView::followStored(const WizardValues& stored)
{
    // The drafts hold the wizard's values: every edit and hand-over goes through both.
    if (!m_typing.followStored(stored))
        return;
    m_values = m_typing.values();
    showCurrentValue(false);
}

// Puts the current step's value into its field, under m_updatingField so that the change handlers
// stay quiet. The multi-line editor is written only when its text differs, whatever newHistory
// says, which spares its caret.
void WizardFlowView::showCurrentValue(bool newHistory)
{
    const QString current = m_values.value(currentStep().id);
    m_updatingField = true;
    // A value from outside starts the field's history; an unchanged one keeps it.
    if (m_lineEdit && (newHistory || m_lineEdit->text() != current))
        giveFieldText(m_lineEdit, current);
    if (m_multilineEdit && typedText(m_multilineEdit) != current)
        setStoredText(m_multilineEdit, current);
    m_updatingField = false;
    refreshOptionRows();
    refreshChrome();
}

// Expects an index inside the list, as advance() and goBack() pass. The index changes before the
// page is built because currentStep() reads it.
void WizardFlowView::setStepIndex(int index)
{
    if (index == m_stepIndex)
        return;
    m_stepIndex = index;
    rebuildPage();
    refreshChrome();
    focusCurrentStep();  // the change handler's own focus move
}

std::optional<QString> WizardFlowView::stepCounterText() const
{
    if (!m_config.stepCounterTextResolver)
        return defaultStepCounterText();
    const std::optional<QString> text =
        m_config.stepCounterTextResolver(currentStep(), m_stepIndex, m_config.steps, m_values);
    // An empty answer hides the counter and does not bring back the default text.
    // primaryButtonTitle() differs: there a blank answer falls back to the standard title.
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

QString WizardFlowView::defaultStepCounterText() const
{
    const qsizetype count = qMax<qsizetype>(1, m_config.steps.size());
    return uiText(m_store, QStringLiteral("wizard.step_of"),
                  {QString::number(m_stepIndex + 1), QString::number(count)});
}

QString WizardFlowView::primaryButtonTitle() const
{
    if (m_config.primaryButtonTitleResolver) {
        const std::optional<QString> title =
            m_config.primaryButtonTitleResolver(currentStep(), m_stepIndex, m_config.steps, m_values);
        if (title && !title->trimmed().isEmpty())
            return *title;
    }
    return uiText(m_store, m_stepIndex >= m_config.steps.size() - 1 ? QStringLiteral("wizard.save")
                                                                       : QStringLiteral("wizard.next"));
}

// --- Moves

void WizardFlowView::advance()
{
    // The host gets the cleaned values before the resolver decides or onSubmit runs, so both work
    // on what has just been reported. The button and Return in the line field both come here.
    cleanWebAddresses();
    emitValuesChange(true);
    if (m_config.advanceDecisionResolver) {
        const std::optional<WizardAdvanceDecision> decision =
            m_config.advanceDecisionResolver(currentStep(), m_stepIndex, m_config.steps, m_values);
        if (decision) {
            if (decision->kind == WizardAdvanceDecision::Kind::submit) {
                if (m_config.onSubmit)
                    m_config.onSubmit(m_values);
                return;
            }
            const int last = qMax(0, int(m_config.steps.size()) - 1);
            const int target = qBound(0, decision->index, last);
            // A decision to go to the step already shown means submit, and this is tested after
            // the clamp: on the last of four steps, index 9 becomes 3 and submits. Without a
            // decision the wizard goes to the next step, or submits on the last.
            if (target == m_stepIndex) {
                if (m_config.onSubmit)
                    m_config.onSubmit(m_values);
            } else {
                setStepIndex(target);
                focusCurrentStep();
            }
            return;
        }
    }
    if (m_stepIndex < m_config.steps.size() - 1) {
        setStepIndex(m_stepIndex + 1);
        focusCurrentStep();
    } else if (m_config.onSubmit) {
        m_config.onSubmit(m_values);
    }
}

void WizardFlowView::goBack()
{
    cleanWebAddresses();
    emitValuesChange(true);
    if (m_stepIndex > 0)
        setStepIndex(m_stepIndex - 1);
    focusCurrentStep();
}

void WizardFlowView::cancelWizard()
{
    cleanWebAddresses();
    emitValuesChange(true);
    if (m_config.onCancel)
        m_config.onCancel(m_values);
}

// Bound to the Back button of the top bar, which leaves the whole wizard, while the one at the
// bottom goes back a step. dismiss gets no values, so the report just before it is the host's last
// word on them.
void WizardFlowView::dismissWizard()
{
    cleanWebAddresses();
    emitValuesChange(true);
    if (m_config.dismiss)
        m_config.dismiss();
}

void WizardFlowView::focusCurrentStep()
{
    const WizardStep& step = currentStep();
    // A page of choices takes no focus. Focus left inside the wizard is dropped, but a field
    // elsewhere in the window keeps its own.
    if (!step.kind.takesFocus()) {
        m_focusedStepID.reset();
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
        return;
    }
    // Now-ish and once more shortly after, for the id taken now.
    const QString id = step.id;
    const auto focus = [self = QPointer<WizardFlowView>(this), id] {
        // If the step changed before the timer fired, this request is out of date and must not
        // mark the new step as focused.
        if (!self || self->currentStep().id != id)
            return;
        self->m_focusedStepID = id;
        if (self->m_lineEdit)
            focusIfShown(self->m_lineEdit);
        else if (self->m_multilineEdit)
            focusIfShown(self->m_multilineEdit);
    };
    QTimer::singleShot(0, this, focus);
    QTimer::singleShot(10, this, focus);
}

// --- Values

QString WizardFlowView::normalizedValue(const QString& text, const QString& stepID)
{
    // Keeps the first four decimal digits and drops everything else: "19a850" becomes "1985".
    // Going through code points lets a digit that takes two UTF-16 units stay whole and count
    // once, which is why kept is counted apart from the string's length.
    if (stepID == QLatin1String("birthYear")) {
        // Decimal digits only: "½", "²" or "Ⅻ" are numbers but not digits of a year.
        QString digits;
        int kept = 0;
        for (const char32_t c : text.toUcs4()) {
            if (kept == 4)
                break;
            if (QChar::isDigit(c)) {
                digits.append(QString::fromUcs4(&c, 1));
                ++kept;
            }
        }
        return digits;
    }
    if (isWebAddressStep(stepID))
        return strippedWebAddress(text);
    return text;
}

bool WizardFlowView::isWebAddressStep(const QString& stepID)
{
    // Matches on part of the id, in any case: "studioWebsite" and "shopURL" both count. A new step
    // whose id merely contains these letters is treated as an address too.
    const QString lower = stepID.toLower();
    return lower.contains(QLatin1String("website")) || lower.contains(QLatin1String("url"));
}

bool WizardFlowView::reducesToHost(const QString& stepID) const
{
    return m_config.reducesWebAddressesToHost && isWebAddressStep(stepID);
}

QString WizardFlowView::strippedWebAddress(const QString& text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return s;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+\\-.]*://"));
    s.remove(scheme);
    while (s.startsWith(QLatin1String("//")))
        s.remove(0, 2);
    if (const qsizetype slash = s.indexOf(QLatin1Char('/')); slash >= 0)
        s.truncate(slash);
    return s.trimmed();
}

// Stores an edit after the rules for its step and corrects the field if they changed the text. A
// letter typed after "19" in the birth year leaves the value at "19", and the field is set back to
// match.
void WizardFlowView::typed(const QString& stepID, const QString& text, bool pasted)
{
    // Per keystroke only the birth-year rule applies; a web address is cleaned on paste
    // and at the hand-overs, so "https://" can be typed character by character.
    QString value = stepID == QLatin1String("birthYear") ? normalizedValue(text, stepID) : text;
    if (pasted && reducesToHost(stepID))
        value = strippedWebAddress(value);
    writeValue(stepID, value);
    if (value != text) {
        m_updatingField = true;
        // writeValue() has run the host's handlers by now, so the step is compared again before
        // its field is written to.
        if (m_lineEdit && currentStep().id == stepID)
            m_lineEdit->setText(value);
        else if (m_multilineEdit && currentStep().id == stepID)
            setStoredText(m_multilineEdit, value);
        m_updatingField = false;
    }
}

// Every edit ends here, which keeps m_values and the drafts equal; followStored() copies the
// drafts over m_values and would lose an edit that reached only one of them. The signal goes out
// at once, the report to the host after its delay.
void WizardFlowView::writeValue(const QString& stepID, const QString& value)
{
    WizardValues next = m_values;
    next[stepID] = value;
    m_values = next;
    m_typing.type(stepID, value);
    Q_EMIT valuesEdited(m_values);
    refreshChrome();  // resolvers may read the values
    emitValuesChange(false);
}

// Goes through all the values, not just the current step's, since an address typed earlier may
// still be raw. When nothing changes it returns early, which keeps the field's undo history and
// the marks of typed fields; otherwise setValues() resets both.
void WizardFlowView::cleanWebAddresses()
{
    bool changed = false;
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (!reducesToHost(it.key()))
            continue;
        const QString cleaned = strippedWebAddress(it.value());
        if (cleaned != it.value()) {
            it.value() = cleaned;
            changed = true;
        }
    }
    if (!changed)
        return;
    setValues(m_values);  // the field shows the cleaned text
    Q_EMIT valuesEdited(m_values);
}

WizardValues WizardFlowView::reportedValues() const
{
    WizardValues values = m_values;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (reducesToHost(it.key()))
            it.value() = strippedWebAddress(it.value());
    return values;
}

void WizardFlowView::emitValuesChange(bool immediate)
{
    if (!m_config.onValuesChange)
        return;
    // An older report still waiting must not arrive after this one. Each edit also restarts the
    // delay: with 300 ms, edits at 0, 100 and 200 give one report at 500, holding the last values.
    m_pendingValuesChange->cancel();
    if (immediate || m_config.onValuesChangeDebounceMs <= 0) {
        // Handed over: no step holds typing any more, so each shows what the host stored.
        m_typing.reset(m_values);
        // The typed marks are cleared before this call, so if the host stores the values and
        // answers through followStored(), every field can take the stored text.
        m_config.onValuesChange(reportedValues());
        Q_EMIT valuesHandedOver();
        return;
    }
    // The host hears the text as it stands, cleaned, but the field is left as typed.
    m_pendingValuesChange->start(m_config.onValuesChangeDebounceMs, [this, values = reportedValues()] {
        // Sends the values as they were at the last edit. The typed marks stay, unlike in the
        // immediate case, so a store update that follows does not overwrite a field still in use.
        m_config.onValuesChange(values);
        Q_EMIT valuesHandedOver();
    });
}

bool WizardFlowView::hasPendingValuesChange() const
{
    return m_pendingValuesChange->isPending();
}

// The two steps with which every move begins, for when the wizard is left without one.
void WizardFlowView::handOver()
{
    cleanWebAddresses();
    emitValuesChange(true);
}

// --- Lifecycle

void WizardFlowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing takes the focus; a wizard hidden and shown again leaves it where it
    // is.
    if (m_config.autofocusOnAppear && !m_didAutofocusOnAppear) {
        m_didAutofocusOnAppear = true;
        focusCurrentStep();
    }
}

void WizardFlowView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised, and the
    // wizard is still open then. Only a hide by the program itself hands the values over.
    if (!event->spontaneous())
        handOver();
}

}  // namespace quorvane
