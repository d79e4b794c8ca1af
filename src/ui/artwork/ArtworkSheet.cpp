/*
 * Shows one artwork as a hero image above a summary of its texts, and lays an editing panel, a
 * full-screen image and a list of refused images over them. Tapping a summary row opens the panel,
 * whose inline editor sends changes to the host through callbacks; the host's newer artwork
 * returns through setArtwork, which hands it on to the hero, the summary and an open panel. The
 * sheet keeps its state in a few members, and refresh turns them into texts, visibility and,
 * through layoutLayers, geometry. The last part builds the wizard's steps and its configuration
 * from a payload.
 */
#include "ui/artwork/ArtworkSheet.h"

#include "store/AppStore.h"
#include "ui/artwork/ArtworkControls.h"
#include "ui/artwork/ArtworkFields.h"
#include "ui/artwork/ArtworkInlineEditor.h"
#include "ui/kit/AutosaveBadge.h"
#include "ui/kit/ElidedLinesLabel.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/Toast.h"
#include "ui/works/ArtworkThumbnailCache.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

using namespace artworkfields;

// ---- Hero preview --------------------------------------------------------------------------

ArtworkSheetHeroPreview::ArtworkSheetHeroPreview(AppStore& store, const Artwork& artwork, int maxPixel,
                                                 ContentMode contentMode, QColor backgroundColor,
                                                 QColor imageBackgroundColor, std::optional<QString> matchedID,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_thumb(new CoverThumbSource(store, maxPixel, this))
    , m_contentMode(contentMode)
    , m_background(backgroundColor)
    , m_imageBackground(imageBackgroundColor)
    , m_matchedID(std::move(matchedID))
{
    // The cover thumbnail through the shared cache: a key decoded once serves every later
    // opening, and only a new page thumbnail or image loads again.
    m_thumb->setArtwork(artwork);
    // paintEvent reads the source afresh, so a repaint is enough to show a new image. The empty
    // qOverload picks the update() without arguments.
    connect(m_thumb, &CoverThumbSource::changed, this, qOverload<>(&QWidget::update));
}

const QImage& ArtworkSheetHeroPreview::image() const
{
    return m_thumb->image();
}

void ArtworkSheetHeroPreview::setArtwork(const Artwork& artwork)
{
    m_thumb->setArtwork(artwork);
}

void ArtworkSheetHeroPreview::showEvent(QShowEvent*)
{
    // The source is switched on when the preview is first shown, so one that stays hidden never
    // activates it.
    m_thumb->setActive(true);
}

void ArtworkSheetHeroPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Fills the whole widget first, so areas the thumbnail leaves uncovered show the preview's own
    // background.
    p.fillRect(rect(), m_background);
    paintCoverThumb(p, QRectF(rect()), *m_thumb,
                    m_contentMode == ContentMode::fill ? ThumbContentMode::fill : ThumbContentMode::fit,
                    m_imageBackground);
}

// ---- Quick summary -------------------------------------------------------------------------

namespace {

// One row of the summary: a text drawn in at most `maxLines` lines (the last one elided).
class SummaryRow : public QAbstractButton {
public:
    SummaryRow(QFont font, int maxLines, int padding, QWidget* parent)
        : QAbstractButton(parent)
        , m_font(std::move(font))
        , m_maxLines(maxLines)
        , m_padding(padding)
    {
        // The row can be reached with Tab, but a click does not move the keyboard focus to it.
        setFocusPolicy(Qt::TabFocus);
        applyClickCursor(this);
        applyPressBounce(this, 0.96);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The number of lines depends on the width, so the layout must ask for the height at the
        // width it is about to give.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setRowText(const QString& text)
    {
        setText(text);
        setAccessibleName(text);
        // A new text can need more or fewer lines, so the layout has to ask for the height again;
        // a repaint alone would keep the old one.
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    // Two lines with a line spacing of 16 and a padding of 1 give 2 * 16 + 2 * 1 = 34.
    int heightForWidth(int width) const override { return lines(width).size() * lineHeight() + 2 * m_padding; }
    // The height is computed for the current width, or for 300 when the row has no width yet; the
    // 200 is a nominal width.
    QSize sizeHint() const override { return {200, heightForWidth(width() > 0 ? width() : 300)}; }
    // A minimum width of 0 lets the row shrink and elide its text instead of widening the sheet.
    QSize minimumSizeHint() const override { return {0, lineHeight() + 2 * m_padding}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(m_font);
        p.setPen(AppPalette::textPrimary());
        int y = m_padding;
        // Uses the same line breaking as heightForWidth, so the painted lines fit the height the
        // layout reserved.
        for (const QString& line : lines(width())) {
            p.drawText(QRect(0, y, width(), lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight();
        }
    }

private:
    int lineHeight() const { return QFontMetrics(m_font).lineSpacing(); }
    QStringList lines(int width) const { return elidedLines(text(), m_font, width, m_maxLines); }

    QFont m_font;
    int m_maxLines;
    int m_padding;
};

}  // namespace

ArtworkQuickSummaryList::ArtworkQuickSummaryList(AppStore& store, const Artwork& artwork, UnitSystem unit,
                                                 ArtworkLayoutMode layoutMode,
                                                 std::function<void(ArtworkQuickEditTarget)> onTapRow, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_artwork(artwork)
    , m_unit(unit)
    , m_layoutMode(layoutMode)
    , m_onTapRow(std::move(onTapRow))
{
    setObjectName(QStringLiteral("artwork.summary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    struct Spec {
        ArtworkQuickEditTarget target;
        int size;
        QFont::Weight weight;
        int lines;
        int padding;
    };
    // The order here is the order on the sheet. The last two numbers are the line limit and the
    // vertical padding: the long text takes at most three lines plus 2 * 3 pixels.
    const Spec specs[] = {{ArtworkQuickEditTarget::title, 15, QFont::DemiBold, 1, 2},
                          {ArtworkQuickEditTarget::medium, 13, QFont::Normal, 2, 1},
                          {ArtworkQuickEditTarget::dimensions, 14, QFont::Normal, 1, 1},
                          {ArtworkQuickEditTarget::year, 14, QFont::Normal, 1, 1},
                          {ArtworkQuickEditTarget::text, 14, QFont::Normal, 3, 3}};
    for (const Spec& spec : specs) {
        if (spec.target == ArtworkQuickEditTarget::text) {
            m_gap = new QWidget(this);
            m_gap->setFixedHeight(4);
            column->addWidget(m_gap);
        }
        auto* row = new SummaryRow(kitFont(spec.size, spec.weight), spec.lines, spec.padding, this);
        row->setObjectName(QStringLiteral("artwork.summary.") + toRaw(spec.target));
        // Copied because the table and the loop variable are gone by the time the row is clicked.
        const ArtworkQuickEditTarget target = spec.target;
        connect(row, &QAbstractButton::clicked, this, [this, target] {
            if (m_onTapRow)
                m_onTapRow(target);
        });
        m_rows.insert(spec.target, row);
        column->addWidget(row);
    }
    // Must follow the loop: refresh looks up every row in m_rows and uses it without a null check.
    refresh();
}

void ArtworkQuickSummaryList::setArtwork(const Artwork& artwork, UnitSystem unit, ArtworkLayoutMode layoutMode)
{
    m_artwork = artwork;
    m_unit = unit;
    m_layoutMode = layoutMode;
    refresh();
}

QString ArtworkQuickSummaryList::displayValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A text of spaces shows the dash too. The sheet also uses this function for the accessible
    // name of the hero.
    return trimmed.isEmpty() ? QStringLiteral("\u2014") : trimmed;
}

QString ArtworkQuickSummaryList::dimensionsText(const Artwork& artwork, UnitSystem unit)
{
    // Blank dimensions are left out along with their separator: "30", "" and "5" become "30 x 5"
    // followed by the unit. The unit is dropped when all of them are blank.
    QStringList parts;
    for (const QString& id : dimensionIDs()) {
        const QString part = value(artwork, id).trimmed();
        if (!part.isEmpty())
            parts.append(part);
    }
    if (parts.isEmpty())
        return QStringLiteral("\u2014");
    return parts.join(QStringLiteral(" x ")) + QLatin1Char(' ') + unitText(unit);
}

QAbstractButton* ArtworkQuickSummaryList::row(ArtworkQuickEditTarget target) const
{
    return m_rows.value(target);
}

void ArtworkQuickSummaryList::refresh()
{
    // Each row is named by its caption and its text, so two empty rows stay apart.
    auto set = [this](ArtworkQuickEditTarget target, const QString& captionKey, const QString& text) {
        // The cast holds because the constructor puts nothing but SummaryRow objects into m_rows.
        auto* row = static_cast<SummaryRow*>(m_rows.value(target));
        row->setRowText(text);
        // Has to come after setRowText, which sets the accessible name to the bare text.
        row->setAccessibleName(uiText(m_store, captionKey) + QStringLiteral(": ") + text);
    };
    // The dimensions share one row.
    for (const Field& f : fields()) {
        // Dimension fields are skipped here because each would overwrite the shared row, leaving
        // the last one in it. The others are read through the table's pointer to the Artwork
        // member.
        if (!f.dimension)
            set(f.group, QString::fromLatin1(f.captionKey), displayValue(m_artwork.*f.member));
    }
    set(ArtworkQuickEditTarget::dimensions, QStringLiteral("artwork.inspector.card.dimensions"),
        dimensionsText(m_artwork, m_unit));
    // The text is set above even while the row is hidden, so it is current as soon as the layout
    // mode shows it.
    m_rows.value(ArtworkQuickEditTarget::text)->setVisible(m_layoutMode == ArtworkLayoutMode::artworkText);
}

// ---- Side panel ----------------------------------------------------------------------------

ArtworkInlineSidePanel::ArtworkInlineSidePanel(AppStore& store, const Artwork& artwork, UnitSystem unit,
                                               ArtworkLayoutMode layoutMode, ArtworkQuickEditTarget target,
                                               Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_artwork(artwork)
    , m_unit(unit)
    , m_layoutMode(layoutMode)
    , m_target(target)
    , m_callbacks(std::move(callbacks))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("artwork.sidePanel"));
    setAutoFillBackground(false);
    m_column->setContentsMargins(16, 18, 16, 16);
    m_column->setSpacing(10);
    buildEditor();
}

void ArtworkInlineSidePanel::buildEditor()
{
    if (m_holder) {
        // Hidden at once because deleteLater takes effect later, in the event loop; until then the
        // old editor would stand in the column next to the new one.
        m_holder->hide();
        m_holder->deleteLater();
    }
    ArtworkInlineEditor::Config config;
    config.artwork = m_artwork;
    config.unit = m_unit;
    config.layoutMode = m_layoutMode;
    config.autofocus = false;
    config.layoutStyle = ArtworkInlineEditor::LayoutStyle::stacked;
    // Lets a rebuilt editor open with the field the user had just chosen. The editor state takes
    // up a forced field without reporting it, so building an editor does not ask for another
    // build.
    config.forcedInitialFieldID = m_activeFieldID;
    config.collapseRequestToken = m_collapseToken;
    // The callbacks hold a guarded pointer, which becomes null when the panel is destroyed, so a
    // late call does nothing.
    QPointer<ArtworkInlineSidePanel> self(this);
    config.onActiveFieldChange = [self](const std::optional<QString>& id) {
        if (!self)
            return;
        // Compared before m_activeFieldID is overwritten. Going from no field to title, or from
        // year to none, rebuilds; going from title to year keeps the editor and its focus.
        const bool rebuild = id.has_value() != self->m_activeFieldID.has_value();
        self->m_activeFieldID = id;
        if (self->m_callbacks.onActiveFieldChange)
            self->m_callbacks.onActiveFieldChange(id);
        // The scrolling and the centred editor are different views: a new editor, made
        // once the running event is over.
        if (rebuild)
            QMetaObject::invokeMethod(self, [self] {
                // buildEditor reads m_activeFieldID when it runs, so after several changes in one
                // event the last one decides which view is made.
                if (self)
                    self->buildEditor();
            }, Qt::QueuedConnection);
    };
    // The change travels as a function holding one id and one text, not as a whole artwork, so the
    // panel's own copy cannot overwrite the other fields.
    config.onChange = [self](const QString& id, const QString& text) {
        if (self && self->m_callbacks.onUpdateArtwork)
            self->m_callbacks.onUpdateArtwork([id, text](Artwork& a) { setValue(a, id, text); });
    };
    config.onCommitDimensions = [self] {
        if (self && self->m_callbacks.onFinalizeDimensions)
            self->m_callbacks.onFinalizeDimensions();
    };
    // Created without a parent; the layout it is added to below gives it one, so the holder's
    // deletion also covers the editor.
    m_editor = new ArtworkInlineEditor(m_store, config);
    // With no open field all groups may show, which can be taller than the panel, so they scroll.
    // An open field is placed between two stretches, which centre it vertically.
    if (!m_activeFieldID) {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Makes the scroll area, its viewport and its content transparent, so the background
        // painted by the panel shows through.
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_editor);
        // Takes the spare height, so a short set of fields stays at the top.
        layout->addStretch(1);
        scroll->setWidget(content);
        auto* holder = new QWidget(this);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 40);
        holderLayout->addWidget(scroll);
        m_holder = holder;
    } else {
        auto* holder = new QWidget(this);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        layout->addWidget(m_editor);
        layout->addStretch(1);
        m_holder = holder;
    }
    m_column->addWidget(m_holder);
    // The panel may already be visible, and a child added then does not appear at once by itself.
    m_holder->show();
}

void ArtworkInlineSidePanel::setArtwork(const Artwork& artwork)
{
    // Kept as well as passed on, because the next buildEditor starts from this copy.
    m_artwork = artwork;
    if (m_editor)
        m_editor->setArtwork(artwork);
}

void ArtworkInlineSidePanel::setCollapseEditorToken(int token)
{
    // Stored so that an editor built later starts with the current count.
    m_collapseToken = token;
    if (m_editor)
        m_editor->setCollapseRequestToken(token);
}

void ArtworkInlineSidePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The panel lies over the main column and does not fill itself automatically; without this the
    // summary would show through. The next line draws a one-pixel border on the left edge.
    p.fillRect(rect(), AppPalette::background());
    p.fillRect(QRect(0, 0, 1, height()), AppPalette::border());
}

// ---- Sheet ---------------------------------------------------------------------------------

namespace {

// Shared by the layer geometry, the separator line and the position of the refused-images card, so
// a new height needs changing here alone.
constexpr int kBarHeight = 52;

// A plain area that reacts like a button: the action runs on release, and moving the pointer
// outside before releasing cancels it.
class ClickArea : public QWidget {
public:
    ClickArea(std::function<void()> onClick, QWidget* parent) : QWidget(parent), m_onClick(std::move(onClick)) {}

protected:
    // Accepting the press makes the matching release arrive here; an ignored press would go on to
    // the parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

}  // namespace

ArtworkBoardEditorSheet::ArtworkBoardEditorSheet(AppStore& store, const Artwork& artwork, int position, UnitSystem unit,
                                                 ArtworkLayoutMode layoutMode, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_artwork(artwork)
    , m_position(position)
    , m_unit(unit)
    , m_layoutMode(layoutMode)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("artwork.sheet"));

    // Top bar.
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("artwork.sheet.bar"));
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(16, 0, 16, 0);
    bar->setSpacing(8);
    m_back = new IconButton(QStringLiteral("chevron.left"), 18, 28, m_bar);
    m_back->setObjectName(QStringLiteral("artwork.sheet.back"));
    applyClickCursor(m_back);
    applyPressBounce(m_back, 0.96);
    connect(m_back, &QAbstractButton::clicked, this, &ArtworkBoardEditorSheet::back);
    bar->addWidget(m_back);
    m_badge = new AutosaveBadge(store, false, m_bar);
    // Limited to the artworks section, the same one refresh asks about when it decides whether the
    // badge is visible.
    m_badge->setSections({SaveSection::artworks});
    bar->addWidget(m_badge);
    bar->addStretch(1);
    m_menuButton = new IconButton(QStringLiteral("ellipsis.circle"), 22, 28, m_bar);
    m_menuButton->setObjectName(QStringLiteral("artwork.sheet.menu"));
    applyClickCursor(m_menuButton);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("artwork.sheet.menu.items"));
    // Both actions are created without text; refresh fills them in, so a change of language
    // reaches them too.
    QAction* replace = m_menu->addAction(QString());
    replace->setObjectName(QStringLiteral("artwork.sheet.replace"));
    QAction* remove = m_menu->addAction(QString());
    remove->setObjectName(QStringLiteral("artwork.sheet.delete"));
    connect(replace, &QAction::triggered, this, &ArtworkBoardEditorSheet::requestReplace);
    connect(remove, &QAction::triggered, this, &ArtworkBoardEditorSheet::requestDelete);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
        // Aligns the right edges of menu and button, 4 pixels below the button. A button 28 wide
        // and a menu 180 wide give x = 28 - 180 = -152.
        m_menu->popup(m_menuButton->mapToGlobal(QPoint(m_menuButton->width() - m_menu->sizeHint().width(),
                                                       m_menuButton->height() + 4)));
    });
    bar->addWidget(m_menuButton);
    bar->addSpacing(2);
    m_ok = new KitButton(QString(), KitButton::Style::prominent, m_bar);
    m_ok->setObjectName(QStringLiteral("artwork.sheet.ok"));
    m_ok->setFixedHeight(28);
    // Nothing is saved here: edits have already gone to the host through the panel's callbacks.
    connect(m_ok, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.dismiss)
            m_callbacks.dismiss();
    });
    bar->addWidget(m_ok);
    // Left out of the bar's layout. layoutLayers stretches it over the full bar, so the text is
    // centred on the sheet and not in the space between the buttons.
    m_title = new PlainLabel(m_bar);
    m_title->setObjectName(QStringLiteral("artwork.sheet.title"));
    m_title->setFont(kitFont(17, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignCenter);
    // The label covers the whole bar, so it must let clicks through.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextRole(m_title, AppPalette::Role::textPrimary);

    // Main column: the hero across the whole width, then the summary.
    m_main = new QWidget(this);
    auto* column = new QVBoxLayout(m_main);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    // The button paints nothing itself; it supplies click and keyboard handling, while the preview
    // inside it draws the image.
    auto* heroButton = new PaintedButton([](QPainter&, const PaintedButton&) {}, QSize(200, 220), m_main);
    heroButton->setObjectName(QStringLiteral("artwork.sheet.hero"));
    heroButton->setFixedHeight(220);
    heroButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* heroLayout = new QVBoxLayout(heroButton);
    heroLayout->setContentsMargins(0, 0, 0, 0);
    m_hero = new ArtworkSheetHeroPreview(store, artwork, 1200, ArtworkSheetHeroPreview::ContentMode::fill,
                                         AppPalette::surface(), AppPalette::surface(),
                                         QStringLiteral("artwork-image-") + artwork.id, heroButton);
    // Without this the preview would take the clicks meant for the button around it.
    m_hero->setAttribute(Qt::WA_TransparentForMouseEvents);
    heroLayout->addWidget(m_hero);
    connect(heroButton, &QAbstractButton::clicked, this, [this] { setImageFullscreen(true); });
    m_heroButton = heroButton;
    column->addWidget(heroButton);
    auto* summaryBox = new QVBoxLayout;
    summaryBox->setContentsMargins(16, 0, 16, 0);
    m_summary = new ArtworkQuickSummaryList(store, artwork, unit, layoutMode,
                                            [this](ArtworkQuickEditTarget target) { openSideEditor(target); }, m_main);
    summaryBox->addWidget(m_summary);
    column->addLayout(summaryBox);
    column->addStretch(1);

    AppToastHost::attach(this, store, [this](ToastAction action) {
        if (action == ToastAction::showOversizedImages)
            setOversizedImagesPopoverShown(true);
    });
    connect(&m_store, &AppStore::showOversizedImagesHelperChanged, this, [this] {
        // The signal also comes when the flag is lowered, for instance on closing the card, so the
        // flag is tested. A raised flag without notices opens nothing.
        if (m_store.showOversizedImagesHelper() && !m_store.oversizedImageNotices().isEmpty())
            setOversizedImagesPopoverShown(true);
    });
    connect(&m_store, &AppStore::uiLanguageChanged, this, &ArtworkBoardEditorSheet::refresh);
    connect(&m_store, &AppStore::savedFlagsChanged, this, &ArtworkBoardEditorSheet::refresh);
    connect(&m_store, &AppStore::unwrittenSectionsChanged, this, &ArtworkBoardEditorSheet::refresh);
    // Comes last because refresh uses the bar, the menu, the title and the hero button created
    // above.
    refresh();
}

QString ArtworkBoardEditorSheet::title() const
{
    // While the panel is open the title names the editing; otherwise it names the artwork by its
    // position.
    if (m_sideEditorTarget)
        return uiText(m_store, QStringLiteral("works.edit.title"));
    return uiText(m_store, QStringLiteral("works.section_artwork"), {QString::number(m_position)});
}

void ArtworkBoardEditorSheet::setArtwork(const Artwork& artwork, int position, UnitSystem unit,
                                         ArtworkLayoutMode layoutMode)
{
    m_artwork = artwork;
    m_position = position;
    m_unit = unit;
    m_layoutMode = layoutMode;
    m_hero->setArtwork(artwork);
    // The full-screen layer is kept after it is closed, so its image is updated even while hidden
    // and is not outdated at the next opening.
    if (m_fullscreenImage)
        m_fullscreenImage->setArtwork(artwork);
    m_summary->setArtwork(artwork, unit, layoutMode);
    if (m_sidePanel)
        m_sidePanel->setArtwork(artwork);
    refresh();
}

void ArtworkBoardEditorSheet::refresh()
{
    m_title->setText(title());
    m_title->setAccessibleName(m_title->text());
    m_heroButton->setAccessibleName(uiText(m_store, QStringLiteral("works.section_artwork"), {QString::number(m_position)}) +
                                    QStringLiteral(": ") + ArtworkQuickSummaryList::displayValue(m_artwork.title));
    // Back and the menu take turns: Back is there while a side editor is open, the menu while none
    // is.
    m_back->setVisible(m_sideEditorTarget.has_value());
    m_back->setAccessibleName(uiText(m_store, QStringLiteral("wizard.back")));
    m_menuButton->setVisible(!m_sideEditorTarget);
    m_menuButton->setAccessibleName(uiText(m_store, QStringLiteral("artwork.sheet.more")));
    m_badge->setVisible(m_store.showsAutosaveBadge(SaveSection::artworks));
    m_ok->setText(uiText(m_store, QStringLiteral("common.ok")));
    m_ok->setAccessibleName(m_ok->text());
    // Index 0 is replace and 1 is delete, the order in which the constructor added them; a new
    // action in between would shift the texts and icons.
    const QList<QAction*> actions = m_menu->actions();
    actions[0]->setText(uiText(m_store, QStringLiteral("works.edit.menu.replace_artwork")));
    actions[0]->setIcon(QIcon(tintedIcon(QStringLiteral("photo"), AppPalette::textPrimary(), 16, devicePixelRatioF())));
    actions[1]->setText(uiText(m_store, QStringLiteral("works.edit.menu.delete_artwork")));
    actions[1]->setIcon(QIcon(tintedIcon(QStringLiteral("trash"), AppPalette::danger(), 16, devicePixelRatioF())));
    m_bar->setVisible(!m_showImageFullscreen);
    // Laying out at the end means a caller that adds a layer or switches full screen needs just
    // one call to refresh.
    layoutLayers();
}

void ArtworkBoardEditorSheet::openSideEditor(ArtworkQuickEditTarget target)
{
    // Set before refresh runs, which derives the title and the visible buttons from it.
    m_sideEditorTarget = target;
    // The earlier panel is deleted later, not on the spot, so it can finish an event it may still
    // be handling.
    if (m_sidePanel)
        m_sidePanel->deleteLater();
    m_sidePanel = new ArtworkInlineSidePanel(
        m_store, m_artwork, m_unit, m_layoutMode, target,
        {[this] {
             m_sideEditorTarget.reset();
             if (m_sidePanel) {
                 // deleteLater lets a call that comes from the panel return into a live object;
                 // clearing the pointer keeps layoutLayers away from it.
                 m_sidePanel->deleteLater();
                 m_sidePanel = nullptr;
             }
             refresh();
         },
         [this](const std::optional<QString>& id) { m_activeInlineFieldID = id; },
         m_callbacks.onUpdateArtwork, m_callbacks.onFinalizeDimensions},
        this);
    m_sidePanel->show();
    // Also gives the new panel its geometry, through layoutLayers.
    refresh();
    // A new child lands on top of its siblings, so an existing full-screen layer has to go back
    // above the panel.
    if (m_fullscreen)
        m_fullscreen->raise();
}

void ArtworkBoardEditorSheet::back()
{
    if (!m_sideEditorTarget)
        return;
    if (m_activeInlineFieldID) {
        // First press: only end the editing of the open field.
        ++m_collapseInlineEditorToken;
        // The changed count is the signal to collapse. The editor state then reports that no field
        // is open, the report clears m_activeInlineFieldID through the panel, and the next press
        // gets past this branch and closes the panel.
        if (m_sidePanel)
            m_sidePanel->setCollapseEditorToken(m_collapseInlineEditorToken);
        return;
    }
    m_sideEditorTarget.reset();
    if (m_sidePanel) {
        // Hidden first so the panel disappears in this turn, not when the deferred deletion runs.
        m_sidePanel->hide();
        m_sidePanel->deleteLater();
        m_sidePanel = nullptr;
    }
    refresh();
}

void ArtworkBoardEditorSheet::setImageFullscreen(bool shown)
{
    // Stored first because refresh, at the end, reads it to hide the bar and give the main column
    // the full height.
    m_showImageFullscreen = shown;
    // The layer is built on the first opening and afterwards just shown and hidden.
    if (shown && !m_fullscreen) {
        m_fullscreen = new QWidget(this);
        m_fullscreen->setObjectName(QStringLiteral("artwork.sheet.fullscreen"));
        m_fullscreen->setAttribute(Qt::WA_StyledBackground);
        // The dots of the object name are escaped because a bare dot in a style sheet selector
        // starts a class name. The name limits the black to this layer, so its children do not
        // inherit the rule.
        m_fullscreen->setStyleSheet(QStringLiteral("#artwork\\.sheet\\.fullscreen { background: black; }"));
        applyClickCursor(m_fullscreen);
        // A click anywhere closes the layer; the close button is the control with a name.
        auto* backdrop = new ClickArea([this] { setImageFullscreen(false); }, m_fullscreen);
        backdrop->setObjectName(QStringLiteral("artwork.sheet.fullscreen.backdrop"));
        applyClickCursor(backdrop);
        m_fullscreenImage = new ArtworkSheetHeroPreview(m_store, m_artwork, 2048,
                                                        ArtworkSheetHeroPreview::ContentMode::fit, Qt::black, Qt::black,
                                                        QStringLiteral("artwork-image-") + m_artwork.id, m_fullscreen);
        // A click on the image passes to the backdrop beneath it, so it closes the layer as well.
        m_fullscreenImage->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The close button: the white glyph on a faint white circle, 32 points.
        auto* close = new PaintedButton(
            [](QPainter& p, const PaintedButton& b) {
                p.setPen(Qt::NoPen);
                p.setBrush(AppPalette::color(AppPalette::Role::onAccent, 0.12));
                p.drawEllipse(QRectF(b.rect()));
                // Centres the 14-pixel glyph: in the 32-pixel button it starts at (32 - 14) / 2 =
                // 9.
                p.drawPixmap(QPoint((b.width() - 14) / 2, (b.height() - 14) / 2),
                             tintedIcon(QStringLiteral("xmark"), AppPalette::onAccent(), 14, b.devicePixelRatioF()));
            },
            QSize(32, 32), m_fullscreen);
        close->setObjectName(QStringLiteral("artwork.sheet.fullscreen.close"));
        close->setAccessibleName(uiText(m_store, QStringLiteral("common.close")));
        connect(close, &QAbstractButton::clicked, this, [this] { setImageFullscreen(false); });
        // The backdrop must stay under the close button, or it would take that button's clicks.
        backdrop->lower();
    }
    if (m_fullscreen) {
        m_fullscreen->setVisible(shown);
        // A side panel may have been created after this layer and would otherwise cover it.
        if (shown)
            m_fullscreen->raise();
    }
    refresh();
}

void ArtworkBoardEditorSheet::layoutLayers()
{
    // In full screen the bar is hidden and its space is given away. Otherwise a sheet 800 high
    // leaves the layers 748 pixels, starting at y = 52.
    const int top = m_showImageFullscreen ? 0 : kBarHeight;
    m_bar->setGeometry(0, 0, width(), kBarHeight);
    m_title->setGeometry(0, 0, width(), kBarHeight);
    // The title spans the full bar, so it goes beneath the buttons and does not paint over them.
    m_title->lower();
    m_main->setGeometry(0, top, width(), height() - top);
    if (m_sidePanel)
        m_sidePanel->setGeometry(0, top, width(), height() - top);
    if (m_fullscreen) {
        m_fullscreen->setGeometry(rect());
        // The backdrop and the close button have no members and are found by object name; the
        // names must match the ones given in setImageFullscreen, or they keep their old geometry.
        const auto children = m_fullscreen->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children) {
            if (child->objectName() == QLatin1String("artwork.sheet.fullscreen.backdrop"))
                child->setGeometry(m_fullscreen->rect());
            else if (child->objectName() == QLatin1String("artwork.sheet.fullscreen.close"))
                child->setGeometry(width() - 12 - 32, 12, 32, 32);
        }
        // The image takes 85 % of each side, centred: a sheet of 1000 x 800 gives 850 x 680 at
        // (75, 60).
        const QSize area(int(width() * 0.85), int(height() * 0.85));
        m_fullscreenImage->setGeometry(QRect(QPoint((width() - area.width()) / 2, (height() - area.height()) / 2), area));
    }
    // The 336 is the card's width of 320 plus a right margin of 16. The card starts at y = 60; on
    // a sheet 400 high it is 320 tall and leaves 20 pixels beneath.
    if (m_oversized)
        m_oversized->setGeometry(QRect(QPoint(width() - 336, kBarHeight + 8), QSize(320, std::min(360, height() - 80))));
}

void ArtworkBoardEditorSheet::resizeEvent(QResizeEvent*)
{
    // The layers belong to no layout, so each new size has to place them again.
    layoutLayers();
}

void ArtworkBoardEditorSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppPalette::background());
    // The separator occupies the last pixel row of the bar, y = 51, and disappears with the bar in
    // full screen.
    if (!m_showImageFullscreen)
        p.fillRect(QRect(0, kBarHeight - 1, width(), 1), AppPalette::border());
}

void ArtworkBoardEditorSheet::requestReplace()
{
    // The callback holds the store and the id instead of the sheet, so it can finish after the
    // sheet has closed or shows another artwork. The store must outlive the dialog.
    AppStore* store = &m_store;
    const QString id = m_artwork.id;  // captured when the pick starts
    FileDialogs::current().chooseOpenFile(this, uiText(m_store, QStringLiteral("works.edit.menu.replace_artwork")),
                                          imageNameFilters(m_store), [store, id](const std::optional<QString>& path) {
                                              // No path, or an empty one, means nothing was
                                              // chosen, and the artwork keeps its image.
                                              if (path && !path->isEmpty())
                                                  artworkImageReplacer(*store).replace(id, *path);
                                          });
}

void ArtworkBoardEditorSheet::requestDelete()
{
    // A second request is ignored while a confirmation is still held, so two dialogs cannot stack
    // up.
    if (m_deleteConfirm)
        return;
    const auto [box, cancel, destroy] =
        makeArtworkDeleteConfirmation(this, m_store, QStringLiteral("artwork.sheet.deleteConfirm"));
    // The work hangs on this button alone; ending the dialog in another way deletes nothing. Each
    // callback may be unset.
    connect(destroy, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onDeleteArtwork)
            m_callbacks.onDeleteArtwork();
        if (m_callbacks.dismiss)
            m_callbacks.dismiss();
    });
    m_deleteConfirm = box;
    // open() returns at once and does not wait for the answer, which is why the deletion sits in
    // the click handler above.
    box->open();
}

QMessageBox* ArtworkBoardEditorSheet::deleteConfirmation() const
{
    return m_deleteConfirm;
}

void ArtworkBoardEditorSheet::setOversizedImagesPopoverShown(bool shown)
{
    // Both the toast's action and the store's signal can ask for the card; a repeated request
    // would otherwise build a second one over the first.
    if (shown == m_showOversizedImagesPopover)
        return;
    m_showOversizedImagesPopover = shown;
    // Built anew on each opening, so the card shows the current notices in the current language.
    if (shown) {
        // The list of the images refused as too large, anchored at the top of the sheet.
        m_oversized = new CardFrame({AppPalette::Role::surface, 1, AppPalette::Role::border, 1, 12, 1, false}, this);
        m_oversized->setObjectName(QStringLiteral("artwork.sheet.oversized"));
        auto* column = new QVBoxLayout(m_oversized);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(6);
        auto* header = new QHBoxLayout;
        header->addWidget(new RoleLabel(uiText(m_store, QStringLiteral("works.oversized_images.title")),
                                        kitFont(15, QFont::DemiBold), AppPalette::Role::textPrimary, m_oversized),
                          1);
        auto* close = new IconButton(QStringLiteral("xmark"), 12, 24, m_oversized);
        close->setObjectName(QStringLiteral("artwork.sheet.oversized.close"));
        close->setAccessibleName(uiText(m_store, QStringLiteral("common.close")));
        connect(close, &QAbstractButton::clicked, this, [this] { setOversizedImagesPopoverShown(false); });
        header->addWidget(close);
        column->addLayout(header);
        int index = 0;
        for (const OversizedImageNotice& notice : m_store.oversizedImageNotices()) {
            ++index;
            // The index counts every notice, named or not: if just the third has no usable name,
            // its fallback text carries the number 3.
            const QString name = notice.displayName.trimmed().isEmpty()
                                     ? uiText(m_store, QStringLiteral("works.oversized_images.item_fallback"),
                                              {QString::number(index)})
                                     : notice.displayName;
            // The size is divided by 1024 * 1024 and shown with one decimal: 26214400 bytes appear
            // as 25.0 MB.
            column->addWidget(new RoleLabel(QStringLiteral("%1 \u00b7 %2 MB").arg(name).arg(
                                                double(notice.byteSize) / 1048576.0, 0, 'f', 1),
                                            kitFont(13), AppPalette::Role::textSecondary, m_oversized));
        }
        // The card's height comes from layoutLayers, not from its rows, so the spare space is
        // collected at the bottom.
        column->addStretch(1);
        m_oversized->show();
        m_oversized->raise();
        // Only the geometry is missing at this point, so the texts need no refresh.
        layoutLayers();
        return;
    }
    if (m_oversized) {
        m_oversized->deleteLater();
        // Cleared because layoutLayers would otherwise go on placing a card that is about to be
        // deleted.
        m_oversized = nullptr;
    }
    // Closing empties the notices and lowers the request.
    m_store.setOversizedImageNotices({});
    m_store.setShowOversizedImagesHelper(false);
}

// ---- Wizard sheet --------------------------------------------------------------------------

QList<WizardStep> ArtworkWizardSheet::steps(const AppStore& store, const ArtworkWizardPayload& payload)
{
    const QString unit = unitText(payload.unit);
    // Fills in what the steps share: a one-line text field with the standard keyboard unless the
    // caller asks for another.
    auto step = [&](const char* id, const QString& label, const QString& placeholder,
                    WizardKeyboard keyboard = WizardKeyboard::standard) {
        WizardStep s;
        s.id = QString::fromLatin1(id);
        s.label = label;
        s.placeholder = placeholder;
        s.kind = WizardFieldKind::text();
        s.keyboard = keyboard;
        s.multilineMinHeight = 180;
        // Looked up by id, so s.id must be set before this line.
        s.cap = artworkFieldCap(s.id);
        return s;
    };
    auto text = [&](const char* key, const QVariantList& args = {}) { return uiText(store, QString::fromLatin1(key), args); };
    // The list order is the step order. The unit goes into the three dimension labels, and the
    // year's placeholder is the current year, worked out each time the steps are built.
    QList<WizardStep> out = {
        step("title", text("works.wizard.field.title"), QString()),
        step("medium", text("works.wizard.field.medium"), text("works.wizard.placeholder.medium")),
        step("year", text("works.wizard.field.year"), QString::number(QDate::currentDate().year()),
             WizardKeyboard::numberPad),
        step("artworkHeight", text("works.wizard.field.height", {unit}), text("works.wizard.placeholder.dimension")),
        step("artworkWidth", text("works.wizard.field.width", {unit}), text("works.wizard.placeholder.dimension")),
        step("artworkDepth", text("works.wizard.field.depth", {unit}), text("works.wizard.placeholder.depth")),
    };
    // The long text is asked for last, and just in the layout that shows it. The helper makes a
    // one-line step, so the kind is changed to multiline before it is appended.
    if (payload.layoutMode == ArtworkLayoutMode::artworkText) {
        WizardStep s = step("artworkText", text("works.wizard.field.artwork_text"), text("works.wizard.placeholder.artwork_text"));
        s.kind = WizardFieldKind::multiline();
        out.append(s);
    }
    return out;
}

ArtworkWizardSheet::ArtworkWizardSheet(AppStore& store, ArtworkWizardPayload payload, const WizardValues& values,
                                       Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("artwork.wizard"));
    WizardConfig config;
    // Kept in the config as a function so that the title and steps can be produced again in
    // another language. It holds a copy of the payload but a pointer to the store, which must
    // outlive the wizard.
    config.localize = [store = &store, payload](WizardConfig& shown) {
        shown.title = uiText(*store, QStringLiteral("works.wizard.title"));
        shown.steps = steps(*store, payload);
    };
    // Called once by hand, because the config would otherwise reach the view without a title or
    // steps.
    config.localize(config);
    config.theme.accent = AppPalette::Role::accent;
    config.theme.background = AppPalette::Role::background;
    // The same role as the background, so the cards do not stand out from the sheet.
    config.theme.cardBackground = AppPalette::Role::background;
    config.theme.text = AppPalette::Role::textPrimary;
    config.theme.secondaryText = AppPalette::Role::textSecondary;
    config.autofocusOnAppear = false;
    config.onValuesChangeDebounceMs = 900;
    // The host's three callbacks are passed straight through; this sheet neither checks nor stores
    // the values itself.
    config.onValuesChange = callbacks.onDraftChange;
    config.onCancel = callbacks.onCancel;
    config.onSubmit = callbacks.onSubmit;
    config.embedInNavigationStack = true;
    config.showsTopBarBackButton = false;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The config must be complete by now, since it is handed over in this call.
    m_wizard = new WizardFlowView(store, config, values, this);
    column->addWidget(m_wizard);
}

}  // namespace quorvane
