// The hosts of one profile section: reviewed as cards with the inline panel, or filled
// step by step by the section wizard.

#include "ui/home/ProfileEditors.h"

#include "store/AppStore.h"
#include "ui/home/HomeWidgets.h"
#include "ui/home/ProfileEditorStyle.h"
#include "ui/kit/AutosaveBadge.h"
#include "ui/kit/Wizard.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvane {

using profile_editors::accentButtonLook;

// --- Section editor host ------------------------------------------------------------------

ProfileSectionEditorHost::ProfileSectionEditorHost(AppStore& store, std::function<Texts()> localize,
                                                   DetailsValuesBinding& values, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_localize(std::move(localize))
    , m_texts(m_localize())
    , m_values(values)
    , m_callbacks(std::move(callbacks))
{
    // By now m_localize has already been called once to fill m_texts. That works because the class
    // declares m_localize ahead of m_texts, and members are initialised in the order of their
    // declaration, whatever the initialiser list says.
    setObjectName(QStringLiteral("profileSectionEditor"));
    m_topBar = new StudioTopBar(this);
    m_topBar->setObjectName(QStringLiteral("profileSectionEditor.topBar"));
    auto* back = makeTopBarButton(store, QStringLiteral("chevron.left"), QStringLiteral("wizard.back"), m_topBar);
    back->setObjectName(QStringLiteral("profileSectionEditor.back"));
    connect(back, &QAbstractButton::clicked, this, &ProfileSectionEditorHost::handleBack);
    HomeButton::Look closeLook = topBarButtonLook(QStringLiteral("xmark"));
    closeLook.alignLeading = false;
    m_close = new HomeButton(QString(), closeLook, m_topBar);
    m_close->setFixedSize(28, 28);
    m_close->setObjectName(QStringLiteral("profileSectionEditor.close"));
    m_close->setAccessibleName(uiText(store, QStringLiteral("wizard.close")));
    connect(m_close, &QAbstractButton::clicked, this, &ProfileSectionEditorHost::handleCloseAll);
    m_topBar->row()->addWidget(back);
    m_topBar->row()->addWidget(makeDetailsSavedBadge(store, m_topBar));
    m_topBar->row()->addStretch(1);
    m_topBar->row()->addWidget(m_close);
    // The title spreads over the bar and lets clicks through to the buttons.
    m_title = makeLabel(m_texts.title, 15, QFont::DemiBold, AppPalette::Role::textPrimary, m_topBar);
    m_title->setObjectName(QStringLiteral("profileSectionEditor.title"));
    m_title->setAlignment(Qt::AlignCenter);
    // Only a starting geometry: the width is not known yet, and placeTitle sets both the real
    // width and the shortened text from resizeEvent.
    m_title->setGeometry(0, 0, 0, 40);
    m_title->raise();

    m_column = new QWidget(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(0);
    m_grid = new DetailsSectionSummaryList(m_texts.fields, [this](const QString& id) { tapCard(id); }, m_column);
    m_grid->setValues(m_values.values());
    column->addWidget(m_grid);
    column->addStretch(1);
    // The grid gets a map and no link to the binding, so this connection is what carries an edit
    // made in the panel to the cards.
    connect(&m_values, &DetailsValuesBinding::changed, this, [this] { m_grid->setValues(m_values.values()); });
    refreshNavigationRow();
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
    connect(&store, &AppStore::uiLanguageChanged, this, &ProfileSectionEditorHost::followLanguage);
}

// A host deleted while on screen must be hidden here: hide() leads to this class's hideEvent,
// which applies the values. Left to ~QWidget, the virtual call would no longer reach this class. A
// host that was hidden earlier has applied its values at that time.
ProfileSectionEditorHost::~ProfileSectionEditorHost()
{
    if (isVisible())
        hide();  // the last apply runs while the callbacks still exist
}

QString ProfileSectionEditorHost::navigationTitle() const
{
    return m_showInlineEditor ? uiText(m_store, QStringLiteral("works.edit.title")) : m_texts.title;
}

// m_texts is replaced first, since every later step reads from it. The field ids must be the same
// as before: m_activeInlineFieldID and the open panel keep referring to their field by id.
void ProfileSectionEditorHost::followLanguage()
{
    // Texts only: the cards, the panel's field and the buttons stay, with what was typed,
    // the caret and the focus.
    m_texts = m_localize();
    placeTitle();
    m_close->setAccessibleName(uiText(m_store, QStringLiteral("wizard.close")));
    m_grid->setFields(m_texts.fields);
    // setFields changes the fields' own texts; the values' texts are written anew by this call.
    m_grid->setValues(m_values.values());
    if (m_panel)
        m_panel->editor()->setFields(m_texts.fields);
    // The buttons are found by object name because no pointers to them are kept. With the panel
    // open there is no row and nothing happens; the row built when the panel closes takes its
    // titles from the new m_texts.
    const auto retitle = [this](const QString& name, const std::optional<QString>& title) {
        auto* button = m_navRow ? m_navRow->findChild<HomeButton*>(name) : nullptr;
        if (button && title) {
            button->setText(*title);
            button->setAccessibleName(*title);
        }
    };
    retitle(QStringLiteral("profileSectionEditor.previous"), m_texts.previousSectionTitle);
    retitle(QStringLiteral("profileSectionEditor.next"), m_texts.nextSectionTitle);
}

// Replaces the row under the cards to match the current state. It exists only while the panel is
// closed and a neighbouring section has a title, and each button also needs its callback. The old
// row is deleted later rather than at once, so this may run from a handler of one of its own
// buttons.
void ProfileSectionEditorHost::refreshNavigationRow()
{
    if (m_navRow) {
        m_navRow->hide();  // gone at once, not when the deletion comes round
        m_navRow->deleteLater();
        m_navRow = nullptr;
    }
    const bool hasPrevious = m_texts.previousSectionTitle.has_value();
    const bool hasNext = m_texts.nextSectionTitle.has_value();
    // Tested after the old row is dropped: opening the panel also comes through here and must
    // leave no row behind.
    if (m_showInlineEditor || (!hasPrevious && !hasNext))
        return;
    m_navRow = new QWidget(m_column);
    m_navRow->setObjectName(QStringLiteral("profileSectionEditor.navigation"));
    auto* row = new QHBoxLayout(m_navRow);
    row->setContentsMargins(0, 32, 0, 0);
    row->setSpacing(8);
    auto look = [](const QString& leading, const QString& trailing) {
        HomeButton::Look l = accentButtonLook();
        l.leadingSymbol = leading;
        l.trailingSymbol = trailing;
        l.symbolSize = 13;
        l.bounce = false;
        return l;
    };
    if (hasPrevious && m_callbacks.onPreviousSection) {
        auto* previous =
            new HomeButton(*m_texts.previousSectionTitle, look(QStringLiteral("chevron.left"), {}), m_navRow);
        previous->setObjectName(QStringLiteral("profileSectionEditor.previous"));
        previous->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // The values are applied before the callback, so the owner already has them when it moves
        // to the other section.
        connect(previous, &QAbstractButton::clicked, this, [this] {
            applyCurrentValues();
            m_callbacks.onPreviousSection();
        });
        row->addWidget(previous);
    }
    row->addStretch(1);
    if (hasNext && m_callbacks.onNextSection) {
        auto* next = new HomeButton(*m_texts.nextSectionTitle, look({}, QStringLiteral("chevron.right")), m_navRow);
        next->setObjectName(QStringLiteral("profileSectionEditor.next"));
        next->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        connect(next, &QAbstractButton::clicked, this, [this] {
            applyCurrentValues();
            m_callbacks.onNextSection();
        });
        row->addWidget(next);
    }
    // Index 1 lies between the grid at 0 and the stretch, which keeps the buttons right below the
    // cards. The cast holds because the constructor gives m_column a QVBoxLayout.
    static_cast<QVBoxLayout*>(m_column->layout())->insertWidget(1, m_navRow);
}

// Hands over the whole map, not just the edited field. It runs on a commit in the panel, on Back,
// on close, on a section change and when the host is hidden, so one departure can deliver the same
// values more than once and the receiver must accept repeats.
void ProfileSectionEditorHost::applyCurrentValues()
{
    if (m_callbacks.onApplyValues)
        m_callbacks.onApplyValues(m_values.values());
}

void ProfileSectionEditorHost::tapCard(const QString& fieldId)
{
    // Set before the panel is made, because setShowInlineEditor reads it as the field the panel
    // opens on.
    m_activeInlineFieldID = fieldId;
    setShowInlineEditor(true);
}

// The only place where m_panel is made or dropped, so the pointer is set just while
// m_showInlineEditor is true. Asking for the state already in force does nothing, which prevents a
// second panel over the first.
void ProfileSectionEditorHost::setShowInlineEditor(bool show)
{
    if (m_showInlineEditor == show)
        return;
    m_showInlineEditor = show;
    if (show) {
        DetailsInlineSidePanel::Config config;
        config.fields = m_texts.fields;
        config.initialActiveFieldID = m_activeInlineFieldID;
        config.onCommitCurrentEdit = [this] { applyCurrentValues(); };
        config.onActiveFieldChange = [this](const std::optional<QString>& id) { handleActiveFieldChange(id); };
        m_panel = new DetailsInlineSidePanel(m_store, m_values, config, this);
        // Sized before it is shown: a new child has a default geometry, and the host's next
        // resizeEvent may be far off.
        layoutPanel();
        m_panel->show();
        m_panel->raise();
    } else if (m_panel) {
        m_panel->hide();
        // The pointer is cleared at once while the object lives on until the event loop deletes
        // it, so layoutPanel and followLanguage no longer touch a panel that is on its way out.
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    refreshNavigationRow();
}

// The panel reports here which field is being edited. No id means that editing has ended, and the
// panel is then closed by a queued call.
void ProfileSectionEditorHost::handleActiveFieldChange(const std::optional<QString>& id)
{
    m_activeInlineFieldID = id;
    if (!id) {
        // Leave the editor's own call stack before the panel goes.
        QMetaObject::invokeMethod(this, [this] {
            // Looked at again when the queued call runs: if a field has become active in the
            // meantime, the panel stays. Should the host be destroyed first, Qt drops the call.
            if (!m_activeInlineFieldID)
                setShowInlineEditor(false);
        }, Qt::QueuedConnection);
    }
}

// Goes back one level at a time, applying the values first in each case. A field being edited is
// collapsed, a panel without an active field is closed directly, and with no panel the host is
// left through onBack, or through dismiss when onBack is not set. The middle case covers a Back
// that arrives before the queued close has run.
void ProfileSectionEditorHost::handleBack()
{
    applyCurrentValues();
    if (m_showInlineEditor && m_activeInlineFieldID) {
        if (m_panel)
            m_panel->collapse();
        return;
    }
    if (m_showInlineEditor) {
        setShowInlineEditor(false);
        return;
    }
    if (m_callbacks.onBack)
        m_callbacks.onBack();
    else if (m_callbacks.dismiss)
        m_callbacks.dismiss();
}

void ProfileSectionEditorHost::handleCloseAll()
{
    applyCurrentValues();
    if (m_callbacks.onCloseAll)
        m_callbacks.onCloseAll(m_values.values());
}

void ProfileSectionEditorHost::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised,
    // and the host stays in use. A hide by the program counts as leaving, so the values are
    // applied.
    if (!event->spontaneous())
        applyCurrentValues();
}

void ProfileSectionEditorHost::layoutPanel()
{
    // The panel covers the full width, not only the column, and starts below the bar so that Back
    // and close stay within reach.
    if (m_panel)
        m_panel->setGeometry(0, m_topBar->height(), width(), height() - m_topBar->height());
}

void ProfileSectionEditorHost::resizeEvent(QResizeEvent*)
{
    // The bar is sized first because layoutPanel reads its height.
    m_topBar->setGeometry(0, 0, width(), 40);
    placeTitle();
    // The column is at most 620 wide and centred: a host 1000 wide gives it x = 190, one 400 wide
    // gives it the full 400 at x = 0.
    const int w = std::min(width(), 620);
    m_column->setGeometry((width() - w) / 2, 40, w, height() - 40);
    layoutPanel();
}

void ProfileSectionEditorHost::placeTitle()
{
    // Centred over the whole bar, clear of the back and close buttons.
    const int inset = 120;
    // A host 800 wide gives 800 - 240 = 560 at x = 120; one 2000 wide is capped at 1200 and gives
    // 960 at x = 520. Below 240 the result would be negative, so it is held at 0.
    const int w = std::max(0, std::min(width(), 1200) - 2 * inset);
    m_title->setGeometry((width() - w) / 2, 0, w, 40);
    // Shortened from m_texts.title each time, not from the label's text, so the full title returns
    // when the host widens again.
    m_title->setText(QFontMetrics(m_title->font()).elidedText(m_texts.title, Qt::ElideRight, w));
}

void ProfileSectionEditorHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::background());
}

// --- Section wizard host ------------------------------------------------------------------

void followWorkingCopy(WizardFlowView* wizard, DetailsValuesBinding& values)
{
    // The wizard is the context of both connections, so they end with it and the plain pointer is
    // enough. The binding may go first while valuesHandedOver is still connected, hence the
    // QPointer and its test.
    const auto follow = [wizard, binding = QPointer<DetailsValuesBinding>(&values)] {
        if (binding)
            wizard->followStored(binding->values());
    };
    QObject::connect(&values, &DetailsValuesBinding::changed, wizard, follow);
    QObject::connect(wizard, &WizardFlowView::valuesHandedOver, wizard, follow);
}

ProfileSectionWizardHost::ProfileSectionWizardHost(AppStore& store, std::function<void(WizardConfig&)> localize,
                                                   DetailsValuesBinding& values, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
    , m_values(values)
{
    setObjectName(QStringLiteral("profileSectionWizard"));
    m_topBar = new StudioTopBar(this);
    auto* back = makeTopBarButton(store, QStringLiteral("chevron.left"), QStringLiteral("wizard.back"), m_topBar);
    back->setObjectName(QStringLiteral("profileSectionWizard.back"));
    connect(back, &QAbstractButton::clicked, this, &ProfileSectionWizardHost::back);
    m_topBar->row()->addWidget(back);
    m_topBar->row()->addWidget(makeDetailsSavedBadge(store, m_topBar));
    m_topBar->row()->addStretch(1);

    WizardConfig config;
    config.localize = std::move(localize);
    // Called once here so that the title and steps exist before the wizard is built. The settings
    // below come after it and therefore win over anything the function sets on the same members.
    config.localize(config);
    config.theme = WizardTheme{};
    config.autofocusOnAppear = true;
    config.onValuesChangeDebounceMs = 900;
    // This takes the wizard's values to the owner. The working copy is written separately, through
    // the valuesEdited connection further down.
    config.onValuesChange = [this](const WizardValues& v) {
        if (m_callbacks.onApplyValues)
            m_callbacks.onApplyValues(v);
    };
    config.onCancel = [this](const WizardValues& v) {
        if (m_callbacks.onCloseAll)
            m_callbacks.onCloseAll(v);
    };
    // The final values are applied here rather than left to the delayed onValuesChange. Leaving
    // comes last, after both callbacks have had them.
    config.onSubmit = [this](const WizardValues& v) {
        if (m_callbacks.onApplyValues)
            m_callbacks.onApplyValues(v);
        if (m_callbacks.onSubmitAndDismiss)
            m_callbacks.onSubmitAndDismiss(v);
        leave();
    };
    config.dismiss = [this] { leave(); };
    config.embedInNavigationStack = false;
    config.showsTopBarBackButton = true;
    m_wizard = new WizardFlowView(store, config, values.values(), this);
    // The host's bar carries the one Back (a step back, then out); the wizard's own would repeat it.
    for (const QString& name : {QStringLiteral("wizard.topBack"), QStringLiteral("wizard.back")}) {
        if (auto* wizardBack = m_wizard->findChild<QWidget*>(name))
            wizardBack->hide();
    }
    // The wizard edits the field of its step.
    connect(m_wizard, &WizardFlowView::valuesEdited, this, [this](const WizardValues& v) {
        // Only the current step's field is written. The map holds other fields as well, and
        // setting those would mark them as typed, so they would stop following the store. Step ids
        // must therefore equal the keys of the working copy.
        const QString id = m_wizard->currentStep().id;
        m_values.setValue(id, v.value(id));
    });
    followWorkingCopy(m_wizard, m_values);
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// Child widgets are deleted in ~QWidget, when m_callbacks is already gone, and the wizard's
// callbacks read it through this host.
ProfileSectionWizardHost::~ProfileSectionWizardHost()
{
    if (isVisible())
        hide();  // the wizard hands its values over while the callbacks still exist
}

// The common way out for a submit, the wizard's own dismiss and Back on the first step. onDismiss
// takes precedence; with neither callback set nothing happens.
void ProfileSectionWizardHost::leave()
{
    if (m_callbacks.onDismiss)
        m_callbacks.onDismiss();
    else if (m_callbacks.dismiss)
        m_callbacks.dismiss();
}

void ProfileSectionWizardHost::back()
{
    if (m_wizard->stepIndex() > 0)
        m_wizard->goBack();
    else
        leave();
}

void ProfileSectionWizardHost::resizeEvent(QResizeEvent*)
{
    m_topBar->setGeometry(0, 0, width(), 40);
    // The wizard starts at the left edge and is at most 620 wide, while the bar spans the host.
    m_wizard->setGeometry(0, 40, std::min(width(), 620), height() - 40);
}

void ProfileSectionWizardHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::background());
}


}  // namespace quorvane
