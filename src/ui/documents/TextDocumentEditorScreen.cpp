/*
 * Edits one text document of the open project: a header, a line with word and character counts,
 * and the editor in its frame. The text comes and goes through the callbacks of the binding; while
 * typed text is being stored, a flag is up that makes a refresh put off its counting. A refresh
 * reads the text back, gives it to the editor, and lays the card out again when the text turns
 * blank or stops being so. The add menu and the reuse picker are shown over the window, each with
 * a stored function that closes it.
 */
#include "ui/documents/TextDocumentEditorScreen.h"

#include "platform/NotificationCenter.h"
#include "store/AppStore.h"
#include "ui/documents/PlatformTextEditor.h"
#include "ui/documents/ReusableTextPickerSheet.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/Delay.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PanelPieces.h"
#include "ui/kit/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kHeaderHeight = 40;
constexpr int kPadding = 20;
constexpr int kCardSpacing = 10;
constexpr int kEditorPadding = 12;
constexpr int kFiguresPauseMs = 300;
// The long-text badge keeps one colour in light and dark.
const QColor kLongBadgeColor(0x9E, 0x61, 0x1A);

// The editor's field: a card-coloured rounded rectangle with a 1-point outline, accent
// while the editor has focus.
class EditorFrame : public QWidget {
public:
    explicit EditorFrame(QWidget* parent) : QWidget(parent) {}
    void setFocused(bool focused)
    {
        m_focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor border = m_focused ? AppPalette::color(AppPalette::Role::accent, 0.72) : AppPalette::cardBorder();
        paintRoundedCard(p, shape, AppPalette::cardBackground(), QPen(border, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin),
                         4);
    }

private:
    bool m_focused = false;
};

// The help that the long-text badge opens: one paragraph per line, 360 wide.
class LongHelpPopover : public QFrame {
public:
    // A popup window: a press outside closes it, and closing also deletes it, so whoever keeps a
    // pointer must notice that it is gone.
    LongHelpPopover(const QStringList& lines, QWidget* parent) : QFrame(parent, Qt::Popup)
    {
        setObjectName(QStringLiteral("textDocument.longHelp"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        for (const QString& line : lines) {
            auto* label = new PlainLabel(line, this);
            label->setWordWrap(true);
            label->setFont(kitFont(16));
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, AppPalette::textSecondary());
            label->setPalette(p);
            column->addWidget(label);
        }
        setFixedWidth(360);
        // The lines wrap, so the height is worked out for the very width set above; changing one
        // 360 alone would cut lines off or leave a gap.
        setFixedHeight(column->heightForWidth(360));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::cardBackground(),
                         QPen(AppPalette::cardBorder(), 1), 10);
    }
};

// The add menu: its title over New, Reuse existing and Cancel, in a small card.
class AddMenuPanel : public RoundedCard {
public:
    // The buttons start without text: call setTexts before reading the panel's size, as that is
    // where the size is fixed.
    AddMenuPanel() : RoundedCard(14, AppPalette::Role::cardBackground, AppPalette::Role::cardBorder)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 18, 20, 20);
        column->setSpacing(10);
        m_heading = new PlainLabel(this);
        m_heading->setFont(kitFont(15, QFont::DemiBold));
        m_heading->setAlignment(Qt::AlignCenter);
        QPalette p = m_heading->palette();
        p.setColor(QPalette::WindowText, AppPalette::textSecondary());
        m_heading->setPalette(p);
        column->addWidget(m_heading);
        column->addSpacing(4);
        const auto add = [&](KitButton::Style style, const QString& name) {
            auto* button = new KitButton(QString(), style, this);
            button->setObjectName(name);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            column->addWidget(button);
            return button;
        };
        createButton = add(KitButton::Style::prominent, QStringLiteral("textDocument.addMenu.new"));
        reuseButton = add(KitButton::Style::bordered, QStringLiteral("textDocument.addMenu.reuse"));
        cancelButton = add(KitButton::Style::plain, QStringLiteral("textDocument.addMenu.cancel"));
    }

    // Its texts, at the start and again in each new interface language.
    void setTexts(const QString& title, const QString& create, const QString& reuse, const QString& cancel)
    {
        setAccessibleName(title);
        m_heading->setText(title);
        createButton->setText(create);
        reuseButton->setText(reuse);
        cancelButton->setText(cancel);
        setFixedSize(300, sizeHint().height());
    }

    // The panel's middle sits at a third of the window's height: 300 by 240 in a window of 900 by
    // 600 goes to x 300 and y 200 - 120 = 80. In a low window the top stays 24 down.
    static QRect placement(const QSize& offered, const QSize& size)
    {
        return {(offered.width() - size.width()) / 2, std::max(24, offered.height() / 3 - size.height() / 2),
                size.width(), size.height()};
    }

    KitButton* createButton;
    KitButton* reuseButton;
    KitButton* cancelButton;

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            cancelButton->click();
        else
            QWidget::keyPressEvent(event);
    }

private:
    QLabel* m_heading;
};

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

}  // namespace

// --- Pure rules

TextDocumentEditorScreen::Metrics TextDocumentEditorScreen::metricsFor(const QSize& area, bool textIsBlank)
{
    // An area of 900 by 700 with text gives a card 840 wide (860 is over the limit), an editor 622
    // high and guidance 680 wide. When blank the editor is 510 high, leaving room for the guidance
    // above it. The lower limits win in a small area: 320 high for a blank text, 420 otherwise,
    // and 280 for the width, so the card can be larger than the area it is given.
    Metrics m;
    m.cardWidth = std::clamp(area.width() - 2 * kPadding, 280, 840);
    const int minimum = textIsBlank ? 320 : 420;
    const int delta = textIsBlank ? -190 : -78;
    m.editorHeight = std::max(minimum, area.height() + delta);
    m.guidanceMaxWidth = std::min(m.cardWidth, 680);
    return m;
}

QString TextDocumentEditorScreen::guidanceText(const QString& intro)
{
    static const QRegularExpression blankLines(QStringLiteral("\n{2,}"));
    QString text = intro;
    // Turns line breaks spelled out with backslashes into real ones. The form with two backslashes
    // goes first: if the form with one went first, it would match inside the other and leave a
    // stray backslash.
    text.replace(QStringLiteral("\\\\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // Runs of breaks shrink to one, including those just made: two spelled-out breaks between two
    // sentences give two lines with no empty one between.
    text.replace(blankLines, QStringLiteral("\n"));
    return text;
}

QStringList TextDocumentEditorScreen::helpLines(const QString& help)
{
    QStringList lines;
    for (const QString& piece : help.split(QLatin1Char('\n'))) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QString TextDocumentEditorScreen::countText(const AppStore& store, const QString& key, qint64 count)
{
    // Only 1 takes the singular form: "stats.words" becomes "stats.words.one" for 1 and
    // "stats.words.other" for 0 or 2.
    const QString form = key + (count == 1 ? QStringLiteral(".one") : QStringLiteral(".other"));
    return uiText(store, form, {QString::number(count)});
}

// --- The screen

TextDocumentEditorScreen::TextDocumentEditorScreen(AppStore& store, const Config& config, Binding binding,
                                                   QWidget* topBarAccessory, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_config(config)
    , m_binding(std::move(binding))
    , m_accessory(topBarAccessory)
{
    const QString suffix = sectionSuffix();
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("content.baseline.") + suffix);
    m_header->setFixedHeight(kHeaderHeight);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(kPadding, 0, kPadding, 0);
    headerRow->setSpacing(8);
    m_title = new PlainLabel(m_header);
    m_title->setObjectName(QStringLiteral("content.title.") + suffix);
    m_title->setFont(kitFont(17, QFont::DemiBold));
    headerRow->addWidget(m_title);
    // The accessory may be null. When given, it moves under the header, which then owns it and
    // deletes it.
    if (m_accessory) {
        m_accessory->setParent(m_header);
        headerRow->addWidget(m_accessory);
    }
    headerRow->addStretch(1);
    m_detach = new PlainTextButton(QString(), 14, QFont::DemiBold, m_header);
    m_detach->setObjectName(QStringLiteral("textDocument.detach.") + suffix);
    m_detach->setColorRole(AppPalette::Role::textSecondary);
    m_detach->setTrailingPadding(8);
    m_detach->hide();
    headerRow->addWidget(m_detach);
    column->addWidget(m_header);

    // No layout here: layoutCard sets the geometry of the three children itself, as the editor's
    // height follows the area and whether the text is blank.
    m_content = new QWidget(this);
    column->addWidget(m_content, 1);

    m_guidance = new QLabel(m_content);
    m_guidance->setObjectName(QStringLiteral("textDocument.emptyGuidance.") + suffix);
    m_guidance->setTextFormat(Qt::RichText);
    m_guidance->setWordWrap(true);
    m_guidance->setFont(kitFont(17));
    m_guidance->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_statsRow = new QWidget(m_content);
    auto* statsLine = new QHBoxLayout(m_statsRow);
    statsLine->setContentsMargins(0, 0, 0, 0);
    statsLine->setSpacing(10);
    m_stats = new PlainLabel(m_statsRow);
    m_stats->setObjectName(QStringLiteral("textDocument.stats.") + suffix);
    m_stats->setFont(kitFont(13));
    statsLine->addWidget(m_stats);
    statsLine->addSpacing(12);
    statsLine->addStretch(1);
    m_longBadge = new PlainTextButton(QString(), 13, QFont::DemiBold, m_statsRow);
    m_longBadge->setObjectName(QStringLiteral("textDocument.longWarning.") + suffix);
    m_longBadge->setSymbol(QStringLiteral("info.circle"));
    m_longBadge->setFixedColor(kLongBadgeColor);
    m_longBadge->hide();
    statsLine->addWidget(m_longBadge);

    m_editorFrame = new EditorFrame(m_content);
    m_editor = new PlatformTextEditor(m_editorFrame);
    m_editor->setObjectName(QStringLiteral("textDocument.editor.") + suffix);
    auto* frameLayout = new QVBoxLayout(m_editorFrame);
    frameLayout->setContentsMargins(kEditorPadding, kEditorPadding, kEditorPadding, kEditorPadding);
    frameLayout->addWidget(m_editor);

    m_figuresPause = new Delay(this);
    connect(m_editor, &PlatformTextEditor::textEdited, this, [this](const QString& typed) {
        // Up only during the call that stores the text. A projectChanged raised inside that call
        // finds it set and so delays the count; the rollback restores it on leaving, also after an
        // exception.
        const QScopedValueRollback<bool> typing(m_typing, true);
        if (m_binding.setText)
            m_binding.setText(typed);
    });
    connect(m_editor, &PlatformTextEditor::editingFocusChanged, this, [this](bool focused) {
        m_isEditorFocused = focused;
        static_cast<EditorFrame*>(m_editorFrame)->setFocused(focused);
    });
    connect(m_longBadge, &QAbstractButton::clicked, this, &TextDocumentEditorScreen::showLongHelp);
    connect(m_detach, &QAbstractButton::clicked, this, [this] {
        // What was typed into the shared text is no step of the project's own copy.
        m_store.detachSharedText(m_config.saveSection);
        m_editor->startNewHistory();
        refreshSharedState();
    });
    connect(&m_store, &AppStore::uiLanguageChanged, this, [this] {
        // The figures carry localized words too, and are written by refresh, not by retranslate.
        retranslate();
        refresh();
    });
    connect(&m_store, &AppStore::projectChanged, this, [this] {
        refresh();
        refreshSharedState();
    });
    // The texts to reuse are the open project's: another one (a reset's too) closes the list.
    connect(&m_store, &AppStore::currentProjectWillChange, this, &TextDocumentEditorScreen::closePicker);
    connect(&m_store, &AppStore::textSharingChanged, this, &TextDocumentEditorScreen::refreshSharedState);
    // Queued: the window restyles its menus right after the palette, and that restyling
    // puts back the palettes it saw; ours come after it.
    connect(
        &AppPalette::instance(), &AppPalette::appearanceChanged, this,
        [this] {
            recolor();
            update();
        },
        Qt::QueuedConnection);
    NotificationCenter::defaultCenter().addObserver(notification::requestNewTextDocument, this,
                                                    [this](const QVariant&) {
                                                        // A hidden screen lets the request pass, so it opens
                                                        // no menu over another screen.
                                                        if (isVisible())
                                                            requestNewTextDocument();
                                                    });

    // These come last, as they write to widgets built above. retranslate already lays the card
    // out, before refresh has looked at whether the text is blank; refresh lays it out again if
    // that differs from m_isBlank.
    recolor();
    retranslate();
    refresh();
    refreshSharedState();
}

TextDocumentEditorScreen::~TextDocumentEditorScreen()
{
    // Both overlays are presented in the window and hold callbacks that use this screen or its
    // widgets, so they must not outlive it.
    if (m_dismissPicker)
        m_dismissPicker();
    if (m_dismissAddMenu)
        m_dismissAddMenu();
}

QWidget* TextDocumentEditorScreen::addMenu() const
{
    return m_addMenu;
}

ReusableTextPickerSheet* TextDocumentEditorScreen::reusePicker() const
{
    return m_picker;
}

QString TextDocumentEditorScreen::sectionSuffix() const
{
    return toRaw(m_config.saveSection);
}

QString TextDocumentEditorScreen::text(const QString& key) const
{
    return uiText(m_store, key);
}

QString TextDocumentEditorScreen::screenTitle() const
{
    // Three cases: no callback, a callback that returns nothing, and a title. The first two fall
    // through to the title key of the config, in the interface language.
    if (m_binding.explicitScreenTitle) {
        if (const std::optional<QString> title = m_binding.explicitScreenTitle())
            return *title;
    }
    return text(m_config.screenTitleKey);
}

void TextDocumentEditorScreen::retranslate()
{
    const QString title = screenTitle();
    m_title->setText(title);
    m_title->setAccessibleName(title);
    m_editor->setAccessibleName(title);
    m_detach->setTitle(text(QStringLiteral("common.detach")));
    m_longBadge->setTitle(text(m_config.longBadgeKey));

    // Each line its own block, so wrapped lines keep the 5-point line spacing too.
    const QString guidance = guidanceText(text(m_config.introTextKey));
    const int lineHeight = QFontMetrics(m_guidance->font()).height() + 5;
    QString html;
    // The guidance is escaped, so an angle bracket in it shows as itself, and it is inserted last,
    // so a %1 in it is not taken for a place to fill in.
    for (const QString& line : guidance.split(QLatin1Char('\n')))
        html += QStringLiteral("<p style=\"margin:0; line-height:%1px\">%2</p>").arg(lineHeight).arg(line.toHtmlEscaped());
    m_guidance->setText(html);
    m_guidance->setAccessibleName(guidance);
    // A text in another language may wrap to another height, and the figures below the guidance
    // have to move with it.
    layoutCard();
    retranslateOverlays();
}

// The add menu and the reuse picker, when open: their texts change in place, so the focus and
// what it is on stay.
void TextDocumentEditorScreen::retranslateOverlays()
{
    if (m_addMenu) {
        static_cast<AddMenuPanel*>(m_addMenu.data())
            ->setTexts(text(QStringLiteral("textdoc.add_menu.title")), text(QStringLiteral("textdoc.add_menu.new")),
                       text(QStringLiteral("textdoc.add_menu.reuse")), text(QStringLiteral("common.cancel")));
    }
    if (m_picker) {
        m_picker->setTexts(text(m_config.reusePickerTitleKey), text(QStringLiteral("common.cancel")),
                           text(m_config.reusePickerSourceKey));
    }
}

void TextDocumentEditorScreen::recolor()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, AppPalette::background());
    setPalette(p);
    setTextColor(m_title, AppPalette::textPrimary());
    setTextColor(m_stats, AppPalette::textSecondary());
    setTextColor(m_guidance, AppPalette::color(AppPalette::Role::textPrimary, 0.78));
    m_editor->setTextStyle(20, AppPalette::uiTextPrimary(), AppPalette::cardBackground());
    applySlimScrollBars(m_editor);
}

void TextDocumentEditorScreen::refreshFigures()
{
    // Without a stats callback the figures are those of a default TextStats, and without a rule
    // for length no text counts as long.
    const TextStats stats = m_binding.stats ? m_binding.stats() : TextStats{};
    m_stats->setText(countText(m_store, QStringLiteral("stats.words"), stats.words) + QStringLiteral(" \u00B7 ")
                     + countText(m_store, QStringLiteral("stats.characters"), stats.characters));
    m_stats->setAccessibleName(m_stats->text());
    const bool isLong = m_binding.isLongForPortfolio && m_binding.isLongForPortfolio(stats);
    m_longBadge->setVisible(isLong);
    if (!isLong && m_helpPopover)
        m_helpPopover->close();
}

void TextDocumentEditorScreen::refresh()
{
    const QString current = m_binding.text ? m_binding.text() : QString();
    const bool blank = current.trimmed().isEmpty();
    // A count goes through the whole text: while the artist types, once the typing pauses.
    if (m_typing) {
        m_figuresPause->start(kFiguresPauseMs, [this] { refreshFigures(); });
    } else {
        m_figuresPause->cancel();
        refreshFigures();
    }
    const QString title = screenTitle();
    if (title != m_title->text()) {
        m_title->setText(title);
        m_title->setAccessibleName(title);
        m_editor->setAccessibleName(title);
    }
    // Also during typing: if the store kept another text than the one typed, this is how the
    // editor gets to know it.
    m_editor->setBoundText(current);
    // Another project's text is no step back from this one's.
    if (const QString projectId = m_store.project().id; projectId != m_shownProjectId) {
        // After setBoundText, so the new history begins with this project's text and not the last
        // one's.
        m_shownProjectId = projectId;
        m_editor->startNewHistory();
    }
    if (blank != m_isBlank) {
        m_isBlank = blank;
        layoutCard();
    }
}

void TextDocumentEditorScreen::refreshSharedState()
{
    m_detach->setVisible(m_store.isTextSharedFromAnotherProject(m_config.saveSection));
}

void TextDocumentEditorScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshSharedState();
    refresh();
}

void TextDocumentEditorScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

void TextDocumentEditorScreen::layoutCard()
{
    // With text, the figures are at y 20 and, when 22 high, put the editor at 20 + 22 + 10 = 52.
    // When blank, guidance 50 high moves them to 80 and the editor to 112.
    const Metrics m = metricsFor(m_content->size(), m_isBlank);
    int y = kPadding;
    m_guidance->setVisible(m_isBlank);
    if (m_isBlank) {
        const int height = m_guidance->heightForWidth(m.guidanceMaxWidth);
        m_guidance->setGeometry(kPadding, y, m.guidanceMaxWidth, height);
        y += height + kCardSpacing;
    }
    const int statsHeight = std::max(m_statsRow->sizeHint().height(), 22);
    m_statsRow->setGeometry(kPadding, y, m.cardWidth, statsHeight);
    y += statsHeight + kCardSpacing;
    m_editorFrame->setGeometry(kPadding, y, m.cardWidth, m.editorHeight);
}

void TextDocumentEditorScreen::showLongHelp()
{
    if (m_helpPopover)
        return;
    auto* popover = new LongHelpPopover(helpLines(text(m_config.longHelpTextKey)), this);
    // Lines the popover's right edge up with the badge's: for a badge 120 wide it starts 240 to
    // the left of the badge. The 360 has to match the width fixed in LongHelpPopover.
    const QPoint below = m_longBadge->mapToGlobal(QPoint(m_longBadge->width() - 360, m_longBadge->height() + 6));
    popover->move(below);
    popover->show();
    m_helpPopover = popover;
}

void TextDocumentEditorScreen::requestNewTextDocument()
{
    if (m_addMenu)
        return;  // one menu, however many requests
    auto* menu = new AddMenuPanel;
    // The order counts: retranslateOverlays finds the menu through m_addMenu, and its setTexts
    // fixes the size read further down for the placement.
    m_addMenu = menu;
    retranslateOverlays();
    menu->setObjectName(QStringLiteral("textDocument.addMenu.") + sectionSuffix());
    // Every choice closes the menu first.
    const auto choose = [this](std::function<void()> then) {
        return [this, then = std::move(then)] {
            // The stored function is emptied before it runs, so a call that comes back here finds
            // nothing left to dismiss. m_addMenu is cleared before the chosen action, which may
            // open the picker in the menu's place.
            if (const auto dismiss = std::exchange(m_dismissAddMenu, nullptr))
                dismiss();
            m_addMenu = nullptr;
            if (then)
                then();
        };
    };
    connect(menu->createButton, &QAbstractButton::clicked, this, choose([this] {
                m_store.createTextDocument(m_config.saveSection);
                refreshSharedState();
            }));
    connect(menu->reuseButton, &QAbstractButton::clicked, this, choose([this] { showReusePicker(); }));
    connect(menu->cancelButton, &QAbstractButton::clicked, this, choose({}));
    const QSize size = menu->size();
    // The function handed over last clicks Cancel, so a closing that comes from the overlay clears
    // m_dismissAddMenu and m_addMenu just as the button does.
    m_dismissAddMenu = presentInWindowOverlay(
        this, menu, 60, [size](QSize offered) { return AddMenuPanel::placement(offered, size); },
        [menu] { menu->cancelButton->click(); });
    menu->createButton->setFocus();
}

// Opens the list and fills it in two steps. The binding has to supply reusableAssets and
// reusableSection here, and reuse for a chosen row: unlike text, setText or stats they are called
// without a test. The sheet is made without a parent, so its constructor places nothing; that is
// left to the function given to the overlay.
void TextDocumentEditorScreen::showReusePicker()
{
    if (m_picker)
        return;
    // The list last known at once; the one read afresh (behind the saves) when it is back.
    const QList<ReusableTextAsset> assets = m_binding.reusableAssets();
    auto* picker = new ReusableTextPickerSheet(m_store, text(m_config.reusePickerTitleKey), assets,
                                               text(QStringLiteral("common.cancel")), text(m_config.reusePickerSourceKey));
    m_picker = picker;
    picker->setBusy(true);
    // The picker is the context, so the connection ends with it. The store may announce another
    // section's list; only that of the binding's section ends the wait.
    connect(&m_store, &AppStore::reusableAssetsChanged, picker, [this, picker](SaveSection section) {
        if (section != m_binding.reusableSection())
            return;
        // Busy ends first: setAssets looks at it when it builds the line for an empty list, which
        // would otherwise start hidden.
        picker->setBusy(false);
        picker->setAssets(m_store.knownReusableTextAssets(section));
    });
    // A row emits applied before dismissed, so applyReusedText has run by the time the picker
    // closes.
    connect(picker, &ReusableTextPickerSheet::applied, this, &TextDocumentEditorScreen::applyReusedText);
    connect(picker, &ReusableTextPickerSheet::dismissed, this, &TextDocumentEditorScreen::closePicker);
    m_dismissPicker = presentInWindowOverlay(this, picker, 60, [picker](QSize offered) { return picker->placement(offered); },
                                             [this] { closePicker(); });
}

// Reached from a choice, Cancel, the overlay and a change of project. A call after the first finds
// m_dismissPicker empty and has nothing more to dismiss, also one made while the dismissal runs.
void TextDocumentEditorScreen::closePicker()
{
    if (const auto dismiss = std::exchange(m_dismissPicker, nullptr))
        dismiss();
    m_picker = nullptr;
}

void TextDocumentEditorScreen::applyReusedText(const ReusableTextAsset& asset)
{
    // The order matters: reuse runs first, refresh then shows what the binding holds, and only
    // after that does the history start anew, so an undo cannot bring back the text from before.
    m_binding.reuse(asset);
    refreshSharedState();
    refresh();
    m_editor->startNewHistory();
}

}  // namespace quorvane
