/*
 * Builds the inspector column for a statement, biography or CV: a thumbnail, preview and save
 * buttons, format and language controls, and the customised titles. The controls write to the
 * store, whose change signals queue a refresh that copies the store's state back into the widgets
 * and hands the current section to the thumbnail. The thumbnail also listens to the store itself
 * and loads in two asynchronous steps, fetching the bytes and then decoding them; a generation
 * counter lets only the latest load publish its image. The title panel is opened through a
 * notification rather than a callback.
 */
#include "ui/portfolio/TextDocumentInspectorPreviewSection.h"

#include "model/LocalizedStrings.h"
#include "model/SnapshotSections.h"
#include "pdf/PdfStrings.h"
#include "platform/NotificationCenter.h"
#include "platform/Task.h"
#include "rendering/ScreenImages.h"
#include "store/AppStore.h"
#include "store/Thumbnails.h"
#include "ui/cv/CVSections.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/PressFeedback.h"
#include "ui/portfolio/SectionTitles.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kThumbHeight = 240;
constexpr int kFadeMs = 140;
constexpr int kRadius = 10;

// One customised title: the title and a pencil on a card; opens the title panel.
class TitleRowButton final : public QAbstractButton {
public:
    explicit TitleRowButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFont(kitFont(15));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Ten pixels above and below one line of text. sizeHint uses the same sum, so change both
        // together.
        setFixedHeight(QFontMetrics(font()).height() + 20);
        applyClickCursor(this);
    }
    QSize sizeHint() const override { return {200, QFontMetrics(font()).height() + 20}; }

protected:
    // QAbstractButton paints nothing itself, so the card, text, icon and focus ring all have to be
    // drawn here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the centre of the 1-pixel border on pixel centres, which keeps
        // the line sharp and inside the widget.
        paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::cardBackground(),
                         QPen(AppPalette::cardBorder(), 1), kRadius);
        // A 12-pixel icon with a 12-pixel right margin. At width 200 the icon starts at 176 and
        // the text gets 176 - 8 - 12 = 156 pixels, from 12 to 168, which leaves a gap of 8 before
        // the icon.
        const int iconX = width() - 12 - 12;
        p.setPen(AppPalette::textPrimary());
        p.setFont(font());
        const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, iconX - 8 - 12);
        p.drawText(QRect(12, 0, iconX - 8 - 12, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        p.drawPixmap(QPointF(iconX, (height() - 12) / 2.0),
                     tintedIcon(QStringLiteral("pencil"), AppPalette::textSecondary(), 12, devicePixelRatioF()));
        if (hasFocus()) {
            // The focus ring lies one pixel inside the border, so its radius is one smaller to
            // keep the corners parallel.
            paintRoundedCard(p, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), Qt::NoBrush,
                             QPen(AppPalette::color(AppPalette::Role::accent, 0.6), 1.5), kRadius - 1);
        }
    }
};

}  // namespace

// ---- Placeholder -------------------------------------------------------------------

PdfThumbEmptyPlaceholder::PdfThumbEmptyPlaceholder(const QString& symbolName, QWidget* parent)
    : QWidget(parent), m_symbol(symbolName)
{
}

void PdfThumbEmptyPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedCard(p, box, AppPalette::surface(), QPen(AppPalette::color(AppPalette::Role::border, 0.75), 1),
                     kRadius);
    // Centres the 32-pixel symbol: in a widget 170 wide and 240 high it is drawn at 69, 104.
    p.drawPixmap(QPointF((width() - 32) / 2.0, (height() - 32) / 2.0),
                 tintedIcon(m_symbol, AppPalette::textPrimary(), 32, devicePixelRatioF()));
}

// ---- Thumbnail ---------------------------------------------------------------------

TextDocumentInspectorThumbPreview::TextDocumentInspectorThumbPreview(AppStore& store, SaveSection section,
                                                                     bool keepPreviousImageWhileReloading,
                                                                     QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_section(section)
    , m_keepPrevious(keepPreviousImageWhileReloading)
    , m_fade(new QVariantAnimation(this))
    , m_placeholder(new PdfThumbEmptyPlaceholder(QStringLiteral("doc.text"), this))
    , m_spinner(new Spinner(18, AppPalette::Role::textSecondary, this))
{
    setObjectName(QStringLiteral("inspector.thumbnail"));
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    // The animation only feeds m_opacity and asks for a repaint; paintEvent applies the value to
    // the page and its shadow.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        update();
    });
    // The page follows its section's content and the artist's details (they head it), its
    // thumbnail version, the export options and the open project.
    connect(&store, &AppStore::sectionChanged, this, [this](SaveSection changed) {
        if (changed == m_section || changed == SaveSection::details)
            follow();
    });
    connect(&store, &AppStore::documentPdfThumbVersionBySectionChanged, this, &TextDocumentInspectorThumbPreview::follow);
    connect(&store, &AppStore::exportOptionsChanged, this, &TextDocumentInspectorThumbPreview::follow);
    connect(&store, &AppStore::projectChanged, this, &TextDocumentInspectorThumbPreview::follow);
    // Starts the first load, since no store signal need arrive after construction.
    follow();
}

void TextDocumentInspectorThumbPreview::setSection(SaveSection section)
{
    // The section's refresh calls this on each pass, so an unchanged section must not start
    // another load.
    if (section == m_section)
        return;
    m_section = section;
    follow();
}

// Joins what makes one rendered page differ from another. Version 3 in A4 and French gives a key
// ending in "|3|a4|fr"; a section without a recorded version counts as 0. The project is not part
// of the key, which is why follow compares project ids separately.
QString TextDocumentInspectorThumbPreview::previewKey() const
{
    const ExportOptions& o = m_store.exportOptions();
    return toRaw(m_section) + QStringLiteral("|")
           + QString::number(m_store.documentPdfThumbVersionBySection().value(m_section, 0)) + QStringLiteral("|")
           + (o.format == PdfFormat::letter ? QStringLiteral("letter") : QStringLiteral("a4")) + QStringLiteral("|")
           + o.exportLocale;
}

bool TextDocumentInspectorThumbPreview::sectionHasContent() const
{
    // The quorvane:: prefix is needed because this member hides the free function of the same
    // name. A section that has no document counts as empty whatever it holds.
    return describe(m_section).hasDocument() && quorvane::sectionHasContent(m_store.snapshot(), m_section);
}

// Together with showsProgress this covers the time without an image: placeholder for an empty
// section, spinner for a filled one, and neither once an image is set.
bool TextDocumentInspectorThumbPreview::showsPlaceholder() const
{
    return m_image.isNull() && !sectionHasContent();
}

bool TextDocumentInspectorThumbPreview::showsProgress() const
{
    return m_image.isNull() && sectionHasContent();
}

// Decides whether the current picture or the running load still fits the store, and starts a load
// only if not. Many signals lead here, often several for one change, so calls that find nothing
// new must stay cheap and without effect.
void TextDocumentInspectorThumbPreview::follow()
{
    // The key is the same in every project, but this view outlives a project switch: start
    // again as a new view would, so that the other project's picture does not stay on show.
    if (m_projectId != m_store.project().id) {
        m_projectId = m_store.project().id;
        dropImage();
        // Both keys are cleared so that a key equal to the former project's cannot make follow
        // return early or let load reuse an old picture.
        m_loadedPreviewKey.reset();
        m_taskKey.reset();
    }
    const QString key = previewKey();
    const bool hasContent = sectionHasContent();
    const std::optional<QString> content = m_store.thumbnails().documentThumbnailSignature(m_section);
    // Until a page of this project is on show, a load asked for other content is replaced: a
    // switch tells of the new project before its content, and a load started in between
    // asks for the other project's page. Once one is on show, it stays until the next.
    const bool contentMoved = m_image.isNull() && content != m_taskContent;
    // The content flag catches what the key may not show, a section being filled or emptied at the
    // same version. While a page is on show, text typed into a filled section leaves all three
    // tests unchanged, so nothing reloads until the version, format or language moves.
    if (m_taskKey == key && m_followedContent == hasContent && !contentMoved)
        return;
    // Recorded before load starts, so that a further call is compared with the request now under
    // way.
    m_followedContent = hasContent;
    m_taskKey = key;
    m_taskContent = content;
    load(key);
    // Must follow load, which may have dropped the image; only then is it known whether the
    // placeholder or the spinner applies.
    updateContent();
}

// Fetches and decodes the thumbnail for the current section. An image already on show may be
// reused, and an empty section ends the work after the old image has been dropped.
void TextDocumentInspectorThumbPreview::load(const QString& key)
{
    // Raised even when no new load follows, because this is what cancels the older one: a result
    // carrying generation 4 is ignored once the counter stands at 5.
    const quint64 generation = ++m_generation;
    const bool hasContent = sectionHasContent();
    // Serves a quick change there and back. With the A4 page on show, choosing letter keeps that
    // page while loading; choosing A4 again before the letter page arrives finds the loaded key
    // equal, keeps the picture and lets the late letter result lapse.
    if (m_loadedPreviewKey == key && !m_image.isNull() && hasContent) {
        m_imageVisible = true;
        m_opacity = 1;
        update();
        return;
    }
    // The previous page is kept only for a section that still has content; an emptied one must
    // lose its picture so that the placeholder can show.
    if (!(m_keepPrevious && hasContent))
        dropImage();
    if (!hasContent)
        return;
    ++m_loadCount;
    m_store.thumbnails().loadDocumentThumbnailData(m_section).then(this, [this, generation](const std::optional<QByteArray>& data) {
        // Without data the view stays as it is, including a previous page that was kept.
        if (generation != m_generation || !data)
            return;
        // The worker lambda captures its own QByteArray, so the bytes outlive this callback while
        // decoding runs.
        const QByteArray bytes = *data;
        Task<QImage>::run(TaskPriority::utility, [bytes](const CancellationFlag&) {
            return decodeWholeImage(bytes);  // WebP or JPEG, our own files
        }).then(this, [this, generation](const QImage& decoded) {
            // Checked a second time because a newer load may have started during the decoding.
            if (generation != m_generation || decoded.isNull())
                return;
            // Read before the flag is set below: a page that replaces a visible one appears at
            // once, and only a page shown after none fades in, unless reduced motion is on.
            const bool wasVisible = m_imageVisible;
            m_image = decoded;
            // Set only together with an image, so the shortcut at the start of load can match only
            // a picture that really arrived.
            m_loadedPreviewKey = previewKey();
            m_imageVisible = true;
            if (wasVisible || reduceMotion()) {
                m_opacity = 1;
            } else {
                m_fade->setStartValue(0.0);
                m_fade->setEndValue(1.0);
                m_fade->start();
            }
            // The image is no longer null, so this hides the spinner.
            updateContent();
            update();
        });
    });
}

void TextDocumentInspectorThumbPreview::dropImage()
{
    // The fade is stopped first; a later step of it would raise the opacity again after the reset
    // below.
    m_fade->stop();
    // A repaint is needed only if there was a picture to erase. The placeholder and spinner are
    // left to updateContent, which follow calls after loading.
    if (!m_image.isNull())
        update();
    m_image = QImage();
    m_imageVisible = false;
    m_opacity = 0;
}

void TextDocumentInspectorThumbPreview::updateContent()
{
    // Only a picture that changed is painted again: while the artist types, a page not yet
    // made leaves the spinner as it is.
    m_placeholder->setVisible(showsPlaceholder());
    m_spinner->setVisible(showsProgress());
}

// The placeholder and spinner are in no layout, so they must be placed by hand at each size
// change.
void TextDocumentInspectorThumbPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_placeholder->setGeometry(rect());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void TextDocumentInspectorThumbPreview::paintEvent(QPaintEvent*)
{
    // Without an image the child widgets supply what is seen.
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits the page inside margins of 1 pixel, and 3 at the bottom for the shadow. In a widget of
    // 170 by 240 there is room for 168 by 236, so a 100 by 200 image becomes 118 by 236 and starts
    // at x = 26, y = 1.
    QSizeF size = m_image.size();
    size.scale(QSizeF(this->size()).shrunkBy({1, 1, 1, 3}), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2.0, 1, size.width(), size.height());
    // Set before the shadow is drawn, so that shadow and page fade together.
    p.setOpacity(m_imageVisible ? m_opacity : 0.0);
    // A soft shadow under the page.
    for (int i = 3; i >= 1; --i) {
        // Three faint layers overlap, darkest next to the page. Each is moved down by 2: for i = 3
        // the sides grow by 3, the top by 1 and the bottom by 5.
        paintRoundedCard(p, target.adjusted(-i, -i + 2, i, i + 2), QColor(0, 0, 0, 10), Qt::NoPen, kRadius + i);
    }
    // The clip rounds the page's corners. It has to come after the shadow, which lies mostly
    // outside this path and would be cut away.
    QPainterPath clip;
    clip.addRoundedRect(target, kRadius, kRadius);
    p.setClipPath(clip);
    p.drawImage(target, m_image);
}

// ---- Section -----------------------------------------------------------------------

TextDocumentInspectorPreviewSection::TextDocumentInspectorPreviewSection(AppStore& store, TabKey selectedTab,
                                                                         Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_store(store), m_selectedTab(selectedTab), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("inspector.textDocumentPreview"));
    // The widgets must exist before refresh, which closes the constructor and gives them their
    // texts and values.
    build();
    // Shown here: the statement shown, the render state, the export options, the title
    // switch, the customised titles (of the CV's filled sections) and the language.
    for (auto changed : {&AppStore::activeStatementSectionChanged, &AppStore::isPdfRenderingChanged,
                         &AppStore::exportOptionsChanged, &AppStore::isEditTitlesEnabledChanged,
                         &AppStore::labelOverridesChanged, &AppStore::uiLanguageChanged})
        connect(&store, changed, this, &TextDocumentInspectorPreviewSection::scheduleRefresh);
    // Another project brings its own titles.
    connect(&store, &AppStore::projectChanged, this, [this] {
        // The signal also arrives while the project stays the same; only a different id than the
        // one last shown needs a refresh.
        if (m_store.project().id != m_shownProjectID)
            scheduleRefresh();
    });
    connect(&store, &AppStore::sectionChanged, this, [this](SaveSection changed) {
        // The CV's title rows depend on which of its sections have entries, so edits there can add
        // or remove rows.
        if (changed == SaveSection::cv)
            scheduleRefresh();
    });
    refresh();
}

QString TextDocumentInspectorPreviewSection::text(const QString& key) const
{
    return uiText(m_store, key);
}

void TextDocumentInspectorPreviewSection::setSelectedTab(TabKey tab)
{
    // Refreshes at once rather than through the queue, so the thumbnail and titles match the new
    // tab when this returns.
    m_selectedTab = tab;
    refresh();
}

SaveSection TextDocumentInspectorPreviewSection::documentSection() const
{
    // Tabs other than statement and biography fall back to the CV.
    switch (m_selectedTab) {
    case TabKey::statement: return m_store.activeStatementSection();
    case TabKey::bio: return SaveSection::bio;
    default: return SaveSection::cv;
    }
}

// Creates and wires the widgets once, without visible texts; refresh supplies those, so a change
// of interface language needs no rebuilding.
void TextDocumentInspectorPreviewSection::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* thumbFrame = new QWidget(this);
    thumbFrame->setFixedHeight(kThumbHeight);
    auto* thumbRow = new QHBoxLayout(thumbFrame);
    thumbRow->setContentsMargins(0, 0, 0, 0);
    // The true argument keeps the old page on show while the next one loads, so a format or
    // language change does not flash the spinner.
    m_thumb = new TextDocumentInspectorThumbPreview(m_store, documentSection(), true, thumbFrame);
    m_thumb->setFixedSize(int(kThumbHeight * TextDocumentInspectorThumbPreview::kA4PortraitRatio), kThumbHeight);
    thumbRow->addWidget(m_thumb, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(thumbFrame);

    m_preview = new KitButton(QString(), KitButton::Style::bordered, this);
    m_preview->setObjectName(QStringLiteral("inspector.preview"));
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_preview, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onRequestPreview)
            m_callbacks.onRequestPreview(m_selectedTab);
    });
    column->addWidget(m_preview);

    // The layout adds its own spacing of 10 between the widgets, so a spacer of 22 brings the gap
    // to the line to 32.
    column->addSpacing(32 - column->spacing());
    column->addWidget(new Hairline(Qt::Horizontal, AppPalette::Role::border, 1.0, this));
    column->addSpacing(32 - column->spacing());

    auto* settings = new QVBoxLayout;
    settings->setSpacing(16);
    // Adds one captioned block and returns its layout for the control. The caption is taken by
    // reference so that the member pointer is set for refresh to use.
    const auto group = [&](QLabel*& caption) {
        auto* g = new QVBoxLayout;
        g->setSpacing(8);
        caption = makeTextLabel(kitFont(15, QFont::DemiBold), AppPalette::Role::textSecondary, this);
        g->addWidget(caption);
        settings->addLayout(g);
        return g;
    };
    QVBoxLayout* format = group(m_formatCaption);
    m_format = new SegmentedControl(this);
    m_format->setObjectName(QStringLiteral("inspector.format"));
    m_format->setSegmentNames({QStringLiteral("inspector.format.option.a4"),
                               QStringLiteral("inspector.format.option.letter")});
    connect(m_format, &SegmentedControl::chosen, this, [this](int index) {
        // Changes one field in a copy of the current options, so the export language is kept.
        // Index 0 is A4 and 1 is letter; the segment names, the titles and the index set in
        // refresh rely on the same order.
        ExportOptions o = m_store.exportOptions();
        o.format = index == 1 ? PdfFormat::letter : PdfFormat::a4;
        m_store.setExportOptions(o);
    });
    format->addWidget(m_format);

    QVBoxLayout* language = group(m_languageCaption);
    m_language = new ExportLanguagePopoverSelector(this);
    m_language->setObjectName(QStringLiteral("export.language"));
    m_language->setCodes(sortedByExportLanguageDisplayName(defaultExportLanguages()));
    m_language->setDisplayName([](const QVariant& v) { return exportLanguageDisplayName(v.toString()); });
    m_language->setUppercaseLabel(true);
    m_language->setContentFit(false);
    applyClickCursor(m_language);
    connect(m_language, &PopoverValueSelector::selectionChosen, this, [this](const QVariant& v) {
        ExportOptions o = m_store.exportOptions();
        o.exportLocale = v.toString();
        m_store.setExportOptions(o);
    });
    language->addWidget(m_language);

    QVBoxLayout* personalization = group(m_personalizationCaption);
    // The edit-titles switch on its card.
    auto* card = new RoundedCard(kRadius, AppPalette::Role::cardBackground, AppPalette::Role::cardBorder, 1.0, this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(10, 8, 10, 8);
    m_editTitles = new SwitchRow(kitFont(15), card);
    m_editTitles->setObjectName(QStringLiteral("inspector.editTitles"));
    m_editTitles->setLeadingSymbol(QStringLiteral("pencil.line"));
    // Connected to clicked, which setChecked does not emit: when refresh copies the store's state
    // into the switch, the panel does not open. Only the user's own click does that, and only when
    // switching on.
    connect(m_editTitles, &QAbstractButton::clicked, this, [this](bool on) {
        m_store.setIsEditTitlesEnabled(on);
        if (on)
            requestTitleCustomizationPanel();
    });
    cardLayout->addWidget(m_editTitles);
    personalization->addWidget(card);
    m_titleList = new QWidget(this);
    m_titleLayout = new QVBoxLayout(m_titleList);
    m_titleLayout->setContentsMargins(0, 2, 0, 0);
    m_titleLayout->setSpacing(8);
    personalization->addWidget(m_titleList);
    column->addLayout(settings);

    column->addSpacing(12);
    m_save = new KitButton(QString(), KitButton::Style::bordered, this);
    m_save->setObjectName(QStringLiteral("inspector.savePdf"));
    m_save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The callback gets the tab selected at the time of the click, and one that was not supplied
    // is simply skipped.
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onRequestExport)
            m_callbacks.onRequestExport(m_selectedTab);
    });
    column->addWidget(m_save);
    // Takes up spare height at the bottom, so the controls stay together at the top.
    column->addStretch();
}

// Merges a burst of store signals into one refresh. The first sets the flag and queues the call,
// and those that follow before it runs return at once.
void TextDocumentInspectorPreviewSection::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void TextDocumentInspectorPreviewSection::refreshNow()
{
    // A refresh already queued is not withdrawn; it runs later as well and copies the state again.
    refresh();
}

void TextDocumentInspectorPreviewSection::refresh()
{
    // Cleared before the store is read, so that a change signalled during this pass can queue
    // another one.
    m_refreshQueued = false;
    m_shownProjectID = m_store.project().id;
    m_thumb->setSection(documentSection());
    // Preview and save are both disabled while a PDF is being rendered, and their cursor follows.
    const bool rendering = m_store.isPdfRendering();
    m_preview->setText(text(QStringLiteral("menu.preview")));
    m_preview->setAccessibleName(m_preview->text());
    m_preview->setEnabled(!rendering);
    applyClickCursor(m_preview, !rendering);

    m_formatCaption->setText(text(QStringLiteral("menu.format")).toUpper());
    m_format->setTitles({text(QStringLiteral("menu.format.a4")).toUpper(),
                         text(QStringLiteral("menu.format.letter")).toUpper()});
    m_format->setAccessibleName(text(QStringLiteral("menu.format")));
    m_format->setCurrentIndex(m_store.exportOptions().format == PdfFormat::letter ? 1 : 0);
    m_languageCaption->setText(text(QStringLiteral("menu.export_language")).toUpper());
    m_language->setAccessibleName(text(QStringLiteral("menu.export_language")));
    m_language->setSelection(m_store.exportOptions().exportLocale);
    m_personalizationCaption->setText(text(QStringLiteral("settings.desktop.section.personalization")).toUpper());
    m_editTitles->setTitle(text(QStringLiteral("menu.edit_titles")));
    m_editTitles->setChecked(m_store.isEditTitlesEnabled());

    m_titleList->setVisible(m_store.isEditTitlesEnabled());
    // Nothing is read while title editing is off.
    const QList<InspectorReadonlyTitleField> fields =
        m_store.isEditTitlesEnabled() ? readonlyTitleFields() : QList<InspectorReadonlyTitleField>();
    // Rows are rebuilt only when the list differs, so an unrelated refresh does not destroy a row
    // that has the keyboard focus. With title editing off the list is empty, which removes the
    // rows.
    if (fields != m_shownFields)
        rebuildTitleRows(fields);

    m_save->setText(text(QStringLiteral("export.save_pdf")));
    m_save->setAccessibleName(m_save->text());
    m_save->setEnabled(!rendering);
    applyClickCursor(m_save, !rendering);
}

void TextDocumentInspectorPreviewSection::rebuildTitleRows(const QList<InspectorReadonlyTitleField>& fields)
{
    // takeAt hands over the layout item but not its widget, so both are deleted here; the loop
    // ends when the layout is empty and returns null.
    while (QLayoutItem* item = m_titleLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const InspectorReadonlyTitleField& field : fields) {
        auto* row = new TitleRowButton(m_titleList);
        row->setObjectName(QStringLiteral("inspector.title.") + field.id);
        row->setText(field.title);
        row->setAccessibleName(text(QStringLiteral("menu.edit_titles")) + QStringLiteral(" \u2013 ") + field.title);
        connect(row, &QAbstractButton::clicked, this, &TextDocumentInspectorPreviewSection::requestTitleCustomizationPanel);
        m_titleLayout->addWidget(row);
    }
    // Remembered for the comparison in refresh; without it the rows would be rebuilt on each pass.
    m_shownFields = fields;
}

QString TextDocumentInspectorPreviewSection::titleFor(const QString& scope, const QString& pdfKey,
                                                      const QString& fallbackKey) const
{
    const QString fallback = localizedString(fallbackKey, m_store.currentUILanguage());
    const QString locale = m_store.exportOptions().exportLocale;
    const PdfStrings strings{locale, scope, m_store.effectiveLabelOverrides(scope, locale)};
    const QString shown = strings.text(pdfKey);
    // Getting the key itself back is taken as "no text found". The title in the interface language
    // then stands in, and the bare key is shown only if that is empty too.
    if (shown == pdfKey)
        return fallback.isEmpty() ? pdfKey : fallback;
    return shown;
}

// Lists only titles that have an override in the current export language, unlike
// editableTitleFields, which offers the rest too. The ids are formed the same way in both.
QList<TextDocumentInspectorPreviewSection::InspectorReadonlyTitleField>
TextDocumentInspectorPreviewSection::readonlyTitleFields() const
{
    const SaveSection section = documentSection();
    if (section == SaveSection::cv) {
        QList<InspectorReadonlyTitleField> rows;
        for (CVSectionKey key : allCases<CVSectionKey>()) {
            if (const auto row = readonlyCVTitleField(key))
                rows.append(*row);
        }
        return rows;
    }
    const SnapshotSectionDescriptor& d = describe(section);
    if (!d.portfolioTitleKey)
        return {};
    const QString scope = toRaw(section);
    const QString pdfKey = QString::fromLatin1(d.pdfTitleKey);
    const QString locale = m_store.exportOptions().exportLocale;
    // An override in either place, the section's own document or the portfolio, is enough for the
    // row to appear.
    if (!m_store.hasLabelOverride(scope, locale, pdfKey)
        && !m_store.hasLabelOverride(QStringLiteral("portfolio"), locale, QString::fromLatin1(d.portfolioTitleKey)))
        return {};
    return {{scope + QStringLiteral(".title"), titleFor(scope, pdfKey, QString::fromLatin1(d.titleKey))}};
}

// Gives a row only if the CV section has entries, a PDF title key and an override in the export
// language; otherwise nullopt, which the caller leaves out.
std::optional<TextDocumentInspectorPreviewSection::InspectorReadonlyTitleField>
TextDocumentInspectorPreviewSection::readonlyCVTitleField(CVSectionKey section) const
{
    if (m_store.cvEntries(section).isEmpty())
        return std::nullopt;
    const std::optional<QString> key = pdfTitleKey(section);
    if (!key)
        return std::nullopt;
    if (!m_store.hasLabelOverride(QStringLiteral("cv"), m_store.exportOptions().exportLocale, *key))
        return std::nullopt;
    return InspectorReadonlyTitleField{QStringLiteral("cv.") + toRaw(section),
                                       titleFor(QStringLiteral("cv"), *key, cvSectionTitleKey(section))};
}

void TextDocumentInspectorPreviewSection::requestTitleCustomizationPanel()
{
    // The section is worked out at the time of posting, so a row or the switch opens the panel for
    // the document now selected.
    NotificationCenter::defaultCenter().post(notification::openTitleCustomizationPanel,
                                             QVariant::fromValue(documentSection()));
}

}  // namespace quorvane
