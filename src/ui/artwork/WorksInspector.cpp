/*
 * Builds the inspector for artworks: one section sets the unit and layout mode for all of them,
 * the other edits the selected artwork. The store holds the truth; widgets write to it and are
 * filled again when it signals a change. Text typed in the editor first becomes a draft, and
 * reaches the store after a pause, on Return, or when the fields lose the focus, the editor is
 * hidden or the artwork changes. Drafts carry the artwork and project they were read from, so they
 * must be committed before either one changes. Store calls can signal back into the editor, which
 * flags guard against, and the preview loads asynchronously and drops results that a newer load
 * has overtaken.
 */
#include "ui/artwork/WorksInspector.h"

#include "store/AppStore.h"
#include "store/StoreEditing.h"
#include "store/RenderService.h"
#include "store/Thumbnails.h"
#include "ui/artwork/ArtworkControls.h"
#include "ui/artwork/ArtworkFields.h"
#include "ui/kit/Delay.h"
#include "ui/kit/FileDialogs.h"
#include "ui/kit/Kit.h"
#include "ui/kit/LineFieldTyping.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PressFeedback.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

using namespace artworkfields;

namespace {

// The tracking is in pixels and not a percentage: 0.6 adds 0.6 pixels after each letter at every
// font size.
QFont trackedFont(int size, QFont::Weight weight, qreal tracking)
{
    QFont font = kitFont(size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// A full-width button on a filled rounded rectangle: a symbol (optional) and a text.
PaintedButton* filledButton(QWidget* parent, const QString& symbol, const QFont& font, QColor (*fill)(),
                            QColor (*ink)(), qreal radius, int verticalPadding)
{
    // The height follows from the font: a text line of 18 with a padding of 9 gives 18 + 2 * 9 =
    // 36.
    const int height = QFontMetrics(font).height() + 2 * verticalPadding;
    // The colours come in as functions and are called at each paint, so a palette change shows on
    // the next repaint without building the button again.
    auto* button = new PaintedButton(
        [symbol, font, fill, ink, radius](QPainter& p, const PaintedButton& b) {
            p.setOpacity(b.isEnabled() ? 1.0 : 0.55);
            paintRoundedCard(p, QRectF(b.rect()), fill(), Qt::NoPen, radius);
            p.setFont(font);
            // The accessible name doubles as the visible caption. Whoever changes it must also ask
            // for a repaint.
            const QString text = b.accessibleName();
            const int textWidth = p.fontMetrics().horizontalAdvance(text);
            // The symbol is as large as the font's pixel size. Qt reports -1 for a font set in
            // points, so a font used with a symbol has to be sized in pixels.
            const int symbolSize = symbol.isEmpty() ? 0 : font.pixelSize();
            const int gap = symbol.isEmpty() ? 0 : 7;
            // Symbol, gap and text are centred as one group. In a button 200 wide with a text of
            // 60 and a symbol of 15, x is (200 - 60 - 15 - 7) / 2 = 59 and the text starts at 59 +
            // 15 + 7 = 81.
            const int x = (b.width() - textWidth - symbolSize - gap) / 2;
            if (!symbol.isEmpty()) {
                p.drawPixmap(QPoint(x, (b.height() - symbolSize) / 2),
                             tintedIcon(symbol, ink(), symbolSize, b.devicePixelRatioF()));
            }
            p.setPen(ink());
            p.drawText(QRect(x + symbolSize + gap, 0, textWidth + 2, b.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       text);
        },
        QSize(120, height), parent);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// A titled card: the upper-cased title, then the body on a rounded, outlined fill.
QWidget* inspectorCard(QWidget* parent, RoleLabel*& title, QWidget*& body)
{
    auto* card = new QWidget(parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Title and body are handed back through the reference parameters, while the card owns both as
    // their parent. The caller sets the text and puts its own layout on the body.
    title = new RoleLabel(QString(), trackedFont(12, QFont::DemiBold, 0.6), AppPalette::Role::textSecondary, card);
    column->addWidget(title);
    body = new CardFrame({AppPalette::Role::surface, 0.72, AppPalette::Role::border, 0.62, 10, 1, false}, card);
    column->addWidget(body);
    return card;
}

}  // namespace

// ---- Settings section ----------------------------------------------------------------------

WorksInspectorSettingsSection::WorksInspectorSettingsSection(AppStore& store, WorksInspectorSectionCallbacks callbacks,
                                                             QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("works.inspector.settings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The pointers are taken by reference, so each call fills two members. Captions stay empty
    // here and get their text from refresh().
    auto row = [&](RoleLabel*& caption, SegmentedPicker*& picker, const QString& name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        caption = new RoleLabel(QString(), kitFont(15, QFont::DemiBold), AppPalette::Role::textSecondary, this);
        picker = new SegmentedPicker(this);
        picker->setObjectName(name);
        box->addWidget(caption);
        box->addWidget(picker);
        column->addLayout(box);
    };
    row(m_unitCaption, m_unit, QStringLiteral("works.inspector.unit"));
    row(m_layoutCaption, m_layout, QStringLiteral("works.inspector.layout"));
    // The first string of each pair is the key that picked() reports and setValue() takes. The
    // titles follow in refresh() by position, so the order there has to match the order here.
    m_unit->setOptions({{QStringLiteral("cm"), QString()}, {QStringLiteral("in"), QString()}});
    m_layout->setOptions({{QStringLiteral("artwork"), QString()}, {QStringLiteral("artwork_text"), QString()}});
    connect(m_unit, &SegmentedPicker::picked, this, [this](const QString& value) {
        // A key other than "in" counts as centimetres; the layout picker below falls back to the
        // plain artwork layout in the same way.
        m_store.setArtworksUnit(value == QLatin1String("in") ? UnitSystem::in : UnitSystem::cm);
    });
    connect(m_layout, &SegmentedPicker::picked, this, [this](const QString& value) {
        m_store.setArtworksLayoutMode(value == QLatin1String("artwork_text") ? ArtworkLayoutMode::artworkText
                                                                             : ArtworkLayoutMode::artwork);
    });

    // The layout already puts 12 between its items, so 20 more makes 32 above the divider. Below
    // it, 12 + 12 makes 24.
    column->addSpacing(32 - 12);
    auto* divider = new CardFrame({AppPalette::Role::border, 1, AppPalette::Role::border, 0, 0, 0, false}, this);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addSpacing(12);
    m_preview = filledButton(this, QString(), kitFont(15, QFont::DemiBold), &AppPalette::accent, &AppPalette::onAccent,
                             10, 9);
    m_preview->setObjectName(QStringLiteral("works.inspector.settings.preview"));
    connect(m_preview, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onRequestPreview)
            m_callbacks.onRequestPreview();
    });
    column->addWidget(m_preview);
    column->addStretch(1);

    // refresh() reads stored values, the rendering state and the language, hence three
    // connections. The direct call at the end gives the empty captions and pickers their first
    // content.
    connect(&m_store, &AppStore::snapshotChanged, this, &WorksInspectorSettingsSection::refresh);
    connect(&m_store, &AppStore::isPdfRenderingChanged, this, &WorksInspectorSettingsSection::refresh);
    connect(&m_store, &AppStore::uiLanguageChanged, this, &WorksInspectorSettingsSection::refresh);
    refresh();
}

// Writes everything that can change in one pass and keeps nothing between calls, so each of the
// connected signals can call it in whatever order they arrive.
void WorksInspectorSettingsSection::refresh()
{
    const QString unitTitle = uiText(m_store, QStringLiteral("works.unit"));
    const QString layoutTitle = uiText(m_store, QStringLiteral("works.layout"));
    m_unitCaption->setText(upper(unitTitle));
    m_layoutCaption->setText(upper(layoutTitle));
    m_unit->setAccessibleName(unitTitle);
    m_layout->setAccessibleName(layoutTitle);
    m_unit->setTitles({uiText(m_store, QStringLiteral("unit.centimeters")), uiText(m_store, QStringLiteral("unit.inches"))});
    m_layout->setTitles({uiText(m_store, QStringLiteral("works.layout.artwork")),
                         uiText(m_store, QStringLiteral("works.layout.artwork_text"))});
    const ArtworksData& artworks = m_store.snapshot().artworks;
    // unitText() has to return one of the keys given to setOptions(), since the picker is set by
    // key and not by title.
    m_unit->setValue(unitText(artworks.unit));
    m_layout->setValue(artworks.layoutMode == ArtworkLayoutMode::artworkText ? QStringLiteral("artwork_text")
                                                                             : QStringLiteral("artwork"));
    m_preview->setAccessibleName(uiText(m_store, QStringLiteral("menu.preview")));
    // No further preview can be asked for while a PDF is being rendered; the change signal for
    // that state brings the button back.
    m_preview->setEnabled(!m_store.isPdfRendering());
    applyClickCursor(m_preview, !m_store.isPdfRendering());
    m_preview->update();
}

// ---- Preview -------------------------------------------------------------------------------

WorksInspectorArtworkPreview::WorksInspectorArtworkPreview(AppStore& store, const Artwork& artwork, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_artwork(artwork)
    , m_fade(new QVariantAnimation(this))
    , m_spinner(new Spinner(18, AppPalette::Role::textSecondary, this))
{
    // The spinner and the fade are children of the view. The fade only moves m_opacity, which
    // paintEvent() reads, so stopping it leaves the picture at the opacity it had reached.
    setObjectName(QStringLiteral("works.inspector.preview"));
    m_fade->setDuration(140);
    m_fade->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        update();
    });
    // The thumbnail version is part of previewKey(). Handing in the same artwork again therefore
    // starts a load only if its own version went up; a new thumbnail for another artwork leaves
    // the key equal.
    connect(&m_store, &AppStore::artworkPdfThumbVersionByIDChanged, this, [this] { setArtwork(m_artwork); });
    updateIndicator();
}

// Joins all that decides which picture is shown, so two equal keys mean there is nothing to load.
// An artwork "a1" without path, size or thumbnail gives "a1|none|0|0|", then the page layout
// signature and "|inspector-preview".
QString WorksInspectorArtworkPreview::previewKey() const
{
    return QStringList{m_artwork.id, m_artwork.imagePath.value_or(QStringLiteral("none")),
                       QString::number(m_artwork.imageByteSize.value_or(0)),
                       QString::number(m_store.artworkPdfThumbVersionByID().value(m_artwork.id, 0)),
                       m_store.thumbnails().artworkPageLayoutSignature(), QStringLiteral("inspector-preview")}
        .join(QLatin1Char('|'));
}

// A hidden view only remembers the artwork; showEvent() loads it later.
void WorksInspectorArtworkPreview::setArtwork(const Artwork& artwork)
{
    m_artwork = artwork;
    // The store raised its version before this runs: compare with the key last followed.
    if (isVisible() && previewKey() != m_followedKey)
        loadPreview();
    updateIndicator();
}

// A path without a picture means one is still expected. While a newer picture of the same artwork
// loads, the old one is kept, so the spinner stays away.
bool WorksInspectorArtworkPreview::showsActivityIndicator() const
{
    return m_image.isNull() && m_artwork.imagePath.has_value();
}

// The counterpart of showsActivityIndicator(): the path decides between the two, so they are never
// true together, and neither is once there is a picture.
bool WorksInspectorArtworkPreview::showsPlaceholder() const
{
    return m_image.isNull() && !m_artwork.imagePath.has_value();
}

void WorksInspectorArtworkPreview::showEvent(QShowEvent*)
{
    loadPreview();
}

void WorksInspectorArtworkPreview::hideEvent(QHideEvent*)
{
    // The framework cancels the view's task when it leaves the screen.
    ++m_generation;
    // Without this the next showEvent() would take the dropped load for one still under way and
    // return without starting another.
    m_requestedKey.reset();
}

void WorksInspectorArtworkPreview::resizeEvent(QResizeEvent*)
{
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

// Picks one of three ways: a picture loaded under the same key is shown at once, a request for the
// same key is left to finish, and a different key starts a new load. The page thumbnail is asked
// for first, the artwork's own image only when there is no page.
void WorksInspectorArtworkPreview::loadPreview()
{
    const QString key = previewKey();
    m_followedKey = key;
    if (m_loadedPreviewKey == key && !m_image.isNull()) {
        setImageVisible(true, false);
        return;
    }
    if (m_requestedKey == key)
        return;  // that load is under way
    // Only a change of artwork clears the picture. A new version of the same artwork keeps the old
    // picture on screen until the new one is ready, so an edit does not make the preview blink.
    if (m_lastLoadedArtworkID != m_artwork.id) {
        m_image = QImage();
        m_fade->stop();
        m_imageVisible = false;
        m_opacity = 0;
        m_lastLoadedArtworkID = m_artwork.id;
        update();
    }
    updateIndicator();
    // A new number disowns every earlier load: if load 4 is under way, this one becomes 5 and the
    // callbacks that hold 4 return without effect.
    const quint64 generation = ++m_generation;
    m_requestedKey = key;
    // The callbacks get a copy, because m_artwork may already be another artwork by the time the
    // first answer arrives and the second request has to be for the same one.
    const Artwork artwork = m_artwork;
    m_store.thumbnails().loadArtworkThumbnailData(artwork).then(this, [this, generation, artwork](const std::optional<QByteArray>& page) {
        if (generation != m_generation)
            return;
        if (page)
            return decode(*page, generation);
        m_store.renders().loadArtworkImageData(artwork).then(this, [this, generation](const std::optional<QByteArray>& image) {
            if (generation != m_generation)
                return;
            if (!image) {
                // Nothing came back, so the key is released and a later call may ask for it again.
                m_requestedKey.reset();
                return;
            }
            decode(*image, generation);
        });
    });
}

void WorksInspectorArtworkPreview::decode(const QByteArray& data, quint64 generation)
{
    // Off the GUI thread, to the size shown: never the original at full size.
    const int maxPixel = int(std::ceil(WorksInspectorArtworkEditor::inspectorPreviewHeight *
                                       std::max<qreal>(1.0, devicePixelRatioF())));
    decodeDisplayImageAsync(data, maxPixel).then(this, [this, generation](const std::optional<QImage>& image) {
        applyImage(image, generation);
    });
}

void WorksInspectorArtworkPreview::applyImage(const std::optional<QImage>& image, quint64 generation)
{
    // A late result of an older key never replaces the newest one.
    if (generation != m_generation)
        return;
    // The request is over whether or not the data could be decoded; a failed decode leaves a null
    // image, which loadPreview() does not accept as loaded.
    m_requestedKey.reset();
    m_image = image.value_or(QImage());
    m_loadedPreviewKey = previewKey();
    // The first picture of an artwork fades in. One that replaces a picture already showing takes
    // its place without a fade.
    if (!m_image.isNull())
        setImageVisible(true, !m_imageVisible);
    updateIndicator();
    update();
}

// A call that changes nothing returns early, except for a picture marked visible whose fade was
// stopped on the way. At an opacity of 0.4 with no fade running, a call with true still goes
// through and brings it to 1.
void WorksInspectorArtworkPreview::setImageVisible(bool visible, bool animated)
{
    if (m_imageVisible == visible && !(visible && m_opacity < 1 && m_fade->state() != QAbstractAnimation::Running))
        return;
    m_imageVisible = visible;
    m_fade->stop();
    if (animated && !reduceMotion()) {
        // The fade starts from the present opacity and not from 0, so one that is interrupted goes
        // on without a jump.
        m_fade->setStartValue(m_opacity);
        m_fade->setEndValue(visible ? 1.0 : 0.0);
        m_fade->start();
    } else {
        m_opacity = visible ? 1.0 : 0.0;
        update();
    }
}

void WorksInspectorArtworkPreview::updateIndicator()
{
    m_spinner->setVisible(showsActivityIndicator());
    update();
}

// Tries the full width first and falls back to the full height. Take an aspect of 0.7: a view of
// 140 by 300 gets a frame of 140 by 200 at y 50; in a view of 210 by 200 the first try is 300
// high, too tall, so the frame becomes 140 by 200 at x 35.
QRectF WorksInspectorArtworkPreview::pictureRect() const
{
    // The A4 portrait frame, fitted in the view.
    const qreal aspect = WorksInspectorArtworkEditor::inspectorPreviewAspect;
    QSizeF frame(width(), width() / aspect);
    if (frame.height() > height())
        frame = QSizeF(height() * aspect, height());
    return QRectF(QPointF((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
}

void WorksInspectorArtworkPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull()) {
        const QRectF frame = pictureRect();
        // The picture keeps its own proportions inside the frame: a square one in a frame of 140
        // by 200 is drawn 140 by 140, with 30 free above and below.
        QSizeF size = QSizeF(m_image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        const QRectF target(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
        p.setOpacity(m_opacity);
        // A soft shadow under the page, then the page clipped to its rounded corners.
        for (int i = 4; i >= 1; --i) {
            // The four faint cards lie over one another, the widest first. Their ink adds up next
            // to the page and thins out to a single layer at the rim, which makes the edge look
            // soft.
            paintRoundedCard(p, target.translated(0, 3).adjusted(-i, -i + 1, i, i), QColor(0, 0, 0, 10), Qt::NoPen,
                             10 + i);
        }
        QPainterPath clip;
        clip.addRoundedRect(target, 10, 10);
        // The clip is set after the shadow is drawn; set earlier, it would cut away everything
        // outside the page.
        p.setClipPath(clip);
        p.drawImage(target, m_image);
        return;
    }
    // With a path but no picture yet, nothing is painted here and only the spinner, a child
    // widget, is seen.
    if (showsPlaceholder()) {
        // The empty-thumbnail placeholder: a 64-point rounded box with the "photo" symbol.
        const QRectF box(width() / 2.0 - 32, height() / 2.0 - 32, 64, 64);
        // The inset of half a pixel puts the one-pixel outline on whole pixels, which keeps it
        // sharp.
        paintRoundedCard(p, box.adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::surface(),
                         QPen(AppPalette::color(AppPalette::Role::border, 0.75), 1), 10);
        p.drawPixmap(QPointF(box.center().x() - 16, box.center().y() - 16),
                     tintedIcon(QStringLiteral("photo"), AppPalette::textPrimary(), 32, devicePixelRatioF()));
    }
}

// ---- Editor --------------------------------------------------------------------------------

WorksInspectorArtworkEditor::WorksInspectorArtworkEditor(AppStore& store, const Artwork& artwork,
                                                         std::function<void()> onRequestPreview, QWidget* parent)
    : QWidget(parent)
    , m_store(&store)
    , m_artwork(artwork)
    , m_onRequestPreview(std::move(onRequestPreview))
{
    // build() has to come first, since the next three calls reach into the widgets it makes. The
    // store is connected only after them, so no signal meets a half-filled editor.
    build();
    hydrateDrafts();
    refreshTexts();
    refreshLayout();
    // Fields the user has not typed in take over the new values, and captions follow because they
    // depend on the unit.
    connect(m_store, &AppStore::snapshotChanged, this, [this] {
        showStoredValues();
        refreshTexts();
        refreshLayout();
    });
    connect(m_store, &AppStore::uiLanguageChanged, this, &WorksInspectorArtworkEditor::refreshTexts);
    // This is the last moment at which the drafts still match the open project. Once the project
    // ID differs, commitField() turns them away.
    connect(m_store, &AppStore::currentProjectWillChange, this, &WorksInspectorArtworkEditor::commitAllFields);
    connect(m_store, &AppStore::projectChanged, this, [this] {
        // The same ID means the project changed but was not swapped, and drafts being typed are
        // kept. For another project they are thrown away and read anew.
        if (m_draftsProjectID == m_store->project().id)
            return;
        cancelPendingCommits();
        hydrateDrafts();
    });
    connect(m_store, &AppStore::isPdfRenderingChanged, this, &WorksInspectorArtworkEditor::refreshTexts);
    // The signal reports focus moves in the whole application; focusChanged() sorts out those that
    // concern the fields here.
    connect(qApp, &QApplication::focusChanged, this, &WorksInspectorArtworkEditor::focusChanged);
}

// Text typed shortly before the editor goes away is still stored, provided the store exists. The
// delays are stopped last so that none can fire into an editor being taken apart.
WorksInspectorArtworkEditor::~WorksInspectorArtworkEditor()
{
    if (m_store)
        commitAllFields();
    cancelPendingCommits();
}

// Makes the widgets once and without texts. Switching to another artwork fills the same widgets
// again, so nothing here may depend on the artwork except the object name and the first preview.
void WorksInspectorArtworkEditor::build()
{
    setObjectName(QStringLiteral("works.inspector.editor.") + m_artwork.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Preview card: the box, then the Preview button.
    auto* previewCard = new QVBoxLayout;
    previewCard->setSpacing(12);
    auto* box = new CardFrame({AppPalette::Role::background, 0.62, AppPalette::Role::border, 0.7, 12, 1, false}, this);
    box->setObjectName(QStringLiteral("works.inspector.previewBox"));
    // The 28 are the layout's margins of 14 above and 14 below the preview.
    box->setFixedHeight(int(inspectorPreviewHeight) + 28);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 14, 0, 14);
    m_preview = new WorksInspectorArtworkPreview(*m_store, m_artwork, box);
    m_preview->setFixedSize(int(std::round(inspectorPreviewHeight * inspectorPreviewAspect)), int(inspectorPreviewHeight));
    boxLayout->addWidget(m_preview, 0, Qt::AlignCenter);
    previewCard->addWidget(box);
    m_previewButton = filledButton(this, QStringLiteral("eye"), kitFont(15, QFont::DemiBold), &AppPalette::accent,
                                   &AppPalette::onAccent, 8, 10);
    m_previewButton->setObjectName(QStringLiteral("works.inspector.preview.button"));
    connect(m_previewButton, &QAbstractButton::clicked, this, [this] {
        if (m_onRequestPreview)
            m_onRequestPreview();
    });
    previewCard->addWidget(m_previewButton);
    column->addLayout(previewCard);

    // Label and line edit are registered under the same field ID. refreshTexts() walks the labels
    // and looks up the line for each without a null test, so the two maps must keep the same keys.
    auto fieldRow = [this](QWidget* parent, const QString& id) {
        auto* row = new QWidget(parent);
        auto* box = new QVBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(4);
        auto* label = new RoleLabel(QString(), trackedFont(12, QFont::DemiBold, 0.4), AppPalette::Role::textSecondary, row);
        m_labels.insert(id, label);
        box->addWidget(label);
        auto* frame = new CardFrame({AppPalette::Role::cardBackground, 0.92, AppPalette::Role::cardBorder, 0.88, 8, 1, false},
                                    row);
        auto* inner = new QHBoxLayout(frame);
        inner->setContentsMargins(10, 9, 10, 9);
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(id);
        edit->setFrame(false);
        edit->setFont(kitFont(16));
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        edit->setMinimumWidth(40);
        inner->addWidget(edit);
        box->addWidget(frame);
        m_lines.insert(id, edit);
        // Typing only records the draft and starts the field's delay; the store is not touched
        // before commitField().
        connectTypedEdits(edit, this, [this, id](const QString& text) {
            m_drafts.type(id, text);
            scheduleCommit(id);
        });
        setTypedCap(edit, artworkFieldCap(id));
        // Return stores the field at once, even though the focus stays in it.
        connect(edit, &QLineEdit::returnPressed, this, [this, id] { commitField(id, true); });
        return row;
    };

    // Each inspectorCard() call overwrites these two pointers, so the title has to be put away and
    // the body filled before the next card is made.
    RoleLabel* title = nullptr;
    QWidget* body = nullptr;
    column->addWidget(inspectorCard(this, title, body));
    m_cardTitles.append(title);
    auto* metadata = new QVBoxLayout(body);
    metadata->setContentsMargins(12, 12, 12, 12);
    metadata->setSpacing(10);
    for (const QString& id : formOrder()) {
        if (!isDimension(id))
            metadata->addWidget(fieldRow(body, id));
    }

    column->addWidget(inspectorCard(this, title, body));
    m_cardTitles.append(title);
    auto* dimensions = new QHBoxLayout(body);
    dimensions->setContentsMargins(12, 12, 12, 12);
    dimensions->setSpacing(8);
    for (const QString& id : dimensionIDs())
        dimensions->addWidget(fieldRow(body, id), 1, Qt::AlignTop);

    m_textCard = inspectorCard(this, m_textCardTitle, body);
    column->addWidget(m_textCard);
    auto* textBox = new QVBoxLayout(body);
    textBox->setContentsMargins(12, 12, 12, 12);
    m_text = new StyledMultilineEdit(body);
    m_text->editor()->setObjectName(QStringLiteral("artworkText"));
    // At least 96 high; grows with the text up to seven lines (160 high), then scrolls.
    m_text->setGrowsWithText(7, 96);
    m_text->cleanTyping();
    m_text->setCap(artworkFieldCap(u"artworkText"));
    textBox->addWidget(m_text);
    // The editor's textChanged also fires for text set by code and for mere formatting. The flag
    // filters out the first and the comparison with the draft the second, so neither starts a
    // commit.
    connect(m_text->editor(), &QPlainTextEdit::textChanged, this, [this] {
        if (m_isHydratingDrafts)
            return;
        const QString text = typedText(m_text->editor());
        if (text == m_drafts.value(QStringLiteral("artworkText")))
            return;
        m_drafts.type(QStringLiteral("artworkText"), text);
        scheduleCommit(QStringLiteral("artworkText"));
    });

    column->addWidget(inspectorCard(this, title, body));
    m_cardTitles.append(title);
    auto* actions = new QHBoxLayout(body);
    actions->setContentsMargins(12, 12, 12, 12);
    actions->setSpacing(8);
    const QFont buttonFont = kitFont(15, QFont::DemiBold);
    // The 18 is twice the padding of 9 given to the delete button, which makes the two buttons
    // equally high.
    const int buttonHeight = QFontMetrics(buttonFont).height() + 18;
    m_replace = new PaintedButton(
        [](QPainter& p, const PaintedButton& b) {
            p.setOpacity(b.isEnabled() ? 1.0 : 0.7);  // dimmed while a replacement runs
            const QRectF r = QRectF(b.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            paintRoundedCard(p, r, AppPalette::color(AppPalette::Role::surfaceMuted, 0.64),
                             QPen(AppPalette::color(AppPalette::Role::cardBorder, 0.88), 1), 8);
        },
        QSize(120, buttonHeight), body);
    m_replace->setObjectName(QStringLiteral("works.inspector.replace"));
    m_replace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* replaceRow = new QHBoxLayout(m_replace);
    replaceRow->setContentsMargins(8, 0, 8, 0);
    replaceRow->setSpacing(8);
    m_replaceSpinner = new Spinner(14, AppPalette::Role::textSecondary, m_replace);
    m_replaceLabel = new RoleLabel(QString(), buttonFont, AppPalette::Role::textPrimary, m_replace);
    // Spinner and label lie on top of the button. Without this they would take the mouse events
    // themselves, and a click on the text would not press the button.
    m_replaceSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_replaceLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    replaceRow->addStretch(1);
    replaceRow->addWidget(m_replaceSpinner);
    replaceRow->addWidget(m_replaceLabel);
    replaceRow->addStretch(1);
    connect(m_replace, &QAbstractButton::clicked, this, &WorksInspectorArtworkEditor::startReplace);
    actions->addWidget(m_replace, 1);

    // filledButton() takes plain function pointers, so this lambda must not capture anything.
    m_delete = filledButton(body, QString(), buttonFont, &AppPalette::destructiveFill, [] { return QColor(Qt::white); },
                            8, 9);
    m_delete->setObjectName(QStringLiteral("works.inspector.delete"));
    connect(m_delete, &QAbstractButton::clicked, this, &WorksInspectorArtworkEditor::showDeleteConfirm);
    actions->addWidget(m_delete, 1);
    // Puts the button into its idle state; until then the spinner would be part of the layout.
    refreshReplaceButton();
}

// Sets every text again from the language, the unit and the rendering state. It leaves the field
// contents alone, so it may run while the user is typing.
void WorksInspectorArtworkEditor::refreshTexts()
{
    if (!m_store)
        return;
    AppStore& store = *m_store;
    const UnitSystem unit = store.snapshot().artworks.unit;
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it) {
        const QString text = upper(caption(store, it.key(), unit));
        it.value()->setText(text);
        m_lines.value(it.key())->setAccessibleName(caption(store, it.key(), unit));
    }
    // The depth field must be among the form's fields, because a lookup of an unknown ID gives a
    // null pointer here.
    m_lines.value(QStringLiteral("artworkDepth"))->setPlaceholderText(uiText(store, QStringLiteral("common.optional")));
    // These keys are matched by index to m_cardTitles, in the order in which build() appends them.
    // A further card in that list needs its key at the same place. The description card is not in
    // the list and is titled separately.
    static const char* const titles[] = {"artwork.inspector.card.metadata", "artwork.inspector.card.dimensions",
                                         "artwork.inspector.card.actions"};
    for (int i = 0; i < m_cardTitles.size(); ++i)
        m_cardTitles[i]->setText(upper(uiText(store, QString::fromLatin1(titles[i]))));
    const QString description = uiText(store, QStringLiteral("works.edit.field.artwork_description"));
    m_textCardTitle->setText(upper(description));
    m_text->editor()->setAccessibleName(description);
    m_previewButton->setAccessibleName(uiText(store, QStringLiteral("menu.preview")));
    m_previewButton->setEnabled(!store.isPdfRendering());
    applyClickCursor(m_previewButton, !store.isPdfRendering());
    m_previewButton->update();
    m_replaceLabel->setText(uiText(store, QStringLiteral("works.edit.menu.replace_artwork")));
    m_replace->setAccessibleName(m_replaceLabel->text());
    m_delete->setAccessibleName(uiText(store, QStringLiteral("works.edit.menu.delete_artwork")));
    m_delete->update();
}

// Only the card is hidden. The description's text and draft stay as they are and are there again
// when the layout mode changes back.
void WorksInspectorArtworkEditor::refreshLayout()
{
    if (!m_store)
        return;
    m_textCard->setVisible(m_store->snapshot().artworks.layoutMode == ArtworkLayoutMode::artworkText);
}

// One flag decides the spinner, the dimming and whether the button can be pressed, so this must be
// called after each change of m_isReplacingArtworkImage.
void WorksInspectorArtworkEditor::refreshReplaceButton()
{
    m_replaceSpinner->setVisible(m_isReplacingArtworkImage);
    m_replace->setEnabled(!m_isReplacingArtworkImage);
    m_replaceLabel->setRole(AppPalette::Role::textPrimary, m_isReplacingArtworkImage ? 0.7 : 1.0);
    m_replace->update();
}

// With the same ID only the copy is renewed and the drafts stay untouched. Another ID stores the
// old drafts, then fills the editor from the new artwork.
void WorksInspectorArtworkEditor::setArtwork(const Artwork& artwork)
{
    // A refresh that a commit set off never commits: the switch waits for the caller that
    // is committing, which hands in the selected artwork again once the drafts are stored.
    if (m_isCommitting && artwork.id != m_artwork.id)
        return;
    if (artwork.id != m_artwork.id) {
        // The switch: the drafts still belong to the old artwork, so they are committed
        // to it before anything changes.
        m_focusedMetaFieldID.reset();
        commitAllFields();
        cancelPendingCommits();
        m_artwork = artwork;
        setObjectName(QStringLiteral("works.inspector.editor.") + artwork.id);
        // Dropping the focus can call focusChanged() and from there commitAllFields(). By now
        // m_artwork is the new artwork while the drafts still carry the old ID, so commitField()
        // turns them away and the old text does not land in the new artwork.
        QWidget* focus = QApplication::focusWidget();
        if (focus && !fieldOf(focus).isEmpty())
            focus->clearFocus();
        hydrateDrafts();
    } else {
        m_artwork = artwork;
    }
    m_preview->setArtwork(artwork);
    refreshTexts();
    refreshLayout();
}

// Runs before the section hands over the next artwork, while m_artwork is still the old one. It
// also covers an empty selection, where no next artwork follows. A change that does not concern
// the artwork shown here is ignored.
void WorksInspectorArtworkEditor::handleSelectionChange(const std::optional<QString>& oldID,
                                                        const std::optional<QString>& newID)
{
    if (oldID && *oldID == m_artwork.id && newID != oldID) {
        m_focusedMetaFieldID.reset();
        commitAllFields();
    }
}

// Reads the artwork afresh from the store, since the copy in m_artwork can lag behind a commit.
// The result is empty once the artwork has been deleted.
std::optional<Artwork> WorksInspectorArtworkEditor::currentArtwork() const
{
    if (!m_store)
        return std::nullopt;
    return artworkfields::currentArtwork(*m_store, m_artwork.id);
}

// A delay that has run out stays in the map to be used again, so finding an entry is not enough
// and its state has to be asked too.
bool WorksInspectorArtworkEditor::hasPendingCommit(const QString& fieldID) const
{
    const Delay* item = m_commitWorkItems.value(fieldID);
    return item && item->isPending();
}

// Every field has a delay of its own, so typing in one does not put off the commit of another. The
// first edit creates it in the map slot, later ones start the same object again.
void WorksInspectorArtworkEditor::scheduleCommit(const QString& fieldID)
{
    if (m_isHydratingDrafts)
        return;
    Delay*& item = m_commitWorkItems[fieldID];
    if (!item)
        item = new Delay(this);
    item->start(metaCommitDebounceMs, [this, fieldID] { commitField(fieldID, false); });
}

// Moves one draft into the store. With immediate set, the field is done with and shows the stored
// form afterwards; without it the delay ran out and the user may still be typing there.
void WorksInspectorArtworkEditor::commitField(const QString& fieldID, bool immediate)
{
    if (immediate) {
        // The waiting delay is taken out first, so the same draft is not committed a second time
        // when its time is up.
        if (Delay* item = m_commitWorkItems.take(fieldID)) {
            item->cancel();
            item->deleteLater();
        }
    }
    // Drafts are written only to the artwork and project they were read from. During a switch the
    // editor briefly holds the old drafts beside the new artwork, and this test keeps them apart.
    if (!m_store || !m_draftsArtworkID || *m_draftsArtworkID != m_artwork.id
        || m_draftsProjectID != m_store->project().id)
        return;
    // A deleted artwork has nowhere to store the draft, and a field that was not typed in has
    // nothing to store.
    const std::optional<Artwork> current = currentArtwork();
    if (!current || !m_drafts.isTyped(fieldID))
        return;
    const QString draft = m_drafts.value(fieldID);
    // A draft the store took already is written again only when typed into again.
    if (draft == value(*current, fieldID) || m_drafts.isTaken(fieldID)) {
        if (immediate)
            showStoredValue(fieldID, value(*current, fieldID), false);
        return;
    }
    // The ID is copied because signals from the store calls can reach this editor. Both calls then
    // address the same artwork, and the test afterwards can tell whether the editor has moved on.
    const QString id = m_artwork.id;
    {
        // The flag spans just the store calls. While it is set, setArtwork() puts off a switch to
        // another artwork and commitAllFields() returns at once.
        const QScopedValueRollback<bool> committing(m_isCommitting, true);
        m_store->updateArtwork(id, [fieldID, draft](Artwork& a) { setValue(a, fieldID, draft); });
        if (isDimension(fieldID))
            m_store->finalizeArtworkDimensions(id);
    }
    // The field shows what was stored (cleaned), so the draft no longer differs from it; a
    // pause in typing leaves the text under the caret alone until the field is left, for
    // another field too.
    if (!m_store || m_artwork.id != id)
        return;
    // The description is stored as typed but for its length cap: a cut shows at once, also
    // while the artist types on.
    const bool typing = !immediate && fieldOf(QApplication::focusWidget()) == fieldID
                        && fieldID != QLatin1String("artworkText");
    // Suppose the store turns the draft "12,0" into "12". After a pause the field keeps "12,0" and
    // the draft is marked as taken, so it is not written again; when the field is left,
    // commitField() finds the mark and shows "12".
    if (const std::optional<Artwork> stored = currentArtwork(); stored && !typing)
        showStoredValue(fieldID, value(*stored, fieldID), false);
    else if (stored)
        m_drafts.taken(fieldID, value(*stored, fieldID));
}

// Brings in changes made outside this editor. Typed fields are passed over so that a change
// elsewhere does not wipe out text that is not stored yet.
void WorksInspectorArtworkEditor::showStoredValues()
{
    if (m_draftsArtworkID != m_artwork.id || !m_store || m_draftsProjectID != m_store->project().id)
        return;
    const std::optional<Artwork> stored = currentArtwork();
    if (!stored)
        return;
    for (const QString& id : commitOrder()) {
        if (!m_drafts.isTyped(id))
            showStoredValue(id, value(*stored, id), true);
    }
}

void WorksInspectorArtworkEditor::showStoredValue(const QString& fieldID, const QString& stored, bool changedElsewhere)
{
    if (!m_drafts.showStored(fieldID, stored))
        return;
    // Setting the text fires the same signals as typing does. The flag keeps the stored value from
    // coming back as a new draft with a commit of its own.
    const QScopedValueRollback<bool> hydrating(m_isHydratingDrafts, true);
    if (QLineEdit* line = m_lines.value(fieldID)) {
        // Only the artist's own commit is a step of the field's history.
        if (changedElsewhere)
            giveFieldText(line, stored);
        else
            showStoredText(line, stored);
    } else if (fieldID == QLatin1String("artworkText") && typedText(m_text->editor()) != stored) {
        // What the artist's own commit stored (cut at the cap) is one step with what was typed:
        // the caret stays where the input ended and one undo gives the text back.
        if (!changedElsewhere) {
            replaceStoredText(m_text->editor(), stored, true);
            return;
        }
        QTextCursor cursor = m_text->editor()->textCursor();
        const int position = cursor.position();
        setStoredText(m_text->editor(), stored);
        // The cursor is fetched again after the text was replaced, then put back as near as
        // possible to where it stood.
        cursor = m_text->editor()->textCursor();
        // The character count includes the closing paragraph mark: five letters count as 6, so the
        // last valid position is 5 and a caret that stood at 9 goes there.
        cursor.setPosition(std::min(position, m_text->editor()->document()->characterCount() - 1));
        m_text->editor()->setTextCursor(cursor);
    }
}

void WorksInspectorArtworkEditor::commitAllFields()
{
    // Entered again from a commit's refresh: the commit under way goes on with the other fields.
    if (m_isCommitting)
        return;
    // Fields nobody typed in fall out inside commitField(), so calling this on every loss of focus
    // writes nothing needless.
    for (const QString& id : commitOrder())
        commitField(id, true);
}

// Stops the delays but leaves the drafts, so whoever wants the text stored has to commit before
// calling this. The objects are deleted later, from the event loop, in case one of them is still
// running its callback.
void WorksInspectorArtworkEditor::cancelPendingCommits()
{
    for (Delay* item : std::as_const(m_commitWorkItems)) {
        item->cancel();
        item->deleteLater();
    }
    m_commitWorkItems.clear();
}

// Replaces all drafts, including typed ones, so they have to be committed beforehand if they are
// to survive. An artwork missing from the store is filled from the copy held here.
void WorksInspectorArtworkEditor::hydrateDrafts()
{
    const Artwork source = currentArtwork().value_or(m_artwork);
    m_isHydratingDrafts = true;
    QMap<QString, QString> drafts;
    for (const QString& id : commitOrder())
        drafts.insert(id, value(source, id));
    m_drafts.reset(drafts);
    // These two IDs mark whom the drafts belong to. commitField() and showStoredValues() do
    // nothing as long as they differ from the artwork and project at hand.
    m_draftsArtworkID = m_artwork.id;
    m_draftsProjectID = m_store ? m_store->project().id : QString();
    setDraftWidgets();
    m_isHydratingDrafts = false;
}

void WorksInspectorArtworkEditor::setDraftWidgets()
{
    // Another artwork's or project's values: what was typed before is no step back from them,
    // even where the text is the same.
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it)
        giveFieldText(it.value(), m_drafts.value(it.key()));
    setStoredText(m_text->editor(), m_drafts.value(QStringLiteral("artworkText")));
}

// Maps a widget to its field ID, or to an empty one for widgets that are not fields. The
// description editor has inner widgets that may hold the focus, so its descendants count as the
// field too.
QString WorksInspectorArtworkEditor::fieldOf(QWidget* widget) const
{
    if (!widget)
        return {};
    if (widget == m_text->editor() || m_text->editor()->isAncestorOf(widget))
        return QStringLiteral("artworkText");
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
        if (it.value() == widget)
            return it.key();
    }
    return {};
}

// Going from one field to another leaves a waiting delay running. Going from a field to a button,
// or to another application, where now is null, commits all fields. A move between two widgets
// outside the fields does nothing when no field is remembered.
void WorksInspectorArtworkEditor::focusChanged(QWidget* old, QWidget* now)
{
    const QString left = fieldOf(old);
    const QString entered = fieldOf(now);
    if (!entered.isEmpty()) {
        m_focusedMetaFieldID = entered;
        // A field left for another shows what the store kept of its last commit; a commit
        // still waiting shows it when it lands.
        if (!left.isEmpty() && left != entered && m_drafts.isTaken(left))
            commitField(left, true);
        return;
    }
    if (!left.isEmpty() || m_focusedMetaFieldID) {
        // The focus left the fields (a move between two fields commits nothing at once).
        m_focusedMetaFieldID.reset();
        commitAllFields();
    }
}

// Qt also sends this event when a parent is hidden, so a closed panel stores the typed text just
// as a cleared selection does.
void WorksInspectorArtworkEditor::hideEvent(QHideEvent* event)
{
    commitAllFields();
    cancelPendingCommits();
    QWidget::hideEvent(event);
}

// The dialog answers later, when the editor may be gone or show another artwork. The callback
// therefore tests a guarded pointer and uses the artwork ID noted before the dialog opened.
void WorksInspectorArtworkEditor::startReplace()
{
    if (!m_store || m_isReplacingArtworkImage)
        return;
    QPointer<WorksInspectorArtworkEditor> self(this);
    AppStore* store = m_store;
    const QString artworkID = m_artwork.id;  // the artwork of the moment of the pick
    FileDialogs::current().chooseOpenFile(
        this, uiText(*store, QStringLiteral("works.edit.menu.replace_artwork")), imageNameFilters(*store),
        [self, store, artworkID](const std::optional<QString>& path) {
            if (!self)
                return;
            // A cancelled dialog or an empty path replaces nothing, and the button returns to its
            // idle state.
            if (!path || path->isEmpty()) {
                self->m_isReplacingArtworkImage = false;
                self->refreshReplaceButton();
                return;
            }
            // Each pick gets a number, and only the newest may end the busy state: if pick 1
            // finishes after pick 2 has begun, its callback returns and the spinner keeps turning.
            const quint64 pick = ++self->m_replacePick;
            self->m_isReplacingArtworkImage = true;
            self->refreshReplaceButton();
            artworkImageReplacer(*store).replace(artworkID, *path, [self, pick] {
                if (!self || pick != self->m_replacePick)
                    return;
                self->m_isReplacingArtworkImage = false;
                self->refreshReplaceButton();
            });
        });
}

// While a confirmation is held, a second click opens no other. open() returns at once, so the
// deletion hangs on the button's signal and is connected beforehand.
void WorksInspectorArtworkEditor::showDeleteConfirm()
{
    if (!m_store || m_deleteConfirm)
        return;
    const auto [box, cancel, destroy] =
        makeArtworkDeleteConfirmation(this, *m_store, QStringLiteral("works.inspector.deleteConfirm"));
    connect(destroy, &QPushButton::clicked, this, &WorksInspectorArtworkEditor::confirmDelete);
    m_deleteConfirm = box;
    box->open();
}

QMessageBox* WorksInspectorArtworkEditor::deleteConfirmation() const
{
    return m_deleteConfirm;
}

void WorksInspectorArtworkEditor::confirmDelete()
{
    if (!m_store)
        return;
    AppStore& store = *m_store;
    // The ID is copied before the deletion, because its signals can lead the section to give this
    // editor another artwork.
    const QString id = m_artwork.id;
    store.deleteArtwork(id);
    // The selection is cleared only if it still names the deleted artwork; one that has moved on
    // in the meantime is kept. The commit that clearing sets off finds no artwork in the store and
    // writes nothing.
    if (store.worksInspectorArtworkID() && *store.worksInspectorArtworkID() == id)
        store.setWorksInspectorArtworkID(std::nullopt);
}

// ---- Artwork section -----------------------------------------------------------------------

WorksInspectorArtworkSection::WorksInspectorArtworkSection(AppStore& store, WorksInspectorSectionCallbacks callbacks,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_callbacks(std::move(callbacks))
    , m_selection(store.worksInspectorArtworkID())
{
    setObjectName(QStringLiteral("works.inspector.artwork"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The signal carries no old value, so m_selection remembers it. The editor has to store its
    // drafts for the old artwork before refresh() hands in the next one.
    connect(&m_store, &AppStore::worksInspectorArtworkIDChanged, this, [this] {
        const std::optional<QString> next = m_store.worksInspectorArtworkID();
        if (m_editor)
            m_editor->handleSelectionChange(m_selection, next);
        m_selection = next;
        refresh();
    });
    connect(&m_store, &AppStore::snapshotChanged, this, &WorksInspectorArtworkSection::refresh);
    refresh();
}

WorksInspectorArtworkSection::~WorksInspectorArtworkSection()
{
    // The editor commits what was typed as it goes; the section no longer listens then.
    disconnect(&m_store, nullptr, this, nullptr);
    // Deleted here and not left to the base class, so that the editor's last commit happens while
    // the section's own members still exist.
    delete m_editor;
}

// Empty both when nothing is selected and when the selected ID is no longer in the store, so
// refresh() treats the two alike.
std::optional<Artwork> WorksInspectorArtworkSection::selectedArtwork() const
{
    const std::optional<QString> id = m_store.worksInspectorArtworkID();
    if (!id)
        return std::nullopt;
    return artworkfields::currentArtwork(m_store, *id);
}

// The editor is kept after its first use and hidden when nothing is selected; such an editor
// counts as none. isHidden() looks only at the editor's own state, so it is still returned while
// the whole section is off screen.
WorksInspectorArtworkEditor* WorksInspectorArtworkSection::editor() const
{
    return m_editor && !m_editor->isHidden() ? m_editor : nullptr;
}

// Creates the editor with the first selected artwork and reuses it from then on. An editor on
// screen gets the artwork through setArtwork() alone, which keeps drafts being typed when the ID
// is unchanged.
void WorksInspectorArtworkSection::refresh()
{
    const std::optional<Artwork> artwork = selectedArtwork();
    if (!artwork) {
        if (m_editor)
            m_editor->hide();  // its disappearance commits what was typed
        return;
    }
    if (!m_editor) {
        m_editor = new WorksInspectorArtworkEditor(m_store, *artwork, m_callbacks.onRequestPreview, this);
        layout()->addWidget(m_editor);
        return;
    }
    if (m_editor->isHidden()) {
        // Back on screen: filled again from the store, as on a first appearance.
        m_editor->setArtwork(*artwork);
        // For the same ID setArtwork() does not fill the fields, so this is called as well.
        // Nothing typed is lost by it, since hiding the editor has already committed the drafts.
        m_editor->hydrateDrafts();
        m_editor->show();
        return;
    }
    m_editor->setArtwork(*artwork);
}

}  // namespace quorvane
