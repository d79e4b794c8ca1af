/*
 * Lets the user choose the format, language, pages and section titles of a portfolio PDF, shows a
 * live preview of it and starts the export. Controls don't keep the choice themselves: they write
 * it to the store, whose change signals queue one refresh() that copies the store's state back
 * into the widgets. The same refresh compares a signature of the render inputs with the last one
 * and starts a new preview render when they differ. A render finishes asynchronously, so its
 * result is used only if its run number and signature are still current. Widgets must be built
 * before texts are set or state is refreshed.
 */
#include "ui/portfolio/PortfolioExportSheetView.h"

#include "model/SnapshotSections.h"
#include "pdf/PdfStrings.h"
#include "pdf/canvas/PdfReader.h"
#include "store/AppStore.h"
#include "model/TextStats.h"
#include "store/RenderService.h"
#include "ui/export/ExportView.h"
#include "ui/cv/CVSections.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/Delay.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PanelPieces.h"
#include "ui/kit/PdfPreviewView.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/PressFeedback.h"
#include "ui/portfolio/SectionTitles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The time between the click on Save PDF and the host's callback, during which the button shows
// its spinner.
constexpr int kExportDelayMs = 120;
constexpr int kExportButtonWidth = 220;

using Page = PortfolioExportSelectablePage;

// The section whose page `page` is, when its title can be shown and edited.
const SnapshotSectionDescriptor* titledSection(Page page)
{
    // Null both for a page with no descriptor and for one whose descriptor has no title flag.
    // buildPagesSection() gives such a page no title sub-row, and the title methods further down
    // use the same test before they touch the flag.
    const SnapshotSectionDescriptor* section = describe(page);
    return section && section->showTitleFlag ? section : nullptr;
}

QLabel* caption(QWidget* parent)
{
    return makeTextLabel(kitFont(14, QFont::DemiBold), AppPalette::Role::textSecondary, parent);
}

// The edit-title link: the effective title and a pencil, in the accent colour. A title
// longer than the link's width goes on over further lines, right-aligned.
class TitleLinkButton final : public QAbstractButton {
public:
    explicit TitleLinkButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFont(kitFont(13, QFont::DemiBold));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        applyClickCursor(this);
    }
    QSize sizeHint() const override
    {
        // The width adds 2 spare pixels to the measured text, then the gap, the icon and a margin
        // of 2. A title 100 wide asks for 121; lay() takes 19 of that for the pencil side and
        // leaves 102, so rounding in the font metrics doesn't push a one-line title onto a second
        // line.
        return {QFontMetrics(font()).horizontalAdvance(text()) + 2 + kTextGap + kIconSize + 2, kLineHeight};
    }
    QSize minimumSizeHint() const override { return {40, kLineHeight}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QTextLayout layout;
        // Adds 6 pixels of air to the laid-out text but keeps the one-line height as the floor:
        // text 16 high gives 22, raised to 24, while two such lines give 38.
        return std::max(kLineHeight, lay(layout, width) + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            p.setOpacity(0.55);
        const QColor ink = AppPalette::accent();
        QTextLayout layout;
        // The same lay() that answered heightForWidth() breaks the lines here, so what is painted
        // has the height that was asked for.
        const int textHeight = lay(layout, width());
        p.setPen(ink);
        layout.draw(&p, QPointF(0, (height() - textHeight) / 2.0));
        p.drawPixmap(QPointF(width() - kIconSize - 2, (height() - kIconSize) / 2.0),
                     tintedIcon(QStringLiteral("pencil"), ink, kIconSize, devicePixelRatioF()));
        if (hasFocus()) {
            paintRoundedCard(p, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), Qt::NoBrush,
                             QPen(AppPalette::color(AppPalette::Role::accent, 0.6), 1.5), 4);
        }
    }

private:
    static constexpr int kIconSize = 11;
    static constexpr int kTextGap = 6;
    static constexpr int kLineHeight = 24;

    // The title's lines at the link's `width`, right-aligned before the pencil; their height.
    int lay(QTextLayout& layout, int width) const
    {
        // At least 1, so a link squeezed narrower than its pencil still gives the text layout a
        // positive line width.
        const int textWidth = std::max(1, width - kIconSize - 2 - kTextGap);
        layout.setText(text());
        layout.setFont(font());
        QTextOption option(Qt::AlignRight);
        // Breaks between words where it can, but splits a single word wider than the line instead
        // of letting it run under the pencil.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal y = 0;
        // Lines may be created only between beginLayout() and endLayout(). The loop stacks them by
        // adding up their heights, and ends when createLine() returns an invalid line because the
        // text is used up.
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(textWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        // Rounded up, as widget heights are whole pixels and rounding down could cut the last
        // line.
        return qCeil(y);
    }
};

// A titled section's sub-row: the show-title switch and the edit-title link on one line when
// both fit whole, else the link on its own line under the switch.
class TitleRow final : public QWidget {
public:
    explicit TitleRow(QWidget* parent)
        : QWidget(parent), m_show(new SwitchRow(kitFont(13, QFont::DemiBold), this)), m_edit(new TitleLinkButton(this))
    {
        m_show->setCompact(true);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    SwitchRow* showSwitch() const { return m_show; }
    TitleLinkButton* editLink() const { return m_edit; }
    bool hasHeightForWidth() const override { return true; }
    // Measures with the routine that also places the parts, only without moving them, so the
    // height reported to the parent layout and the real arrangement can't drift apart.
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override
    {
        // This is the narrowest width that passes the one-line test in place(): without the indent
        // it leaves exactly the switch, the spacing and the link. The preferred form is therefore
        // the single line.
        const int width = kIndent + m_show->sizeHint().width() + kSpacing + m_edit->sizeHint().width();
        return {width, heightForWidth(width)};
    }
    // No minimum width, so the row can be made narrower than its parts; place() then moves the
    // link below the switch and wraps it.
    QSize minimumSizeHint() const override { return {0, kLineHeight}; }

protected:
    bool event(QEvent* event) override
    {
        // A title changed: the parts are placed again, and the sheet asks the new height.
        if (event->type() == QEvent::LayoutRequest) {
            // No QLayout manages the two children, so their own size changes arrive here as a
            // layout request. Placing them now matters because a new title may leave the row's
            // size as it was, and then no resize event would follow.
            updateGeometry();
            place(width(), true);
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    static constexpr int kIndent = 2;
    static constexpr int kSpacing = 12;
    static constexpr int kLineGap = 4;
    static constexpr int kLineHeight = 24;

    // Works out both arrangements and returns the row's height; the children move only when
    // `apply` is set. With a width of 300 the room is 298: a switch of 150 and a link of 130 need
    // 292 and share a line, while a link of 140 needs 302 and goes below.
    int place(int width, bool apply) const
    {
        const int room = std::max(1, width - kIndent);
        const QSize show = m_show->sizeHint();
        const int edit = m_edit->sizeHint().width();
        if (show.width() + kSpacing + edit <= room) {
            const int editHeight = m_edit->heightForWidth(edit);
            const int height = std::max(show.height(), editHeight);
            if (apply) {
                // The shorter of the two is centred against the taller. The link is placed from
                // the right edge, so the free space falls between the parts.
                m_show->setGeometry(kIndent, (height - show.height()) / 2, show.width(), show.height());
                m_edit->setGeometry(width - edit, (height - editHeight) / 2, edit, editHeight);
            }
            return height;
        }
        // Each part now has a line to itself and is cut to the room if its wish is larger. The
        // heights are asked again for those widths, since a narrowed title takes more lines. Two
        // parts of 24 give 24 + 4 + 24 = 52.
        const int showWidth = std::min(show.width(), room);
        const int showHeight = m_show->heightForWidth(showWidth);
        const int editWidth = std::min(edit, room);
        const int editHeight = m_edit->heightForWidth(editWidth);
        if (apply) {
            m_show->setGeometry(kIndent, 0, showWidth, showHeight);
            m_edit->setGeometry(width - editWidth, showHeight + kLineGap, editWidth, editHeight);
        }
        return showHeight + kLineGap + editHeight;
    }

    SwitchRow* m_show;
    TitleLinkButton* m_edit;
};

// A bordered square with a chevron (page navigation).
class NavButton final : public QAbstractButton {
public:
    NavButton(const QString& symbol, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol)
    {
        setFixedSize(36, 36);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.4);
        paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::secondaryButtonBackground(),
                         QPen(AppPalette::secondaryButtonBorder(), 1), 8);
        // The icon is 14 in a 36 square, so it starts 11 from each edge.
        p.drawPixmap(QPointF((width() - 14) / 2.0, (height() - 14) / 2.0),
                     tintedIcon(m_symbol, AppPalette::secondaryButtonText(), 14, devicePixelRatioF()));
        if (hasFocus()) {
            paintRoundedCard(p, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), Qt::NoBrush,
                             QPen(AppPalette::color(AppPalette::Role::accent, 0.6), 1.5), 7);
        }
    }

private:
    QString m_symbol;
};

// Save PDF: highlight fill, white label with a symbol, or a spinner while pending.
class ExportButton final : public QAbstractButton {
public:
    explicit ExportButton(QWidget* parent) : QAbstractButton(parent), m_spinner(new Spinner(14, AppPalette::Role::onHighlight, this))
    {
        setFont(kitFont(15, QFont::DemiBold));
        setFocusPolicy(Qt::TabFocus);
        // Set once from the font, with 11 pixels above and below the text line; the label's length
        // has no effect on it.
        setFixedHeight(QFontMetrics(font()).height() + 22);
        m_spinner->hide();
        applyPressBounce(this);
    }
    // Switches everything that marks a running export together: the spinner, the enabled state
    // that blocks further clicks, the cursor and the repaint. The sheet keeps its own flag
    // besides, and performExport(), its delayed callback and hideEvent() change the two together.
    void setPending(bool pending)
    {
        m_pending = pending;
        m_spinner->setVisible(pending);
        setEnabled(!pending);
        applyClickCursor(this, !pending);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_pending ? 0.7 : 1.0);
        paintRoundedCard(p, QRectF(rect()), AppPalette::highlight(), Qt::NoPen, 8);
        const QFontMetrics fm(font());
        const int textWidth = fm.horizontalAdvance(text());
        // Icon or spinner, gap and label are centred as one group. In a button 220 wide a label of
        // 80 makes a group of 100, so the symbol starts at 60 and the text at 80. The text keeps
        // its place when the spinner replaces the symbol.
        const int total = 14 + 6 + textWidth;
        const int x = (width() - total) / 2;
        // The spinner is a child widget that draws itself, so here it is only moved to where the
        // symbol would be. That place depends on the label's width, which changes with the
        // language.
        if (m_pending)
            m_spinner->move(x, (height() - 14) / 2);
        else
            p.drawPixmap(QPointF(x, (height() - 14) / 2.0), tintedIcon(QStringLiteral("doc.on.doc"),
                                                                       AppPalette::onHighlight(), 14,
                                                                       devicePixelRatioF()));
        p.setPen(AppPalette::onHighlight());
        p.setFont(font());
        p.drawText(QRect(x + 20, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus()) {
            paintRoundedCard(p, QRectF(rect()).adjusted(2, 2, -2, -2), Qt::NoBrush,
                             QPen(AppPalette::onHighlight(), 1.5), 6);
        }
    }

private:
    Spinner* m_spinner;
    bool m_pending = false;
};


class Filled final : public QWidget {
public:
    Filled(AppPalette::Role role, QWidget* parent) : QWidget(parent), m_role(role) {}

protected:
    // The colour is looked up at each paint, not stored, so the next repaint uses the current
    // appearance.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppPalette::color(m_role)); }

private:
    AppPalette::Role m_role;
};

}  // namespace

// Decides between options beside the preview and options above it, and how much room the options
// get along that axis. In the wide form 36% of the width is held between 340 and 400: 900 gives
// 324, raised to 340; 1000 gives 360; 1200 gives 432, cut to 400. In the stacked form a height of
// 560 gives 268.8, which is above the floor of 260.
PortfolioExportSheetView::BodyLayout PortfolioExportSheetView::bodyLayout(double width, double height)
{
    if (width >= kWideLayoutMinWidth)
        return {true, std::min(std::max(0.36 * width, 340.0), 400.0)};
    return {false, std::max(0.48 * height, 260.0)};
}

PortfolioExportSheetView::PortfolioExportSheetView(AppStore& store, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_store(store), m_callbacks(std::move(callbacks)), m_exportLanguages(defaultExportLanguages())
{
    setMinimumSize(760, 560);
    // Must come before the connections and the two calls at the end: retranslate() and refresh()
    // write to the widgets made here without checking that they exist.
    build();
    // The pages and their preview follow the content, the options and the titles.
    for (auto changed : {&AppStore::exportOptionsChanged, &AppStore::snapshotChanged, &AppStore::projectChanged,
                         &AppStore::labelOverridesChanged, &AppStore::isEditTitlesEnabledChanged,
                         &AppStore::uiLanguageChanged})
        connect(&store, changed, this, &PortfolioExportSheetView::scheduleRefresh);
    // This signal is also in the list above. Here the texts change at once and retranslate() ends
    // with a refresh of its own; the queued refresh that follows starts no second render as long
    // as the preview signature is the same.
    connect(&store, &AppStore::uiLanguageChanged, this, &PortfolioExportSheetView::retranslate);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works while the keyboard focus is on the sheet or on one of its descendants, so
    // it doesn't take the key from the rest of the window. The two arrow shortcuts below are set
    // up in the same way.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_callbacks.onClose)
            m_callbacks.onClose();
    });
    auto* left = new QShortcut(QKeySequence(Qt::Key_Left), this);
    left->setContext(Qt::WidgetWithChildrenShortcut);
    connect(left, &QShortcut::activated, this, [this] {
        // The arrow keys don't go through the buttons and their disabled state, so the handler
        // asks for itself whether there is a page to go to.
        if (canShowPreviousPage())
            showPreviousPreviewPage();
    });
    auto* right = new QShortcut(QKeySequence(Qt::Key_Right), this);
    right->setContext(Qt::WidgetWithChildrenShortcut);
    connect(right, &QShortcut::activated, this, [this] {
        if (canShowNextPage())
            showNextPreviewPage();
    });

    // The first preview render starts in this call, because retranslate() ends in refresh(). The
    // refresh() after it finds the signature already taken and leaves that render running.
    retranslate();
    refresh();
}

PortfolioExportSheetView::~PortfolioExportSheetView()
{
    ++m_runGeneration;  // a run still awaiting its render publishes nothing
}

QString PortfolioExportSheetView::text(const QString& key, const QVariantList& args) const
{
    return uiText(m_store, key, args);
}

QStringList PortfolioExportSheetView::exportLanguageOptions() const
{
    return sortedByExportLanguageDisplayName(m_exportLanguages);
}

// ---- Construction ------------------------------------------------------------------

void PortfolioExportSheetView::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 16, 24, 16);
    header->setSpacing(16);
    m_title = makeTextLabel(kitFont(28, QFont::DemiBold), AppPalette::Role::textPrimary, this);
    m_title->setObjectName(QStringLiteral("sheet.portfolioExport"));
    m_close = new KitButton(QString(), KitButton::Style::plain, this);
    m_close->setObjectName(QStringLiteral("portfolioExport.close"));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onClose)
            m_callbacks.onClose();
    });
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_close);
    root->addLayout(header);
    root->addWidget(new Hairline(Qt::Horizontal, AppPalette::Role::border, 0.8, this));

    // The direction given here is just a start: applyLayout() turns the same layout between side
    // by side and stacked at each resize.
    m_body = new QBoxLayout(QBoxLayout::LeftToRight);
    m_body->setSpacing(0);
    m_options = new QScrollArea(this);
    m_options->setObjectName(QStringLiteral("sheet.portfolioExport.options"));
    m_options->setWidgetResizable(true);
    m_options->setFrameShape(QFrame::NoFrame);
    m_options->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // buildOptions() returns a widget without a parent; the scroll area takes ownership of it
    // here.
    m_options->setWidget(buildOptions());
    m_options->viewport()->setAutoFillBackground(false);
    applySlimScrollBars(m_options);
    m_bodyDivider = new Hairline(Qt::Vertical, AppPalette::Role::border, 0.8, this);
    m_previewColumn = buildPreviewColumn();
    m_body->addWidget(m_options);
    m_body->addWidget(m_bodyDivider);
    // The stretch gives the preview whatever is left, while applyLayout() fixes the extent of the
    // options along the layout's direction.
    m_body->addWidget(m_previewColumn, 1);
    root->addLayout(m_body, 1);

    root->addWidget(new Hairline(Qt::Horizontal, AppPalette::Role::border, 0.8, this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 12, 24, 12);
    // The characters of the preview that no installed font has, beside Save PDF.
    m_charactersWithoutFont = makeTextLabel(kitFont(13), AppPalette::Role::warning, this, true);
    m_charactersWithoutFont->setObjectName(QStringLiteral("portfolioExport.charactersWithoutFont"));
    // Hidden until a render comes back with a note; renderPreview() sets its text and visibility
    // with each result it accepts.
    m_charactersWithoutFont->hide();
    footer->addWidget(m_charactersWithoutFont, 1);
    // Save PDF stays at the trailing end: the room is this space's while the note is hidden,
    // and the note's (the stretch) while it shows.
    footer->addStretch(0);
    footer->addSpacing(12);
    auto* exportButton = new ExportButton(this);
    exportButton->setObjectName(QStringLiteral("portfolioExport.export"));
    exportButton->setFixedWidth(kExportButtonWidth);
    // The button's constructor sets no click cursor; this first call does, along with the idle
    // state.
    exportButton->setPending(false);
    m_export = exportButton;
    connect(m_export, &QAbstractButton::clicked, this, &PortfolioExportSheetView::performExport);
    footer->addWidget(m_export);
    root->addLayout(footer);
}

QWidget* PortfolioExportSheetView::buildOptions()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);

    auto* formatGroup = new QVBoxLayout;
    formatGroup->setSpacing(10);
    m_formatCaption = caption(content);
    m_format = new SegmentedControl(content);
    // The order, A4 then Letter, is a convention shared by three more places: the handler below
    // reads index 1 as Letter, retranslate() gives the titles in this order and refresh() selects
    // by the same index. Change them together.
    m_format->setSegmentNames({QStringLiteral("export.format.option.a4"), QStringLiteral("export.format.option.letter")});
    connect(m_format, &SegmentedControl::chosen, this, [this](int index) {
        changeOptions([index](ExportOptions& o) { o.format = index == 1 ? PdfFormat::letter : PdfFormat::a4; });
    });
    formatGroup->addWidget(m_formatCaption);
    formatGroup->addWidget(m_format);
    column->addLayout(formatGroup);

    auto* languageGroup = new QVBoxLayout;
    languageGroup->setSpacing(10);
    m_languageCaption = caption(content);
    m_language = new ExportLanguagePopoverSelector(content);
    m_language->setObjectName(QStringLiteral("export.language"));
    m_language->setCodes(exportLanguageOptions());
    m_language->setDisplayName([](const QVariant& v) { return exportLanguageDisplayName(v.toString()); });
    m_language->setUppercaseLabel(true);
    m_language->setContentFit(false);
    m_language->setLabelRole(AppPalette::Role::textSecondary);
    applyClickCursor(m_language);
    connect(m_language, &PopoverValueSelector::selectionChosen, this, [this](const QVariant& v) {
        const QString code = v.toString();
        // The code is captured by value and goes to the store. The selector's shown value is set
        // again from the store by refresh().
        changeOptions([code](ExportOptions& o) { o.exportLocale = code; });
    });
    languageGroup->addWidget(m_languageCaption);
    languageGroup->addWidget(m_language);
    column->addLayout(languageGroup);

    column->addWidget(buildPagesSection(content));
    column->addStretch();
    return content;
}

QWidget* PortfolioExportSheetView::buildPagesSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_pagesCaption = caption(section);
    m_pagesCount = makeTextLabel(kitFont(13, QFont::Medium), AppPalette::Role::textSecondary, section, true);
    m_pagesCount->setObjectName(QStringLiteral("portfolioExport.pages.count"));
    m_pagesCount->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    header->addWidget(m_pagesCaption, 0, Qt::AlignBottom);
    header->addStretch();
    header->addWidget(m_pagesCount, 1, Qt::AlignBottom);
    column->addLayout(header);

    auto* bulk = new QHBoxLayout;
    bulk->setSpacing(14);
    const auto bulkButton = [&](const QString& name) {
        auto* button = new PlainTextButton(QString(), 13, QFont::DemiBold, section);
        button->setColorRole(AppPalette::Role::accent);
        button->setObjectName(name);
        bulk->addWidget(button);
        return button;
    };
    m_selectAll = bulkButton(QStringLiteral("portfolioExport.pages.selectAll"));
    m_deselectAll = bulkButton(QStringLiteral("portfolioExport.pages.deselectAll"));
    bulk->addStretch();
    connect(m_selectAll, &QAbstractButton::clicked, this, &PortfolioExportSheetView::selectAllPages);
    connect(m_deselectAll, &QAbstractButton::clicked, this, &PortfolioExportSheetView::deselectAllPages);
    column->addLayout(bulk);

    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    list->addWidget(new Hairline(Qt::Horizontal, AppPalette::Role::border, 0.7, section));
    const QList<Page> pages = allCases<Page>();
    for (int i = 0; i < pages.size(); ++i) {
        const Page page = pages[i];
        // The title fields of the row are filled only for a titled page. refresh() and
        // retranslate() test them before use, so a new loop over the rows has to do so too.
        PageRow row{page};
        auto* rowWidget = new QWidget(section);
        auto* rowColumn = new QVBoxLayout(rowWidget);
        rowColumn->setContentsMargins(0, 10, 0, 10);
        rowColumn->setSpacing(8);
        row.toggle = new SwitchRow(kitFont(15, QFont::DemiBold), rowWidget);
        row.toggle->setObjectName(QStringLiteral("portfolioExport.pages.") + toRaw(page));
        // clicked() comes from the user's action and isn't emitted by setChecked(). refresh() can
        // therefore set the switch from the store without writing the value back and starting a
        // loop.
        connect(row.toggle, &QAbstractButton::clicked, this,
                [this, page](bool on) { setPageIncluded(page, on); });
        rowColumn->addWidget(row.toggle);
        if (titledSection(page)) {
            auto* titleRow = new TitleRow(rowWidget);
            row.titleRow = titleRow;
            row.showTitle = titleRow->showSwitch();
            row.showTitle->setObjectName(QStringLiteral("portfolioExport.titles.") + toRaw(page)
                                         + QStringLiteral(".show"));
            connect(row.showTitle, &QAbstractButton::clicked, this,
                    [this, page](bool on) { setShowSectionTitle(page, on); });
            row.editTitle = titleRow->editLink();
            row.editTitle->setObjectName(QStringLiteral("portfolioExport.titles.") + toRaw(page)
                                         + QStringLiteral(".edit"));
            connect(row.editTitle, &QAbstractButton::clicked, this, [this, page] {
                // Used without a null check because this connection is made only inside the branch
                // where titledSection() found a section for the same page.
                requestTitleCustomization(titledSection(page)->section);
            });
            rowColumn->addWidget(row.titleRow);
        }
        list->addWidget(rowWidget);
        // The line after the last row gets the same 0.7 as the line above the first one; the lines
        // between rows get 0.55.
        list->addWidget(new Hairline(Qt::Horizontal, AppPalette::Role::border, i + 1 < pages.size() ? 0.55 : 0.7,
                                     section));
        m_rows.append(row);
    }
    column->addLayout(list);
    return section;
}

QWidget* PortfolioExportSheetView::buildPreviewColumn()
{
    auto* previewColumn = new Filled(AppPalette::Role::surface, this);
    auto* column = new QVBoxLayout(previewColumn);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    m_previewTitle = makeTextLabel(kitFont(18, QFont::DemiBold), AppPalette::Role::textPrimary, previewColumn);
    column->addWidget(m_previewTitle);

    // The preview box: muted fill, radius 4, border at 80%.
    auto* box = new RoundedCard(4, AppPalette::Role::surfaceMuted, AppPalette::Role::border, 0.8, previewColumn);
    auto* boxLayout = new QVBoxLayout(box);
    // One pixel of margin keeps the stacked pages off the box's border.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    m_previewStates = new QStackedWidget(box);
    boxLayout->addWidget(m_previewStates);

    m_loadingState = new QWidget(m_previewStates);
    m_loadingState->setObjectName(QStringLiteral("portfolioExport.preview.loading"));
    {
        auto* v = new QVBoxLayout(m_loadingState);
        v->setSpacing(12);
        v->addStretch();
        v->addWidget(new Spinner(28, AppPalette::Role::accent, m_loadingState), 0, Qt::AlignHCenter);
        m_loadingText = makeTextLabel(kitFont(15), AppPalette::Role::textSecondary, m_loadingState);
        m_loadingText->setAlignment(Qt::AlignCenter);
        v->addWidget(m_loadingText);
        v->addStretch();
    }
    m_errorState = new QWidget(m_previewStates);
    m_errorState->setObjectName(QStringLiteral("portfolioExport.preview.error"));
    {
        auto* v = new QVBoxLayout(m_errorState);
        v->setContentsMargins(24, 24, 24, 24);
        v->setSpacing(12);
        v->addStretch();
        auto* icon = new PlainLabel(m_errorState);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(tintedIcon(QStringLiteral("doc.text.magnifyingglass"), AppPalette::textSecondary(), 32,
                                   devicePixelRatioF()));
        // The pixmap has its colour baked in when it is made, so it must be made again when the
        // appearance changes. With the icon as the context object, the connection ends when the
        // icon is destroyed.
        connect(&AppPalette::instance(), &AppPalette::appearanceChanged, icon, [icon] {
            icon->setPixmap(tintedIcon(QStringLiteral("doc.text.magnifyingglass"), AppPalette::textSecondary(), 32,
                                       icon->devicePixelRatioF()));
        });
        v->addWidget(icon);
        m_errorText = makeTextLabel(kitFont(15), AppPalette::Role::textSecondary, m_errorState, true);
        m_errorText->setAlignment(Qt::AlignCenter);
        v->addWidget(m_errorText);
        auto* retry = new KitButton(QString(), KitButton::Style::bordered, m_errorState);
        retry->setObjectName(QStringLiteral("portfolioExport.preview.retry"));
        connect(retry, &QAbstractButton::clicked, this, &PortfolioExportSheetView::retryPreview);
        m_retry = retry;
        v->addWidget(retry, 0, Qt::AlignHCenter);
        v->addStretch();
    }
    auto* documentState = new QWidget(m_previewStates);
    documentState->setObjectName(QStringLiteral("portfolioExport.preview.document"));
    {
        auto* v = new QVBoxLayout(documentState);
        v->setContentsMargins(16, 16, 16, 16);
        PdfPreviewView::Options options;
        options.zoomOutFactor = 0.92;
        options.displayMode = PdfPreviewView::DisplayMode::singlePage;
        options.displayDirection = PdfPreviewView::Direction::horizontal;
        m_pdfView = new PdfPreviewView(options, documentState);
        v->addWidget(m_pdfView);
        // The page count reaches setPreviewPageCount() from two sides, from here and from the
        // reader in renderPreview(). An equal count is ignored there, so the second report does
        // nothing.
        connect(m_pdfView, &PdfPreviewView::pageCountChanged, this,
                [this](int count) { setPreviewPageCount(count); });
        connect(m_pdfView, &PdfPreviewView::currentPageIndexChanged, this, &PortfolioExportSheetView::viewReportedPage);
    }
    // The order matters: showPreviewState() finds the document state by its index, 2. A state
    // added before it would make that lookup return another widget.
    m_previewStates->addWidget(m_loadingState);
    m_previewStates->addWidget(m_errorState);
    m_previewStates->addWidget(documentState);
    column->addWidget(box, 1);

    auto* nav = new QHBoxLayout;
    nav->setSpacing(14);
    nav->addStretch();
    m_previous = new NavButton(QStringLiteral("chevron.left"), previewColumn);
    m_previous->setObjectName(QStringLiteral("portfolioExport.preview.previous"));
    m_pageCounter = makeTextLabel(kitFont(13, QFont::DemiBold), AppPalette::Role::textSecondary, previewColumn);
    m_pageCounter->setObjectName(QStringLiteral("portfolioExport.preview.pageCount"));
    m_pageCounter->setMinimumWidth(110);
    m_pageCounter->setAlignment(Qt::AlignCenter);
    m_next = new NavButton(QStringLiteral("chevron.right"), previewColumn);
    m_next->setObjectName(QStringLiteral("portfolioExport.preview.next"));
    connect(m_previous, &QAbstractButton::clicked, this, &PortfolioExportSheetView::showPreviousPreviewPage);
    connect(m_next, &QAbstractButton::clicked, this, &PortfolioExportSheetView::showNextPreviewPage);
    nav->addWidget(m_previous);
    nav->addWidget(m_pageCounter);
    nav->addWidget(m_next);
    nav->addStretch();
    column->addLayout(nav);
    return previewColumn;
}

// ---- Store changes -----------------------------------------------------------------

void PortfolioExportSheetView::scheduleRefresh()
{
    // Joins a burst of store signals into one refresh: the first queues it and the others return
    // here until refresh() clears the flag. Because the call is queued on this object, it is
    // dropped if the sheet is destroyed first.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

// Does the work at once, without waiting for the event loop. A refresh queued earlier still runs
// afterwards, and repeats the widget updates without a new render if the signature is unchanged.
void PortfolioExportSheetView::refreshNow()
{
    refresh();
}

// Every change this sheet makes to the export options passes through here: a copy is changed and
// handed back whole, so several fields changed in one call reach the store as one write. The
// widgets aren't touched; they follow when the store signals the change.
void PortfolioExportSheetView::changeOptions(const std::function<void(ExportOptions&)>& change)
{
    ExportOptions options = m_store.exportOptions();
    change(options);
    m_store.setExportOptions(options);
}

void PortfolioExportSheetView::retranslate()
{
    m_title->setText(text(QStringLiteral("export.menu.portfolio")));
    m_title->setAccessibleName(m_title->text());
    m_close->setText(text(QStringLiteral("common.close")));
    m_close->setAccessibleName(m_close->text());
    m_close->updateGeometry();
    m_formatCaption->setText(text(QStringLiteral("menu.format")).toUpper());
    m_format->setTitles({text(QStringLiteral("menu.format.a4")).toUpper(),
                         text(QStringLiteral("menu.format.letter")).toUpper()});
    m_format->setAccessibleName(text(QStringLiteral("menu.format")));
    m_languageCaption->setText(text(QStringLiteral("menu.export_language")).toUpper());
    m_language->setAccessibleName(text(QStringLiteral("menu.export_language")));
    m_pagesCaption->setText(text(QStringLiteral("menu.pages")).toUpper());
    // The cast holds because the bulkButton helper in buildPagesSection() creates both buttons as
    // this type.
    static_cast<PlainTextButton*>(m_selectAll)->setTitle(text(QStringLiteral("export.pages.select_all")));
    static_cast<PlainTextButton*>(m_deselectAll)->setTitle(text(QStringLiteral("export.pages.deselect_all")));
    m_previewTitle->setText(text(QStringLiteral("export.preview.title")));
    m_loadingText->setText(text(QStringLiteral("export.rendering_preview")));
    m_loadingState->setAccessibleName(m_loadingText->text());
    m_errorText->setText(text(QStringLiteral("export.preview.failed")));
    m_retry->setText(text(QStringLiteral("export.preview.retry")));
    m_retry->setAccessibleName(m_retry->text());
    m_retry->updateGeometry();
    m_previous->setAccessibleName(text(QStringLiteral("export.preview.previous_page")));
    m_previous->setToolTip(m_previous->accessibleName());
    m_next->setAccessibleName(text(QStringLiteral("export.preview.next_page")));
    m_next->setToolTip(m_next->accessibleName());
    m_export->setText(text(QStringLiteral("export.save_pdf")));
    m_export->setAccessibleName(m_export->text());
    for (const PageRow& row : m_rows) {
        row.toggle->setTitle(pageTitle(row.page));
        if (row.showTitle) {
            row.showTitle->setTitle(text(QStringLiteral("export.titles.show")));
            // Three switches share the title: each is named with its page.
            row.showTitle->setAccessibleName(row.showTitle->text() + QStringLiteral(" \u2013 ") + pageTitle(row.page));
        }
        if (row.editTitle)
            row.editTitle->setAccessibleName(text(QStringLiteral("menu.edit_titles")) + QStringLiteral(" \u2013 ")
                                             + pageTitle(row.page));
    }
    // Rewrites the texts that mix language and state, such as the page count, the status of each
    // page and the preview's page counter. These are set in refresh() and showPreviewState(), not
    // above.
    refresh();
}

void PortfolioExportSheetView::refresh()
{
    // Cleared before the work, so a store change signalled while this runs queues another refresh
    // and isn't lost.
    m_refreshQueued = false;
    const ExportOptions& options = m_store.exportOptions();
    m_format->setCurrentIndex(options.format == PdfFormat::letter ? 1 : 0);
    m_language->setSelection(options.exportLocale);

    const qsizetype selected = options.selectedPages().size();
    const qsizetype total = allCases<Page>().size();
    m_pagesCount->setText(text(QStringLiteral("export.pages.included_count"),
                               {QString::number(selected), QString::number(total)}));
    // Each bulk button is off when it would change nothing. With 3 of 5 pages chosen both are on;
    // with 0 only "select all" is, and with 5 only "deselect all".
    m_selectAll->setEnabled(selected < total);
    m_deselectAll->setEnabled(selected > 0);
    for (const PageRow& row : m_rows) {
        const bool on = options.includes(row.page);
        row.toggle->setChecked(on);
        row.toggle->setStatus(pageStatusText(row.page, on));
        if (!row.titleRow)
            continue;
        const SnapshotSectionDescriptor* section = describe(row.page);
        // A title can be edited only if its page is included and has something to print. The
        // page's own switch stays enabled in either case, and the title row goes on showing its
        // stored values while disabled.
        const bool enabled = on && section && hasExportableContent(section->section);
        row.titleRow->setEnabled(enabled);
        row.showTitle->setChecked(showSectionTitle(row.page));
        row.editTitle->setText(effectiveSectionTitle(row.page));
        row.editTitle->setAccessibleDescription(row.editTitle->text());
        // Tells the surrounding TitleRow that the link's wish has changed; the row then decides
        // again whether switch and link fit on one line.
        row.editTitle->updateGeometry();
        applyClickCursor(row.editTitle, enabled);
    }
    startPreviewIfStale();
    // Needed even when no render was started, since the page counter's text depends on the
    // interface language.
    showPreviewState();
}

// ---- Preview -----------------------------------------------------------------------

QString PortfolioExportSheetView::previewSignature() const
{
    // The retry number is part of the text so that a retry with unchanged inputs still counts as
    // stale: the ending goes from "|retry:0" to "|retry:1" and startPreviewIfStale() starts a run.
    return m_store.renders().portfolioPreviewInputSignature(m_store.exportOptions()) + QStringLiteral("|retry:")
           + QString::number(m_previewRetryToken);
}

void PortfolioExportSheetView::retryPreview()
{
    ++m_previewRetryToken;
    startPreviewIfStale();
    showPreviewState();
}

void PortfolioExportSheetView::startPreviewIfStale()
{
    const QString signature = previewSignature();
    // The signature stays after the run ends, whether it succeeded or failed. An ordinary refresh
    // therefore doesn't repeat a failed render; only changed inputs or retryPreview() do.
    if (m_taskSignature == signature)
        return;
    // A new task for the new signature; the running one is cancelled.
    m_taskSignature = signature;
    renderPreview(signature);
}

void PortfolioExportSheetView::renderPreview(const QString& signature)
{
    const ExportOptions options = m_store.exportOptions();
    // The number identifies this run. An earlier run isn't stopped by it, but its continuation
    // compares its own number with the current one and leaves without touching the sheet.
    const quint64 generation = ++m_runGeneration;
    ++m_runCount;

    // Set before the data is dropped and the count reset, because setPreviewPageCount() may call
    // showPreviewState() right away. With this flag up that call shows the loading state and
    // doesn't reach for the document.
    m_isPreviewRendering = true;
    m_previewFailed = false;
    m_previewData.reset();
    setPreviewPageCount(0);
    m_previewPageIndex = 0;
    m_requestedPreviewPageIndex = 0;

    RenderService* renders = &m_store.renders();
    renders
        ->cachedPdfRender(renders->portfolioRenderKey(options, true),
                          [renders, options] {
                              return renders->renderPortfolioPDF(options, true, QStringLiteral("export-sheet-preview"));
                          })
        .then(this, [this, generation, signature](const PdfRenderResult& result) {
            if (generation != m_runGeneration)
                return;  // cancelled
            // The run number can still match here when the store has changed but the queued
            // refresh hasn't run yet. Showing the result would flash an old document, so the
            // loading state stays until that refresh starts the next run.
            if (previewSignature() != signature)
                return;  // outdated: a newer run follows
            // The note below is worked out from the store, not from the result, so the result is
            // handed to the store first.
            m_store.showPreviewWarnings(result);
            const std::optional<InterfaceText> note = ExportView::charactersWithoutFontNote(m_store);
            m_charactersWithoutFont->setText(note ? note->in(m_store.currentUILanguage()) : QString());
            m_charactersWithoutFont->setVisible(note.has_value());
            int pages = 0;
            // Empty data, or data the reader can't open, counts as 0 pages and leads to the error
            // state with its retry button.
            if (!result.data.isEmpty()) {
                const PdfReader reader(result.data);
                pages = reader.isOpen() ? reader.pageCount() : 0;
            }
            if (pages > 0) {
                // Set while the rendering flag is still up, so the state shown from inside this
                // call is still the loading one. The data is stored next and the flag lowered
                // last; the showPreviewState() below then presents a complete document.
                setPreviewPageCount(pages);
                m_previewData = result.data;
                m_isPreviewRendering = false;
            } else {
                m_isPreviewRendering = false;
                m_previewFailed = true;
            }
            showPreviewState();
        });
    showPreviewState();
}

void PortfolioExportSheetView::setPreviewPageCount(qint64 count)
{
    // Also ends the circle that starts when presenting a document makes the viewer report its page
    // count: showPreviewState() leads to present(), the report comes back here, and an equal count
    // stops it.
    if (count == m_previewPageCount)
        return;
    m_previewPageCount = count;
    // Keeps the current page inside the new document: index 5 with 3 pages becomes 2, and with no
    // pages it becomes 0. The result is also stored as a request, so that the viewer moves to the
    // same page.
    const qint64 index = count > 0 ? std::min(count - 1, std::max<qint64>(m_previewPageIndex, 0)) : 0;
    m_previewPageIndex = index;
    m_requestedPreviewPageIndex = index;
    showPreviewState();
}

void PortfolioExportSheetView::viewReportedPage(int index)
{
    if (!m_previewData || m_isPreviewRendering || m_previewFailed)
        return;  // a report of a document no longer shown
    if (index == m_previewPageIndex)
        return;
    m_previewPageIndex = index;
    // The viewer has moved, so the request is finished. If it stayed, the next showPreviewState(),
    // for instance after a change of language, would send the viewer back to the page once asked
    // for.
    m_requestedPreviewPageIndex.reset();
    showPreviewState();
}

// Derives everything visible in the preview column from the fields, so it can be called after any
// change to them. Rendering goes before failure and failure before data; with none of the three it
// shows the loading state.
void PortfolioExportSheetView::showPreviewState()
{
    QWidget* state = m_isPreviewRendering ? m_loadingState
                     : m_previewFailed    ? m_errorState
                     : m_previewData      ? m_previewStates->widget(2)
                                          : m_loadingState;
    m_previewStates->setCurrentWidget(state);
    if (state == m_previewStates->widget(2)) {
        std::optional<int> requested;
        if (m_requestedPreviewPageIndex)
            requested = int(*m_requestedPreviewPageIndex);
        // The data is present here: the document state is picked only when m_previewData is set.
        // An empty request means that no page is asked for.
        m_pdfView->present(*m_previewData, requested);
    }
    // Indexes start at 0 and the counter at 1, so index 2 of 5 pages reads 3 and 5; without pages
    // both numbers are 0.
    const qint64 shownPage = m_previewPageCount > 0 ? m_previewPageIndex + 1 : 0;
    m_pageCounter->setText(text(QStringLiteral("export.preview.page_count"),
                                {QString::number(shownPage), QString::number(m_previewPageCount)}));
    m_pageCounter->setAccessibleName(m_pageCounter->text());
    m_previous->setEnabled(canShowPreviousPage());
    m_next->setEnabled(canShowNextPage());
    applyClickCursor(m_previous, m_previewPageIndex > 0);
    applyClickCursor(m_next, m_previewPageIndex < m_previewPageCount - 1);
}

// ---- Navigation --------------------------------------------------------------------

bool PortfolioExportSheetView::canShowPreviousPage() const
{
    // A running or failed render blocks both directions, so neither the buttons nor the arrow keys
    // can ask for a page of a document that isn't shown.
    return m_previewPageIndex > 0 && m_previewPageCount >= 2 && !m_isPreviewRendering && !m_previewFailed;
}

bool PortfolioExportSheetView::canShowNextPage() const
{
    // Index 2 of 3 pages is the last one, as 2 < 2 is false. Without pages the comparison is 0 <
    // -1, false as well.
    return m_previewPageIndex < m_previewPageCount - 1 && m_previewPageCount >= 2 && !m_isPreviewRendering
           && !m_previewFailed;
}

// Only records the wish and presents it; m_previewPageIndex and the counter change when the viewer
// reports the new page to viewReportedPage(). The clamp is skipped without pages because its upper
// bound would be -1, below the lower one, which std::clamp doesn't allow.
void PortfolioExportSheetView::requestPreviewPage(qint64 index)
{
    m_requestedPreviewPageIndex = m_previewPageCount > 0 ? std::clamp<qint64>(index, 0, m_previewPageCount - 1) : 0;
    showPreviewState();
}

void PortfolioExportSheetView::showPreviousPreviewPage()
{
    requestPreviewPage(m_previewPageIndex - 1);
}

void PortfolioExportSheetView::showNextPreviewPage()
{
    requestPreviewPage(m_previewPageIndex + 1);
}

// ---- Pages and titles --------------------------------------------------------------

void PortfolioExportSheetView::selectAllPages()
{
    // All flags change inside one changeOptions() call, so the store gets a single write instead
    // of one per page. deselectAllPages() works the same way.
    changeOptions([](ExportOptions& o) {
        for (Page page : allCases<Page>())
            o.includeFlag(page) = true;
    });
}

void PortfolioExportSheetView::deselectAllPages()
{
    changeOptions([](ExportOptions& o) {
        for (Page page : allCases<Page>())
            o.includeFlag(page) = false;
    });
}

void PortfolioExportSheetView::setPageIncluded(Page page, bool on)
{
    changeOptions([page, on](ExportOptions& o) { o.includeFlag(page) = on; });
}

QString PortfolioExportSheetView::pageTitle(Page page) const
{
    // There is no default label, so a compiler that checks enum switches can point out a page
    // added without a title. The return after the switch covers a value outside the enum.
    switch (page) {
    case Page::tableOfContents: return text(QStringLiteral("export.pages.table_of_contents"));
    case Page::projectStatement: return text(QStringLiteral("menu.pages.project_statement"));
    case Page::statement: return text(QStringLiteral("menu.pages.statement"));
    case Page::biography: return text(QStringLiteral("menu.pages.bio"));
    case Page::cv: return text(QStringLiteral("export.pages.cv"));
    }
    return QString();
}

bool PortfolioExportSheetView::hasExportableContent(SaveSection section) const
{
    // `text` here is a pointer to the snapshot's text member for this section and hides the method
    // text() inside the if. A section with such a member has content when its text counts at least
    // one character; of those without one, only the CV can have content.
    if (QString StudioSnapshot::*const text = describe(section).text)
        return ArtworkValidationPolicy{}.textStats(m_store.snapshot().*text).characters > 0;
    return section == SaveSection::cv && sectionHasContent(m_store.snapshot(), section);
}

QString PortfolioExportSheetView::pageStatusText(Page page, bool isIncluded) const
{
    const SnapshotSectionDescriptor* section = describe(page);
    // Emptiness wins over the switch: an empty section is reported as left out whether its page is
    // on or off. A page without a section skips this test and shows just its included or excluded
    // state.
    if (section && !hasExportableContent(section->section))
        return text(QStringLiteral("export.pages.empty_omitted"));
    return text(isIncluded ? QStringLiteral("export.pages.included") : QStringLiteral("export.pages.excluded"));
}

bool PortfolioExportSheetView::showSectionTitle(Page page) const
{
    const SnapshotSectionDescriptor* section = titledSection(page);
    return section && section->showsPortfolioTitle(m_store.exportOptions());
}

void PortfolioExportSheetView::setShowSectionTitle(Page page, bool show)
{
    // A page without an editable title is ignored. In the write, -> binds tighter than .*, so the
    // descriptor's member pointer is read first and then applied to the options. changeOptions()
    // runs the lambda before it returns.
    if (const SnapshotSectionDescriptor* section = titledSection(page))
        changeOptions([section, show](ExportOptions& o) { o.*section->showTitleFlag = show; });
}

QString PortfolioExportSheetView::effectiveSectionTitle(Page page) const
{
    const SnapshotSectionDescriptor* section = titledSection(page);
    if (!section)
        return pageTitle(page);
    // The title is looked up in the export language, with the user's label overrides for that
    // language, because it shows what the PDF will print. The fallback above, pageTitle(), is in
    // the interface language.
    const QString locale = m_store.exportOptions().exportLocale;
    const PdfStrings strings{locale, QStringLiteral("portfolio"),
                             m_store.effectiveLabelOverrides(QStringLiteral("portfolio"), locale)};
    return strings.text(QString::fromLatin1(section->portfolioTitleKey));
}

void PortfolioExportSheetView::requestTitleCustomization(SaveSection section)
{
    // Title editing is switched on before the host is called, so the host's handler already finds
    // it enabled.
    m_store.setIsEditTitlesEnabled(true);
    if (m_callbacks.onRequestTitleCustomization)
        m_callbacks.onRequestTitleCustomization(section);
}

void PortfolioExportSheetView::performExport()
{
    // Guards the wait between click and callback, so that one request can't start two exports.
    if (m_isExportActionPending)
        return;
    m_isExportActionPending = true;
    static_cast<ExportButton*>(m_export)->setPending(true);
    // Not cancelled with the sheet: the host removes the sheet in onExport itself.
    auto* delay = new Delay(qApp);
    // Everything the callback needs is captured now, since the sheet may be gone when it runs: the
    // host's function is copied, the sheet and the store are held by guarded pointers that turn
    // null on destruction, and the project's id is the one at the time of the click.
    delay->start(kExportDelayMs, [onExport = m_callbacks.onExport, delay, self = QPointer(this),
                                  store = QPointer(&m_store), projectID = m_store.project().id] {
        // Deleted later, not at once, because this code runs from the delay object's own callback.
        // Its parent is the application, so closing the sheet doesn't remove it.
        delay->deleteLater();
        // Another project opened meanwhile: the export asked for was of the one left.
        if (!store || store->project().id != projectID) {
            // The sheet is still there but the export is dropped, so its button has to become
            // usable again. After a real export nothing is reset here; hideEvent() does that when
            // the sheet goes away.
            if (self) {
                self->m_isExportActionPending = false;
                static_cast<ExportButton*>(self->m_export)->setPending(false);
            }
            return;
        }
        if (onExport)
            onExport();
    });
}

// ---- Layout and painting -----------------------------------------------------------

void PortfolioExportSheetView::applyLayout()
{
    // Fixing a width or height sets both its minimum and its maximum. Each branch therefore
    // releases the dimension the other one fixed before or while fixing its own; otherwise the
    // options would keep their old height or width after the layout turns.
    const BodyLayout layout = bodyLayout(width(), height());
    if (layout.wide) {
        m_body->setDirection(QBoxLayout::LeftToRight);
        m_options->setFixedWidth(int(layout.optionsExtent));
        m_options->setMinimumHeight(0);
        m_options->setMaximumHeight(QWIDGETSIZE_MAX);
        m_bodyDivider->setFixedSize(1, QWIDGETSIZE_MAX);
        // The call above also raised the minimum height to the largest possible value; lowering it
        // to 0 lets the line take just the height of the body.
        m_bodyDivider->setMinimumHeight(0);
        m_bodyDivider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        m_body->setDirection(QBoxLayout::TopToBottom);
        m_options->setMinimumWidth(0);
        m_options->setMaximumWidth(QWIDGETSIZE_MAX);
        m_options->setFixedHeight(int(layout.optionsExtent));
        m_bodyDivider->setMinimumSize(0, 1);
        m_bodyDivider->setMaximumSize(QWIDGETSIZE_MAX, 1);
        m_bodyDivider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

void PortfolioExportSheetView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void PortfolioExportSheetView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Brings the button back to idle, so a sheet that is hidden and shown again can export once
    // more. A delay already started isn't stopped by this and still calls the host.
    m_isExportActionPending = false;
    static_cast<ExportButton*>(m_export)->setPending(false);
}

void PortfolioExportSheetView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), AppPalette::background());
}

}  // namespace quorvane
