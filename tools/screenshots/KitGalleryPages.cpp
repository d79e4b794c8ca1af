// The shared interface kit: its controls, every selector open, each toast style, the PDF
// preview overlay while rendering and with a real portfolio, the wizard on each field
// kind and the PDF title popover.

#include "common/ServiceProbes.h"
#include "Screenshots.h"

#include "app/OverlayLayer.h"
#include "model/LocalizedStrings.h"
#include "pdf/PdfRenders.h"
#include "pdf/SampleProject.h"
#include "store/AppStore.h"
#include "ui/kit/AutosaveBadge.h"
#include "ui/kit/DocumentControls.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PdfPreviewOverlay.h"
#include "ui/kit/PdfTitleEditButton.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/SelectorTrigger.h"
#include "ui/kit/Toast.h"
#include "ui/kit/Wizard.h"
#include "workspace/MainWindow.h"
#include "workspace/RootTabView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// One height for all panels of this gallery. They are shown one at a time, so they need no order
// among themselves.
constexpr int kGalleryZ = 900;

// What the current page put on screen, removed by its finish.
struct Shown {
    // Both widgets are held by guarded pointers, as either may be destroyed before the page's
    // finish; the tests there then see null and skip it.
    QPointer<QWidget> panel;
    // A toast is drawn by the window from the store's state, so there is no widget to hold, just
    // the fact that one was set.
    bool toast = false;
    QPointer<QWidget> popup;
};
Shown& shown()
{
    static Shown s;
    return s;
}

// Takes the key as a plain literal and looks it up in the interface language in force at the time
// of the call, so pages call it while they are being set up and not when the list is built.
QString text(AppStore& store, const char* key)
{
    return uiText(store, QString::fromLatin1(key));
}

// A surface card in the middle of the window, for controls that live inside screens.
class GalleryCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A pen one pixel wide is centred on its path. Moved in by half a pixel, the line fills
        // the outermost row of pixels; on the edge itself, half of it would be cut off. On a card
        // 420 wide the path runs from 0.5 to 419.5.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.fillPath(path, AppPalette::surface());
        painter.strokePath(path, QPen(AppPalette::border(), 1));
    }
};

// Notes the panel before handing it to the overlay layer, so that finish can take it away. There
// is room for one panel: a second call before finish would lose track of the first. The function
// passed in receives the size of the area and answers with the panel's place in it.
void present(ShotContext& c, QWidget* panel, QColor backdrop, std::function<QRect(QSize)> placed)
{
    shown().panel = panel;
    c.root.overlayLayer()->present(panel, kGalleryZ, backdrop, {}, std::move(placed));
}

// Shared by all the kit's pages, so it undoes whatever any of them may have done and skips what
// this one did not. The popup goes first, while the panel that holds its trigger still exists.
void finish(ShotContext& c)
{
    Shown& s = shown();
    if (s.popup)
        s.popup->close();
    if (s.panel)
        c.root.overlayLayer()->dismiss(s.panel);
    if (s.toast)
        c.store.setErrorToast(std::nullopt);
    // Both flags are cleared without a test, since setting them to false when they already are
    // changes nothing a later page depends on.
    probe(c.store).setIsSaving(false);
    probe(c.store).setIsSaveWaiting(false);
    // Starts the next page with a blank record, so its finish can't act on this page's widgets or
    // toast.
    s = Shown{};
}

// Halves what is left over on each axis: a 760 by 400 panel in a 1280 by 800 area lands at 260,
// 200. A panel larger than the area gets a negative offset and hangs over evenly on both sides, so
// callers cap the size first.
QRect centred(QSize area, QSize size)
{
    return QRect((area.width() - size.width()) / 2, (area.height() - size.height()) / 2, size.width(), size.height());
}

QWidget* controlsCard(ShotContext& c)
{
    AppStore& store = c.store;
    auto* card = new GalleryCard;
    // The controls below are created without a parent. Adding them to this layout, or to a row
    // that is then added to it, makes the card their owner, so they go when it goes.
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(22);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(new AutosaveBadge(store));
    // The badge appears twice, the second time with its flag on, so one picture shows both forms.
    row->addWidget(new AutosaveBadge(store, true));
    row->addStretch();
    row->addWidget(new DesktopDocumentActionButton(text(store, "cv.add_entry")));
    auto* titleButton = new PdfTitleEditButton(store, {QStringLiteral("bio"), QStringLiteral("pdf.biography.title")});
    titleButton->setFixedSize(22, 22);
    row->addWidget(titleButton);
    column->addLayout(row);

    auto* triggers = new QHBoxLayout;
    triggers->setSpacing(12);
    triggers->addWidget(new SelectorTrigger(text(store, "menu.format.a4"), true));
    auto* filling = new SelectorTrigger(text(store, "backup.settings.frequency.balanced"), false);
    // The stretch factor gives this trigger the rest of the row, so its full width can be compared
    // with the compact one beside it.
    triggers->addWidget(filling, 1);
    column->addLayout(triggers);

    column->addWidget(new DesktopDocumentEmptyState(text(store, "bio.empty.title"),
                                                    {text(store, "bio.empty.body"), text(store, "studio.start_details")},
                                                    text(store, "bio.empty.add")));
    column->addStretch();
    return card;
}

// Exactly one of the two save flags is on: with saving true the badges show a save in progress,
// with false one that is still waiting. The flags are set before the card is built, so the badges
// start out in the right state.
ShotPage controlsPage(const char* name, bool saving)
{
    return {QString::fromLatin1(name),
            [saving](ShotContext& c) {
                probe(c.store).setIsSaving(saving);
                probe(c.store).setIsSaveWaiting(!saving);
                QWidget* card = controlsCard(c);
                // The height is measured once and kept, while the width follows the area: at most
                // 760, and at least 40 pixels free on each side, so an area 800 wide gives a card
                // of 720.
                const int height = card->sizeHint().height();
                present(c, card, QColor(0, 0, 0, 40), [height](QSize area) {
                    return centred(area, QSize(qMin(760, area.width() - 80), height));
                });
            },
            {}, finish};
}

// A card holding one selector; the page's popup is its open menu.
template <class Make>
ShotPage selectorPage(const char* name, Make make)
{
    return {QString::fromLatin1(name),
            [make](ShotContext& c) {
                auto* card = new GalleryCard;
                auto* row = new QHBoxLayout(card);
                row->setContentsMargins(24, 24, 24, 24);
                QWidget* selector = make(c);
                row->addWidget(selector);
                row->addStretch();
                // Placed a quarter of the way down, which leaves room under the card for the open
                // menu. In an area of 1280 by 800 the card starts at 430, 200.
                present(c, card, QColor(0, 0, 0, 40),
                        [](QSize area) { return QRect((area.width() - 420) / 2, area.height() / 4, 420, 88); });
            },
            [](ShotContext& c, QPoint& topLeft) -> QWidget* {
                QWidget* panel = shown().panel;
                // The card holds one selector, so one of these two searches finds it and the other
                // gives null. A new kind of selector has to be reachable as one of the two types,
                // or there is no menu to open.
                auto* value = panel->findChild<PopoverValueSelector*>();
                auto* action = panel->findChild<PopoverActionSelector*>();
                QMenu* menu = value ? value->openMenu() : action->openMenu();
                QWidget* trigger = value ? static_cast<QWidget*>(value) : action;
                // Kept so that finish can close the menu before it removes the card.
                shown().popup = menu;
                // The place is worked out from the trigger, four pixels under its lower edge and
                // in the window's coordinates, and not read from the menu.
                topLeft = trigger->mapTo(&c.window, QPoint(0, trigger->height() + 4));
                // Brings the menu to the size its rows need before it is handed over for the
                // picture.
                menu->adjustSize();
                return menu;
            },
            finish};
}

QList<ShotPage> selectorPages()
{
    QList<ShotPage> pages;
    pages.append(selectorPage("kit-selector-value", [](ShotContext& c) -> QWidget* {
        auto* selector = new PopoverValueSelector;
        selector->setOptions({QStringLiteral("minimal"), QStringLiteral("balanced"), QStringLiteral("frequent")});
        // Joins the option to the key's stem, so "balanced" looks up
        // backup.settings.frequency.balanced. The store is captured by reference because the
        // selector can ask for names after this function has returned.
        selector->setDisplayName([&store = c.store](const QVariant& v) {
            return uiText(store, QStringLiteral("backup.settings.frequency.") + v.toString());
        });
        // With "frequent" switched off and "balanced" selected below, the three options show three
        // states in one picture: plain, selected and disabled.
        selector->setOptionEnabled([](const QVariant& v) { return v.toString() != QLatin1String("frequent"); });
        selector->setSelection(QStringLiteral("balanced"));
        return selector;
    }));
    pages.append(selectorPage("kit-selector-language", [](ShotContext&) -> QWidget* {
        auto* selector = new ExportLanguagePopoverSelector;
        selector->setCodes({QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("it"),
                            QStringLiteral("es")});
        selector->setUppercaseLabel(true);
        selector->setSelection(QStringLiteral("en"));
        return selector;
    }));
    pages.append(selectorPage("kit-selector-action", [](ShotContext& c) -> QWidget* {
        auto* selector = new PopoverActionSelector(text(c.store, "inspector.project.table.project"));
        selector->setActions({{QStringLiteral("rename"), text(c.store, "inspector.project.rename"), true, {}},
                              {QStringLiteral("duplicate"), text(c.store, "inspector.project.duplicate"), true, {}},
                              {QStringLiteral("delete"), text(c.store, "inspector.project.delete"), false, {}}});
        return selector;
    }));
    return pages;
}

// The key is captured as a bare pointer and read when the page is set up, so callers have to pass
// string literals, which live as long as the program.
ShotPage toastPage(const char* name, ToastStyle style, std::optional<ToastAction> action, const char* key)
{
    return {QString::fromLatin1(name),
            [style, action, key](ShotContext& c) {
                // The window's own toast host shows it, where the artist sees it.
                shown().toast = true;
                // Each toast gets an identity of its own, so it counts as a new message even if
                // the same text was shown before.
                c.store.setErrorToast(ToastMessage{QUuid::createUuid(), std::nullopt,
                                                   InterfaceText::fromKey(QString::fromLatin1(key)), style, action,
                                                   ToastPlacement::top});
            },
            {}, finish};
}

// A long message that replaces a short one: the banner takes the long one's height.
ShotPage toastAfterShorterPage()
{
    return {QStringLiteral("kit-toast-after-shorter"),
            [](ShotContext& c) {
                shown().toast = true;
                c.store.showSuccessToast(QStringLiteral("success.pdflabels_saved"));
                // Lets the short banner be laid out first. Without this the second message would
                // replace it before it had ever been shown, and the change of height would not be
                // put to the test.
                QCoreApplication::processEvents();
                c.store.showErrorMessage(InterfaceText::fromKey(QStringLiteral("storage.database.busy.refused")));
            },
            {}, finish};
}

// Rendered on the first call and kept, as building a whole portfolio is slow and the bytes don't
// change between pages.
const QByteArray& portfolioPdf()
{
    static const QByteArray pdf = [] {
        const test::SampleProject p = test::makeSampleProject(6, 1200);
        PortfolioPdfRenderer renderer;
        renderer.labels.locale = QStringLiteral("en");
        renderer.labels.scope = QStringLiteral("portfolio");
        // The images are copied into the function, so the renderer doesn't depend on the sample
        // project for them.
        renderer.imageDataForArtwork = [images = p.images](const Artwork& a) -> std::optional<QByteArray> {
            // Asked first because value() answers an unknown id with an empty array, which could
            // not be told from an image without data.
            if (!images.contains(a.id))
                return std::nullopt;
            return images.value(a.id);
        };
        ExportOptions options;
        // All four optional parts are turned on, so the preview has each kind of section to show.
        options.includeCV = true;
        options.includeBiography = true;
        options.includeStatement = true;
        options.includeProjectStatement = true;
        return renderPortfolioPdf(renderer, true,
                                  PortfolioContent{p.details, p.title, options,
                                                   {{SaveSection::projectStatement, p.projectStatement}, {SaveSection::statement, p.statement}, {SaveSection::bio, p.biography}}, p.cv,
                                                   p.artworks})
            .data;
    }();
    return pdf;
}

ShotPage previewPage(const char* name, bool rendered)
{
    return {QString::fromLatin1(name),
            [rendered](ShotContext& c) {
                auto* overlay = new PdfPreviewOverlay(c.store);
                overlay->setObjectName(QStringLiteral("overlay.pdfPreview"));
                overlay->setTitle(text(c.store, "menu.preview"));
                // The rendering page stops here: the overlay keeps its busy state and gets no
                // data. The other page switches that state off and then hands over the finished
                // PDF.
                overlay->setRendering(!rendered);
                if (rendered)
                    overlay->setPdfData(portfolioPdf());
                // The overlay fills the whole area, so no backdrop would be visible around it.
                present(c, overlay, Qt::transparent, [](QSize area) { return QRect(QPoint(), area); });
                // The pages render on worker threads: give them time to arrive.
                for (int i = 0; i < 40; ++i) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                    QThread::msleep(25);
                }
            },
            {}, finish};
}

WizardStep wizardStep(AppStore& store, const char* id, const char* label, WizardFieldKind kind)
{
    WizardStep step;
    step.id = QString::fromLatin1(id);
    step.label = text(store, label);
    step.kind = std::move(kind);
    return step;
}

ShotPage wizardPage(const char* name, int stepIndex)
{
    return {QString::fromLatin1(name),
            [stepIndex](ShotContext& c) {
                // Builds the same four steps for each page and differs just in how far it walks
                // into them.
                AppStore& s = c.store;
                WizardStep title = wizardStep(s, "title", "works.wizard.field.title", WizardFieldKind::text());
                title.placeholder = text(s, "works.wizard.field.title");
                WizardStep medium = wizardStep(s, "medium", "works.wizard.field.medium", WizardFieldKind::text());
                medium.placeholder = text(s, "works.wizard.placeholder.medium");
                medium.help = text(s, "works.wizard.placeholder.artwork_text");
                // One choice has a second line of text and the other has none, so both shapes of
                // row are in the picture.
                WizardStep format = wizardStep(
                    s, "format", "menu.format",
                    WizardFieldKind::choices({{QStringLiteral("a4"), text(s, "menu.format.a4"), std::nullopt},
                                              {QStringLiteral("letter"), text(s, "menu.format.letter"),
                                               text(s, "backup.settings.frequency.balanced")}}));
                format.help = text(s, "works.empty_prompt");
                WizardStep body =
                    wizardStep(s, "artworkText", "works.wizard.field.artwork_text", WizardFieldKind::multiline());
                body.multilineMinHeight = 180;
                WizardConfig config;
                config.title = text(s, "works.wizard.title");
                config.steps = {title, medium, format, body};
                config.showsTopBarBackButton = true;
                // Title, format and artwork text start with an answer; medium has none, so its
                // page shows the placeholder.
                auto* wizard = new WizardFlowView(
                    s, config,
                    {{QStringLiteral("title"), QStringLiteral("Tideline No. 4")},
                     {QStringLiteral("format"), QStringLiteral("letter")},
                     {QStringLiteral("artworkText"),
                      QStringLiteral("Painted over one winter on the northern shore, the work keeps the "
                                     "grey light of the morning tide.")}});
                // Walks to the step by moving forward, so the index is the number of moves: 1
                // stops at medium, 2 at format, 3 at the long text.
                for (int i = 0; i < stepIndex; ++i)
                    wizard->advance();
                present(c, wizard, QColor(0, 0, 0, 72), [](QSize area) {
                    // At most 760 by 600, with at least 32 pixels free on each side: an area of
                    // 700 by 500 gives 636 by 436.
                    return centred(area, QSize(qMin(760, area.width() - 64), qMin(600, area.height() - 64)));
                });
            },
            {}, finish};
}

ShotPage titlePopoverPage()
{
    return {QStringLiteral("kit-title-popover"),
            [](ShotContext& c) {
                auto* card = new GalleryCard;
                auto* row = new QHBoxLayout(card);
                row->setContentsMargins(24, 20, 24, 20);
                // Besides the biography's own title this button is given the one used in the
                // portfolio, unlike the button on the controls card, so the popover has both to
                // offer.
                auto* button = new PdfTitleEditButton(c.store, {QStringLiteral("bio"), QStringLiteral("pdf.biography.title")},
                                                      {{QStringLiteral("portfolio"),
                                                        QStringLiteral("pdf.portfolio.section.biography_title")}});
                button->setFixedSize(22, 22);
                row->addWidget(button);
                row->addStretch();
                present(c, card, QColor(0, 0, 0, 40),
                        [](QSize area) { return QRect((area.width() - 360) / 2, area.height() / 4, 360, 64); });
            },
            [](ShotContext& c, QPoint& topLeft) -> QWidget* {
                auto* button = shown().panel->findChild<PdfTitleEditButton*>();
                // The popover has to be opened before it is asked for. It is then noted, so that
                // finish closes it ahead of the card.
                button->openPopover();
                QWidget* popover = button->popover();
                shown().popup = popover;
                // The popover's position is taken as a screen position and turned into one
                // relative to the window.
                topLeft = c.window.mapFromGlobal(popover->pos());
                return popover;
            },
            finish};
}

QList<ShotPage> kitPages()
{
    QList<ShotPage> pages;
    pages.append(controlsPage("kit-controls-saving", true));
    pages.append(controlsPage("kit-controls-pending", false));
    pages += selectorPages();
    pages.append(toastPage("kit-toast-info", ToastStyle::info, std::nullopt, "works.empty_prompt"));
    pages.append(toastPage("kit-toast-error", ToastStyle::error, ToastAction::showOversizedImages,
                           "export.preview.failed"));
    pages.append(toastPage("kit-toast-success", ToastStyle::success, std::nullopt, "success.pdflabels_saved"));
    pages.append(toastAfterShorterPage());
    // The page is built a second time for German, where the same two messages have other lengths
    // and so test the height of the banner again.
    pages.append(inLanguage(toastAfterShorterPage(), QStringLiteral("de")));
    pages.append(previewPage("kit-preview-rendering", false));
    pages.append(previewPage("kit-preview-portfolio", true));
    // The numbers are places in the wizard's list of steps, counted from 0, so the order of the
    // steps in wizardPage has to keep matching these names.
    pages.append(wizardPage("kit-wizard-text", 1));
    pages.append(wizardPage("kit-wizard-options", 2));
    pages.append(wizardPage("kit-wizard-multiline", 3));
    pages.append(titlePopoverPage());
    return pages;
}

}  // namespace

QUORVANE_SCREENSHOT_PAGES(90, kitPages);

}  // namespace quorvane
