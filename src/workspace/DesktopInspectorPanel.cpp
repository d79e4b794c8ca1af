/*
 * Shows, for the selected tab, a project section, an artwork section or a document preview beneath
 * a header with a symbol and title. Tab and mode form a key: rebuildSection replaces the section
 * only when that key changes, and puts the work off while the panel is hidden. The project section
 * edits through drafts: a typed title goes to the store at once, a typed name waits for Save.
 * Changes in the store refresh the labels; within one project they replace a draft only if the
 * value is new and the user is not editing it.
 */
#include "workspace/DesktopInspectorPanel.h"

#include "store/AppStore.h"
#include "ui/artwork/WorksInspector.h"
#include "ui/kit/Confirmations.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/ElidedLinesLabel.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Kit.h"
#include "ui/kit/LineFieldTyping.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"
#include "ui/portfolio/TextDocumentInspectorPreviewSection.h"
#include "workspace/ShellDates.h"
#include "workspace/ShellOverlays.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

// The mode's symbol on a small rounded tile.
class ModeTile : public QWidget {
public:
    explicit ModeTile(QWidget* parent)
        : QWidget(parent)
    {
        // An 18 pixel icon drawn at 6, 6 sits centred in this size: 6 + 18 + 6 = 30.
        setFixedSize(30, 30);
    }
    // A plain field: whoever changes it must also call update(), as refreshHeader does.
    QString symbol;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the one-pixel outline on pixel centres; on the widget's edge
        // it would blur and be cut off.
        paintRoundedCard(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::surfaceMuted(),
                         QPen(AppPalette::color(AppPalette::Role::border, 0.62), 1), 8);
        p.drawPixmap(QPointF(6, 6), tintedIcon(symbol, AppPalette::accent(), 18, devicePixelRatioF()));
    }
};

namespace {

// The section's plain buttons: a label on a rounded outline (or a red fill).
class SectionButton : public QAbstractButton {
public:
    SectionButton(bool destructive, int verticalPadding, QWidget* parent)
        : QAbstractButton(parent)
        , m_destructive(destructive)
        , m_padding(verticalPadding)
    {
        setFont(kitFont(13, QFont::DemiBold));
        // Reached by Tab but not focused by a click, so clicking Save or Cancel does not take the
        // focus out of the name field.
        setFocusPolicy(Qt::TabFocus);
        applyClickCursor(this);
    }
    AppPalette::Role textRole = AppPalette::Role::textPrimary;
    QSize sizeHint() const override
    {
        // Ten pixels on each side of the text, and the padding above and below: text 16 high with
        // a padding of 8 gives a height of 32.
        return {fontMetrics().horizontalAdvance(text()) + 20, fontMetrics().height() + 2 * m_padding};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor ink = AppPalette::color(textRole);
        // A destructive button ignores textRole and looks the same while pressed; the outlined one
        // fills its box when held down.
        if (m_destructive) {
            ink = Qt::white;
            paintRoundedCard(p, box, AppPalette::destructiveFill(), Qt::NoPen, 10);
        } else {
            paintRoundedCard(p, box, isDown() ? AppPalette::surfaceMuted() : QColor(Qt::transparent),
                             QPen(AppPalette::cardBorder(), 1), 10);
        }
        p.setPen(ink);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_destructive;
    int m_padding;
};

void styleField(QLineEdit* field)
{
    field->setFont(kitFont(15));
    field->setFrame(false);
    field->setTextMargins(10, 8, 10, 8);
    // A style sheet holds colours, not roles: set again when the appearance changes.
    const auto apply = [field] {
        field->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; }")
                .arg(AppPalette::cardBackground().name(), AppPalette::textPrimary().name(),
                     AppPalette::cardBorder().name()));
    };
    apply();
    // The field is the connection's context, so the handler goes away with it when its section is
    // deleted.
    QObject::connect(&AppPalette::instance(), &AppPalette::appearanceChanged, field, apply);
}

QWidget* divider(QWidget* parent)
{
    return new Hairline(Qt::Horizontal, AppPalette::Role::border, 1.0, parent);
}

}  // namespace

// --- InspectorProjectTitleDraft

void InspectorProjectTitleDraft::update(const QString& newText, AppStore& store)
{
    // Text and dirty mark are set before the store is told: its projectChanged signal can arrive
    // during the call, and the panel's handler spares the field only when the draft is already
    // dirty. A draft of another project keeps the text but never writes it into the current one.
    text = newText;
    isDirty = true;
    if (projectID && *projectID == store.project().id)
        store.setProjectTitle(newText);
}

// Ends the edit only if the store accepts the title; the draft then takes over the title as
// stored, which may differ from what was typed. A refused title stays in the draft, still dirty. A
// clean draft, or one of another project, is left alone.
void InspectorProjectTitleDraft::commit(AppStore& store)
{
    if (!isDirty)
        return;
    if (!projectID || *projectID != store.project().id)
        return;
    if (store.setProjectTitle(text))
        *this = {store.project().id, store.project().projectTitle, false};
}

// --- DesktopInspectorPanel

DesktopInspectorPanel::DesktopInspectorPanel(AppStore& store, TabKey selectedTab, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_selectedTab(selectedTab)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("workspace.inspector"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 0);
    column->setSpacing(14);

    m_header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 2);
    headerRow->setSpacing(10);
    m_modeSymbol = new ModeTile(m_header);
    headerRow->addWidget(m_modeSymbol, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_modeTitle = new PlainLabel(m_header);
    m_modeTitle->setObjectName(QStringLiteral("inspector.modeTitle"));
    m_modeTitle->setFont(kitFont(16, QFont::DemiBold));
    setTextRole(m_modeTitle, AppPalette::Role::textPrimary);
    m_typeLabel = new PlainLabel(m_header);
    m_typeLabel->setObjectName(QStringLiteral("inspector.projectType"));
    m_typeLabel->setFont(kitFont(13));
    setTextRole(m_typeLabel, AppPalette::Role::textSecondary);
    titles->addWidget(m_modeTitle);
    titles->addWidget(m_typeLabel);
    headerRow->addLayout(titles, 1);
    column->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("inspectorContent"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("inspectorBody"));
    // The column's own background shows through.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#inspectorContent, QWidget#inspectorBody { background: transparent; }"));
    m_sectionColumn = new QVBoxLayout(body);
    m_sectionColumn->setContentsMargins(0, 4, 0, 18);
    m_sectionColumn->setSpacing(14);
    // The stretch stays last and pushes the section to the top; rebuildSection inserts each new
    // section before it.
    m_sectionColumn->addStretch(1);
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);

    connect(&m_store, &AppStore::worksInspectorArtworkIDChanged, this, [this] {
        if (m_selectedTab == TabKey::works && m_store.worksInspectorArtworkID() && m_mode != InspectorMode::artwork) {
            m_mode = InspectorMode::artwork;
            rebuildSection();
        }
    });
    connect(&m_store, &AppStore::projectChanged, this, [this] {
        const Project& project = m_store.project();
        // Another project ends an open name edit and replaces both drafts, whatever they held.
        if (project.id != m_seededProjectID) {
            m_isEditingProjectName = false;
            seedDrafts();
        } else {
            // A value changed elsewhere: what the field showed before is no step back from it.
            if (project.projectName != m_lastProjectName && !m_isEditingProjectName)
                giveNameDraft(project.projectName);
            // Typing comes back through here. With A stored and AB typed, the store now holds AB
            // while the last seen title is A, but the draft is dirty and belongs to this project,
            // so the field is left alone and only the last seen title moves on.
            if (project.projectTitle != m_lastProjectTitle
                && !(m_titleDraft.isDirty && m_titleDraft.projectID == project.id))
                giveTitleDraft();
        }
        // Remembered after the comparisons above, which need the previous values to notice a
        // change.
        m_lastProjectName = project.projectName;
        m_lastProjectTitle = project.projectTitle;
        refreshProjectSection();
        refreshHeader();
    });
    // Whether the studio tab is blank depends on this flow, so the section may have to go or come
    // back.
    connect(&m_store, &AppStore::isStudioProfileFlowActiveChanged, this, &DesktopInspectorPanel::rebuildSection);
    connect(&m_store, &AppStore::uiLanguageChanged, this, [this] {
        refreshHeader();
        refreshProjectSection();
    });

    // What appearing does: the tab's mode and fresh drafts.
    m_mode = availableModes(m_selectedTab).first();
    // Drafts come before the section, whose fields are filled from them. The panel is not visible
    // yet, so rebuildSection only marks the section as outdated and showEvent builds it.
    seedDrafts();
    rebuildSection();
}

// Callers take the first entry without a check, so the list must never be empty. The settings tab
// gets a mode too, although isBlank() hides everything there.
QList<InspectorMode> DesktopInspectorPanel::availableModes(TabKey tab)
{
    switch (tab) {
    case TabKey::cv:
    case TabKey::bio:
    case TabKey::statement: return {InspectorMode::preview};
    case TabKey::works: return {InspectorMode::artwork};
    case TabKey::studio:
    case TabKey::settings: return {InspectorMode::studio};
    }
    return {InspectorMode::studio};
}

// Gives a text key, not a title; refreshHeader looks it up in the current interface language.
QString DesktopInspectorPanel::modeTitleKey(InspectorMode mode)
{
    switch (mode) {
    case InspectorMode::studio: return QStringLiteral("group.project");
    case InspectorMode::artwork: return QStringLiteral("inspector.tab.artwork");
    case InspectorMode::settings: return QStringLiteral("inspector.tab.settings");
    case InspectorMode::preview: return QStringLiteral("menu.preview");
    case InspectorMode::exportPdf: return QStringLiteral("menu.export_pdf");
    }
    return {};
}

QString DesktopInspectorPanel::modeSymbol(InspectorMode mode)
{
    switch (mode) {
    case InspectorMode::studio: return QStringLiteral("folder");
    case InspectorMode::artwork: return QStringLiteral("photo");
    case InspectorMode::settings: return QStringLiteral("gearshape");
    case InspectorMode::preview: return QStringLiteral("eye");
    case InspectorMode::exportPdf: return QStringLiteral("doc.text");
    }
    return {};
}

void DesktopInspectorPanel::setSelectedTab(TabKey tab)
{
    if (tab == m_selectedTab)
        return;
    // A pending title is committed first, whatever rebuildSection then does with the field: keep
    // it, delete it or, in a hidden panel, leave that for later.
    commitInspectorTitleDraft();
    m_selectedTab = tab;
    m_mode = availableModes(tab).first();
    rebuildSection();
}

// When this holds, rebuildSection hides the header and the scroll area and keeps no section.
bool DesktopInspectorPanel::isBlank() const
{
    return m_selectedTab == TabKey::settings
        || (m_selectedTab == TabKey::studio && m_store.isStudioProfileFlowActive());
}

QString DesktopInspectorPanel::projectTypeLabel() const
{
    return uiText(m_store, m_store.project().kind == ProjectKind::portfolio
                               ? QStringLiteral("inspector.project.type.portfolio")
                               : QStringLiteral("inspector.project.type.catalogue"));
}

// For display: "  Atlas " shows as "Atlas", and a name of spaces alone as "Portfolio". The stored
// name is not changed.
QString DesktopInspectorPanel::currentProjectName() const
{
    const QString name = m_store.project().projectName.trimmed();
    return name.isEmpty() ? QStringLiteral("Portfolio") : name;
}

// Stamps up to one second apart count as unmodified, in either order: 100.0 and 100.4 show a dash
// as the modification date, 100.0 and 102.0 show the later date.
bool DesktopInspectorPanel::projectWasModified() const
{
    const Project& p = m_store.project();
    return std::abs(p.updatedAt.secondsSinceReference() - p.createdAt.secondsSinceReference()) > 1.0;
}

void DesktopInspectorPanel::seedDrafts()
{
    const Project& project = m_store.project();
    giveNameDraft(currentProjectName());
    giveTitleDraft();
    m_seededProjectID = project.id;
    // The stored values, not the shown ones, since the projectChanged handler compares them with
    // the store: an empty name appears as "Portfolio" but is remembered as empty.
    m_lastProjectName = project.projectName;
    m_lastProjectTitle = project.projectTitle;
}

// The fields' histories belong to the value they were given: another project's, or one
// changed elsewhere, starts a new one, the same text too.
void DesktopInspectorPanel::giveTitleDraft()
{
    const Project& project = m_store.project();
    m_titleDraft = {project.id, project.projectTitle, false};
    // Without a project section there is no field; the draft alone is set, and buildProjectSection
    // puts it into the field later.
    if (m_titleField)
        giveFieldText(m_titleField, m_titleDraft.text);
}

void DesktopInspectorPanel::giveNameDraft(const QString& name)
{
    m_projectNameDraft = name;
    if (m_nameField)
        giveFieldText(m_nameField, name);
}

void DesktopInspectorPanel::commitInspectorTitleDraft()
{
    // An accepted title comes back as the store holds it and replaces the typed text in the field;
    // after a refusal the draft, and so the field, keeps what was typed.
    m_titleDraft.commit(m_store);
    if (m_titleField)
        showStoredText(m_titleField, m_titleDraft.text);
    refreshProjectSection();
}

void DesktopInspectorPanel::beginProjectNameEdit()
{
    // The rename button works as a toggle. Each press starts again from the current name, so a
    // second press closes the editor and drops unsaved text.
    giveNameDraft(currentProjectName());
    m_isEditingProjectName = !m_isEditingProjectName;
    // Makes the editor visible before its field asks for the focus.
    refreshProjectSection();
    if (m_isEditingProjectName && m_nameField)
        m_nameField->setFocus();
}

void DesktopInspectorPanel::saveProjectName()
{
    // The edit counts as open until the store has answered, so a projectChanged sent during the
    // rename does not replace the draft. When the name is refused, the editor stays open with the
    // typed text.
    if (m_store.renameProject(m_projectNameDraft)) {
        m_isEditingProjectName = false;
        m_projectNameDraft = currentProjectName();
    }
    if (m_nameField)
        showStoredText(m_nameField, m_projectNameDraft);
    refreshProjectSection();
}

void DesktopInspectorPanel::cancelProjectNameEdit()
{
    giveNameDraft(currentProjectName());
    m_isEditingProjectName = false;
    refreshProjectSection();
}

void DesktopInspectorPanel::requestDeleteProject()
{
    // One question at a time: while the confirmation exists, further requests do nothing.
    if (m_deleteConfirm)
        return;
    // The label goes into the middle of both sentences, so it is lower-cased by the rules of the
    // interface language.
    const QString label = QLocale(m_store.currentUILanguage()).toLower(projectTypeLabel());
    const auto [box, cancel, remove] = makeConfirmation(
        this, {QStringLiteral("inspector.deleteProjectConfirm"),
               uiText(m_store, QStringLiteral("inspector.project.delete.confirm_title"), {label}),
               uiText(m_store, QStringLiteral("inspector.project.delete.confirm_message"), {label}),
               uiText(m_store, QStringLiteral("common.cancel")), QStringLiteral("inspector.deleteProjectConfirm.cancel"),
               uiText(m_store, QStringLiteral("inspector.project.delete")),
               QStringLiteral("inspector.deleteProjectConfirm.delete"), ConfirmationSpec::Icon::warning,
               alertStyleSheet()});
    connect(remove, &QAbstractButton::clicked, this, [this] { m_store.deleteCurrentProject(); });
    m_deleteConfirm = box;
    // Returns at once without waiting for an answer, which is why the deletion hangs on the
    // button's click.
    box->open();
}

void DesktopInspectorPanel::refreshHeader()
{
    // The tile does not notice a changed symbol by itself, so it is repainted here, and only when
    // the symbol differs.
    if (const QString symbol = modeSymbol(m_mode); symbol != m_modeSymbol->symbol) {
        m_modeSymbol->symbol = symbol;
        m_modeSymbol->update();
    }
    m_modeTitle->setText(uiText(m_store, modeTitleKey(m_mode)));
    m_typeLabel->setText(projectTypeLabel());
}

void DesktopInspectorPanel::rebuildSection()
{
    // A panel out of sight (a window too narrow for it, or not shown yet) builds when it
    // appears: sections read the project and may render previews, and showing even the
    // header lays the panel out.
    m_sectionOutdated = !isVisible();
    if (m_sectionOutdated)
        return;
    const bool blank = isBlank();
    m_header->setVisible(!blank);
    m_scroll->setVisible(!blank);
    refreshHeader();
    // The tab is part of the key because tabs can share a mode: going from cv to bio keeps the
    // preview mode but needs a section for the other document. A blank panel has no key.
    const std::optional<std::pair<TabKey, InspectorMode>> key =
        blank ? std::nullopt : std::optional(std::pair(m_selectedTab, m_mode));
    // The studio section stays for as long as its mode does (it holds the drafts' fields).
    if (key == m_sectionKey && m_section)
        return;
    if (m_section) {
        m_section->hide();  // commits a focused title field
        // Deleted once control is back in the event loop, so a handler of one of its widgets that
        // may have led here can still finish.
        m_section->deleteLater();
    }
    // Cleared only after hide(), because the commit it can set off still writes through these
    // pointers. From here on a null m_projectValue tells refreshProjectSection that there is no
    // project section.
    m_section = nullptr;
    m_projectValue = nullptr;
    m_titleField = nullptr;
    m_creationValue = m_modificationValue = nullptr;
    m_nameEditor = nullptr;
    m_nameField = nullptr;
    // These lists point at widgets of the old section; entries left behind would be written to
    // after its deletion.
    m_captions.clear();
    m_buttons.clear();
    m_sectionKey = key;
    if (!key)
        return;
    QWidget* body = m_scroll->widget();
    QWidget* section = nullptr;
    if (m_selectedTab == TabKey::works && m_mode == InspectorMode::artwork) {
        // The callback is tested at the moment of the request, so the panel also works without
        // one.
        section = new WorksInspectorArtworkSection(
            m_store, {[this] { if (m_callbacks.onRequestSelectedArtworkPreview) m_callbacks.onRequestSelectedArtworkPreview(); }},
            body);
    } else if ((m_selectedTab == TabKey::cv || m_selectedTab == TabKey::bio || m_selectedTab == TabKey::statement)
               && m_mode == InspectorMode::preview) {
        section = new TextDocumentInspectorPreviewSection(
            m_store, m_selectedTab, {m_callbacks.onRequestPreview, m_callbacks.onRequestExport}, body);
    } else if (m_mode == InspectorMode::studio) {
        section = buildProjectSection();
    }
    if (!section)
        return;
    m_section = section;
    // Position 0 is ahead of the stretch.
    m_sectionColumn->insertWidget(0, section);
    section->show();
    // The project section is built with empty captions and buttons and gets its texts here; for
    // the other sections this returns at once.
    refreshProjectSection();
}

// Creates the widgets and records them in the members and lists that refreshProjectSection works
// from. Captions and buttons are stored with their text keys rather than texts, so a change of
// language needs no new section. The fields start from the drafts, so an unsaved name and an open
// name editor survive a visit to another tab.
QWidget* DesktopInspectorPanel::buildProjectSection()
{
    auto* section = new QWidget(m_scroll->widget());
    section->setObjectName(QStringLiteral("studio.inspector.projectSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    const auto caption = [&](const QString& key, QWidget* parent) {
        auto* label = new PlainLabel(parent);
        label->setFont(kitFont(12, QFont::DemiBold));
        setTextRole(label, AppPalette::Role::textSecondary);
        m_captions.append({label, key});
        return label;
    };
    // Adds a caption with a value below it and returns the value's label through `value`, for
    // later refreshes. Only the primary row, the project name, is bold and has the rename button.
    const auto factRow = [&](const QString& id, const QString& key, bool primary, QLabel** value) {
        auto* row = new QWidget(section);
        row->setObjectName(id);
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(4);
        rowColumn->addWidget(caption(key, row));
        auto* valueRow = new QHBoxLayout;
        valueRow->setSpacing(6);
        *value = new ElidedLinesLabel(2, row);
        (*value)->setFont(kitFont(15, primary ? QFont::DemiBold : QFont::Normal));
        setTextRole(*value, primary ? AppPalette::Role::textPrimary : AppPalette::Role::textSecondary);
        valueRow->addWidget(*value, 1);
        if (primary) {
            auto* rename = new IconButton(QStringLiteral("square.and.pencil"), 15, 24, row);
            rename->setObjectName(QStringLiteral("studio.inspector.rename"));
            rename->setSymbolRole(AppPalette::Role::textSecondary);
            applyClickCursor(rename);
            connect(rename, &QAbstractButton::clicked, this, &DesktopInspectorPanel::beginProjectNameEdit);
            m_buttons.append({rename, QStringLiteral("inspector.project.rename")});
            valueRow->addWidget(rename, 0, Qt::AlignTop);
        }
        rowColumn->addLayout(valueRow);
        column->addWidget(row);
    };

    factRow(QStringLiteral("studio.inspector.project"), QStringLiteral("inspector.project.table.project"), true,
            &m_projectValue);

    auto* titleBlock = new QWidget(section);
    auto* titleColumn = new QVBoxLayout(titleBlock);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(6);
    titleColumn->addSpacing(4);
    titleColumn->addWidget(divider(titleBlock));
    titleColumn->addSpacing(4);
    titleColumn->addWidget(caption(QStringLiteral("inspector.project.portfolio_title"), titleBlock));
    m_titleField = new QLineEdit(titleBlock);
    m_titleField->setObjectName(QStringLiteral("studio.inspector.portfolioTitle"));
    m_titleField->setPlaceholderText(QStringLiteral("Portfolio"));
    styleField(m_titleField);
    // Set before the edit handler is connected, so the draft's own text cannot come back as an
    // edit and mark it dirty.
    m_titleField->setText(m_titleDraft.text);
    // Lets eventFilter see the field lose the focus or be hidden, the two ways of leaving it
    // without Return.
    m_titleField->installEventFilter(this);
    connectTypedEdits(m_titleField, this, [this](const QString& text) { m_titleDraft.update(text, m_store); });
    setTypedCap(m_titleField, projectNameCap());
    connect(m_titleField, &QLineEdit::returnPressed, this, &DesktopInspectorPanel::commitInspectorTitleDraft);
    titleColumn->addWidget(m_titleField);
    column->addWidget(titleBlock);

    factRow(QStringLiteral("studio.inspector.creation"), QStringLiteral("inspector.project.table.creation"), false,
            &m_creationValue);
    factRow(QStringLiteral("studio.inspector.modification"), QStringLiteral("inspector.project.table.modification"),
            false, &m_modificationValue);

    // Built along with the rest even when no rename is under way; refreshProjectSection shows or
    // hides it.
    m_nameEditor = new QWidget(section);
    m_nameEditor->setObjectName(QStringLiteral("studio.inspector.nameEditor"));
    auto* nameColumn = new QVBoxLayout(m_nameEditor);
    nameColumn->setContentsMargins(0, 8, 0, 0);
    nameColumn->setSpacing(6);
    nameColumn->addWidget(caption(QStringLiteral("inspector.project.rename"), m_nameEditor));
    m_nameField = new QLineEdit(m_nameEditor);
    m_nameField->setObjectName(QStringLiteral("studio.inspector.nameField"));
    styleField(m_nameField);
    m_nameField->setText(m_projectNameDraft);
    // Typing changes the draft alone; the store first hears of the name in saveProjectName.
    connectTypedEdits(m_nameField, this, [this](const QString& text) { m_projectNameDraft = text; });
    setTypedCap(m_nameField, projectNameCap());
    connect(m_nameField, &QLineEdit::returnPressed, this, &DesktopInspectorPanel::saveProjectName);
    nameColumn->addWidget(m_nameField);
    auto* nameButtons = new QHBoxLayout;
    nameButtons->setSpacing(8);
    auto* cancel = new SectionButton(false, 8, m_nameEditor);
    cancel->setObjectName(QStringLiteral("studio.inspector.nameCancel"));
    cancel->textRole = AppPalette::Role::textSecondary;
    connect(cancel, &QAbstractButton::clicked, this, &DesktopInspectorPanel::cancelProjectNameEdit);
    m_buttons.append({cancel, QStringLiteral("common.cancel")});
    auto* save = new SectionButton(false, 8, m_nameEditor);
    save->setObjectName(QStringLiteral("studio.inspector.nameSave"));
    connect(save, &QAbstractButton::clicked, this, &DesktopInspectorPanel::saveProjectName);
    m_buttons.append({save, QStringLiteral("inspector.project.save")});
    nameButtons->addWidget(cancel);
    nameButtons->addWidget(save);
    nameButtons->addStretch(1);
    nameColumn->addLayout(nameButtons);
    column->addWidget(m_nameEditor);

    auto* actions = new QWidget(section);
    auto* actionsColumn = new QVBoxLayout(actions);
    actionsColumn->setContentsMargins(0, 8, 0, 0);
    actionsColumn->setSpacing(10);
    actionsColumn->addWidget(divider(actions));
    auto* actionRow = new QHBoxLayout;
    actionRow->setSpacing(8);
    auto* duplicate = new SectionButton(false, 9, actions);
    duplicate->setObjectName(QStringLiteral("studio.inspector.duplicate"));
    applyPressBounce(duplicate);
    connect(duplicate, &QAbstractButton::clicked, this, [this] { m_store.duplicateCurrentProject(); });
    m_buttons.append({duplicate, QStringLiteral("inspector.project.duplicate")});
    auto* remove = new SectionButton(true, 9, actions);
    remove->setObjectName(QStringLiteral("studio.inspector.delete"));
    connect(remove, &QAbstractButton::clicked, this, &DesktopInspectorPanel::requestDeleteProject);
    m_buttons.append({remove, QStringLiteral("inspector.project.delete")});
    // Equal stretch gives both buttons the same share of the row, whatever the length of their
    // titles.
    actionRow->addWidget(duplicate, 1);
    actionRow->addWidget(remove, 1);
    actionsColumn->addLayout(actionRow);
    column->addWidget(actions);
    return section;
}

// Writes labels, button titles and hints, but not the text of the two fields: it also runs after
// every project change, including those caused by typing, and field text belongs to the draft
// methods.
void DesktopInspectorPanel::refreshProjectSection()
{
    if (!m_projectValue)
        return;
    const QString language = m_store.currentUILanguage();
    // The texts are looked up as they are and upper-cased for display, again on each refresh.
    for (const auto& [label, key] : std::as_const(m_captions))
        label->setText(uiText(m_store, key).toUpper());
    for (const auto& [button, key] : std::as_const(m_buttons)) {
        const QString title = uiText(m_store, key);
        // A dynamic_cast because SectionButton has no Q_OBJECT, which qobject_cast requires. A
        // section button shows its title; the icon button has no room for one and gets a tooltip.
        if (auto* b = dynamic_cast<SectionButton*>(button))
            b->setText(title);
        else
            button->setToolTip(title);
        button->setAccessibleName(title);
    }
    m_projectValue->setText(currentProjectName());
    const Project& project = m_store.project();
    m_creationValue->setText(formattedProjectDate(project.createdAt, language));
    m_modificationValue->setText(projectWasModified() ? formattedProjectDate(project.updatedAt, language)
                                                      : QStringLiteral("\u2014"));
    m_titleField->setAccessibleName(uiText(m_store, QStringLiteral("inspector.project.portfolio_title")));
    m_nameEditor->setVisible(m_isEditingProjectName);
    // Seen when the name field is emptied: it shows the name that is still in use.
    m_nameField->setPlaceholderText(currentProjectName());
    m_nameField->setAccessibleName(uiText(m_store, QStringLiteral("inspector.project.rename")));
}

bool DesktopInspectorPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the title field, or the field leaving the screen, commits the title.
    if (watched == m_titleField && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        commitInspectorTitleDraft();
    // The event is passed on, as the field still has to handle losing the focus or being hidden
    // itself.
    return QWidget::eventFilter(watched, event);
}

void DesktopInspectorPanel::showEvent(QShowEvent* event)
{
    // By now isVisible() is true, so the rebuild that was put off goes through. The mark keeps
    // later shows from building again without need.
    QWidget::showEvent(event);
    if (m_sectionOutdated)
        rebuildSection();
}

void DesktopInspectorPanel::paintEvent(QPaintEvent*)
{
    // The palette is read at each paint, so a repaint is enough to pick up a new appearance.
    QPainter(this).fillRect(rect(), AppPalette::cardBackground());
}

}  // namespace quorvane
