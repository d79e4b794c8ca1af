/*
 * Draws the PDF export screen, a card with a toolbar over three pages, and starts the previews and
 * saves asked for there. The store holds the options and the render state: controls write to it,
 * directly or through the view model, its signals lead to refresh(), and refresh() picks the page
 * and sets the controls. The view itself remembers the chosen target, the preview overlay and
 * whether a save is running. Widgets must be built before retranslate(), which names them and ends
 * in refresh(). A preview returns through the store to the overlay; a save's payload is offered
 * from a continuation that can outlive the view.
 */
#include "ui/export/ExportView.h"

#include "store/AppStore.h"
#include "model/TextStats.h"
#include "store/RenderService.h"
#include "ui/export/ExportViewModel.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PanelPieces.h"
#include "ui/kit/PdfPreviewOverlay.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/SavePanel.h"
#include "ui/kit/Toast.h"
#include "ui/portfolio/SectionTitles.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

// These strings are parts of other names: "cv" ends up in the text keys export.menu.cv and
// export.preview_cv and in the object name export.target.cv. Changing one breaks those lookups.
QString toRaw(ExportTarget target)
{
    switch (target) {
    case ExportTarget::portfolio: return QStringLiteral("portfolio");
    case ExportTarget::cv: return QStringLiteral("cv");
    case ExportTarget::statement: return QStringLiteral("statement");
    case ExportTarget::bio: return QStringLiteral("bio");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // about a target left out.
    return {};
}

// Searches the results of toRaw and keeps no second table, so the two directions agree for the
// targets allCases lists. The match is exact and case-sensitive; anything else gives nullopt.
template <> std::optional<ExportTarget> fromRaw<ExportTarget>(const QString& raw)
{
    for (ExportTarget t : allCases<ExportTarget>()) {
        if (toRaw(t) == raw)
            return t;
    }
    return std::nullopt;
}

// The order counts: it is the order of the rows in the choice list, and retranslate pairs row i
// with entry i. A new target must be added here as well, or fromRaw will not find it.
template <> QList<ExportTarget> allCases<ExportTarget>()
{
    return {ExportTarget::portfolio, ExportTarget::cv, ExportTarget::statement, ExportTarget::bio};
}

namespace {

constexpr int kToolbarHeight = 52;

// The border of boxes and dividers, a little stronger in dark.
QColor hairline(qreal lightOpacity, qreal darkOpacity)
{
    // Resolved at the time of the call, so code that asks again at each paint follows a switch
    // between light and dark by itself.
    return AppPalette::color(AppPalette::Role::border,
                             AppPalette::appearance() == Appearance::dark ? darkOpacity : lightOpacity);
}

// Stores a resolved colour in the label's palette. Unlike the painted pieces, a label therefore
// keeps its old ink when the appearance changes, until the constructor's appearanceChanged handler
// calls this again.
void setInk(QLabel* label, AppPalette::Role role)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, AppPalette::color(role));
    label->setPalette(p);
}

QLabel* makeLabel(const QFont& font, AppPalette::Role role, QWidget* parent)
{
    auto* label = new PlainLabel(parent);
    label->setFont(font);
    setInk(label, role);
    return label;
}

// A target of the choice list: a capsule at most 360 wide, filled with the accent for the
// primary row, clear for the others.
class ChoiceRow : public QAbstractButton {
public:
    ChoiceRow(bool primary, QWidget* parent) : QAbstractButton(parent), m_primary(primary)
    {
        setFont(kitFont(17));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        applyClickCursor(this);
        applyPressBounce(this);
    }
    void setTitle(const QString& title)
    {
        setText(title);
        setAccessibleName(title);
        // The size comes from the wrapped title, so the layout has to ask again; a longer
        // translation may need another line.
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        // The text is measured at the width the capsule gives it, and 20 is added for the 10 above
        // and the 10 below: a title 21 high makes a row of 41.
        const QRect text = textRect(360);
        return {360, text.height() + 20};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return textRect(std::min(width, 360)).height() + 20; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // In a row 400 wide the capsule is 360 and starts at x = 20; in one of 300 it fills the
        // width.
        const int w = std::min(width(), 360);
        const QRectF capsule((width() - w) / 2.0, 0, w, height());
        if (m_primary) {
            paintRoundedCard(p, capsule, AppPalette::accent(), Qt::NoPen, height() / 2.0);
        } else if (underMouse() || hasFocus()) {
            paintRoundedCard(p, capsule, AppPalette::color(AppPalette::Role::accent, 0.08), Qt::NoPen, height() / 2.0);
        }
        p.setPen(m_primary ? AppPalette::onAccent() : AppPalette::accent());
        p.setFont(font());
        p.drawText(capsule.adjusted(16, 10, -16, -10), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
    // Hover is read with underMouse() while painting, so entering and leaving have to ask for a
    // repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QRect textRect(int width) const
    {
        // 32 is the 16 kept free at either side in paintEvent. Font and wrap flags match the
        // drawing, so measured and drawn lines break alike; the height of 10000 just leaves the
        // wrapping room.
        return QFontMetrics(font()).boundingRect(QRect(0, 0, width - 32, 10000), Qt::AlignCenter | Qt::TextWordWrap,
                                                 text());
    }
    bool m_primary;
};

// The box of an option group: radius 22, muted fill, hairline outline.
class GroupBox : public QWidget {
public:
    explicit GroupBox(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 10, 16, 10);
        column->setSpacing(0);
    }
    // The cast relies on the constructor having installed a QVBoxLayout; the box must keep that
    // kind of layout.
    void add(QWidget* widget) { static_cast<QVBoxLayout*>(layout())->addWidget(widget); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Inset by half the 0.6 pen, so the outline falls inside the widget and is not clipped.
        const QRectF box = QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3);
        paintRoundedCard(p, box, AppPalette::surfaceMuted(), QPen(hairline(0.85, 0.95), 0.6), 22);
    }
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), hairline(0.85, 0.95)); }
};

// A labelled switch row; the whole row toggles.
class SwitchRow : public QAbstractButton {
public:
    explicit SwitchRow(QWidget* parent) : QAbstractButton(parent)
    {
        // Being checkable, the row flips its drawn state at the click itself; the handler in
        // buildOptions then writes to the store, and refresh sets the state from there.
        setCheckable(true);
        setFont(kitFont(15));
        setFocusPolicy(Qt::TabFocus);
        setMinimumHeight(44);
        applyClickCursor(this);
    }
    void setTitle(const QString& title)
    {
        setText(title);
        setAccessibleName(title);
        updateGeometry();
    }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 70, 44}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // 63 is the 51 of the switch and a gap of 12, as in paintEvent. Two lines of 18 need 36 +
        // 20 = 56; a single one would need 38 and is lifted to the minimum of 44.
        const QRect r = QFontMetrics(font()).boundingRect(QRect(0, 0, width - 63, 10000), Qt::TextWordWrap, text());
        return std::max(44, r.height() + 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track(width() - 51, (height() - 31) / 2.0, 51, 31);
        paintRoundedCard(p, track,
                         isChecked() ? AppPalette::accent() : AppPalette::color(AppPalette::Role::textSecondary, 0.32),
                         Qt::NoPen, 15.5);
        // The knob is 27 across in a track of 51 by 31, which leaves 2 around it: off it starts at
        // left + 2, on at right - 29, since 29 = 27 + 2.
        const qreal knobX = isChecked() ? track.right() - 29 : track.left() + 2;
        p.setBrush(QColor(Qt::white));
        p.drawEllipse(QRectF(knobX, track.top() + 2, 27, 27));
        p.setPen(AppPalette::textPrimary());
        p.setFont(font());
        p.drawText(QRect(0, 0, width() - 63, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
        if (hasFocus()) {
            paintRoundedCard(p, track.adjusted(-2, -2, 2, 2), Qt::NoBrush,
                             QPen(AppPalette::color(AppPalette::Role::accent, 0.6), 1.5), 17.5);
        }
    }
};

// The project statement's include row: a check circle and the label.
class CheckRow : public QAbstractButton {
public:
    explicit CheckRow(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setFont(kitFont(15));
        setFocusPolicy(Qt::TabFocus);
        setMinimumHeight(44);
        applyClickCursor(this);
        applyPressBounce(this);
    }
    void setTitle(const QString& title)
    {
        setText(title);
        setAccessibleName(title);
    }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 30, 44}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Symbol and ink change together, so the state does not rest on colour alone.
        const QString symbol = isChecked() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
        const QColor ink = isChecked() ? AppPalette::accent() : AppPalette::textSecondary();
        p.drawPixmap(QPointF(0, (height() - 20) / 2.0), tintedIcon(symbol, ink, 20, devicePixelRatioF()));
        p.setPen(AppPalette::textPrimary());
        p.setFont(font());
        p.drawText(QRect(32, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// Preview (muted, outlined) and Save PDF (accent) of the action row.
class ActionButton : public QAbstractButton {
public:
    ActionButton(bool prominent, QWidget* parent) : QAbstractButton(parent), m_prominent(prominent)
    {
        setFont(kitFont(13, QFont::DemiBold));
        setFocusPolicy(Qt::TabFocus);
        applyClickCursor(this);
        applyPressBounce(this);
    }
    void setTitle(const QString& title)
    {
        setText(title);
        setAccessibleName(title);
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 24, fm.height() + 16};
    }
    // Equal to the hint, so the row's layout does not squeeze a button below the width of its
    // title.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so fill, outline and title fade together while refresh
        // keeps the button disabled during a render.
        p.setOpacity(isEnabled() ? 1.0 : 0.45);
        const QRectF shape = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
        if (m_prominent)
            paintRoundedCard(p, shape, AppPalette::accent(), Qt::NoPen, 10);
        else
            paintRoundedCard(p, shape, AppPalette::surfaceMuted(),
                             QPen(AppPalette::color(AppPalette::Role::border, 0.85), 0.8), 10);
        // The ring lies inside the shape, 1 in from its edge with the radius down from 10 to 9,
        // because the shape already fills the widget and leaves no room outside.
        if (hasFocus()) {
            paintRoundedCard(p, shape.adjusted(1, 1, -1, -1), Qt::NoBrush,
                             QPen(AppPalette::color(AppPalette::Role::accent, 0.6), 1.5), 9);
        }
        p.setPen(m_prominent ? AppPalette::onAccent() : AppPalette::textPrimary());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_prominent;
};


// Installs the layout on the widget as it makes it, so whatever is added later becomes a child of
// that widget.
QVBoxLayout* column(QWidget* widget, int spacing, const QMargins& margins = {})
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

// The codes on offer, in no order the user sees: the selector gets them through
// sortedExportLocales, ordered by the shown language name.
const QStringList ExportView::exportLocales = {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de"),
                                               QStringLiteral("it"), QStringLiteral("es")};

QString ExportView::titleKey(ExportTarget target)
{
    return QStringLiteral("export.menu.") + toRaw(target);
}

// No target counts as the portfolio: nullopt gives export.preview_portfolio. handleToastAction
// depends on this when no target is selected.
QString ExportView::previewTitleKey(std::optional<ExportTarget> target)
{
    return QStringLiteral("export.preview_") + toRaw(target.value_or(ExportTarget::portfolio));
}

QStringList ExportView::sortedExportLocales()
{
    return sortedByExportLanguageDisplayName(exportLocales);
}

// Gives the note on characters without a font, or nullopt, which makes refresh hide the line.
// Nothing comes back when the warning is absent, nor when it is set but the store names no
// character.
std::optional<InterfaceText> ExportView::charactersWithoutFontNote(const AppStore& store)
{
    if (!store.pdfWarnings().contains(PdfWarning::charactersWithoutFont))
        return std::nullopt;
    // "U+18B00, U+18B01": the first few, then an ellipsis.
    constexpr int kShown = 8;
    QStringList names;
    // toUcs4 joins surrogate pairs, so a character above U+FFFF is named once by its own number
    // and not as two halves.
    for (const char32_t c : store.pdfCharactersWithoutFont().toUcs4()) {
        // Checked before appending: eight characters are listed in full, while a ninth is replaced
        // by the ellipsis and ends the loop.
        if (names.size() == kShown) {
            names.append(QStringLiteral("…"));
            break;
        }
        // At least four hex digits, padded with zeros: 0x41 becomes U+0041, while 0x18B00 keeps
        // its five. The digits come out in lower case, hence toUpper.
        names.append(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
    }
    if (names.isEmpty())
        return std::nullopt;
    return InterfaceText::fromKey(QStringLiteral("export.characters_without_font"), {names.join(QStringLiteral(", "))});
}

ExportView::ExportView(ExportViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_store(viewModel->store())
{
    setObjectName(QStringLiteral("screen.export"));
    // Takes ownership, so present can pass a freshly made view model and forget it. The pointer
    // must not be null: the initializer list has already read the store through it.
    viewModel->setParent(this);
    auto* root = column(this, 0);

    // The toolbar: back at the leading edge, the title centred.
    auto* toolbar = new QWidget(this);
    toolbar->setFixedHeight(kToolbarHeight);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(12, 0, 12, 0);
    m_back = new IconButton(QStringLiteral("chevron.left"), 17, 28, toolbar);
    m_back->setObjectName(QStringLiteral("export.back"));
    m_back->setSymbolRole(AppPalette::Role::accent);
    applyClickCursor(m_back);
    applyPressBounce(m_back);
    m_title = makeLabel(kitFont(17, QFont::DemiBold), AppPalette::Role::textPrimary, toolbar);
    m_title->setObjectName(QStringLiteral("export.title"));
    m_title->setAlignment(Qt::AlignCenter);
    // An empty square as wide as the back button. With the title stretching between the two, its
    // centred text sits in the middle of the bar.
    auto* balance = new QWidget(toolbar);
    balance->setFixedSize(28, 28);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    bar->addWidget(balance);
    root->addWidget(toolbar);

    m_scroll = makeTransparentScrollArea(this);
    // All three pages are built once and kept, and refresh switches among them. It can therefore
    // set the option controls even while another page shows.
    m_pages = new QStackedWidget;
    m_choicePage = new QWidget;
    m_optionsPage = new QWidget;
    m_cataloguePage = new QWidget;
    m_pages->addWidget(m_choicePage);
    m_pages->addWidget(m_optionsPage);
    m_pages->addWidget(m_cataloguePage);
    buildChoiceList(m_choicePage);
    buildOptions(m_optionsPage);

    // The catalogue card, alone at the top.
    auto* catalogueColumn = column(m_cataloguePage, 0, QMargins(16, 16, 16, 24));
    // The catalogue to-do card: radius 16, surface fill, hairline outline.
    auto* card = new CardFrame({AppPalette::Role::surface, 1.0, AppPalette::Role::border, 0.9, 16}, m_cataloguePage);
    card->setObjectName(QStringLiteral("export.catalogueTodo"));
    auto* cardColumn = column(card, 8, QMargins(14, 14, 14, 14));
    m_catalogueTitle = makeLabel(kitFont(17, QFont::DemiBold), AppPalette::Role::textPrimary, card);
    m_catalogueText = makeLabel(kitFont(13), AppPalette::Role::textSecondary, card);
    m_catalogueText->setWordWrap(true);
    cardColumn->addWidget(m_catalogueTitle);
    cardColumn->addWidget(m_catalogueText);
    catalogueColumn->addWidget(card);
    catalogueColumn->addStretch(1);

    m_scroll->setWidget(m_pages);
    m_pages->setAutoFillBackground(false);  // setWidget turned it on: the screen's background shows
    root->addWidget(m_scroll, 1);

    connect(m_back, &QAbstractButton::clicked, this, &ExportView::goBack);
    // Shown here: the options, the render state and its preview, the project's kind and
    // whether it has a project statement.
    for (auto changed : {&AppStore::exportOptionsChanged, &AppStore::isPdfRenderingChanged,
                         &AppStore::pdfPreviewDataChanged, &AppStore::pdfWarningsChanged, &AppStore::projectChanged,
                         &AppStore::uiLanguageChanged})
        connect(&m_store, changed, this, &ExportView::refresh);
    // This signal carries a section, so it cannot join the list above, whose entries must share
    // one type. The project statement matters here because its presence shows or hides the include
    // row.
    connect(&m_store, &AppStore::sectionChanged, this, [this](SaveSection section) {
        if (section == SaveSection::projectStatement)
            refresh();
    });
    connect(&m_store, &AppStore::uiLanguageChanged, this, &ExportView::retranslate);
    // Labels hold a fixed ink and have to be given it again, while the painted pieces read their
    // colours at each paint and need just the update. A label not named here becomes primary, so a
    // new secondary or warning label must be added to these tests.
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, [this] {
        for (QLabel* label : findChildren<QLabel*>()) {
            const bool secondary = label == m_catalogueText || label == m_formatGroupTitle
                                   || label == m_portfolioGroupTitle;
            setInk(label, label == m_charactersWithoutFont ? AppPalette::Role::warning
                          : secondary                      ? AppPalette::Role::textSecondary
                                                           : AppPalette::Role::textPrimary);
        }
        applySlimScrollBars(m_scroll);
        update();
    }, Qt::QueuedConnection);  // after the window's restyling, which puts back the palettes it saw

    AppToastHost::attach(this, m_store, [this](ToastAction action) { handleToastAction(action); });
    // Last, because both calls reach into widgets of the toolbar and the pages, which have to
    // exist by now.
    retranslate();
    refresh();
}

void ExportView::buildChoiceList(QWidget* page)
{
    auto* layout = column(page, 8, QMargins(16, 16, 16, 24));
    // This stretch and the one at the end share the free height, which keeps the list in the
    // middle of the page.
    layout->addStretch(1);
    for (ExportTarget target : allCases<ExportTarget>()) {
        auto* row = new ChoiceRow(target == ExportTarget::portfolio, page);
        row->setObjectName(QStringLiteral("export.target.") + toRaw(target));
        connect(row, &QAbstractButton::clicked, this, [this, target] { selectTarget(target); });
        layout->addWidget(row, 0, Qt::AlignHCenter);
        // Kept in allCases order, since retranslate finds a row's title by its index.
        m_choiceRows.append(row);
        if (target == ExportTarget::portfolio)
            layout->addSpacing(12);
    }
    layout->addStretch(1);
}

void ExportView::buildOptions(QWidget* page)
{
    auto* layout = column(page, 12, QMargins(16, 16, 16, 24));

    // A group: its caption over its box, 8 apart.
    const auto group = [page](QLabel*& title, GroupBox*& box) {
        // The title and the box are references to the caller's pointers, so one call fills both;
        // the returned holder is what goes into the page, and hiding it hides caption and box
        // together.
        auto* holder = new QWidget(page);
        auto* stack = column(holder, 8);
        title = makeLabel(kitFont(11, QFont::DemiBold), AppPalette::Role::textSecondary, holder);
        title->setContentsMargins(12, 0, 12, 0);
        box = new GroupBox(holder);
        stack->addWidget(title);
        stack->addWidget(box);
        return holder;
    };
    // A labelled option row: the title, at least 8 of space, the control.
    const auto optionRow = [](QWidget* parent, QLabel*& title, QWidget* control) {
        auto* row = new QWidget(parent);
        row->setMinimumHeight(44);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        title = makeLabel(kitFont(15), AppPalette::Role::textPrimary, row);
        line->addWidget(title);
        line->addSpacing(8);
        line->addStretch(1);
        // The control arrives without a parent and is adopted by the row here, so it is deleted
        // with the page.
        control->setParent(row);
        line->addWidget(control);
        return row;
    };

    GroupBox* formatBox = nullptr;
    layout->addWidget(group(m_formatGroupTitle, formatBox));
    m_formatGroupTitle->setObjectName(QStringLiteral("export.group.format"));
    m_format = new PopoverValueSelector;
    m_format->setObjectName(QStringLiteral("export.format"));
    // The raw strings serve as the values. refresh selects with toRaw too, and the two must stay
    // in the same form for the stored format to be found among the options.
    m_format->setOptions({QVariant::fromValue(toRaw(PdfFormat::a4)), QVariant::fromValue(toRaw(PdfFormat::letter))});
    m_format->setDisplayName([this](const QVariant& v) { return text(QStringLiteral("menu.format.") + v.toString()); });
    m_format->setOptionIdentifier([](const QVariant& v) { return QStringLiteral("export.format.option.") + v.toString(); });
    m_language = new ExportLanguagePopoverSelector;
    m_language->setObjectName(QStringLiteral("export.language"));
    m_language->setContentFit(false);
    m_language->setMinimumWidth(150);
    m_language->setCodes(sortedExportLocales());
    m_language->setDisplayName([](const QVariant& v) { return exportLanguageDisplayName(v.toString()); });
    formatBox->add(optionRow(formatBox, m_formatRowTitle, m_format));
    formatBox->add(new Divider(formatBox));
    formatBox->add(optionRow(formatBox, m_languageRowTitle, m_language));
    connect(m_format, &PopoverValueSelector::selectionChosen, this, [this](const QVariant& v) {
        // A string that names no format is dropped and leaves the stored format alone.
        if (const auto format = fromRaw<PdfFormat>(v.toString()))
            m_viewModel->setFormat(*format);
    });
    connect(m_language, &PopoverValueSelector::selectionChosen, this,
            [this](const QVariant& v) { m_viewModel->setExportLocale(v.toString()); });

    GroupBox* portfolioBox = nullptr;
    // The holder is kept as a member because refresh hides the whole group when the target is not
    // the portfolio.
    m_portfolioGroup = group(m_portfolioGroupTitle, portfolioBox);
    m_portfolioGroupTitle->setObjectName(QStringLiteral("export.group.portfolio"));
    layout->addWidget(m_portfolioGroup);
    const auto switchRow = [&](const QString& name) {
        auto* row = new SwitchRow(portfolioBox);
        row->setObjectName(name);
        return row;
    };
    m_includeStatement = switchRow(QStringLiteral("export.include.statement"));
    // Kept as a member, unlike the other dividers, since it is hidden along with the project
    // statement row. Otherwise two dividers would meet between the statement and the biography.
    m_projectStatementDivider = new Divider(portfolioBox);
    m_includeProjectStatement = new CheckRow(portfolioBox);
    m_includeProjectStatement->setObjectName(QStringLiteral("export.include.projectStatement"));
    m_includeBio = switchRow(QStringLiteral("export.include.bio"));
    m_includeCV = switchRow(QStringLiteral("export.include.cv"));
    m_includeTableOfContents = switchRow(QStringLiteral("export.include.tableOfContents"));
    portfolioBox->add(m_includeStatement);
    portfolioBox->add(m_projectStatementDivider);
    portfolioBox->add(m_includeProjectStatement);
    // The divider goes in before its row, so the box does not end in one.
    for (QAbstractButton* row : {m_includeBio, m_includeCV, m_includeTableOfContents}) {
        portfolioBox->add(new Divider(portfolioBox));
        portfolioBox->add(row);
    }
    // Each press writes the opposite of the stored value; refresh shows the store's.
    connect(m_includeStatement, &QAbstractButton::clicked, this,
            [this] { m_viewModel->setIncludeStatement(!m_store.exportOptions().includeStatement); });
    connect(m_includeProjectStatement, &QAbstractButton::clicked, this,
            [this] { m_viewModel->setIncludeProjectStatement(!m_store.exportOptions().includeProjectStatement); });
    connect(m_includeBio, &QAbstractButton::clicked, this,
            [this] { m_viewModel->setIncludeBiography(!m_store.exportOptions().includeBiography); });
    connect(m_includeCV, &QAbstractButton::clicked, this,
            [this] { m_viewModel->setIncludeCV(!m_store.exportOptions().includeCV); });
    connect(m_includeTableOfContents, &QAbstractButton::clicked, this, [this] {
        // The options are copied, changed in one field and written back whole, so the other
        // choices stay as they are. This goes to the store itself, not through the view model like
        // the rows above.
        ExportOptions options = m_store.exportOptions();
        options.includeTableOfContents = !options.includeTableOfContents;
        m_store.setExportOptions(options);
    });

    // The characters of the last render that no installed font has, over the actions.
    m_charactersWithoutFont = makeLabel(kitFont(13), AppPalette::Role::warning, page);
    m_charactersWithoutFont->setObjectName(QStringLiteral("export.charactersWithoutFont"));
    m_charactersWithoutFont->setWordWrap(true);
    m_charactersWithoutFont->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(m_charactersWithoutFont);

    auto* actions = new QWidget(page);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    auto* preview = new ActionButton(false, actions);
    preview->setObjectName(QStringLiteral("export.preview"));
    auto* save = new ActionButton(true, actions);
    save->setObjectName(QStringLiteral("export.save"));
    // Save takes the width left over, while Preview keeps the width of its title.
    save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    actionRow->addWidget(preview);
    actionRow->addWidget(save, 1);
    m_previewButton = preview;
    m_saveButton = save;
    layout->addWidget(actions);
    layout->addStretch(1);
    // The target is read at the click, not captured when the page is built, as this one page
    // serves all four targets. Without a target the press does nothing.
    connect(preview, &QAbstractButton::clicked, this, [this] {
        if (m_selectedTarget)
            showPreview(*m_selectedTarget);
    });
    connect(save, &QAbstractButton::clicked, this, [this] {
        if (m_selectedTarget)
            startSave(*m_selectedTarget);
    });
}

QString ExportView::text(const QString& key) const
{
    return uiText(m_store, key);
}

// Sets the texts that depend on the language alone, then leaves to refresh those that depend on
// state too: the toolbar title, the font note and the overlay's title. The static casts hold only
// while buildChoiceList and buildOptions create exactly these classes.
void ExportView::retranslate()
{
    for (int i = 0; i < m_choiceRows.size(); ++i)
        static_cast<ChoiceRow*>(m_choiceRows[i])->setTitle(text(titleKey(allCases<ExportTarget>().at(i))));
    m_back->setAccessibleName(text(QStringLiteral("wizard.back")));
    m_formatGroupTitle->setText(text(QStringLiteral("menu.format")));
    m_formatRowTitle->setText(text(QStringLiteral("menu.format")));
    m_languageRowTitle->setText(text(QStringLiteral("menu.export_language")));
    // Read back from the row titles, so it must follow the setText calls above.
    m_format->setAccessibleName(m_formatRowTitle->text());
    m_language->setAccessibleName(m_languageRowTitle->text());
    m_portfolioGroupTitle->setText(text(QStringLiteral("export.portfolio_options")));
    static_cast<SwitchRow*>(m_includeStatement)->setTitle(text(QStringLiteral("export.include_statement")));
    static_cast<CheckRow*>(m_includeProjectStatement)->setTitle(text(QStringLiteral("export.include_project_statement")));
    static_cast<SwitchRow*>(m_includeBio)->setTitle(text(QStringLiteral("export.include_bio")));
    static_cast<SwitchRow*>(m_includeCV)->setTitle(text(QStringLiteral("export.include_cv")));
    static_cast<SwitchRow*>(m_includeTableOfContents)->setTitle(text(QStringLiteral("menu.pages.table_of_contents")));
    static_cast<ActionButton*>(m_previewButton)->setTitle(text(QStringLiteral("menu.preview")));
    static_cast<ActionButton*>(m_saveButton)->setTitle(text(QStringLiteral("export.save_pdf")));
    m_catalogueTitle->setText(text(QStringLiteral("export.todo_title")));
    m_catalogueText->setText(text(QStringLiteral("export.pro_catalogue_todo")));
    refresh();
}

bool ExportView::isPreviewShown() const
{
    return m_previewOverlay != nullptr;
}

PdfPreviewOverlay* ExportView::previewOverlay() const
{
    return m_previewOverlay;
}

bool ExportView::isCatalogueProject() const
{
    return m_store.project().kind == ProjectKind::catalogue;
}

// Brings the screen in line with the store and the selected target. It writes nothing to the
// store, so it may run at any signal; when several arrive for one change, the extra runs come to
// the same result.
void ExportView::refresh()
{
    const ExportOptions& options = m_store.exportOptions();
    // A catalogue project wins over a target chosen earlier: with cv selected it still gets the
    // catalogue card.
    QWidget* page = isCatalogueProject() ? m_cataloguePage : m_selectedTarget ? m_optionsPage : m_choicePage;
    if (m_pages->currentWidget() != page)
        m_pages->setCurrentWidget(page);
    m_title->setText(text(m_selectedTarget ? titleKey(*m_selectedTarget) : QStringLiteral("menu.export_pdf")));
    m_title->setAccessibleName(m_title->text());

    m_format->setSelection(QVariant::fromValue(toRaw(options.format)));
    m_language->setSelection(QVariant::fromValue(options.exportLocale));
    // An empty optional differs from every target, so the group is hidden when nothing is selected
    // as well.
    m_portfolioGroup->setVisible(m_selectedTarget == ExportTarget::portfolio);
    // setChecked does not emit clicked, which is what the handlers listen to, so showing the
    // stored values does not write them back.
    m_includeStatement->setChecked(options.includeStatement);
    m_includeProjectStatement->setChecked(options.includeProjectStatement);
    m_includeBio->setChecked(options.includeBiography);
    m_includeCV->setChecked(options.includeCV);
    m_includeTableOfContents->setChecked(options.includeTableOfContents);
    // Without any text there is nothing to include, so the row and its divider go. Visibility is
    // all that changes: includeProjectStatement keeps its stored value while the row is hidden.
    const bool hasProjectStatement = ArtworkValidationPolicy{}.textStats(m_store.snapshot().projectStatement).characters > 0;
    m_projectStatementDivider->setVisible(hasProjectStatement);
    m_includeProjectStatement->setVisible(hasProjectStatement);
    const std::optional<InterfaceText> note = charactersWithoutFontNote(m_store);
    m_charactersWithoutFont->setText(note ? note->in(m_store.currentUILanguage()) : QString());
    m_charactersWithoutFont->setVisible(note.has_value());
    const bool rendering = m_store.isPdfRendering();
    // Both buttons wait for a render in progress. The state is the store's, not this view's, so it
    // also holds when the view opens during one.
    m_previewButton->setEnabled(!rendering);
    m_saveButton->setEnabled(!rendering);

    // The title comes from the remembered key, so a change of language reaches an open preview
    // too. Render state and data arrive here as the store announces them.
    if (m_previewOverlay) {
        m_previewOverlay->setTitle(text(m_previewTitleKey));
        m_previewOverlay->setRendering(m_store.isPdfRendering());
        m_previewOverlay->setPdfData(m_store.pdfPreviewData());
    }
}

// Back goes one level at a time: from a target's options to the choice list, and from there out of
// the screen. The view does not close itself; whoever handles dismissRequested does, as present
// arranges.
void ExportView::goBack()
{
    if (m_selectedTarget) {
        m_selectedTarget.reset();
        refresh();
        return;
    }
    Q_EMIT dismissRequested();
}

void ExportView::selectTarget(ExportTarget target)
{
    m_selectedTarget = target;
    refresh();
}

void ExportView::showPreview(ExportTarget target)
{
    // Set first, since showPreviewOverlay ends in refresh, which reads it.
    m_previewTitleKey = previewTitleKey(target);
    // Emptied before the overlay appears, or it would open on the PDF of an earlier target until
    // the new one is ready.
    m_store.clearPdfPreview();
    showPreviewOverlay();
    // No result returns here: it reaches the overlay through the store's signals and refresh. The
    // portfolio has a render of its own; the other three are told apart by their section.
    switch (target) {
    case ExportTarget::portfolio: m_store.renders().startPortfolioRender(); break;
    case ExportTarget::cv: m_store.renders().startDocumentPreviewRender(SaveSection::cv); break;
    case ExportTarget::statement: m_store.renders().startDocumentPreviewRender(SaveSection::statement); break;
    case ExportTarget::bio: m_store.renders().startDocumentPreviewRender(SaveSection::bio); break;
    }
}

// Creates the overlay if none is open and otherwise reuses it, so a second preview or a toast
// action brings the same one to the front.
void ExportView::showPreviewOverlay()
{
    if (!m_previewOverlay) {
        auto* overlay = new PdfPreviewOverlay(m_store, this);
        overlay->setObjectName(QStringLiteral("export.previewOverlay"));
        // No layout manages the overlay: this geometry makes it cover the whole view, and
        // resizeEvent keeps it so.
        overlay->setGeometry(rect());
        connect(overlay, &PdfPreviewOverlay::closeRequested, this, &ExportView::closePreview);
        m_previewOverlay = overlay;
        overlay->show();
    }
    m_previewOverlay->raise();
    refresh();
}

// The overlay's own closeRequested leads here, so it must outlast that signal, hence deleteLater.
// The pointer is cleared at once: refresh no longer touches the closing overlay, and the next
// preview makes a new one.
void ExportView::closePreview()
{
    if (m_previewOverlay)
        m_previewOverlay->deleteLater();
    m_previewOverlay = nullptr;
}

void ExportView::startSave(ExportTarget target)
{
    // One save at a time: none while one renders or its dialog is open.
    if (m_isSaving || FileSavePanel::hasActiveSession())
        return;
    // Raised before the export starts and lowered in the continuation, so a second press in
    // between does nothing.
    m_isSaving = true;
    Task<ExportFilePayload> task;
    switch (target) {
    case ExportTarget::portfolio: task = m_viewModel->exportPortfolio(); break;
    case ExportTarget::cv: task = m_viewModel->exportCV(); break;
    case ExportTarget::statement: task = m_viewModel->exportStatement(); break;
    case ExportTarget::bio: task = m_viewModel->exportBiography(); break;
    }
    // The store outlives the screen: a save that ends after the screen closed still offers its file.
    QPointer<ExportView> self(this);
    AppStore* store = &m_store;
    // The continuation is tied to the store, not the view. If the view is gone, self is null and
    // just the flag is skipped; if it is still there, the flag falls after the offer, so the guard
    // holds until the offer has been made.
    task.then(store, [self, store](const ExportFilePayload& payload) {
        offerExportForSaving(*store, payload);
        if (self)
            self->m_isSaving = false;
    });
}

// Starts no render and clears nothing: the overlay shows whatever preview the store holds, titled
// for the selected target, or for the portfolio when none is selected.
void ExportView::handleToastAction(ToastAction action)
{
    if (action != ToastAction::openExportView)
        return;
    m_previewTitleKey = previewTitleKey(m_selectedTarget);
    showPreviewOverlay();
}

void ExportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // No earlier preview shows in this screen's overlay.
    m_store.clearPdfPreview();
}

void ExportView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_previewOverlay)
        m_previewOverlay->setGeometry(rect());
}

void ExportView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on every side, so the border 1 wide lies within the widget.
    paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::background(),
                     QPen(AppPalette::cardBorder(), 1), 14);
    // The last row of the toolbar's 52, at y = 51. The toolbar has no fill of its own, so what the
    // view paints here shows through it.
    p.fillRect(QRect(0, kToolbarHeight - 1, width(), 1), hairline(0.85, 0.95));
}

// Opens the screen over the anchor's window and returns it. The view is made without a parent and
// handed to the overlay helper, which gives back the function that closes it.
ExportView* ExportView::present(AppStore& store, QWidget* anchor)
{
    auto* view = new ExportView(new ExportViewModel(store));
    const std::function<void()> dismiss =
        presentInWindowOverlay(anchor, view, 80, &ExportView::placement, {});
    // The view is also the context of this connection, so the stored function goes with it.
    // Without the connection, Back on the choice list would do nothing.
    connect(view, &ExportView::dismissRequested, view, [dismiss] { dismiss(); });
    return view;
}

// Centres the view, at most 560 by 680, with at least 16 free on each side. An area of 1000 by 600
// gives 560 by 568 at (220, 16); one of 400 by 900 gives 368 by 680 at (16, 110).
QRect ExportView::placement(const QSize& offered)
{
    const int width = std::min(560, offered.width() - 32);
    const int height = std::min(680, offered.height() - 32);
    return {(offered.width() - width) / 2, (offered.height() - height) / 2, width, height};
}

}  // namespace quorvane
