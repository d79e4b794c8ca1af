// The window while its screens stay open: a new interface language reaches each of them (their
// texts change, what was typed and the focus stay), Settings opened by its shortcut comes above
// every panel, and what a screen shows of a project is the open project's after a switch and an
// import alike.

#include "ShellTestSupport.h"

#include "model/LocalizedStrings.h"
#include "store/PackageExports.h"
#include "store/StoreTestSupport.h"
#include "ui/cv/CVSections.h"
#include "ui/documents/ReusableTextPickerSheet.h"
#include "ui/kit/Wizard.h"
#include "ui/works/vault/WorksFromQuorvanePicker.h"
#include "workspace/WorkspacePresenter.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace quorvane::test {
namespace {

QString inLanguage(const QString& key, const char* language)
{
    return localizedString(key, QString::fromLatin1(language));
}

// What a screen shows: its visible labels, and its buttons' titles and names.
QString shownTexts(const QWidget* screen)
{
    QStringList shown;
    for (const QLabel* label : screen->findChildren<QLabel*>()) {
        if (label->isVisible())
            shown.append(label->text());
    }
    for (const QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
        if (button->isVisible())
            shown.append(button->text() + QLatin1Char(' ') + button->accessibleName());
    }
    return shown.join(QLatin1Char('\n'));
}

class InterfaceLanguageTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        alpha = store().project().id;
        // A CV with an entry: the CV tab shows its sections.
        store().addCvEntry(CVSectionKey::education, {{QStringLiteral("title"), QStringLiteral("MFA")},
                                                     {QStringLiteral("year"), QStringLiteral("2015")}});
        ASSERT_TRUE(waitForSavesToSettle(store()));
    }
    void TearDown() override
    {
        store().setUiLanguage(QStringLiteral("en"));
        ShellTest::TearDown();
    }
    WorkspacePresenter* presenter() { return root().findChild<WorkspacePresenter*>(); }



    // The open project written as a package into `name`, its path.
    QString exportPackage(const QString& name)
    {
        store().flushPendingSaves(true);
        EXPECT_TRUE(waitForSavesToSettle(store()));
        const std::optional<QByteArray> package = store().exports().exportProjectPackage();
        EXPECT_TRUE(package.has_value());
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(package.value_or(QByteArray())) == package->size());
        return path;
    }

    // Ctrl+Shift+I over whatever is open, the package at `path` chosen in its file dialog.
    void importPackage(const QString& path)
    {
        const std::optional<Instant> before = store().lastProjectDataImportAt();
        choosePackage(dialogs, path);
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return store().lastProjectDataImportAt() != before && !store().isImportingProjectPackage();
        }));
        ASSERT_TRUE(waitForSavesToSettle(store()));
        settle();
    }

    QString alpha;
    ScriptedFileDialogs dialogs;
};

// The biography's "+" menu and its reuse picker, open while the language changes: both speak
// the new language, and the control that had the focus has it again once Settings is closed.
TEST_F(InterfaceLanguageTest, TheAddMenuAndTheReusePickerFollowTheLanguage)
{
    ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
    store().setBiography(QStringLiteral("Beta's words"));
    ASSERT_TRUE(waitForSavesToSettle(store()));
    ASSERT_NO_FATAL_FAILURE(open(alpha));
    store().setBiography(QStringLiteral("Alpha's words"));
    click(QStringLiteral("sidebar.bio"));
    // The toolbar's "+", wide or compact.
    clickShown(shown(QStringLiteral("toolbar.newDocument")) ? QStringLiteral("toolbar.newDocument")
                                                            : QStringLiteral("toolbar.newDocumentCompact"));
    QWidget* menu = find(QStringLiteral("textDocument.addMenu.bio"));
    ASSERT_NE(menu, nullptr);
    QWidget* create = menu->findChild<QWidget*>(QStringLiteral("textDocument.addMenu.new"));
    ASSERT_EQ(QApplication::focusWidget(), create);

    ASSERT_NO_FATAL_FAILURE(chooseLanguage("fr"));
    ASSERT_EQ(find(QStringLiteral("textDocument.addMenu.bio")), menu);
    for (const char* key : {"textdoc.add_menu.title", "textdoc.add_menu.new", "textdoc.add_menu.reuse", "common.cancel"}) {
        EXPECT_TRUE(shownTexts(menu).contains(inLanguage(QString::fromLatin1(key), "fr")))
            << key << ": " << shownTexts(menu).toStdString();
        EXPECT_FALSE(shownTexts(menu).contains(inLanguage(QString::fromLatin1(key), "en"))) << key;
    }
    EXPECT_EQ(QApplication::focusWidget(), create);

    click(QStringLiteral("textDocument.addMenu.reuse"));
    auto* picker = find<ReusableTextPickerSheet>(QStringLiteral("textDocument.reusePicker"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return picker->rows().size() == 1;
    }));
    QAbstractButton* row = picker->rows().first();
    row->setFocus(Qt::TabFocusReason);
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("de"));
    ASSERT_EQ(find<ReusableTextPickerSheet>(QStringLiteral("textDocument.reusePicker")), picker);
    const QString shown = shownTexts(picker) + QLatin1Char('\n') + row->accessibleName();
    for (const char* key : {"bio.reuse_picker.title", "common.cancel"}) {
        EXPECT_TRUE(shown.contains(inLanguage(QString::fromLatin1(key), "de"))) << key << ": " << shown.toStdString();
        EXPECT_FALSE(shown.contains(inLanguage(QString::fromLatin1(key), "fr"))) << key;
    }
    EXPECT_TRUE(row->accessibleName().contains(inLanguage(QStringLiteral("bio.reuse_picker.source"), "de") + QStringLiteral(": Beta")))
        << row->accessibleName().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), row);
}

// The CV's entry wizard, with a year typed and the caret inside it: its title and its field's
// caption take the new language, the field keeps what was typed, the caret and the focus.
TEST_F(InterfaceLanguageTest, TheCvWizardFollowsTheLanguageKeepingWhatWasTyped)
{
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("de"));
    click(QStringLiteral("sidebar.cv"));
    clickShown(QStringLiteral("cv.section.soloExhibitions"));
    auto* wizard = find<WizardFlowView>(QStringLiteral("cv.wizard"));
    ASSERT_NE(wizard, nullptr);
    QLineEdit* field = wizard->lineField();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(wizard->currentStep().id, QStringLiteral("year"));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return field->hasFocus();
    }));
    QTest::keyClicks(field, QStringLiteral("2019"));
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Left);
    const QString title = cvSectionTitleKey(CVSectionKey::soloExhibitions);
    const QString caption = cvFieldLabelKey(QStringLiteral("year"));
    ASSERT_TRUE(shownTexts(wizard).contains(inLanguage(title, "de")));

    ASSERT_NO_FATAL_FAILURE(chooseLanguage("it"));
    ASSERT_EQ(wizard->lineField(), field);
    EXPECT_TRUE(shownTexts(wizard).contains(inLanguage(title, "it"))) << shownTexts(wizard).toStdString();
    EXPECT_TRUE(shownTexts(wizard).contains(inLanguage(caption, "it").toUpper())) << shownTexts(wizard).toStdString();
    EXPECT_FALSE(shownTexts(wizard).contains(inLanguage(title, "de")));
    EXPECT_FALSE(shownTexts(wizard).contains(inLanguage(caption, "de").toUpper()));
    EXPECT_EQ(field->text(), QStringLiteral("2019"));
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// The details editor of a section with content, its cards shown and then a field open with a
// name typed and the caret inside it: its title, the cards' captions, a placeholder, the name
// display choice and the next section's button take each new language; the field keeps what
// was typed, the caret and the focus.
TEST_F(InterfaceLanguageTest, TheDetailsEditorFollowsTheLanguageKeepingWhatWasTyped)
{
    store().updateArtistDetails({{QStringLiteral("firstName"), QStringLiteral("Ana")},
                                 {QStringLiteral("lastName"), QStringLiteral("Berg")}});
    ASSERT_TRUE(waitForSavesToSettle(store()));
    click(QStringLiteral("sidebar.studio"));
    click(QStringLiteral("studio.dashboard.identityAction"));
    click(QStringLiteral("studio.profile.section.identity"));
    QWidget* editor = find(QStringLiteral("profileSectionEditor"));
    ASSERT_NE(editor, nullptr);
    const auto expectShown = [&](const char* language, const char* before) {
        const QString shown = shownTexts(editor);
        for (const char* key : {"home.artist_profile.identity", "home.artist_profile.birth_details", "wizard.back",
                                "home.details.placeholder.artist_name", "home.details.name_mode.legal"}) {
            EXPECT_TRUE(shown.contains(inLanguage(QString::fromLatin1(key), language)))
                << key << ": " << shown.toStdString();
            EXPECT_FALSE(shown.contains(inLanguage(QString::fromLatin1(key), before))) << key;
        }
        for (const char* key : {"home.details.last_name", "home.details.name_display_mode"}) {
            EXPECT_TRUE(shown.contains(inLanguage(QString::fromLatin1(key), language).toUpper())) << key;
            EXPECT_FALSE(shown.contains(inLanguage(QString::fromLatin1(key), before).toUpper())) << key;
        }
    };
    ASSERT_NE(find(QStringLiteral("profileSectionEditor.next")), nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("fr"));
    ASSERT_EQ(find(QStringLiteral("profileSectionEditor")), editor);
    expectShown("fr", "en");

    click(QStringLiteral("detailsCard.firstName"));
    auto* field = find<QLineEdit>(QStringLiteral("detailsEditor.input.firstName"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return field->hasFocus();
    }));
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("lia"));
    QTest::keyClick(field, Qt::Key_Left);
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("de"));
    ASSERT_EQ(find<QLineEdit>(QStringLiteral("detailsEditor.input.firstName")), field);
    const QString panel = shownTexts(find(QStringLiteral("detailsInlinePanel")));
    EXPECT_TRUE(panel.contains(inLanguage(QStringLiteral("home.details.first_name"), "de").toUpper()))
        << panel.toStdString();
    EXPECT_TRUE(panel.contains(inLanguage(QStringLiteral("common.done"), "de"))) << panel.toStdString();
    EXPECT_EQ(field->text(), QStringLiteral("Analia"));
    EXPECT_EQ(field->cursorPosition(), 5);
    EXPECT_EQ(QApplication::focusWidget(), field);
    // Back to the cards: they, the title and the next section's button speak German too.
    click(QStringLiteral("profileSectionEditor.back"));
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return find(QStringLiteral("profileSectionEditor.next")) != nullptr;
    }));
    expectShown("de", "fr");
}

// The details wizard of an empty section, open while the language goes through all five, at the
// window's smallest size and a large one: its close button shows its whole title each time.
TEST_F(InterfaceLanguageTest, TheDetailsWizardsCloseButtonShowsItsWholeTitle)
{
    click(QStringLiteral("sidebar.studio"));
    click(QStringLiteral("studio.dashboard.identityAction"));
    click(QStringLiteral("studio.profile.section.postalAddress"));
    auto* close = qobject_cast<QAbstractButton*>(shown(QStringLiteral("wizard.close")));
    ASSERT_NE(close, nullptr);
    for (const QSize size : {window->minimumSize(), QSize(1600, 1000)}) {
        window->resize(size);
        window->activateWindow();
        settle();
        for (const char* language : {"de", "fr", "it", "es", "en"}) {
            ASSERT_NO_FATAL_FAILURE(chooseLanguage(language));
            ASSERT_EQ(shown(QStringLiteral("wizard.close")), close);
            EXPECT_EQ(close->text(), inLanguage(QStringLiteral("wizard.close"), language));
            EXPECT_GE(close->width(), close->sizeHint().width()) << language << " at " << size.width();
        }
    }
}

// The dashboard at the window's smallest size, scrolled to its end with "Add my details"
// focused: a new language changes its texts in place; the scroll, the button and the focus
// stay, and Settings gives the focus back to that button.
TEST_F(InterfaceLanguageTest, TheDashboardFollowsTheLanguageKeepingTheScrollAndTheFocus)
{
    window->resize(window->minimumSize());
    window->activateWindow();
    click(QStringLiteral("sidebar.studio"));
    auto* scroll = find<QScrollArea>(QStringLiteral("studio.dashboard.scroll"));
    ASSERT_NE(scroll, nullptr);
    QWidget* add = find(QStringLiteral("studio.dashboard.identityAction"));
    ASSERT_NE(add, nullptr);
    add->setFocus(Qt::TabFocusReason);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "nothing to scroll at the smallest window";
    // The wheel over the page, to its end.
    const QPoint at = scroll->viewport()->rect().center();
    QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), {}, {0, -120 * 50}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll->viewport(), &wheel);
    settle();
    ASSERT_EQ(bar->value(), bar->maximum());
    const int end = bar->value();
    ASSERT_EQ(QApplication::focusWidget(), add);

    // Every text, name and tip of the page.
    const auto everything = [&] {
        QStringList all;
        for (const QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            if (const auto* label = qobject_cast<const QLabel*>(w))
                all.append(label->text());
            if (const auto* button = qobject_cast<const QAbstractButton*>(w))
                all.append(button->text());
            all.append(w->accessibleName());
            all.append(w->toolTip());
        }
        return all.join(QLatin1Char('\n'));
    };
    const auto expectShown = [&](const char* language, const char* before) {
        const QString shown = everything();
        for (const char* key : {"studio.add_artist_details", "studio.dashboard.readiness", "studio.dashboard.documents",
                                "studio.dashboard.identity_missing", "studio.dashboard.action.identity.title",
                                "studio.dashboard.action.identity.button", "studio.dashboard.status.todo",
                                "screen.bio"}) {
            EXPECT_TRUE(shown.contains(inLanguage(QString::fromLatin1(key), language)))
                << key << ": " << shown.toStdString();
            EXPECT_FALSE(shown.contains(inLanguage(QString::fromLatin1(key), before))) << key;
        }
        for (const char* key : {"studio.dashboard.identity", "studio.dashboard.next_action"})
            EXPECT_TRUE(shown.contains(inLanguage(QString::fromLatin1(key), language).toUpper())) << key;
        EXPECT_EQ(add->accessibleName(), inLanguage(QStringLiteral("studio.add_artist_details"), language));
        EXPECT_EQ(find(QStringLiteral("studio.dashboard.document.bio"))->accessibleName(),
                  inLanguage(QStringLiteral("screen.bio"), language) + QStringLiteral(", ")
                      + inLanguage(QStringLiteral("studio.dashboard.status.todo"), language));
    };
    for (auto [language, before] : {std::pair{"de", "en"}, std::pair{"it", "de"}}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(chooseLanguage(language));
        ASSERT_EQ(find<QScrollArea>(QStringLiteral("studio.dashboard.scroll")), scroll);
        ASSERT_EQ(find(QStringLiteral("studio.dashboard.identityAction")), add);
        EXPECT_EQ(QApplication::focusWidget(), add);
        EXPECT_EQ(bar->value(), std::min(end, bar->maximum()));
        EXPECT_GT(bar->value(), 0);
        expectShown(language, before);
    }
}

// The export sheet at the window's smallest size and a large one, in each language for the
// interface and the PDF: every text of its options, the section titles' links included, is
// shown whole (on one line, or wrapped over the lines it needs), inside the options' column.
TEST_F(InterfaceLanguageTest, TheExportSheetShowsEveryLabelWhole)
{
    NotificationCenter::defaultCenter().post(notification::openPortfolioExportSheet);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return presenter()->insetPanel(QStringLiteral("overlay.exportSheet")) != nullptr;
    }));
    QWidget* sheet = presenter()->insetPanel(QStringLiteral("overlay.exportSheet"));
    QWidget* options = find<QScrollArea>(QStringLiteral("sheet.portfolioExport.options"))->viewport();
    // Inside each of its parents, up to the sheet or the options' scrolled page (as wide as
    // their column).
    const auto withinParents = [&](const QWidget* w) {
        for (; w != sheet && w->parentWidget() != options; w = w->parentWidget()) {
            if (!w->parentWidget()->rect().contains(w->geometry()))
                return false;
        }
        return w == sheet || w->width() <= options->width();
    };
    // The texts cut: a widget narrower than its one line, lower than its lines, or out of its
    // parent's bounds.
    const auto cut = [&] {
        QStringList cut;
        for (QWidget* w : sheet->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(w);
            const auto* button = qobject_cast<QAbstractButton*>(w);
            const QString text = label ? label->text() : button ? button->text() : QString();
            if (!w->isVisible() || text.isEmpty())
                continue;
            const bool whole = w->hasHeightForWidth() ? w->height() >= w->heightForWidth(w->width())
                                                      : w->width() >= w->sizeHint().width();
            if (!whole || !withinParents(w))
                cut.append(QStringLiteral("%1 \"%2\" %3x%4").arg(w->objectName(), text).arg(w->width()).arg(w->height()));
        }
        return cut;
    };
    for (const QSize size : {window->minimumSize(), QSize(1600, 1000)}) {
        window->resize(size);
        window->activateWindow();
        settle();
        for (const char* language : {"de", "it", "fr", "es", "en"}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(size.width()));
            ASSERT_NO_FATAL_FAILURE(chooseLanguage(language));
            find<ExportLanguagePopoverSelector>(QStringLiteral("export.language"))->choose(QString::fromLatin1(language));
            settle();
            ASSERT_EQ(presenter()->insetPanel(QStringLiteral("overlay.exportSheet")), sheet);
            // Once the sheet is laid out for the new texts.
            ASSERT_TRUE(waitUntil([&] {
                settle();
                return cut().isEmpty();
            })) << cut().join(QLatin1Char('\n')).toStdString();
            for (const char* page : {"projectStatement", "statement", "biography"}) {
                auto* link = find<QAbstractButton>(QStringLiteral("portfolioExport.titles.%1.edit").arg(QLatin1String(page)));
                ASSERT_NE(link, nullptr) << page;
                EXPECT_FALSE(link->text().isEmpty()) << page;
                EXPECT_GE(link->width(), link->sizeHint().width()) << page << " \"" << link->text().toStdString() << "\"";
            }
        }
    }
}

// The library panel's own texts follow the language while it is open.
TEST_F(InterfaceLanguageTest, TheLibraryPanelFollowsTheLanguage)
{
    NotificationCenter::defaultCenter().post(notification::openVaultArtworkPanel);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return find(QStringLiteral("works.vaultPicker")) != nullptr;
    }));
    QWidget* picker = find(QStringLiteral("works.vaultPicker"));
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("de"));
    ASSERT_EQ(find(QStringLiteral("works.vaultPicker")), picker);
    for (const char* key : {"works.quorvane_picker.title", "works.quorvane_picker.add", "common.cancel",
                            "works.quorvane_picker.empty"}) {
        EXPECT_TRUE(shownTexts(picker).contains(inLanguage(QString::fromLatin1(key), "de")))
            << key << ": " << shownTexts(picker).toStdString();
        EXPECT_FALSE(shownTexts(picker).contains(inLanguage(QString::fromLatin1(key), "en"))) << key;
    }
}

// A row of the project list with the focus: the list takes the new language and the row keeps
// the focus once Settings is closed.
TEST_F(InterfaceLanguageTest, AFocusedRowOfTheProjectListKeepsTheFocus)
{
    ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
    ASSERT_TRUE(refreshProjectList(store()));
    settle();
    root().state().setShowProjectOpenDialog(true);
    settle();
    QWidget* row = find(QStringLiteral("overlay.projectOpen.row.") + alpha);
    ASSERT_NE(row, nullptr);
    row->setFocus(Qt::TabFocusReason);
    ASSERT_NO_FATAL_FAILURE(chooseLanguage("fr"));
    ASSERT_NE(presenter()->projectOpenDialog(), nullptr);
    EXPECT_TRUE(shownTexts(presenter()->projectOpenDialog()).contains(inLanguage(QStringLiteral("pro.shell.open_project"), "fr")));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), QStringLiteral("overlay.projectOpen.row.") + alpha);
    EXPECT_TRUE(focus->isVisible());
}

// Ctrl+, over an open panel: Settings comes above it, holds the keyboard, and its language
// selector is the control under the pointer at its place.
TEST_F(InterfaceLanguageTest, SettingsOpensAboveAnOpenPanel)
{
    struct Case {
        const char* name;
        const char* panel;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"export sheet", "overlay.exportSheet",
         [] { NotificationCenter::defaultCenter().post(notification::openPortfolioExportSheet); }},
        {"library panel", "overlay.vaultPanel",
         [] { NotificationCenter::defaultCenter().post(notification::openVaultArtworkPanel); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return presenter()->insetPanel(QString::fromLatin1(c.panel)) != nullptr;
        }));
        QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier);
        settle();
        QWidget* settings = presenter()->insetPanel(QStringLiteral("overlay.settingsPanel"));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(overlay().topPanel(), settings);
        EXPECT_TRUE(settings->isAncestorOf(QApplication::focusWidget()));
        auto* selector = find<ExportLanguagePopoverSelector>(QStringLiteral("settings.interfaceLanguage"));
        ASSERT_NE(selector, nullptr);
        const QPoint at = window->mapFromGlobal(selector->mapToGlobal(selector->rect().center()));
        QWidget* hit = window->childAt(at);
        EXPECT_TRUE(hit == selector || selector->isAncestorOf(hit)) << (hit ? hit->objectName().toStdString() : "nothing");
        click(QStringLiteral("settings.close"));
        EXPECT_EQ(presenter()->insetPanel(QStringLiteral("overlay.settingsPanel")), nullptr);
        EXPECT_NE(presenter()->insetPanel(QString::fromLatin1(c.panel)), nullptr) << "the panel under it stays";
        root().state().setOpen(InsetPanel::portfolioExport, false);
        root().state().setOpen(InsetPanel::vaultArtworks, false);
        settle();
        ASSERT_EQ(overlay().layerCount(), 0);
    }
}

// Alpha's biography previewed, then another project: opened from the project list, or a
// package imported with Ctrl+Shift+I over the preview. The preview of Alpha does not stay.
TEST_F(InterfaceLanguageTest, ThePreviewShowsNoProjectThatIsNotOpen)
{
    const QString package = exportPackage(QStringLiteral("alpha.quorvane"));
    store().setBiography(QStringLiteral("Alpha's biography."));
    ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
    store().setBiography(QStringLiteral("Beta's biography."));
    const QString beta = store().project().id;
    ASSERT_TRUE(waitForSavesToSettle(store()));
    const auto preview = [&] {
        click(QStringLiteral("sidebar.bio"));
        QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        return waitUntil([&] {
            settle();
            return find(QStringLiteral("overlay.pdfPreview")) != nullptr && !store().isPdfRendering()
                && store().pdfPreviewData().has_value();
        });
    };

    ASSERT_NO_FATAL_FAILURE(open(alpha));
    ASSERT_TRUE(preview());
    ASSERT_NO_FATAL_FAILURE(open(beta));
    EXPECT_EQ(find(QStringLiteral("overlay.pdfPreview")), nullptr) << "Alpha's preview over Beta";

    ASSERT_TRUE(preview());
    ASSERT_NO_FATAL_FAILURE(importPackage(package));
    ASSERT_NE(store().project().id, beta);
    EXPECT_EQ(find(QStringLiteral("overlay.pdfPreview")), nullptr) << "Beta's preview over the imported project";
}

// The library panel opened in one project and left open while a package of a project with two
// documents is imported closes with the project it listed for; opened again, the artwork added
// goes into the imported project's first document, so what Works shows the portfolio prints.
TEST_F(InterfaceLanguageTest, ALibraryAddAfterAnImportGoesIntoTheOpenProjectsFirstDocument)
{
    store().addArtworkImageData({png(Qt::red)});
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return store().snapshot().artworks.images.size() == 1;
    }));
    const QString artwork = store().snapshot().artworks.images.first().id;
    ASSERT_TRUE(store().createProject(QStringLiteral("Two documents")));
    ASSERT_TRUE(openStoredSnapshot(store(), *booted.storage.repository, [](StudioSnapshot& s) {
        Document catalogue = s.documents.first();
        catalogue.id = QStringLiteral("catalogue");
        catalogue.type = DocumentType::catalogue;
        s.documents.append(catalogue);
    }));
    ASSERT_EQ(store().snapshot().documents.size(), 2);
    const QString package = exportPackage(QStringLiteral("two-documents.quorvane"));
    ASSERT_TRUE(store().createProject(QStringLiteral("Beta")));
    ASSERT_TRUE(waitForSavesToSettle(store()));
    settle();

    NotificationCenter::defaultCenter().post(notification::openVaultArtworkPanel);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return find(QStringLiteral("works.vaultPicker")) != nullptr;
    }));
    ASSERT_NO_FATAL_FAILURE(importPackage(package));
    ASSERT_EQ(store().snapshot().documents.size(), 2);
    settle();
    EXPECT_EQ(find(QStringLiteral("overlay.vaultPanel")), nullptr) << "the panel outlived the import";
    NotificationCenter::defaultCenter().post(notification::openVaultArtworkPanel);
    WorksFromQuorvanePicker* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        settle();
        picker = find<WorksFromQuorvanePicker>(QStringLiteral("works.vaultPicker"));
        return picker && !picker->rowRect(artwork).isEmpty();
    }));
    auto* list = picker->findChild<QListView*>(QStringLiteral("works.vaultPicker.list"));
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, picker->rowRect(artwork).center());
    settle();
    click(QStringLiteral("works.vaultPicker.add"));
    ASSERT_EQ(store().snapshot().artworks.images.size(), 1);
    const QString first = store().snapshot().documents.first().id;
    const QList<DocumentArtworkLink>& links = store().snapshot().documentArtworkLinks;
    EXPECT_TRUE(std::any_of(links.begin(), links.end(), [&](const DocumentArtworkLink& l) {
        return l.documentId == first && l.artworkId == artwork;
    })) << "the artwork added is in no document";
}

}  // namespace
}  // namespace quorvane::test
