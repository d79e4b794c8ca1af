/*
 * Builds the phone-style "more" menu: a bottom sheet that shows either a root list of rows or one
 * sub-panel behind a back row, and the toolbar button that opens it. The sheet keeps no copy of
 * the settings. A click writes to AppStore or calls one of the host's callbacks, and the store's
 * change signals make rebuild() create the visible panel again from the current values. Requests
 * that end in a file dialog or picker go through the button, which takes the sheet down first and
 * then works from delayed calls that hold no pointer to the button.
 */
#include "ui/settings/GlobalMoreMenuSheet.h"

#include "platform/InterfaceTime.h"
#include "platform/NotificationCenter.h"
#include "store/AppStore.h"
#include "ui/export/ExportView.h"
#include "ui/export/ExportViewModel.h"
#include "ui/kit/Accessibility.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/PanelPieces.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/PressFeedback.h"
#include "ui/kit/Toast.h"
#include "ui/settings/MoreMenuRows.h"
#include "ui/settings/ProjectPackageExporter.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SettingsTexts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

// Section title inside a panel. The colour is given as a palette role and not as a fixed colour,
// like the other labels here.
QLabel* heading(const QString& text, QWidget* parent, int size = 15)
{
    auto* label = new PlainLabel(text, parent);
    label->setFont(kitFont(size, QFont::DemiBold));
    setTextRole(label, AppPalette::Role::textPrimary);
    return label;
}

// A labelled switch line of a panel (the edit-titles row and the page switches).
QWidget* switchLine(const QString& title, bool on, const QString& name, QWidget* parent,
                    std::function<void(bool)> changed, QLabel** titleLabel = nullptr)
{
    // The caller must pass a callable `changed`: it is connected as it is, with the line as
    // context, so the connection ends with the line. It hangs on clicked, which setChecked does
    // not emit, so setting the initial state below never writes back to the store. `titleLabel`,
    // when given, receives the label so that the caller can change its text later.
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label = new PlainLabel(title, line);
    label->setFont(kitFont(15));
    setTextRole(label, AppPalette::Role::textPrimary);
    row->addWidget(label, 1);
    auto* toggle = new SettingsSwitch(line);
    toggle->setObjectName(name);
    toggle->setAccessibleName(title);
    toggle->setChecked(on);
    row->addWidget(toggle);
    QObject::connect(toggle, &QAbstractButton::clicked, line, std::move(changed));
    if (titleLabel)
        *titleLabel = label;
    return line;
}

}  // namespace

// Sets up the parts that stay for the sheet's whole life: scroll area, store connections and toast
// host. The rows are not among them; rebuild() makes those, and it comes last because it needs
// m_scroll.
GlobalMoreMenuSheet::GlobalMoreMenuSheet(AppStore& store, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_store(store), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("sheet.moreMenu"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = makeTransparentScrollArea(this);
    outer->addWidget(m_scroll);

    // The loop works because these signals share one signature; a signal with other parameters
    // would not fit into the list and needs its own connect. Each of them feeds a text, a check
    // mark, a switch or an enabled state that the panels read only while they are built, so a
    // value left out of this list would stay stale on screen until the next navigation.
    for (auto signal : {&AppStore::uiLanguageChanged, &AppStore::themeModeChanged, &AppStore::exportOptionsChanged,
                        &AppStore::projectChanged, &AppStore::isImportingProjectPackageChanged,
                        &AppStore::isEditTitlesEnabledChanged})
        connect(&m_store, signal, this, &GlobalMoreMenuSheet::rebuild);
    // A change of appearance does not rebuild the rows. Only what the sheet styles itself is
    // renewed: the scroll bars, and the background through a repaint, since paintEvent asks for
    // the current colours each time.
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, [this] {
        applySlimScrollBars(m_scroll);
        update();
    });
    // A toast in the sheet can carry an action; only openExportView is handled here and other
    // actions are ignored.
    AppToastHost::attach(this, m_store, [this](ToastAction action) {
        if (action == ToastAction::openExportView)
            showExportView();
    });
    rebuild();
}

// Looks the key up through the store, so the result follows the interface language at the time of
// the call. Labels keep the plain string, which is why a language change has to go through
// rebuild().
QString GlobalMoreMenuSheet::text(const QString& key) const
{
    return uiText(m_store, key);
}

void GlobalMoreMenuSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A sheet rises from the bottom edge: only its top corners are round.
    QPainterPath path;
    // A rectangle over the lower half squares off the bottom corners. In a sheet 440 by 760, the
    // rounded shape covers everything and the rectangle covers y from 380 to 760, which fills in
    // both lower corners.
    path.addRoundedRect(QRectF(rect()), 30, 30);
    path.addRect(QRectF(0, height() / 2.0, width(), height() / 2.0));
    // The two shapes overlap. With the default odd-even rule the overlap would count as outside
    // and the lower half would stay empty; the winding rule keeps it filled. simplified() then
    // merges both into one outline.
    path.setFillRule(Qt::WindingFill);
    p.fillPath(path.simplified(), MoreMenuSurfaceColors::current().background);
}

// The host's callback takes precedence over the signal, so a host gets one or the other, not both.
// The host may remove the sheet in answer, so callers take what they still need from the members
// before they call this.
void GlobalMoreMenuSheet::dismiss()
{
    if (m_callbacks.dismiss)
        m_callbacks.dismiss();
    else
        Q_EMIT dismissRequested();
}

// m_panel is the only navigation state; there is no stack, and the back row goes straight to the
// root. Because the value outlives a rebuild, a store change leaves the user on the same panel.
void GlobalMoreMenuSheet::navigate(MenuPanel panel)
{
    m_panel = panel;
    rebuild();
}

// Replaces the whole column instead of updating single rows, so the panel builders can read their
// state once and need no update code. Whatever must survive, such as the current panel or the
// export progress, has to live in a member of the sheet and not in a row.
void GlobalMoreMenuSheet::rebuild()
{
    if (m_column) {
        // The old rows may be running the handler that led here: detach them now, delete later.
        m_column->hide();
        m_column->setParent(nullptr);
        m_column->deleteLater();
    }
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addWidget(m_panel == MenuPanel::root ? rootPanel() : subPanel());
    column->addSpacing(16);
    column->addStretch(1);
    m_scroll->setWidget(m_column);
    // Has to come after setWidget(), because QScrollArea switches autoFillBackground on for the
    // widget it takes over; cleared only before that call, the column would cover the rounded
    // background.
    m_column->setAutoFillBackground(false);  // the sheet paints its own background
}

// --- Language names

QString GlobalMoreMenuSheet::languageDisplayName(const QString& code) const
{
    return quorvane::languageDisplayName(m_store, code);
}

// Compares with QString's operator<, thus by character codes and not by the rules of a locale: a
// name that starts with "É" comes after one that starts with "Z".
bool GlobalMoreMenuSheet::precedesByDisplayName(const QString& a, const QString& b) const
{
    return languageDisplayName(a) < languageDisplayName(b);
}

QStringList GlobalMoreMenuSheet::sortedLanguages(const QStringList& codes) const
{
    return sortedByLanguageDisplayName(m_store, codes);
}

// --- Root

QWidget* GlobalMoreMenuSheet::rootPanel()
{
    // The panel is made without a parent; rebuild() puts it into the column's layout, which takes
    // it over. Rows are added in the order in which they appear, and the close and document rows
    // exist only when the callbacks ask for them.
    auto* panel = new QWidget;
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    // The helper itself captures by reference and is used only while this function runs. The click
    // handler outlives it, so that one copies `target`.
    const auto navigation = [&](const char* name, const QString& icon, const QString& key, MenuPanel target) {
        auto* row = new MenuPill(MenuPill::Colors::surface, panel);
        row->setObjectName(QString::fromLatin1(name));
        row->addRowLabel(icon, text(key));
        row->addChevron();
        connect(row, &QAbstractButton::clicked, this, [this, target] { navigate(target); });
        rows->addWidget(row);
    };

    // The close row is for hosts that show the sheet as a closable surface. It takes the same
    // route as the other closings, through dismiss().
    if (m_callbacks.showsCloseAction) {
        auto* close = new MenuPill(MenuPill::Colors::surface, panel);
        close->setObjectName(QStringLiteral("moreMenu.close"));
        close->addRowLabel(QStringLiteral("xmark"), text(QStringLiteral("menu.close")));
        close->addStretch();
        connect(close, &QAbstractButton::clicked, this, &GlobalMoreMenuSheet::dismiss);
        rows->addWidget(close);
    }
    // The secondary button's own text colour: white on its pale light-mode fill would not read.
    auto* exportPdf = new MenuPill(MenuPill::Colors::secondary, panel);
    exportPdf->setObjectName(QStringLiteral("moreMenu.exportPdf"));
    exportPdf->addRowLabel(QStringLiteral("arrow.down.document.fill"), text(QStringLiteral("menu.export_pdf")),
                           AppPalette::secondaryButtonText());
    exportPdf->addStretch();
    connect(exportPdf, &QAbstractButton::clicked, this, &GlobalMoreMenuSheet::showExportView);
    rows->addWidget(exportPdf);

    navigation("moreMenu.language", QStringLiteral("globe"), QStringLiteral("menu.studio_language"),
               MenuPanel::language);
    // Present only when the host supplied document actions. The accessible name below is set on
    // the last item of the layout, so nothing may be added to `rows` between the navigation() call
    // and that statement.
    if (m_callbacks.documentActions) {
        navigation("moreMenu.document", QStringLiteral("doc.text"), QStringLiteral("menu.portfolio_pdf"),
                   MenuPanel::document);
        // Both rows read the same; the document's own name tells them apart for assistive technologies.
        rows->itemAt(rows->count() - 1)->widget()->setAccessibleName(
            text(QStringLiteral("menu.portfolio_pdf")) + QStringLiteral(": ") +
            text(m_callbacks.documentActions->sectionTitleKey));
    }

    // The edit-titles switch on a capsule of the sheet's colours.
    auto* editTitles = new MenuPill(MenuPill::Colors::surface, panel);
    editTitles->setObjectName(QStringLiteral("moreMenu.editTitles"));
    // The pill serves only as a background here: it has no click handler, takes no keyboard focus
    // and shows the plain arrow. The switch inside it is the control, which is also why the switch
    // carries its own accessible name.
    editTitles->setFocusPolicy(Qt::NoFocus);
    editTitles->setCursor(Qt::ArrowCursor);
    editTitles->content()->setContentsMargins(16, 4, 12, 4);  // the switch is taller than a label
    editTitles->addRowLabel(QStringLiteral("pencil.line"), text(QStringLiteral("menu.edit_titles")));
    editTitles->addStretch();
    auto* toggle = new SettingsSwitch(editTitles);
    toggle->setObjectName(QStringLiteral("moreMenu.editTitles.switch"));
    toggle->setAccessibleName(text(QStringLiteral("menu.edit_titles")));
    toggle->setChecked(m_store.isEditTitlesEnabled());
    editTitles->content()->addWidget(toggle);
    // The handler only tells the store. isEditTitlesEnabledChanged is among the signals that lead
    // to rebuild(), so the switch is then created again from the stored value.
    connect(toggle, &QAbstractButton::clicked, this, [this](bool on) { m_store.setIsEditTitlesEnabled(on); });
    rows->addWidget(editTitles);

    navigation("moreMenu.project", QStringLiteral("folder"), QStringLiteral("menu.project"), MenuPanel::project);
    navigation("moreMenu.portfolio", QStringLiteral("doc.richtext"), QStringLiteral("menu.portfolio_pdf"),
               MenuPanel::portfolio);
    return panel;
}

// --- Sub-panels

QWidget* GlobalMoreMenuSheet::subPanel()
{
    // Picks the title first and the content in a second switch, because the back row stands above
    // the card and carries the title. Only the document panel also gives its card a title; for the
    // others cardTitle stays empty. A new MenuPanel value needs a case in both switches.
    QString titleKey;
    QString cardTitle;
    switch (m_panel) {
    case MenuPanel::language: titleKey = QStringLiteral("menu.studio_language"); break;
    case MenuPanel::theme: titleKey = QStringLiteral("menu.theme"); break;
    case MenuPanel::project: titleKey = QStringLiteral("menu.project"); break;
    case MenuPanel::portfolio: titleKey = QStringLiteral("menu.portfolio_pdf"); break;
    case MenuPanel::document:
        titleKey = QStringLiteral("menu.portfolio_pdf");
        if (m_callbacks.documentActions)
            cardTitle = text(m_callbacks.documentActions->sectionTitleKey);
        break;
    case MenuPanel::root: break;
    }
    auto* panel = new QWidget;
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(14);
    auto* back = new MenuPill(MenuPill::Colors::surface, panel);
    back->setObjectName(QStringLiteral("moreMenu.back"));
    back->addRowLabel(QStringLiteral("chevron.left"), text(titleKey));
    back->addStretch();
    connect(back, &QAbstractButton::clicked, this, [this] { navigate(MenuPanel::root); });
    rows->addWidget(back);

    QWidget* content = nullptr;
    switch (m_panel) {
    case MenuPanel::language: content = languageList(); break;
    case MenuPanel::theme: content = themeList(); break;
    case MenuPanel::project: content = projectPanel(); break;
    case MenuPanel::portfolio: content = portfolioPanel(); break;
    case MenuPanel::document: content = documentPanel(); break;
    // rebuild() sends the root to rootPanel(), so this case is here only to complete the switch.
    case MenuPanel::root: break;
    }
    // content is null when the document panel is asked for without document actions. The card is
    // then left out and the back row remains, so the user can still return to the root.
    if (content) {
        auto* card = new PanelCard(cardTitle, panel);
        card->setObjectName(QStringLiteral("moreMenu.panelCard"));
        card->content()->addWidget(content);
        rows->addWidget(card);
    }
    return panel;
}

QWidget* GlobalMoreMenuSheet::languageList()
{
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // The store keeps "follow the system" as no value at all, while the list needs a code to
    // compare. A missing value is therefore read as "system", the reverse of what
    // selectInterfaceLanguage() does.
    const QString selected = m_store.uiLanguage().value_or(QStringLiteral("system"));
    for (const QString& code : sortedLanguages(m_callbacks.languages)) {
        auto* row = new MenuPill(MenuPill::Colors::surface, list);
        row->setObjectName(QStringLiteral("moreMenu.language.") + code);
        auto* title = new PlainLabel(languageDisplayName(code), row);
        title->setFont(kitFont(17));
        // The label lies on top of the pill and would otherwise receive the mouse press itself.
        // Transparent for the mouse, it lets a click on the text reach the row's button.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextRole(title, AppPalette::Role::textPrimary);
        row->content()->addWidget(title);
        // The visible text belongs to a child label and not to the button, so the row is given its
        // name for assistive technologies explicitly.
        row->setAccessibleName(title->text());
        row->setCheckMark(code == selected);
        connect(row, &QAbstractButton::clicked, this, [this, code] { selectInterfaceLanguage(code); });
        rows->addWidget(row);
    }
    return list;
}

QWidget* GlobalMoreMenuSheet::themeList()
{
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        auto* row = new MenuPill(MenuPill::Colors::surface, list);
        row->setObjectName(QStringLiteral("moreMenu.theme.") + toRaw(mode));
        // The system mode has a key of its own in the menu's texts. The other two modes share the
        // keys of the settings page, built from the mode's raw value.
        const QString name = mode == ThemeMode::system ? text(QStringLiteral("menu.theme.system"))
                                                       : text(QStringLiteral("settings.appearance.") + toRaw(mode));
        auto* title = new PlainLabel(name, row);
        title->setFont(kitFont(17));
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTextRole(title, AppPalette::Role::textPrimary);
        row->content()->addWidget(title);
        row->setAccessibleName(name);
        row->setCheckMark(m_store.themeMode() == mode);
        connect(row, &QAbstractButton::clicked, this, [this, mode] { selectThemeMode(mode); });
        rows->addWidget(row);
    }
    return list;
}

void GlobalMoreMenuSheet::selectInterfaceLanguage(const QString& code)
{
    // "system" is never stored as a language code; it clears the stored choice. Any other code is
    // stored as given, without a check against the offered languages.
    if (code == QLatin1String("system"))
        m_store.setUiLanguage(std::nullopt);
    else
        m_store.setUiLanguage(code);
    // Moves the check mark even if the store sends no signal, for example when the chosen language
    // was already set. When uiLanguageChanged does fire, the panel is simply built once more.
    rebuild();
}

void GlobalMoreMenuSheet::selectThemeMode(ThemeMode mode)
{
    m_store.setThemeMode(mode);
    rebuild();
}

QWidget* GlobalMoreMenuSheet::projectPanel()
{
    auto* panel = new QWidget;
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);

    auto* exportRow = new MenuPill(MenuPill::Colors::surface, panel);
    exportRow->setObjectName(QStringLiteral("moreMenu.project.export"));
    exportRow->addRowLabel(QStringLiteral("square.and.arrow.up"), text(QStringLiteral("menu.project.export")));
    exportRow->addStretch();
    // The row gets its spinner only while an export is writing. It starts from the stored
    // m_exportProgress and not from nothing, so a user who leaves this panel at 0.4 and comes back
    // finds the spinner at 0.4.
    if (m_isExportingPackage) {
        m_exportIndicator = new Spinner(13, AppPalette::Role::accent, exportRow);
        m_exportIndicator->setProgress(m_exportProgress);
        exportRow->content()->addWidget(m_exportIndicator);
    }
    // Evaluated once per build. The import flag reaches the row through
    // isImportingProjectPackageChanged; m_isExportingPackage belongs to the sheet, so the export
    // code has to call rebuild() itself whenever it changes the flag.
    exportRow->setEnabled(!m_store.isImportingProjectPackage() && !m_isExportingPackage);
    connect(exportRow, &QAbstractButton::clicked, this, &GlobalMoreMenuSheet::exportProjectPackageFromMenu);
    rows->addWidget(exportRow);

    auto* importRow = new MenuPill(MenuPill::Colors::surface, panel);
    importRow->setObjectName(QStringLiteral("moreMenu.project.import"));
    importRow->addRowLabel(QStringLiteral("square.and.arrow.down"), text(QStringLiteral("menu.project.import")));
    importRow->addStretch();
    // The sheet does not close itself here, unlike for the portfolio download. Closing is left to
    // the host's callback; ExportToolbarButton dismisses the sheet first and then asks for the
    // picker.
    connect(importRow, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onRequestProjectImportFromMenu)
            m_callbacks.onRequestProjectImportFromMenu();
    });
    rows->addWidget(importRow);

    auto* orientation = new QWidget(panel);
    auto* section = new QVBoxLayout(orientation);
    section->setContentsMargins(4, 6, 0, 0);
    section->setSpacing(8);
    section->addWidget(heading(text(QStringLiteral("menu.project.orientation")), orientation));
    const Project& project = m_store.project();
    // A portfolio project has no choice of orientation: it shows a portrait row with a note that
    // is neither focusable nor connected to anything. Other kinds of project get the two segments.
    if (project.kind == ProjectKind::portfolio) {
        auto* fixed = new MenuPill(MenuPill::Colors::surface, orientation);
        fixed->setObjectName(QStringLiteral("moreMenu.project.orientation.fixed"));
        fixed->setFocusPolicy(Qt::NoFocus);
        fixed->setCursor(Qt::ArrowCursor);
        fixed->addRowLabel(QStringLiteral("rectangle.portrait"), text(QStringLiteral("menu.project.orientation.portrait")));
        fixed->addStretch();
        auto* note = new PlainLabel(text(QStringLiteral("menu.project.orientation.fixed_portfolio")), fixed);
        note->setFont(kitFont(13));
        setTextRole(note, AppPalette::Role::textSecondary);
        fixed->content()->addWidget(note);
        section->addWidget(fixed);
    } else {
        auto* picker = new QWidget(orientation);
        picker->setObjectName(QStringLiteral("moreMenu.project.orientation"));
        picker->setAccessibleName(text(QStringLiteral("menu.project.orientation")));
        auto* segments = new QHBoxLayout(picker);
        segments->setContentsMargins(0, 0, 0, 0);
        segments->setSpacing(6);
        for (DocumentOrientation value : {DocumentOrientation::portrait, DocumentOrientation::landscape}) {
            const QString key = QStringLiteral("menu.project.orientation.") + toRaw(value);
            // The filled style marks the current orientation for the eye, the checked state below
            // marks it for assistive technologies. Both are derived from the same comparison and
            // must stay in step.
            auto* segment = new KitButton(text(key), project.orientation == value ? KitButton::Style::prominent
                                                                                   : KitButton::Style::bordered,
                                          picker);
            segment->setObjectName(QStringLiteral("moreMenu.project.orientation.") + toRaw(value));
            segment->setAccessibleName(segment->text());
            segment->setCheckable(true);
            segment->setChecked(project.orientation == value);
            segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(segment, &QAbstractButton::clicked, this, [this, value] { m_store.setPageOrientation(value); });
            segments->addWidget(segment);
        }
        // findChildren collects the buttons that exist at this moment, so the group has to be
        // formed after the loop has created all segments.
        makeRadioGroup(picker, picker->findChildren<QAbstractButton*>());
        section->addWidget(picker);
    }
    rows->addWidget(orientation);
    return panel;
}

void GlobalMoreMenuSheet::exportProjectPackageFromMenu()
{
    // Repeats the condition that disables the row, so that the method also holds when it is called
    // in another way or the state has changed since the row was built.
    if (m_store.isImportingProjectPackage() || m_isExportingPackage)
        return;
    // Recorded by the exporter once the file is written, never before the dialog. The row
    // shows the progress once a file was chosen.
    QPointer<GlobalMoreMenuSheet> self(this);
    // The first report marks the export as running. The order matters: the flag is set before
    // rebuild(), because projectPanel() creates the spinner only when it finds the flag set, and
    // the fraction is handed over afterwards to the new spinner. On another panel no spinner is
    // made, but the fraction is still kept for later. The QPointer is there because the sheet can
    // be closed while the exporter goes on.
    const auto progress = [self](double fraction) {
        if (!self)
            return;
        if (!self->m_isExportingPackage) {
            self->m_isExportingPackage = true;
            self->rebuild();
        }
        self->m_exportProgress = fraction;
        if (self->m_exportIndicator)
            self->m_exportIndicator->setProgress(fraction);
    };
    // If no progress was ever reported, as when the dialog is cancelled, the flag is still false
    // and there is nothing to undo. Otherwise flag and progress are cleared whatever the result,
    // and the rebuild removes the spinner and enables the row again. The progress is reset so that
    // the next export does not start at the old fraction.
    ProjectPackageExporter::exportCurrentProject(m_store, this, progress, [self](PackageExportResult) {
        if (!self || !self->m_isExportingPackage)
            return;
        self->m_isExportingPackage = false;
        self->m_exportProgress.reset();
        self->rebuild();
    });
}

QWidget* GlobalMoreMenuSheet::portfolioPanel()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(12);
    // A copy, used only for the initial state of the controls. The handlers below read the options
    // afresh from the store.
    const ExportOptions options = m_store.exportOptions();

    auto* header = new PlainLabel(text(QStringLiteral("menu.choose_format_pages")), panel);
    header->setFont(kitFont(13));
    header->setWordWrap(true);
    setTextRole(header, AppPalette::Role::textSecondary);
    column->addWidget(header);

    // Appends a titled box to the column and returns it for the caller to fill. The call also
    // fixes the position: groups appear in the order in which group() is called, not in the order
    // in which their controls are created.
    const auto group = [&](const QString& key) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(heading(text(key), panel));
        column->addLayout(box);
        return box;
    };

    auto* format = new PopoverValueSelector(panel);
    format->setObjectName(QStringLiteral("globalExport.format"));
    format->setContentFit(false);
    format->setOptions({toRaw(PdfFormat::a4), toRaw(PdfFormat::letter)});
    format->setOptionEnabled([](const QVariant&) { return true; });
    format->setDisplayName([this](const QVariant& raw) { return text(QStringLiteral("menu.format.") + raw.toString()); });
    format->setOptionIdentifier(
        [](const QVariant& raw) { return QStringLiteral("globalExport.format.option.") + raw.toString(); });
    format->setSelection(toRaw(options.format));
    format->setAccessibleName(text(QStringLiteral("menu.format")));
    connect(format, &PopoverValueSelector::selectionChosen, this, [this](const QVariant& raw) {
        // The selector deals in raw strings. One that does not map back to a PdfFormat is dropped
        // and the options stay as they are.
        if (const auto value = fromRaw<PdfFormat>(raw.toString())) {
            // Reads, changes one field and writes back the whole set. Starting from the `options`
            // copy above instead could undo a choice made since: with the format switched from A4
            // to Letter in between, a handler holding the old copy would write A4 again.
            ExportOptions next = m_store.exportOptions();
            next.format = *value;
            m_store.setExportOptions(next);
        }
    });
    group(QStringLiteral("menu.format"))->addWidget(format);

    auto* language = new ExportLanguagePopoverSelector(panel);
    language->setObjectName(QStringLiteral("globalExport.language"));
    language->setContentFit(false);
    language->setCodes(sortedLanguages(m_callbacks.exportLanguages));
    language->setDisplayName([this](const QVariant& code) { return languageDisplayName(code.toString()); });
    language->setSelection(options.exportLocale);
    language->setAccessibleName(text(QStringLiteral("menu.export_language")));
    connect(language, &PopoverValueSelector::selectionChosen, this, [this](const QVariant& code) {
        ExportOptions next = m_store.exportOptions();
        next.exportLocale = code.toString();
        m_store.setExportOptions(next);
    });
    group(QStringLiteral("menu.export_language"))->addWidget(language);

    QVBoxLayout* pages = group(QStringLiteral("menu.pages"));
    // One helper serves all page switches through a pointer to the bool member concerned. The
    // inner handler copies that pointer, since it runs long after the helper is gone.
    const auto page = [&](const char* key, const char* name, bool on, bool ExportOptions::*field) {
        pages->addWidget(switchLine(text(QString::fromLatin1(key)), on, QString::fromLatin1(name), panel,
                                    [this, field](bool value) {
                                        ExportOptions next = m_store.exportOptions();
                                        next.*field = value;
                                        m_store.setExportOptions(next);
                                    }));
    };
    page("menu.pages.statement", "globalExport.pages.statement", options.includeStatement,
         &ExportOptions::includeStatement);
    page("menu.pages.bio", "globalExport.pages.bio", options.includeBiography, &ExportOptions::includeBiography);
    page("menu.pages.cv", "globalExport.pages.cv", options.includeCV, &ExportOptions::includeCV);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* preview = new KitButton(text(QStringLiteral("menu.preview")), KitButton::Style::bordered, panel);
    preview->setObjectName(QStringLiteral("globalExport.preview"));
    preview->setAccessibleName(preview->text());
    connect(preview, &QAbstractButton::clicked, this, &GlobalMoreMenuSheet::showExportView);
    auto* download = new KitButton(text(QStringLiteral("menu.download_portfolio")), KitButton::Style::bordered, panel);
    download->setObjectName(QStringLiteral("globalExport.download"));
    download->setAccessibleName(download->text());
    connect(download, &QAbstractButton::clicked, this, [this] {
        // Copied before dismiss(), because the host may destroy the sheet there and m_callbacks
        // with it. The request comes second so that the export starts with the sheet already
        // closed.
        const auto request = m_callbacks.onRequestPortfolioExportFromMenu;
        dismiss();
        if (request)
            request();
    });
    actions->addWidget(preview);
    actions->addWidget(download);
    actions->addStretch(1);
    column->addLayout(actions);
    return panel;
}

QWidget* GlobalMoreMenuSheet::documentPanel()
{
    // subPanel() accepts null and then shows no card.
    if (!m_callbacks.documentActions)
        return nullptr;
    const MoreMenuDocumentActions& actions = *m_callbacks.documentActions;
    auto* panel = new QWidget;
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // Each row closes the sheet first and then runs its action. The handler holds its own copy of
    // the action, so it does not depend on m_callbacks after dismiss(). An empty action just
    // closes the sheet.
    const auto row = [&](const char* name, const QString& icon, const QString& key, std::function<void()> action) {
        auto* pill = new MenuPill(MenuPill::Colors::surface, panel);
        pill->setObjectName(QString::fromLatin1(name));
        pill->addRowLabel(icon, text(key));
        pill->addStretch();
        connect(pill, &QAbstractButton::clicked, this, [this, action] {
            dismiss();
            if (action)
                action();
        });
        rows->addWidget(pill);
    };
    row("moreMenu.document.preview", actions.previewIcon, actions.previewActionTitleKey, actions.onPreview);
    row("moreMenu.document.export", actions.exportIcon, actions.exportActionTitleKey, actions.onExport);
    return panel;
}

void GlobalMoreMenuSheet::showExportView()
{
    // Over the sheet, which itself lies above the window's export screen layer.
    auto* view = new ExportView(new ExportViewModel(m_store));
    // The overlay hands back the function that removes the view again. The connection has the view
    // as its context, so it does not depend on this sheet.
    const std::function<void()> remove = presentInWindowOverlay(this, view, exportViewLayer, &ExportView::placement);
    connect(view, &ExportView::dismissRequested, view, [remove] { remove(); });
}

// --- The toolbar button

ExportToolbarButton::ExportToolbarButton(AppStore& store, std::optional<DocumentActions> documentActions,
                                         QWidget* parent)
    : QWidget(parent), m_store(store), m_documentActions(std::move(documentActions))
{
    setObjectName(QStringLiteral("exportToolbarButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new IconButton(QStringLiteral("ellipsis.circle"), 20, 32, this);
    button->setObjectName(QStringLiteral("exportToolbarButton.button"));
    button->setSymbolRole(AppPalette::Role::textPrimary);
    button->setAccessibleName(uiText(store, QStringLiteral("settings.more_menu.button")));
    applyClickCursor(button);
    applyPressBounce(button);
    layout->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, &ExportToolbarButton::present);
}

ExportToolbarButton::~ExportToolbarButton()
{
    // The sheet's requests come back here.
    dismissSheet();
}

void ExportToolbarButton::present()
{
    // One sheet per button: another click while it is open does nothing. dismissSheet() clears
    // m_sheet, which allows the next opening.
    if (m_sheet)
        return;
    GlobalMoreMenuSheet::Callbacks callbacks;
    // Copied and not moved, because the button needs the actions again the next time the sheet is
    // opened.
    callbacks.documentActions = m_documentActions;
    callbacks.onRequestPortfolioExportFromMenu = [this] { exportPortfolioFromMenu(); };
    callbacks.onRequestProjectImportFromMenu = [this] { requestProjectImportFromMenu(); };
    callbacks.dismiss = [this] { dismissSheet(); };
    callbacks.showsCloseAction = true;
    callbacks.languages = {QStringLiteral("system"), QStringLiteral("fr"), QStringLiteral("en"),
                           QStringLiteral("de"),     QStringLiteral("it"), QStringLiteral("es")};
    callbacks.exportLanguages = settingsUILanguages;
    m_sheet = new GlobalMoreMenuSheet(m_store, std::move(callbacks));
    // The sheet is centred and stands on the bottom edge, at most 440 by 760, with 32 kept free in
    // total in each direction. In 1000 by 900 it becomes 440 by 760 at x 280, y 140; in 375 by 667
    // it becomes 343 by 635 at x 16, y 32. The last callback also goes through dismissSheet(), so
    // that the button's state is cleared on that route too.
    m_removeSheet = presentInWindowOverlay(
        this, m_sheet, sheetLayer,
        [](QSize offered) {
            const int width = std::min(440, offered.width() - 32);
            const int height = std::min(760, offered.height() - 32);
            return QRect((offered.width() - width) / 2, offered.height() - height, width, height);
        },
        [this] { dismissSheet(); });
}

void ExportToolbarButton::dismissSheet()
{
    if (!m_sheet)
        return;
    // Both members are cleared before the removal runs. If removing the sheet leads back here, the
    // second call finds m_sheet null and returns, so the removal function runs only once.
    m_sheet = nullptr;
    if (auto remove = std::exchange(m_removeSheet, {}))
        remove();
}

void ExportToolbarButton::exportPortfolioFromMenu()
{
    // The sheet has already been dismissed when this runs. The delayed call belongs to the
    // application object and captures a guarded store pointer instead of `this`, so the export
    // still happens if the button disappears during the delay, and is dropped if the store does.
    QPointer<AppStore> store(&m_store);
    interfaceTime::singleShot(portfolioExportDelayMs, QCoreApplication::instance(), [store] {
        if (!store)
            return;
        auto* model = new ExportViewModel(*store, store);
        // The store is checked again because it can go away while the export is being made. The
        // model is needed until the payload arrives and is then released with deleteLater(), since
        // it is the context of the very continuation that is running.
        model->exportPortfolio().then(model, [model, store](const ExportFilePayload& payload) {
            if (store)
                offerExportForSavingWithNote(*store, payload);
            model->deleteLater();
        });
    });
}

void ExportToolbarButton::requestProjectImportFromMenu()
{
    // Closes the sheet at once and posts the request after the delay, so the picker does not open
    // over the sheet. The posted call captures nothing and therefore does not need the button any
    // more; whoever listens for the notification opens the picker.
    dismissSheet();
    interfaceTime::singleShot(importPickerDelayMs, QCoreApplication::instance(), [] {
        NotificationCenter::defaultCenter().post(notification::requestProjectImportPicker);
    });
}

}  // namespace quorvane
