/*
 * Lays out the settings page as four cards in a scrolling column and ties their controls to the
 * store. A control writes to the store, and the store's signals lead back to refreshState, which
 * sets the controls from the stored values; the page itself holds only whether its own export or
 * import is under way. A language change goes through retranslate, which refills the texts and
 * ends in refreshState. Export and import first mark themselves busy, then go on after a short
 * delay. SettingsWorkspaceView hosts the same page as a tab.
 */
#include "ui/settings/GlobalMenuDesktopSheet.h"

#include "app/AppLinks.h"
#include "platform/Bundle.h"
#include "platform/InterfaceTime.h"
#include "platform/NotificationCenter.h"
#include "store/AppStore.h"
#include "store/BackupReminders.h"
#include "ui/kit/Accessibility.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/PanelPieces.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PopoverSelectors.h"
#include "ui/kit/PressFeedback.h"
#include "ui/settings/ProjectPackageExporter.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SettingsTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QTimeZone>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Shared by all instances of the page. While it is empty, openURL uses the desktop's own handler.
GlobalMenuDesktopSheet::URLOpener g_urlOpener;

// An option of the appearance row: accent-filled when chosen, bordered otherwise;
// the small control size.
class AppearanceOptionButton : public QAbstractButton {
public:
    AppearanceOptionButton(ThemeMode mode, QWidget* parent) : QAbstractButton(parent), m_mode(mode)
    {
        // The check decides how the button is painted. A click may change it, but refreshState
        // sets it again from the store.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("settings.appearance.") + toRaw(mode));
        applyClickCursor(this);
        applyPressBounce(this);
    }
    ThemeMode mode() const { return m_mode; }
    QSize sizeHint() const override
    {
        // 24 is 12 of padding on each side, so a title 40 wide gives a button of 64 by 28.
        return {QFontMetrics(kitFont(13, QFont::DemiBold)).horizontalAdvance(text()) + 24, 28};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Pulled in by half a pixel so that the 1 wide border of the unchosen state lies inside
        // the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        QColor ink;
        if (isChecked()) {
            p.fillPath(path, AppPalette::accent());
            ink = AppPalette::onAccent();
        } else {
            p.fillPath(path, AppPalette::secondaryButtonBackground());
            p.strokePath(path, QPen(AppPalette::secondaryButtonBorder(), 1));
            ink = AppPalette::secondaryButtonText();
        }
        p.setFont(kitFont(13, QFont::DemiBold));
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    ThemeMode m_mode;
};

QString mediumDateFormat(const QLocale& locale)
{
    // The long form without its weekday and with the month abbreviated.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Only a run of four d is the weekday name; the day of the month is d or dd and stays. Its
    // comma or full stop and the spaces around it go too. Built once, as the pattern does not
    // depend on the locale.
    static const QRegularExpression weekday(QStringLiteral("\\s*d{4}[,.]?\\s*"));
    format.replace(weekday, QString());
    // The pattern "dddd, MMMM d, yyyy" has become "MMMM d, yyyy" by now and leaves here as "MMM d,
    // yyyy". A locale that writes the month as a number has nothing to replace.
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

}  // namespace

// The language list is taken from m_callbacks and not from the parameter, which has been moved
// from by then; the members must therefore stay declared in that order. An empty list in the
// callbacks means settingsUILanguages.
GlobalMenuDesktopSheet::GlobalMenuDesktopSheet(AppStore& store, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_store(store), m_callbacks(std::move(callbacks)),
      m_uiLanguages(m_callbacks.uiLanguages.isEmpty() ? settingsUILanguages : m_callbacks.uiLanguages)
{
    // Has to come first: the slots connected below and the final retranslate use the widgets it
    // creates without testing most of them.
    build();
    connect(&m_store, &AppStore::uiLanguageChanged, this, &GlobalMenuDesktopSheet::retranslate);
    // The list compiles only while these signals share one signature. A signal with other
    // arguments needs a connect of its own.
    for (auto signal : {&AppStore::themeModeChanged, &AppStore::backupReminderStateChanged,
                        &AppStore::lastProjectDataExportAtChanged, &AppStore::lastProjectDataImportAtChanged,
                        &AppStore::isImportingProjectPackageChanged})
        connect(&m_store, signal, this, &GlobalMenuDesktopSheet::refreshState);
    // The scroll bars get their look from a call and not from this page's painting, so they are
    // styled again along with the repaint.
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, [this] {
        applySlimScrollBars(m_scroll);
        update();
    });
    retranslate();
}

void GlobalMenuDesktopSheet::paintEvent(QPaintEvent*)
{
    // The one place that paints the background; the scroll area's viewport and its content do not
    // fill themselves, so this colour shows through them.
    QPainter(this).fillRect(rect(), AppPalette::background());
}

// Creates the widgets and their connections but almost no text: titles, captions and accessible
// names come from retranslate, which the constructor calls afterwards.
void GlobalMenuDesktopSheet::build()
{
    setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // With the close action the page has a bar with a button, and Escape closes it. Without it
    // neither exists, a gap of 40 stands in for the bar, and m_closeButton is not assigned, which
    // is why retranslate tests it.
    if (m_callbacks.showsCloseAction) {
        auto* bar = new QWidget(this);
        bar->setFixedHeight(52);
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(24, 8, 20, 8);
        barRow->addStretch(1);
        m_closeButton = new AccentTextButton(bar);
        m_closeButton->setObjectName(QStringLiteral("settings.close"));
        barRow->addWidget(m_closeButton);
        connect(m_closeButton, &QAbstractButton::clicked, this, &GlobalMenuDesktopSheet::closeSettings);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        // Escape is taken only while the focus is on the page or something inside it.
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, &GlobalMenuDesktopSheet::closeSettings);
        outer->addWidget(bar);
    } else {
        outer->addSpacing(40);
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The content is resized to the viewport's width, so there is normally nothing to scroll
    // sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("settings.sectionList"));
    column->setMaximumWidth(maximumColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centring->addStretch(0);
    // The column gets the width first, up to its maximum. What is left goes to the two stretches
    // with factor 0, equally on both sides, and so centres it.
    centring->addWidget(column, 1, Qt::AlignTop);
    centring->addStretch(0);
    auto* sections = new QVBoxLayout(column);
    sections->setContentsMargins(24, 0, 24, 24);
    sections->setSpacing(22);
    // A page with a close bar carries no title of its own, and m_pageTitle is then left
    // unassigned.
    if (!m_callbacks.showsCloseAction) {
        m_pageTitle = new PlainLabel(column);
        m_pageTitle->setObjectName(QStringLiteral("settings.title"));
        m_pageTitle->setFont(kitFont(26, QFont::DemiBold));
        m_pageTitle->setContentsMargins(0, 6, 0, 0);
        setTextRole(m_pageTitle, AppPalette::Role::textPrimary);
        sections->addWidget(m_pageTitle);
    }
    sections->addWidget(buildPersonalization());
    sections->addWidget(buildData());
    sections->addWidget(buildBackup());
    sections->addWidget(buildAbout());
    sections->addStretch(1);
    m_scroll->setWidget(content);
    // Must follow setWidget, because QScrollArea turns the filling on for the widget it is given;
    // the same call further up does not survive that.
    content->setAutoFillBackground(false);  // the page paints the window background
    applySlimScrollBars(m_scroll);
    outer->addWidget(m_scroll, 1);

    // An invisible point of one pixel that carries the page's identifier and, from retranslate,
    // its accessible name. It is raised above the other children, so it must let the mouse
    // through.
    m_anchor = new QWidget(this);
    m_anchor->setObjectName(QStringLiteral("screen.settings"));
    m_anchor->setGeometry(0, 0, 1, 1);
    m_anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_anchor->raise();
}

QWidget* GlobalMenuDesktopSheet::buildPersonalization()
{
    m_personalization = new SettingsSectionCard(this);
    m_personalization->setObjectName(QStringLiteral("settings.section.personalization"));

    auto* picker = new QWidget;
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(6);
    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        auto* button = new AppearanceOptionButton(mode, picker);
        pickerRow->addWidget(button);
        m_appearanceButtons.append(button);
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            m_store.setThemeMode(mode);
            // Refreshed directly and not only through the store's signal: the click may have
            // changed the button's own check even if the mode was already the stored one and the
            // store has no change to report.
            refreshState();
        });
    }
    // Called once the list is complete, since it is given the buttons to group.
    makeRadioGroup(picker, m_appearanceButtons);
    m_appearanceRow = new SettingsRow(QStringLiteral("circle.lefthalf.filled"), picker);
    m_personalization->addRow(m_appearanceRow);

    // The options are not set here. Their order depends on the interface language, so refreshState
    // supplies them.
    m_languageSelector = new ExportLanguagePopoverSelector;
    m_languageSelector->setObjectName(QStringLiteral("settings.interfaceLanguage"));
    m_languageSelector->setContentFit(true);
    m_languageSelector->setUppercaseLabel(false);
    m_languageSelector->setDisplayName(
        [this](const QVariant& code) { return languageDisplayName(m_store, code.toString()); });
    // Nothing is updated in place: the store's uiLanguageChanged signal brings the new texts and
    // the new selection.
    connect(m_languageSelector, &PopoverValueSelector::selectionChosen, this,
            [this](const QVariant& code) { applyInterfaceLanguage(code.toString()); });
    m_languageRow = new SettingsRow(QStringLiteral("globe"), m_languageSelector);
    m_personalization->addRow(m_languageRow);

    m_remindersSwitch = new SettingsSwitch;
    m_remindersSwitch->setObjectName(QStringLiteral("settings.backupReminders"));
    // Listens to clicked and not toggled, because setChecked in refreshState emits toggled but not
    // clicked. Showing a stored value therefore does not write it back.
    connect(m_remindersSwitch, &QAbstractButton::clicked, this,
            [this](bool on) { m_store.backups().setBackupRemindersEnabled(on); });
    m_remindersRow = new SettingsRow(QStringLiteral("checkmark.circle"), m_remindersSwitch);
    m_personalization->addRow(m_remindersRow);
    return m_personalization;
}

QWidget* GlobalMenuDesktopSheet::buildData()
{
    m_data = new SettingsSectionCard(this);
    m_data->setObjectName(QStringLiteral("settings.section.data"));

    m_exportButton = new KitButton(QString(), KitButton::Style::prominent);
    m_exportButton->setObjectName(QStringLiteral("settings.exportData"));
    connect(m_exportButton, &QAbstractButton::clicked, this, &GlobalMenuDesktopSheet::startProjectDataExport);
    m_exportRow = new SettingsRow(QStringLiteral("square.and.arrow.up"), m_exportButton);
    m_data->addRow(m_exportRow);

    m_importButton = new KitButton(QString(), KitButton::Style::bordered);
    m_importButton->setObjectName(QStringLiteral("settings.importData"));
    connect(m_importButton, &QAbstractButton::clicked, this, &GlobalMenuDesktopSheet::startProjectDataImport);
    m_importRow = new SettingsRow(QStringLiteral("square.and.arrow.down"), m_importButton);
    m_data->addRow(m_importRow);

    m_deleteButton = new DestructiveKitButton(QString());
    m_deleteButton->setObjectName(QStringLiteral("settings.deleteData"));
    // The page deletes nothing itself; it passes the request to its owner, and without a callback
    // the click has no effect.
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onRequestDeleteData)
            m_callbacks.onRequestDeleteData();
    });
    m_deleteRow = new SettingsRow(QStringLiteral("trash"), m_deleteButton);
    m_data->addRow(m_deleteRow);
    return m_data;
}

QWidget* GlobalMenuDesktopSheet::buildBackup()
{
    m_backup = new SettingsSectionCard(this);
    m_backup->setObjectName(QStringLiteral("settings.section.backup"));

    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("settings.backupFrequency"));
    // The frame keeps at least 160 for the selector, which fits its content; the stretch before it
    // pushes it to the trailing edge when its text is shorter.
    frame->setMinimumWidth(160);
    auto* frameRow = new QHBoxLayout(frame);
    frameRow->setContentsMargins(0, 0, 0, 0);
    frameRow->addStretch(1);
    m_frequencySelector = new PopoverValueSelector(frame);
    m_frequencySelector->setObjectName(QStringLiteral("settings.backupFrequency"));
    m_frequencySelector->setContentFit(true);
    m_frequencySelector->setUppercaseLabel(false);
    QVariantList options;
    // The options are the raw strings of the enum. The same string completes the translation key
    // and the option's identifier, and is turned back into the enum when one is chosen, so
    // renaming a raw value touches all three.
    for (BackupReminderFrequency f : allCases<BackupReminderFrequency>())
        options.append(toRaw(f));
    m_frequencySelector->setOptions(options);
    m_frequencySelector->setOptionEnabled([](const QVariant&) { return true; });
    m_frequencySelector->setDisplayName([this](const QVariant& raw) {
        return uiText(m_store, QStringLiteral("backup.settings.frequency.") + raw.toString());
    });
    m_frequencySelector->setOptionIdentifier(
        [](const QVariant& raw) { return QStringLiteral("settings.backupFrequency.option.") + raw.toString(); });
    connect(m_frequencySelector, &PopoverValueSelector::selectionChosen, this, [this](const QVariant& raw) {
        const auto frequency = fromRaw<BackupReminderFrequency>(raw.toString());
        // A string that matches no frequency is dropped and the stored setting stays as it was.
        if (frequency)
            m_store.backups().setBackupReminderFrequency(*frequency);
    });
    frameRow->addWidget(m_frequencySelector);
    m_frequencyRow = new SettingsRow(QStringLiteral("slider.horizontal.3"), frame);
    m_backup->addRow(m_frequencyRow);

    m_largeEditsSwitch = new SettingsSwitch;
    m_largeEditsSwitch->setObjectName(QStringLiteral("settings.largeEdits"));
    // Again clicked, so that refreshState can set the switch without storing anything.
    connect(m_largeEditsSwitch, &QAbstractButton::clicked, this,
            [this](bool on) { m_store.backups().setRemindBeforeLargeEdits(on); });
    m_largeEditsRow = new SettingsRow(QStringLiteral("wand.and.stars"), m_largeEditsSwitch);
    m_backup->addRow(m_largeEditsRow);
    return m_backup;
}

QWidget* GlobalMenuDesktopSheet::buildAbout()
{
    m_about = new SettingsSectionCard(this);
    m_about->setObjectName(QStringLiteral("settings.section.about"));

    // Read once, as the version cannot change while the program runs. retranslate only renews the
    // accessible name around it.
    m_versionLabel = new PlainLabel(appVersion(Bundle::main()));
    m_versionLabel->setObjectName(QStringLiteral("settings.appVersion"));
    m_versionLabel->setFont(kitFont(15));
    // Lets the user mark the version with the mouse and copy it.
    m_versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextRole(m_versionLabel, AppPalette::Role::textSecondary);
    m_versionRow = new SettingsRow(QString(), m_versionLabel);
    m_about->addRow(m_versionRow);

    // Starts without actions; their titles are translated, so retranslate sets them.
    m_contactSelector = new PopoverActionSelector;
    m_contactSelector->setObjectName(QStringLiteral("settings.contact"));
    applyClickCursor(m_contactSelector);
    m_contactRow = new SettingsRow(QString(), m_contactSelector);
    m_about->addRow(m_contactRow);

    // Takes the function that yields the address instead of the address itself, so it is asked for
    // at the click. The inner lambda holds its own copies of the pointer and of this, and does not
    // depend on linkButton, which ends with this method.
    const auto linkButton = [this](const QString& name, const QUrl& (*url)()) {
        auto* button = new IconButton(QStringLiteral("safari"), 19, 28);
        button->setObjectName(name);
        button->setSymbolRole(AppPalette::Role::accent);
        applyClickCursor(button);
        applyPressBounce(button);
        connect(button, &QAbstractButton::clicked, this, [this, url] { openLegalLink(url()); });
        return button;
    };
    m_termsButton = linkButton(QStringLiteral("settings.terms"), &AppLinks::termsURL);
    m_termsRow = new SettingsRow(QString(), m_termsButton);
    m_about->addRow(m_termsRow);
    m_privacyButton = linkButton(QStringLiteral("settings.privacy"), &AppLinks::privacyURL);
    m_privacyRow = new SettingsRow(QString(), m_privacyButton);
    m_about->addRow(m_privacyRow);
    return m_about;
}

// Runs once at the end of construction and again on each change of language. Whatever shows
// translated text has to be set here or in refreshState, or it keeps the former language.
void GlobalMenuDesktopSheet::retranslate()
{
    const auto t = [this](const char* key) { return uiText(m_store, QString::fromLatin1(key)); };
    const QString title = t("settings.desktop.title");
    m_anchor->setAccessibleName(title);
    // Null on a page with a close bar; the button tested next is null on a page without one.
    if (m_pageTitle)
        m_pageTitle->setText(title);
    if (m_closeButton) {
        m_closeButton->setText(t("common.close"));
        m_closeButton->setAccessibleName(t("common.close"));
        m_closeButton->updateGeometry();
    }
    m_personalization->setTitle(t("settings.desktop.section.personalization"));
    m_data->setTitle(t("settings.desktop.section.data"));
    m_backup->setTitle(t("backup.settings.section"));
    m_about->setTitle(t("settings.desktop.section.quorvane"));

    m_appearanceRow->setTitle(t("settings.desktop.appearance"));
    m_appearanceRow->trailing()->setAccessibleName(t("settings.desktop.appearance"));
    for (QAbstractButton* button : std::as_const(m_appearanceButtons)) {
        // The cast holds because buildPersonalization puts nothing but AppearanceOptionButton into
        // this list.
        const ThemeMode mode = static_cast<AppearanceOptionButton*>(button)->mode();
        button->setText(uiText(m_store, QStringLiteral("settings.appearance.") + toRaw(mode)));
        button->setAccessibleName(button->text());
        // The size hint is measured from the title, so the layout must ask for it again after a
        // new text.
        button->updateGeometry();
    }
    m_languageRow->setTitle(t("settings.desktop.interface_language"));
    m_languageSelector->setAccessibleName(t("settings.desktop.interface_language"));
    m_remindersRow->setTitle(t("backup.settings.enable"));
    m_remindersSwitch->setAccessibleName(t("backup.settings.enable"));

    m_exportRow->setTitle(t("settings.desktop.export_data"));
    m_exportButton->setText(t("settings.desktop.action.save"));
    m_exportButton->setAccessibleName(t("settings.desktop.action.save"));
    m_importRow->setTitle(t("settings.desktop.import_data"));
    m_importButton->setText(t("settings.desktop.action.import"));
    m_importButton->setAccessibleName(t("settings.desktop.action.import"));
    m_deleteRow->setTitle(t("settings.desktop.delete_data"));
    m_deleteRow->setCaption(t("settings.desktop.delete_helper"));
    m_deleteButton->setText(t("settings.desktop.delete_action"));
    m_deleteButton->setAccessibleName(t("settings.desktop.delete_action"));
    // The three buttons have different types; the casts to their common base let one list hold
    // them.
    for (KitButton* button : {static_cast<KitButton*>(m_exportButton), static_cast<KitButton*>(m_importButton),
                              static_cast<KitButton*>(m_deleteButton)})
        button->updateGeometry();

    m_frequencyRow->setTitle(t("backup.settings.frequency"));
    m_frequencySelector->setAccessibleName(t("backup.settings.frequency"));
    m_largeEditsRow->setTitle(t("backup.settings.large_edits"));
    m_largeEditsSwitch->setAccessibleName(t("backup.settings.large_edits"));

    m_versionRow->setTitle(t("settings.desktop.app_version"));
    // The row's name with the version it shows.
    m_versionLabel->setAccessibleName(t("settings.desktop.app_version") + QStringLiteral(": ") + m_versionLabel->text());
    m_contactRow->setTitle(t("settings.desktop.contact"));
    m_contactSelector->setText(t("settings.desktop.contact.choose"));
    m_contactSelector->setAccessibleName(t("settings.desktop.contact"));
    // The whole list is replaced, as the titles are stored with the actions. The identifiers stay
    // the same in each language.
    m_contactSelector->setActions({
        {QStringLiteral("copy-email"), t("settings.desktop.contact.copy_email"), true, [this] { copyContactEmail(); }},
        {QStringLiteral("open-mail"), t("settings.desktop.contact.open_mail"), true, [this] { openContactMail(); }},
    });
    m_contactSelector->updateGeometry();
    m_termsRow->setTitle(t("settings.desktop.terms"));
    m_termsButton->setAccessibleName(t("settings.desktop.terms"));
    m_termsButton->setToolTip(t("settings.desktop.terms"));
    m_privacyRow->setTitle(t("settings.desktop.privacy"));
    m_privacyButton->setAccessibleName(t("settings.desktop.privacy"));
    m_privacyButton->setToolTip(t("settings.desktop.privacy"));
    // Comes last because the captions with their dates and the order of the languages also depend
    // on the language, though they are filled there.
    refreshState();
}

// Sets the controls from the store and the two busy flags. It adds nothing up from one call to the
// next, so it may be called whenever something might have changed.
void GlobalMenuDesktopSheet::refreshState()
{
    for (QAbstractButton* button : std::as_const(m_appearanceButtons)) {
        const bool selected = static_cast<AppearanceOptionButton*>(button)->mode() == m_store.themeMode();
        button->setChecked(selected);
    }
    // Sorted anew each time, since the names shown, and with them the order, change with the
    // interface language.
    QVariantList codes;
    for (const QString& code : sortedByLanguageDisplayName(m_store, m_uiLanguages))
        codes.append(code);
    m_languageSelector->setOptions(codes);
    // Set after the options, so that the selector already knows the entry it is to show.
    m_languageSelector->setSelection(selectedInterfaceLanguage());

    const BackupReminderState& reminders = m_store.backupReminderState();
    m_remindersSwitch->setChecked(reminders.remindersEnabled);
    m_frequencySelector->setSelection(toRaw(reminders.frequency));
    m_largeEditsSwitch->setChecked(reminders.remindBeforeLargeEdits);

    m_exportRow->setCaption(exportCaption());
    m_importRow->setCaption(importCaption());
    // True for an import running anywhere in the program, whereas m_isImportingProjectData covers
    // only this page's delay before the request. A running import disables both buttons but shows
    // no spinner for it; an export from here marks and disables just its own button.
    const bool importing = m_store.isImportingProjectPackage();
    m_exportButton->setBusy(m_isExportingProjectData);
    m_exportButton->setEnabled(!importing && !m_isExportingProjectData);
    m_importButton->setBusy(m_isImportingProjectData);
    m_importButton->setEnabled(!importing && !m_isImportingProjectData);
}

// --- Closing

void GlobalMenuDesktopSheet::closeSettings()
{
    // A page without a close action stays where it is. The export and import paths call this
    // without asking which kind of page they are on, so the test belongs here.
    if (!m_callbacks.showsCloseAction)
        return;
    // The owner's callback takes the place of the signal; a listener to dismissRequested hears
    // nothing when one is set.
    if (m_callbacks.onClose)
        m_callbacks.onClose();
    else
        Q_EMIT dismissRequested();
}

// --- Interface language

QString GlobalMenuDesktopSheet::selectedInterfaceLanguage() const
{
    // The user's own choice comes first, compared in lower case: a stored "DE" selects "de". A
    // choice that is not on offer is passed over instead of being shown as an unknown entry.
    if (const std::optional<QString>& override = m_store.uiLanguage(); override && !override->isEmpty()) {
        const QString lower = override->toLower();
        if (m_uiLanguages.contains(lower))
            return lower;
    }
    // Only the language part counts here, so "pt-BR" becomes "pt" before it is looked up.
    const QString system = m_store.currentUILanguage().left(2).toLower();
    if (m_uiLanguages.contains(system))
        return system;
    // The last resort when neither is on offer; the list itself is not consulted for it.
    return QStringLiteral("en");
}

void GlobalMenuDesktopSheet::applyInterfaceLanguage(const QString& code)
{
    m_store.setUiLanguage(code);
}

// --- Project data

QString GlobalMenuDesktopSheet::projectDataDateText(Instant date) const
{
    // Month names and the order of the date follow the interface language, so that they match the
    // caption around them, while the time zone is that of the system.
    const QLocale locale(m_store.currentUILanguage());
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(date.millisecondsSince1970(), QTimeZone::systemTimeZone());
    // Date and time are formatted separately and joined with a comma, for example as "MMM d, yyyy"
    // followed by the locale's short time.
    return locale.toString(local.date(), mediumDateFormat(locale)) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

QString GlobalMenuDesktopSheet::exportCaption() const
{
    QString text = uiText(m_store, QStringLiteral("settings.desktop.export_helper"));
    // Without an export so far the caption is the helper text alone. With one, a second line
    // follows whose translation receives the formatted date as its argument.
    if (const auto at = m_store.lastProjectDataExportAt())
        text += QLatin1Char('\n') + uiText(m_store, QStringLiteral("settings.desktop.last_export"),
                                           {projectDataDateText(*at)});
    return text;
}

QString GlobalMenuDesktopSheet::importCaption() const
{
    QString text = uiText(m_store, QStringLiteral("settings.desktop.import_helper"));
    // Built as in exportCaption: the second line appears only once an import has been recorded.
    if (const auto at = m_store.lastProjectDataImportAt())
        text += QLatin1Char('\n') + uiText(m_store, QStringLiteral("settings.desktop.last_import"),
                                           {projectDataDateText(*at)});
    return text;
}

void GlobalMenuDesktopSheet::setExporting(bool on)
{
    // The flag and the buttons change together here. Setting the flag alone would leave the
    // spinner and the enabled state behind until the next refresh.
    m_isExportingProjectData = on;
    refreshState();
}

void GlobalMenuDesktopSheet::startProjectDataExport()
{
    // Tested here as well as through the disabled button, because the flag is what holds during
    // the delay below.
    if (m_isExportingProjectData || m_store.isImportingProjectPackage())
        return;
    // Raised before the delay, so that a second request within it is refused. Control then returns
    // to the event loop, which can paint the busy button before the exporter comes up.
    setExporting(true);
    interfaceTime::singleShot(actionDelayMs, this, [this] { presentProjectDataExporter(); });
}

void GlobalMenuDesktopSheet::presentProjectDataExporter()
{
    // The location first; the package is then streamed into it while the spinner turns.
    m_projectDataFilename = defaultProjectDataFilename(m_store);
    m_showProjectDataExporter = true;
    // The package may still be written when the page is closed. Both callbacks check this pointer
    // and do nothing once the page is destroyed.
    QPointer<GlobalMenuDesktopSheet> self(this);
    const bool shown = ProjectPackageExporter::exportCurrentProject(
        m_store, this,
        [self](double fraction) {
            if (self)
                self->m_exportButton->setProgress(fraction);
        },
        [self](PackageExportResult result) {
            if (self)
                self->projectDataExportCompleted(result);
        });
    // The exporter did not come up, so the busy state raised in startProjectDataExport is taken
    // back here; otherwise the button would stay disabled.
    if (!shown) {
        m_showProjectDataExporter = false;
        setExporting(false);
    }
}

void GlobalMenuDesktopSheet::projectDataExportCompleted(PackageExportResult result)
{
    // The exporter has recorded a written file (and said why one failed).
    m_showProjectDataExporter = false;
    // closeSettings may run a callback of the owner that deletes this page, so the pointer is
    // tested again before a member is touched.
    QPointer<GlobalMenuDesktopSheet> self(this);
    // Only a written package closes the page. After any other result it stays open with the button
    // ready for another try; as a tab it stays open in each case.
    if (result == PackageExportResult::saved)
        closeSettings();
    if (self)
        setExporting(false);
}

void GlobalMenuDesktopSheet::startProjectDataImport()
{
    if (m_isImportingProjectData || m_store.isImportingProjectPackage())
        return;
    // Covers the time between the click and the request below, during which the store does not yet
    // report an import.
    m_isImportingProjectData = true;
    refreshState();
    interfaceTime::singleShot(actionDelayMs, this, [this] {
        // Lowered before the request goes out, because the owner may close the page in response.
        // From then on the store's own flag keeps the buttons disabled while a package is read.
        m_isImportingProjectData = false;
        refreshState();
        if (m_callbacks.onRequestImportData) {
            m_callbacks.onRequestImportData();
            return;
        }
        // Without a callback the page gets out of the way first and the request for the picker is
        // posted afterwards as a notification.
        closeSettings();
        // Tied to the application object and capturing nothing, because the page may be gone after
        // closeSettings; with this as the context the request could be lost along with it.
        interfaceTime::singleShot(importPickerDelayMs, QCoreApplication::instance(), [] {
            NotificationCenter::defaultCenter().post(notification::requestProjectImportPicker);
        });
    });
}

// --- About

QString GlobalMenuDesktopSheet::appVersion(const Bundle& bundle)
{
    const QVariant value = bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"));
    // The type is compared and not converted: a missing entry, which is an invalid QVariant, and a
    // number both give "1.0". An empty string is still a string and is returned as it is.
    if (value.typeId() != QMetaType::QString)
        return QStringLiteral("1.0");
    return value.toString();
}

QUrl GlobalMenuDesktopSheet::contactMailURL(const QString& address)
{
    // One recipient: a mailbox with no character that would end the path or start a query.
    if (address.isEmpty() || !address.contains(QLatin1Char('@')))
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the address as literal text: a percent sign in it is data, and a question
    // mark is kept as %3F and cannot begin the query set next.
    url.setPath(address, QUrl::DecodedMode);
    // Already percent-encoded, so the mail program shows the subject with ordinary spaces.
    url.setQuery(QStringLiteral("subject=Contact%20from%20MacOS%20App"));
    // Failure has a single form, the empty URL, which openContactMail recognises with isValid.
    return url.isValid() ? url : QUrl();
}

void GlobalMenuDesktopSheet::setURLOpener(URLOpener opener)
{
    // Takes effect for all pages at once. Passing an empty function brings back the desktop's
    // handler.
    g_urlOpener = std::move(opener);
}

bool GlobalMenuDesktopSheet::openURL(const QUrl& url)
{
    // The result is that of whichever opener ran. Mail and legal links both pass through here, so
    // a replacement sees them all.
    if (g_urlOpener)
        return g_urlOpener(url);
    return QDesktopServices::openUrl(url);
}

void GlobalMenuDesktopSheet::copyContactEmail()
{
    QGuiApplication::clipboard()->setText(supportContactEmailAddress);
    // The toast is given the translation key, not a finished text.
    m_store.showSuccessToast(QStringLiteral("settings.desktop.contact.copied"));
}

void GlobalMenuDesktopSheet::openContactMail()
{
    const QUrl url = contactMailURL(supportContactEmailAddress);
    // An address that contactMailURL turned down arrives as an empty URL, and then nothing is
    // opened.
    if (url.isValid() && url.scheme() == QLatin1String("mailto"))
        openURL(url);
}

void GlobalMenuDesktopSheet::openLegalLink(const QUrl& url)
{
    // Only web pages leave the program this way.
    if (AppLinks::isOpenableWebLink(url))
        openURL(url);
}

// --- The settings tab

SettingsWorkspaceView::SettingsWorkspaceView(AppStore& store, Callbacks callbacks, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.workspace"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the two requests are passed on; the other fields keep their defaults. With no onClose
    // set, a close would be announced by the page's signal, and an empty language list selects the
    // standard one.
    GlobalMenuDesktopSheet::Callbacks page;
    // The callbacks were received by value, so they can be moved on without touching the caller's
    // copy.
    page.onRequestDeleteData = std::move(callbacks.onRequestDeleteData);
    page.onRequestDevReset = std::move(callbacks.onRequestDevReset);
    m_page = new GlobalMenuDesktopSheet(store, std::move(page), this);
    layout->addWidget(m_page);
}

}  // namespace quorvane
