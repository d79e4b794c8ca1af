/*
 * Shows a panel with one card per editable title of a document section, where each title can be
 * typed, saved or reset to an empty stored value. Typed text goes into m_drafts first and reaches
 * the store only through saveField or resetField, after which finishWrite puts the stored title
 * back into the field. Store signals queue a refresh, which rebuilds the cards if the set of
 * fields changed and then copies wording, highlights and drafts into the widgets. Closing goes
 * through requestClose, which asks first when a draft is unsaved. A different export language
 * replaces all drafts with the titles stored for it.
 */
#include "ui/portfolio/TextDocumentTitleCustomizationSheet.h"

#include "store/AppStore.h"
#include "ui/kit/Confirmations.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/MultilineEditor.h"
#include "ui/kit/PanelPieces.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/Toast.h"
#include "ui/portfolio/SectionTitles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QKeyEvent>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kColumnMaxWidth = 620;
// Width of the visible banner alone; placeBanner adds the shadow margin on both sides.
constexpr int kBannerMaxWidth = 420;
constexpr int kEditorMaxLines = 6;

// A frameless plain-text field that grows with its text, one line at least.
class GrowingEditor final : public TypedTextEdit {
public:
    explicit GrowingEditor(QWidget* parent) : TypedTextEdit(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setFont(kitFont(15));
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next control instead of putting a tab character into the title.
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        document()->setDocumentMargin(0);
        connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        fit();
    }

private:
    // Sets the height from the wrapped text, rounded up to whole lines and held between one and
    // kEditorMaxLines. With a line spacing of 18, a measured height of 36 gives (36 + 17) / 18 = 2
    // lines and a field 40 pixels high; a height of 37 already gives 3 lines. At the limit of six
    // lines the field stays at 112 pixels however long the text is.
    void fit()
    {
        // Measured at the field's width; the editor's own layout may not have caught up yet.
        const QFontMetrics metrics(font());
        // The lower bound keeps the measuring width usable while the viewport has not been laid
        // out and may be narrower than the 4 pixels taken off.
        const int width = std::max(40, viewport()->width() - 4);
        const QString typed = typedText(this);
        const QString text = typed.isEmpty() ? QStringLiteral(" ") : typed;
        const int measured = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
        const int lines = std::clamp((measured + metrics.lineSpacing() - 1) / metrics.lineSpacing(), 1, kEditorMaxLines);
        const int height = lines * metrics.lineSpacing() + 4;
        // A new height brings another resizeEvent, which calls fit again. The result depends on
        // the width and the text, not on the height, so the second pass finds the same value and
        // this check ends the cycle.
        if (height != this->height())
            setFixedHeight(height);
    }
};

}  // namespace

const QColor TextDocumentTitleCustomizationSheet::kHighlightFill = QColor::fromRgbF(0.985f, 0.948f, 0.78f);
const QColor TextDocumentTitleCustomizationSheet::kHighlightStroke = QColor::fromRgbF(0.835f, 0.71f, 0.29f);

TextDocumentTitleCustomizationSheet::TextDocumentTitleCustomizationSheet(AppStore& store, Config config,
                                                                         QWidget* parent)
    : QWidget(parent), m_store(store), m_config(std::move(config))
{
    // Has to come before build, which hands the list to the language selector.
    if (m_config.exportLanguages.isEmpty())
        m_config.exportLanguages = defaultExportLanguages();
    build();
    // The titles follow their stored values, the export language, the section's content
    // (which fields exist) and the interface language.
    for (auto changed : {&AppStore::labelOverridesChanged, &AppStore::exportOptionsChanged, &AppStore::projectChanged,
                         &AppStore::uiLanguageChanged})
        connect(&store, changed, this, &TextDocumentTitleCustomizationSheet::scheduleRefresh);
    // Kept apart from the loop above because this signal names the section that changed; edits to
    // other documents cause no refresh here.
    connect(&store, &AppStore::sectionChanged, this, [this](SaveSection section) {
        if (section == m_config.section)
            scheduleRefresh();
    });
    connect(&store, &AppStore::exportOptionsChanged, this, [this] {
        // Another export language: its stored titles, without asking.
        if (m_store.exportOptions().exportLocale != m_loadedLocale)
            reloadDrafts();
    });
    // Needs the widgets from build, since it ends in refresh. This first call also sets
    // m_loadedLocale and creates the cards.
    reloadDrafts();
}

QString TextDocumentTitleCustomizationSheet::text(const QString& key, const QVariantList& args) const
{
    return uiText(m_store, key, args);
}

QList<EditableTitleField> TextDocumentTitleCustomizationSheet::editableFields() const
{
    return editableTitleFields(m_store, m_config.section);
}

void TextDocumentTitleCustomizationSheet::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 18, 20, 10);
    header->addStretch();
    // Buttons and labels are created without words; refresh fills them in, so a change of
    // interface language goes through the same path as the first display.
    m_close = new KitButton(QString(), KitButton::Style::plain, this);
    m_close->setObjectName(QStringLiteral("titleCustomization.close"));
    connect(m_close, &QAbstractButton::clicked, this, &TextDocumentTitleCustomizationSheet::requestClose);
    header->addWidget(m_close);
    root->addLayout(header);

    m_scroll = makeTransparentScrollArea(this);
    auto* content = new QWidget;
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 6, 24, 20);
    m_column = new QWidget(content);
    m_column->setMaximumWidth(kColumnMaxWidth);
    // The column's stretch of 100 against 0 for the spacers gives it the width up to its maximum,
    // and the spacers share what is left. In a content widget 900 wide, 852 remain inside the
    // margins, the column takes 620 and 116 fall on each side.
    centre->addStretch();
    centre->addWidget(m_column, 100);
    centre->addStretch();
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    m_heading = makeTextLabel(kitFont(28, QFont::DemiBold), AppPalette::Role::textPrimary, m_column, true);
    m_heading->setObjectName(QStringLiteral("sheet.pdfTitleCustomization"));
    column->addWidget(m_heading);
    m_description = makeTextLabel(kitFont(20), AppPalette::Role::textSecondary, m_column, true);
    column->addWidget(m_description);
    column->addWidget(new Hairline(Qt::Horizontal, AppPalette::Role::cardBorder, 1.0, m_column));

    m_languageGroup = new QWidget(m_column);
    m_languageGroup->setObjectName(QStringLiteral("titleCustomization.exportLanguage"));
    auto* language = new QVBoxLayout(m_languageGroup);
    language->setContentsMargins(0, 0, 0, 0);
    language->setSpacing(8);
    m_languageCaption = makeTextLabel(kitFont(15, QFont::DemiBold), AppPalette::Role::textSecondary, m_languageGroup);
    m_language = new ExportLanguagePopoverSelector(m_languageGroup);
    m_language->setObjectName(QStringLiteral("titleCustomization.exportLanguage.selector"));
    m_language->setCodes(sortedByExportLanguageDisplayName(m_config.exportLanguages));
    m_language->setDisplayName([](const QVariant& v) { return exportLanguageDisplayName(v.toString()); });
    m_language->setUppercaseLabel(true);
    m_language->setContentFit(false);
    connect(m_language, &PopoverValueSelector::selectionChosen, this, [this](const QVariant& v) {
        // Starts from a copy of the current options so that only the locale changes. The drafts
        // are not touched here: they are reloaded when the store reports exportOptionsChanged.
        ExportOptions options = m_store.exportOptions();
        options.exportLocale = v.toString();
        m_store.setExportOptions(options);
    });
    language->addWidget(m_languageCaption);
    language->addWidget(m_language);
    m_languageGroup->setVisible(m_config.showsExportLanguage);
    column->addWidget(m_languageGroup);

    // The cards have a layout of their own, so rebuildCards can append to it and still leave them
    // above the final stretch of the column.
    m_cardsLayout = new QVBoxLayout;
    m_cardsLayout->setSpacing(20);
    column->addLayout(m_cardsLayout);
    column->addStretch();
    m_scroll->setWidget(content);
    root->addWidget(m_scroll, 1);

    // A direct child of the panel and in no layout, so it floats over the scroll area. Its
    // geometry therefore has to be set by placeBanner, also after a resize.
    m_banner = new AppToastBanner(this);
    m_banner->setObjectName(QStringLiteral("titleCustomization.banner"));
    m_banner->hide();
    connect(m_banner, &AppToastBanner::dismissed, this, &TextDocumentTitleCustomizationSheet::clearToast);
}

// ---- Drafts ------------------------------------------------------------------------

bool TextDocumentTitleCustomizationSheet::isDirty(const QString& fieldID) const
{
    return m_drafts.isTyped(fieldID);
}

QMap<QString, QString> TextDocumentTitleCustomizationSheet::storedTitles() const
{
    // Read afresh from the store on each call and keyed by field id, the same key that the drafts,
    // the cards and the highlights use.
    QMap<QString, QString> stored;
    for (const EditableTitleField& field : editableFields())
        stored.insert(field.id, storedTitle(m_store, field.targets));
    return stored;
}

void TextDocumentTitleCustomizationSheet::reloadDrafts()
{
    // The drafts are replaced before refresh runs, because refresh copies them into the editors.
    // Anything typed and not saved is lost at this point.
    m_drafts.reset(storedTitles());
    m_highlighted.clear();
    m_loadedLocale = m_store.exportOptions().exportLocale;
    refresh();
}

bool TextDocumentTitleCustomizationSheet::saveField(const QString& fieldID)
{
    // Only what was typed is written: a field left alone shows the stored title already.
    if (!m_drafts.isTyped(fieldID)) {
        // Saving an untouched field writes nothing but still ends like a save, with the banner or,
        // for a single title, by closing the panel. An id that matches no current field returns
        // false.
        for (const EditableTitleField& field : editableFields()) {
            if (field.id == fieldID) {
                finishWrite(fieldID, InterfaceText::fromKey(QStringLiteral("edit_titles.toast.saved")));
                return true;
            }
        }
        return false;
    }
    return saveTitle(m_drafts.value(fieldID), fieldID);
}

bool TextDocumentTitleCustomizationSheet::saveTitle(const QString& value, const QString& fieldID)
{
    // The field is looked up again by id at the time of saving, because the fields can change with
    // the section's content. False means either that the id no longer exists or that the write
    // failed.
    for (const EditableTitleField& field : editableFields()) {
        if (field.id != fieldID)
            continue;
        // A failed write keeps the draft unsaved; the store shows the error.
        if (!writeTitle(m_store, value, field.targets))
            return false;
        finishWrite(fieldID, InterfaceText::fromKey(QStringLiteral("edit_titles.toast.saved")));
        return true;
    }
    return false;
}

bool TextDocumentTitleCustomizationSheet::resetField(const QString& fieldID)
{
    for (const EditableTitleField& field : editableFields()) {
        if (field.id != fieldID)
            continue;
        // Resetting is writing an empty title to the field's targets. If that fails, the method
        // returns before finishWrite, so the draft and its highlight stay as they were.
        if (!writeTitle(m_store, QString(), field.targets))
            return false;
        // The field's name is passed as a key and not as finished words, so that both the message
        // and the name inside it can be put into the interface language current when the banner is
        // filled.
        finishWrite(fieldID, InterfaceText::fromKey(QStringLiteral("edit_titles.toast.reset"),
                                                    {QVariant::fromValue(InterfaceText::fromKey(field.titleKey))}));
        return true;
    }
    return false;
}

void TextDocumentTitleCustomizationSheet::finishWrite(const QString& fieldID, const InterfaceText& bannerText)
{
    // The field shows what was stored.
    m_drafts.showStored(fieldID, storedTitles().value(fieldID));
    // Only the written field loses its highlight; other unsaved fields keep both their draft and
    // their mark.
    m_highlighted.remove(fieldID);
    // With several titles the panel stays open so the others can still be edited, and the banner
    // confirms the write. A section with one title calls onClose directly and so bypasses
    // closeSheet, which could switch title editing off.
    if (editableFields().size() > 1) {
        m_toastMessage = bannerText;
        showBanner();
        refresh();
        return;
    }
    // A single title: done at once, the edit-titles flag left as it is.
    if (m_config.onClose)
        m_config.onClose();
}

void TextDocumentTitleCustomizationSheet::requestClose()
{
    // The first unsaved field is enough to ask, and the answer then applies to all of them.
    // Without one the loop runs through and the panel closes at once.
    for (const EditableTitleField& field : editableFields()) {
        if (isDirty(field.id)) {
            // Close, Cancel and Escape all lead here; a further request while the question is on
            // screen must not open a second one.
            if (isUnsavedChangesAlertShown())
                return;
            // Room for the question on two or three lines, the title set off in bold.
            const auto [box, stay, discard] = makeConfirmation(
                this, {QStringLiteral("titleCustomization.unsaved"), text(QStringLiteral("edit_titles.unsaved.title")),
                       text(QStringLiteral("edit_titles.unsaved.message")), text(QStringLiteral("edit_titles.unsaved.stay")),
                       QStringLiteral("titleCustomization.unsaved.stay"), text(QStringLiteral("edit_titles.unsaved.discard")),
                       QStringLiteral("titleCustomization.unsaved.discard"), ConfirmationSpec::Icon::warning,
                       QStringLiteral("QLabel#qt_msgbox_label { font-weight: 600; min-width: 320px; }"
                                      "QLabel#qt_msgbox_informativelabel { min-width: 320px; }")});
            // open() returns at once, so the decision is made in this handler. Only the discard
            // button closes the panel; any other way of ending the question counts as staying and
            // marks the unsaved fields.
            connect(box, &QMessageBox::finished, this, [this, box, discard] {
                if (box->clickedButton() == discard)
                    discardAndClose();
                else
                    highlightDirtyFields();
            });
            m_alert = box;
            box->open();
            return;
        }
    }
    closeSheet();
}

bool TextDocumentTitleCustomizationSheet::isUnsavedChangesAlertShown() const
{
    return m_alert && m_alert->isVisible();
}

void TextDocumentTitleCustomizationSheet::highlightDirtyFields()
{
    // The set is built anew, so a field marked by an earlier attempt to close and saved since is
    // not marked again.
    m_highlighted.clear();
    for (const EditableTitleField& field : editableFields()) {
        if (isDirty(field.id))
            m_highlighted.insert(field.id);
    }
    refresh();
}

void TextDocumentTitleCustomizationSheet::discardAndClose()
{
    // Drafts first, then editors: syncEditors copies from the drafts, so the other order would put
    // the discarded text back.
    m_drafts.reset(storedTitles());
    syncEditors();
    closeSheet();
}

void TextDocumentTitleCustomizationSheet::closeSheet()
{
    // Title editing is switched off on closing only if none of the section's targets has a custom
    // title in any language. A title customised in German alone therefore keeps it on while the
    // export language is English.
    bool anyOverride = false;
    for (const EditableTitleField& field : editableFields()) {
        for (const LabelTarget& target : field.targets)
            anyOverride = anyOverride || m_store.hasLabelOverrideInAnyLanguage(target.scope, target.key);
    }
    if (!anyOverride)
        m_store.setIsEditTitlesEnabled(false);
    if (m_config.onClose)
        m_config.onClose();
}

void TextDocumentTitleCustomizationSheet::clearToast()
{
    // Hiding the banner is not enough: while a message is held, refresh goes on filling and
    // placing the banner.
    m_toastMessage.reset();
    m_banner->hide();
}

std::optional<QString> TextDocumentTitleCustomizationSheet::toastMessage() const
{
    if (!m_toastMessage)
        return std::nullopt;
    // Resolved on each call, so a banner still on show changes its words along with the interface
    // language.
    return m_toastMessage->in(m_store.currentUILanguage());
}

void TextDocumentTitleCustomizationSheet::showBanner()
{
    // The content has to be set before placeBanner, which asks the banner for the height its words
    // need. Raising it puts it above the scroll area, its sibling.
    fillBanner();
    m_banner->show();
    m_banner->raise();
    placeBanner();
    m_banner->announce();
}

void TextDocumentTitleCustomizationSheet::fillBanner()
{
    AppToastBanner::Content content;
    content.title = text(QStringLiteral("toast.success_title"));
    content.message = toastMessage().value_or(QString());
    content.style = ToastStyle::success;
    content.isTappable = false;
    content.closeAccessibilityLabel = text(QStringLiteral("common.close"));
    m_banner->setContent(content);
}

void TextDocumentTitleCustomizationSheet::placeBanner()
{
    // The width includes the shadow, and the negative share in the top offset lets the visible
    // card start 12 pixels down. With a shadow margin of 10, a panel 700 wide gives min(440, 676)
    // = 440 at x = 130 and y = 2, so the card itself is 420 wide. A panel 400 wide gives 376 at x
    // = 12.
    const int width = std::min(kBannerMaxWidth + 2 * AppToastBanner::kShadowMargin, this->width() - 24);
    const int height = m_banner->heightForWidth(width);
    m_banner->setGeometry((this->width() - width) / 2, 12 - AppToastBanner::kShadowMargin, width, height);
}

// ---- Cards -------------------------------------------------------------------------

void TextDocumentTitleCustomizationSheet::scheduleRefresh()
{
    // Several store signals arriving together lead to one refresh, run from the event loop once
    // the current changes are through. Using this as the context drops the call if the panel is
    // destroyed first.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void TextDocumentTitleCustomizationSheet::refreshNow()
{
    refresh();
}

void TextDocumentTitleCustomizationSheet::refresh()
{
    // Cleared at the start, so that a change reported while the refresh is running can queue
    // another one.
    m_refreshQueued = false;
    m_close->setText(text(QStringLiteral("common.close")));
    m_close->setAccessibleName(m_close->text());
    m_close->updateGeometry();
    m_heading->setText(text(QStringLiteral("edit_titles.sheet.heading")));
    m_description->setText(text(QStringLiteral("edit_titles.sheet.description")));
    m_languageCaption->setText(text(QStringLiteral("menu.export_language")).toUpper());
    m_language->setAccessibleName(text(QStringLiteral("menu.export_language")));
    m_language->setSelection(m_store.exportOptions().exportLocale);

    const QList<EditableTitleField> fields = editableFields();
    // Cards are kept as long as the ids and their order match, which preserves focus, cursor and
    // undo history in the editors. A difference in size makes same false before the loop, so
    // m_cards is never read past its end.
    bool same = fields.size() == m_cards.size();
    for (int i = 0; same && i < fields.size(); ++i)
        same = fields[i].id == m_cards[i].id;
    if (!same)
        rebuildCards(fields);
    // A title the artist has not typed into shows what is stored now (an import, another editor).
    m_drafts.followStored(storedTitles());
    // Pairing by index is valid because the cards were just checked against this list or rebuilt
    // from it.
    for (int i = 0; i < fields.size(); ++i) {
        const EditableTitleField& field = fields[i];
        Card& card = m_cards[i];
        card.title->setText(field.title);
        card.current->setText(
            text(QStringLiteral("edit_titles.sheet.current_title"), {effectiveTitle(m_store, field.targets)}));
        card.editor->setPlaceholderText(text(QStringLiteral("edit_titles.placeholder")));
        card.editor->setAccessibleName(field.title);
        const bool highlighted = m_highlighted.contains(field.id);
        card.editorBox->setOverrideColors(highlighted ? std::optional(std::pair(kHighlightFill, kHighlightStroke))
                                                      : std::nullopt);
        // Black text on the light highlight, whatever the appearance.
        setTextColor(card.editor, highlighted ? QColor(0x17, 0x20, 0x33) : AppPalette::textPrimary());
        // Cards of the CV section have no Cancel button, so the pointer is null there.
        if (card.cancel)
            static_cast<PlainTextButton*>(card.cancel)->setTitle(text(QStringLiteral("common.cancel")));
        static_cast<PlainTextButton*>(card.reset)->setTitle(text(QStringLiteral("edit_titles.reset")));
        // The buttons read the same on each card; the field's title in the accessible name tells
        // them apart for a screen reader.
        card.reset->setAccessibleName(text(QStringLiteral("edit_titles.reset")) + QStringLiteral(" \u2013 ") + field.title);
        card.save->setText(text(QStringLiteral("wizard.save")));
        card.save->setAccessibleName(text(QStringLiteral("wizard.save")) + QStringLiteral(" \u2013 ") + field.title);
        card.save->updateGeometry();
    }
    // Comes after a possible rebuild, because new editors start empty and get their text from the
    // drafts here.
    syncEditors();
    if (m_toastMessage) {
        fillBanner();
        placeBanner();  // the new words may take another height
    }
}

void TextDocumentTitleCustomizationSheet::rebuildCards(const QList<EditableTitleField>& fields)
{
    // Deleting the frame also deletes the labels, editor and buttons inside it, as they are its
    // child widgets, and takes it out of the layout. The pointers left in m_cards are invalid from
    // then on, so the list is cleared before anything else uses it.
    for (const Card& card : m_cards)
        delete card.frame;
    m_cards.clear();
    for (const EditableTitleField& field : fields) {
        Card card;
        card.id = field.id;
        card.frame = new RoundedCard(16, AppPalette::Role::surface, AppPalette::Role::border, 0.9, m_column);
        card.frame->setObjectName(QStringLiteral("titleCustomization.card.") + field.id);
        auto* column = new QVBoxLayout(card.frame);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(12);
        card.title = makeTextLabel(kitFont(15, QFont::DemiBold), AppPalette::Role::textPrimary, card.frame, true);
        card.current = makeTextLabel(kitFont(13, QFont::DemiBold), AppPalette::Role::textSecondary, card.frame, true);
        card.current->setObjectName(QStringLiteral("titleCustomization.current.") + field.id);
        card.editorBox = new RoundedCard(10, AppPalette::Role::cardBackground, AppPalette::Role::cardBorder, 1.0,
                                         card.frame);
        auto* editorLayout = new QVBoxLayout(card.editorBox);
        editorLayout->setContentsMargins(12, 10, 12, 10);
        card.editor = new GrowingEditor(card.editorBox);
        card.editor->setObjectName(QStringLiteral("titleCustomization.field.") + field.id);
        editorLayout->addWidget(card.editor);
        // Copied for the handlers below, which run long after the loop's reference to the field
        // has ended.
        const QString id = field.id;
        connect(card.editor, &QPlainTextEdit::textChanged, this, [this, id, editor = card.editor] {
            // Text that syncEditors puts into the editor also raises textChanged. Without this
            // check a stored title would be recorded as typed and the panel would ask about
            // unsaved changes.
            if (!m_syncing)
                m_drafts.type(id, typedText(editor));
        });

        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        const auto linkButton = [&](const QString& name) {
            auto* button = new PlainTextButton(QString(), 15, QFont::DemiBold, card.frame);
            button->setColorRole(AppPalette::Role::accent);
            button->setObjectName(name + QStringLiteral(".") + field.id);
            return button;
        };
        // Cancel takes the same route as the header's Close, including the question about unsaved
        // text, and concerns the whole panel rather than this card.
        if (m_config.section != SaveSection::cv) {
            card.cancel = linkButton(QStringLiteral("titleCustomization.cancel"));
            connect(card.cancel, &QAbstractButton::clicked, this, &TextDocumentTitleCustomizationSheet::requestClose);
            row->addWidget(card.cancel);
        }
        row->addStretch();
        card.reset = linkButton(QStringLiteral("titleCustomization.reset"));
        connect(card.reset, &QAbstractButton::clicked, this, [this, id] { resetField(id); });
        row->addWidget(card.reset);
        auto* save = new KitButton(QString(), KitButton::Style::prominent, card.frame);
        save->setObjectName(QStringLiteral("titleCustomization.save.") + field.id);
        save->setFixedHeight(32);
        // Passes the id, not the editor's text: saveField takes the value from the drafts, which
        // textChanged keeps up to date.
        connect(save, &QAbstractButton::clicked, this, [this, id] { saveField(id); });
        card.save = save;
        row->addSpacing(8);
        row->addWidget(save);

        column->addWidget(card.title);
        column->addWidget(card.current);
        column->addWidget(card.editorBox);
        column->addLayout(row);
        m_cardsLayout->addWidget(card.frame);
        m_cards.append(card);
    }
}

void TextDocumentTitleCustomizationSheet::syncEditors()
{
    m_syncing = true;
    for (const Card& card : m_cards) {
        const QString value = m_drafts.value(card.id);
        // An editor that already shows its draft is left alone. This is the normal case while
        // someone types, and replacing the text then would throw the cursor to the end on each
        // refresh.
        if (typedText(card.editor) != value) {
            setStoredText(card.editor, value);
            card.editor->moveCursor(QTextCursor::End);
        }
    }
    m_syncing = false;
}

// ---- Painting ----------------------------------------------------------------------

void TextDocumentTitleCustomizationSheet::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), AppPalette::background());
}

void TextDocumentTitleCustomizationSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The banner is in no layout, so it has to be centred and sized again by hand; a hidden one is
    // placed when showBanner next runs.
    if (m_banner->isVisible())
        placeBanner();
}

void TextDocumentTitleCustomizationSheet::keyPressEvent(QKeyEvent* event)
{
    // Escape anywhere in the panel (the editors leave it to us) is the header's Close.
    if (event->key() == Qt::Key_Escape) {
        requestClose();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that parent widgets can
    // still handle them.
    QWidget::keyPressEvent(event);
}

}  // namespace quorvane
