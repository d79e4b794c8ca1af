/*
 * Shows a web CV import for approval: file name, load state and errors, a keep or replace choice
 * for identity and CV, a summary, blocking issues and an optional preview. The state lives in the
 * session: choice buttons call its setters, its changed signal queues a rebuild, and rebuild
 * replaces the scrolled content from what the session then says. Header, footer and preview list
 * outlive these rebuilds. Preview rows are computed in a task from copies of the plan and choices,
 * and applied if no newer request has started. Confirm commits through the session and closes on
 * success; cancel resets the session, then closes.
 */
#include "ui/cv/WebCVImportSheet.h"

#include "model/LocalizedStrings.h"
#include "platform/Task.h"
#include "store/AppStore.h"
#include "ui/cv/CVSections.h"
#include "ui/cv/WebCVPreviewList.h"
#include "ui/kit/Accessibility.h"
#include "ui/kit/Kit.h"
#include "ui/kit/KitButton.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/PanelFocus.h"
#include "webcv/WebCVImportSession.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace quorvane {

namespace {

using Role = AppPalette::Role;

// Ties together the ways a detail is addressed: field is the last piece of an import path, suffix
// ends a "home.details." text key, and member reads the value out of an ArtistDetails.
struct DetailsField {
    const char* field;
    const char* suffix;
    QString ArtistDetails::*member;
};

// The order here is the order of the identity rows in the preview.
const DetailsField kDetailsFields[] = {
    {"firstName", "first_name", &ArtistDetails::firstName},
    {"lastName", "last_name", &ArtistDetails::lastName},
    {"artistName", "artist_name", &ArtistDetails::artistName},
    {"nameDisplayMode", "name_display_mode", &ArtistDetails::nameDisplayMode},
    {"address", "address", &ArtistDetails::address},
    {"zipcode", "zipcode", &ArtistDetails::zipcode},
    {"currentCity", "current_city", &ArtistDetails::currentCity},
    {"country", "country", &ArtistDetails::country},
    {"website", "website", &ArtistDetails::website},
    {"email", "email", &ArtistDetails::email},
    {"phone", "phone", &ArtistDetails::phone},
    {"birthYear", "birth_year", &ArtistDetails::birthYear},
    {"birthPlace", "birth_place", &ArtistDetails::birthPlace},
    {"birthCountry", "birth_country", &ArtistDetails::birthCountry},
};

// Gives null for a name that is no detail; issueText then leaves out the label, and
// fieldPreviewRows looks among the CV fields. The pointer leads into the constant table, so it
// stays valid.
const DetailsField* detailsFieldNamed(const QString& name)
{
    for (const DetailsField& row : kDetailsFields) {
        // "currentCountry" is accepted as a second name of the "country" row, so both lead to the
        // text key "home.details.country".
        if (name == QLatin1String(row.field)
            || (QLatin1String(row.field) == QLatin1String("country") && name == QLatin1String("currentCountry")))
            return &row;
    }
    return nullptr;
}

QString lastPathPiece(const QString& path)
{
    // "a.b.firstName" gives "firstName"; a path without a dot comes back whole, and one ending in
    // a dot gives an empty string.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot + 1);
}

QVBoxLayout* column(QWidget* widget, int spacing, QMargins margins = {})
{
    auto* layout = new QVBoxLayout(widget);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

RoleLabel* wrapped(const QString& text, const QFont& font, Role role, QWidget* parent = nullptr)
{
    auto* label = new RoleLabel(text, font, role, parent);
    label->setWordWrap(true);
    return label;
}

// The line sits in a holder so that layout margins can inset it; the identity card passes 14 to
// match its rows' side margins.
QWidget* divider(QWidget* parent, int inset = 0)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(inset, 0, inset, 0);
    auto* line = new CardFrame({Role::border, 1.0, Role::border, 1.0, 0, 0, false}, holder);
    line->setFixedHeight(1);
    row->addWidget(line);
    return holder;
}

}  // namespace

// Builds the parts that last as long as the sheet; rebuild fills the scroll area between them. The
// store and session are held by reference and must outlive the sheet, while close may be empty.
WebCVImportSheet::WebCVImportSheet(AppStore& store, WebCVImportSession& session, std::function<void()> close,
                                   QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_session(session)
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("cv.import.sheet"));
    setAutoFillBackground(false);
    // Return imports wherever the focus is (Space presses the focused button).
    setReturnRunsDefaultAction(this);
    auto* root = column(this, 0);

    auto* header = new QWidget(this);
    auto* headerColumn = column(header, 6, QMargins(24, 24, 24, 24));
    m_title = new RoleLabel(text(QStringLiteral("cv.import.title")), kitFont(26, QFont::DemiBold), Role::textPrimary,
                            header);
    m_filename = new RoleLabel(QString(), kitFont(13), Role::textSecondary, header);
    m_filename->setObjectName(QStringLiteral("cv.import.filename"));
    m_filename->setMinimumWidth(0);
    // An ignored width and a zero minimum keep a long file name from setting the sheet's width;
    // refreshFooter shortens the text to fit.
    m_filename->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerColumn->addWidget(m_title);
    headerColumn->addWidget(m_filename);
    root->addWidget(header);
    root->addWidget(divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("cv.import.scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    root->addWidget(m_scroll, 1);
    root->addWidget(divider(this));

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(24, 16, 24, 16);
    footerRow->setSpacing(12);
    m_cancel = new KitButton(text(QStringLiteral("common.cancel")), KitButton::Style::bordered, footer);
    m_cancel->setObjectName(QStringLiteral("cv.import.cancel"));
    m_saving = new Spinner(16, AppPalette::Role::textSecondary, footer);
    m_saving->setAccessibleName(text(QStringLiteral("cv.import.saving")));
    m_confirm = new KitButton(text(QStringLiteral("cv.import.confirm")), KitButton::Style::prominent, footer);
    m_confirm->setObjectName(QStringLiteral("cv.import.confirm"));
    footerRow->addWidget(m_cancel);
    footerRow->addSpacing(8);
    footerRow->addStretch(1);
    footerRow->addWidget(m_saving);
    footerRow->addWidget(m_confirm);
    root->addWidget(footer);

    // Made once and kept hidden, since it belongs to no layout until the details are opened.
    // fitPreviewList measures the viewport, so it has to run after m_scroll is set.
    m_previewList = new WebCVPreviewList(this);
    m_previewList->hide();
    fitPreviewList();

    connect(m_cancel, &QAbstractButton::clicked, this, &WebCVImportSheet::cancel);
    connect(m_confirm, &QAbstractButton::clicked, this, &WebCVImportSheet::confirm);
    connect(&m_session, &WebCVImportSession::changed, this, &WebCVImportSheet::scheduleRebuild);
    // rebuild doesn't touch the title or the footer buttons' texts, so they are translated here;
    // the scrolled content follows with the queued rebuild.
    connect(&m_store, &AppStore::uiLanguageChanged, this, [this] {
        m_title->setText(text(QStringLiteral("cv.import.title")));
        m_cancel->setText(text(QStringLiteral("common.cancel")));
        m_confirm->setText(text(QStringLiteral("cv.import.confirm")));
        scheduleRebuild();
    });
    // Recorded before the first rebuild, so that an error the session already has when the sheet
    // is made isn't announced as a new one.
    m_lastErrorKey = m_session.errorKey();
    rebuild();
}

QString WebCVImportSheet::text(const QString& key) const
{
    return uiText(m_store, key);
}

void WebCVImportSheet::paintEvent(QPaintEvent*)
{
    // The background, inside the rounded corners of the panel that holds the sheet.
    QPainter p(this);
    paintRoundedCard(p, QRectF(rect()), AppPalette::background(), Qt::NoPen, 15);
}

QWidget* WebCVImportSheet::firstControl() const
{
    return m_cancel;
}

void WebCVImportSheet::resizeEvent(QResizeEvent*)
{
    refreshFooter();  // the file name is shortened to the width
    fitPreviewList();
}

// The 48 is the content's top and bottom margin, 24 each. A viewport 500 high gives a list of 452;
// below 208 the floor of 160 applies, so some rows stay visible.
void WebCVImportSheet::fitPreviewList()
{
    // The list scrolls its own rows: once the sheet's content is scrolled up to it, it
    // fills the visible height.
    m_previewList->setFixedHeight(std::max(160, m_scroll->viewport()->height() - 48));
}

void WebCVImportSheet::keyPressEvent(QKeyEvent* event)
{
    // Escape and Return are used up even when their button is disabled. Returning without ignoring
    // the event keeps it from the parent widgets, which might otherwise act on it during a commit.
    if (event->key() == Qt::Key_Escape) {
        if (m_cancel->isEnabled())
            cancel();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_confirm->isEnabled())
            confirm();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WebCVImportSheet::setShowDetails(bool show)
{
    if (m_showDetails == show)
        return;
    m_showDetails = show;
    rebuild();
}

// A running commit can't be cancelled from here. Otherwise the session is reset first and close
// comes last, because the callback may take the sheet away.
void WebCVImportSheet::cancel()
{
    if (m_session.isCommitting())
        return;
    m_session.reset();
    if (m_close)
        m_close();
}

// Asks the session again instead of relying on the button: the footer is refreshed by a queued
// rebuild, so the button can lag behind the session's state.
void WebCVImportSheet::confirm()
{
    if (!m_session.canConfirm())
        return;
    // The sheet may be gone when the commit reports back; the QPointer is then null instead of
    // dangling. After a failure close isn't called, so the sheet stays open and can show the
    // session's error.
    QPointer<WebCVImportSheet> self(this);
    m_session.commit([self](bool ok) {
        if (ok && self && self->m_close)
            self->m_close();
    });
}

void WebCVImportSheet::scheduleRebuild()
{
    // The session announces every field it sets; one redraw per turn of the event loop.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // With the sheet as context, a queued rebuild is dropped if the sheet is destroyed first. The
    // delay also lets a choice button's click handler return before rebuild deletes that button.
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuild, so that a change announced while it runs queues another one.
        m_rebuildQueued = false;
        rebuild();
    });
}

// The 48 is the header's side margins, 24 each: a sheet 600 wide leaves 552 for the name. Only the
// visible text is shortened; the accessible name keeps the whole file name.
void WebCVImportSheet::refreshFooter()
{
    m_filename->setText(QFontMetrics(m_filename->font()).elidedText(m_session.filename(), Qt::ElideMiddle,
                                                                    std::max(0, width() - 48)));
    m_filename->setAccessibleName(m_session.filename());
    m_cancel->setEnabled(!m_session.isCommitting());
    m_saving->setVisible(m_session.isCommitting());
    m_confirm->setEnabled(m_session.canConfirm());
}

// Makes the scrolled content again from the session. Loading, error, stale and prepared are tested
// separately, so several can show together, such as the stale notice above a plan.
void WebCVImportSheet::rebuild()
{
    refreshFooter();

    // Only the keyboard the sheet holds comes back to the control rebuilt.
    QWidget* focused = QApplication::focusWidget();
    // Remembered by object name, because the focused widget itself may be deleted below; the new
    // control of that name then gets the focus. Names inside the content must therefore stay the
    // same from one rebuild to the next. A focused widget without a name isn't restored.
    const QString focusedName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    const int scrollValue = m_scroll->verticalScrollBar()->value();

    // The preview list outlives the content around it: it keeps its rows, measures and
    // scroll position, and takes in only what changed.
    m_previewList->hide();
    // Takes the list out of the old content before setWidget deletes that content and its
    // children. While the details are closed, the list waits here, hidden.
    m_previewList->setParent(this);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* blocks = column(content, 22, QMargins(24, 24, 24, 24));

    if (m_session.isLoading()) {
        auto* loading = new QWidget(content);
        auto* row = new QHBoxLayout(loading);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new Spinner(18, AppPalette::Role::textSecondary, loading));
        auto* label = new RoleLabel(text(QStringLiteral("cv.import.loading")), kitFont(13), Role::textSecondary, loading);
        row->addWidget(label);
        row->addStretch(1);
        loading->setObjectName(QStringLiteral("cv.import.loading"));
        loading->setAccessibleName(label->text());
        blocks->addWidget(loading);
    }
    QWidget* errorBanner = nullptr;
    if (const auto& key = m_session.errorKey()) {
        errorBanner = warningBanner(*key, QStringLiteral("cv.import.error"));
        blocks->addWidget(errorBanner);
    }
    if (m_session.isStale())
        blocks->addWidget(warningBanner(QStringLiteral("cv.import.error.stale"), QStringLiteral("cv.import.stale")));
    if (const auto& prepared = m_session.prepared()) {
        const WebCVImportPlan plan = prepared->plan;
        auto* card = new CardFrame({Role::surface, 1.0, Role::border, 0.75, 14, 1, false}, content);
        auto* cardColumn = column(card, 0);
        cardColumn->addWidget(identityCard(plan));
        blocks->addWidget(card);
        QList<int> counts;
        // One count per section in the editor's order, taken from the proposed CV: the summary
        // tells what the import offers, whatever is chosen.
        for (const CVSectionConfig& config : CVSectionConfig::all())
            counts.append(int(cvSection(plan.proposedCV, config.id).size()));
        blocks->addWidget(summary(counts));
        for (WebCVImportGroup group : {WebCVImportGroup::identity, WebCVImportGroup::cv}) {
            if (QWidget* notice = incompatibilityNotice(plan, group))
                blocks->addWidget(notice);
        }
        blocks->addWidget(detailsDisclosure(plan));
    }
    // The scroll area stretches the content to the viewport; this takes up the spare height, so
    // short content stays at the top.
    blocks->addStretch(1);

    m_scroll->setWidget(content);  // deletes the previous content
    m_scroll->verticalScrollBar()->setValue(scrollValue);
    if (!focusedName.isEmpty())
        focusIfShown(findChild<QWidget*>(focusedName));

    // Assistive technologies move to an error that appears while the sheet is shown.
    if (m_session.errorKey() != m_lastErrorKey) {
        // Noted even when the error is cleared, so that the same error coming back later counts as
        // new and is announced again.
        m_lastErrorKey = m_session.errorKey();
        if (errorBanner && isVisible()) {
            QAccessibleEvent alert(errorBanner, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
    }
}

QWidget* WebCVImportSheet::warningBanner(const QString& textKey, const QString& identifier)
{
    auto* banner = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), 16, text(textKey), kitFont(13),
                                   Role::warning, nullptr, true, 8);
    banner->setObjectName(identifier);
    return banner;
}

QWidget* WebCVImportSheet::identityCard(const WebCVImportPlan&)
{
    auto* card = new QWidget;
    auto* rows = column(card, 0);
    // With an identical identity there is nothing to choose, so a plain row replaces the keep and
    // replace buttons.
    rows->addWidget(m_session.isIdentityIdentical() ? identicalIdentityRow() : choiceRow(WebCVImportGroup::identity));
    rows->addWidget(divider(card, 14));
    rows->addWidget(choiceRow(WebCVImportGroup::cv));
    return card;
}

namespace {

// A header and its buttons on one line when they fit, else the buttons below the header.
class ChoiceRow : public QWidget {
public:
    // Takes both widgets as children. The width at this point is provisional, so arrange runs
    // again on each resize.
    ChoiceRow(QWidget* header, QWidget* buttons) : m_header(header), m_buttons(buttons)
    {
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(14, 16, 14, 16);
        header->setParent(this);
        buttons->setParent(this);
        m_layout->addWidget(header, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_layout->addStretch(1);
        m_layout->addWidget(buttons, 0, Qt::AlignLeft | Qt::AlignVCenter);
        arrange(width());
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width()); }

private:
    // The 28 is the side margins, 14 each. A header 120 wide and buttons 200 wide need 120 + 16 +
    // 12 + 200 + 28 = 376: at 376 they share a line, at 375 the buttons go below. Size hints are
    // measured, not current widths, so the result doesn't depend on the present arrangement.
    void arrange(int width)
    {
        const bool wide = m_header->sizeHint().width() + 16 + 12 + m_buttons->sizeHint().width() + 28 <= width;
        m_layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setSpacing(wide ? 16 : 12);
    }
    QWidget* m_header;
    QWidget* m_buttons;
    QBoxLayout* m_layout;
};

}  // namespace

QWidget* WebCVImportSheet::choiceRow(WebCVImportGroup group)
{
    const bool identity = group == WebCVImportGroup::identity;
    const QString raw = toRaw(group);
    auto* header = new SymbolLabel(identity ? QStringLiteral("person") : QStringLiteral("doc.text"), 16,
                                   text(identity ? QStringLiteral("cv.import.identity") : QStringLiteral("cv.import.cv")),
                                   kitFont(15, QFont::DemiBold), Role::textPrimary);
    const WebCVImportChoice choice = identity ? m_session.identity() : m_session.cv();
    // Without a prepared plan replacing is off; prepared() is tested first because the plan is
    // read through it.
    const bool canReplace = m_session.prepared() && (identity ? m_session.prepared()->plan.canReplaceIdentity()
                                                              : m_session.prepared()->plan.canReplaceCV());
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (WebCVImportChoice option : {WebCVImportChoice::keep, WebCVImportChoice::replace}) {
        const bool keep = option == WebCVImportChoice::keep;
        auto* button = new KitButton(text(keep ? QStringLiteral("cv.import.keep") : QStringLiteral("cv.import.replace")),
                                     KitButton::Style::bordered, buttons);
        // The name differs by group and option, which lets rebuild give the focus back to the
        // button just pressed.
        button->setObjectName(QStringLiteral("cv.import.") + raw + (keep ? QStringLiteral(".keep") : QStringLiteral(".replace")));
        button->setSymbol(choice == option ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        button->setCheckable(true);
        button->setChecked(choice == option);
        button->setEnabled(keep || canReplace);
        connect(button, &QAbstractButton::clicked, this, [this, identity, option] {
            if (identity)
                m_session.setIdentity(option);
            else
                m_session.setCV(option);
        });
        row->addWidget(button);
    }
    // Disabling the container disables both buttons whatever their own flags say, so no choice is
    // clicked during a commit or on a stale plan.
    buttons->setEnabled(!m_session.isCommitting() && !m_session.isStale());
    return new ChoiceRow(header, buttons);
}

QWidget* WebCVImportSheet::identicalIdentityRow()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("cv.import.identity.identical"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 16, 14, 16);
    layout->setSpacing(12);
    layout->addWidget(new SymbolLabel(QStringLiteral("person"), 16, text(QStringLiteral("cv.import.identity")),
                                      kitFont(15, QFont::DemiBold), Role::textPrimary, row));
    layout->addStretch(1);
    layout->addSpacing(8);
    layout->addWidget(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 14,
                                      text(QStringLiteral("cv.import.identical")), kitFont(13), Role::textSecondary, row));
    return row;
}

// summary reads these texts by position: 0 the counts, 1 the projects note, 2 the replace help, 3
// the shared help. The shared text is added only inside the replace case, so index 3 can't occur
// without index 2. A new text has to keep these places.
QStringList WebCVImportSheet::summaryTexts(const QList<int>& entryCounts) const
{
    int total = 0;
    int sections = 0;
    // Counts of 3, 0 and 2 give a total of 5 in 2 sections: an empty section isn't counted.
    for (int count : entryCounts) {
        total += count;
        sections += count > 0 ? 1 : 0;
    }
    QStringList texts = {uiText(m_store, QStringLiteral("cv.import.summary"), {total, sections}),
                         text(QStringLiteral("cv.import.projectsPreserved"))};
    if (m_session.cv() == WebCVImportChoice::replace) {
        texts.append(text(QStringLiteral("cv.import.replace.help")));
        if (m_session.isSharedCV())
            texts.append(text(QStringLiteral("cv.import.shared.help")));
    }
    return texts;
}

QWidget* WebCVImportSheet::summary(const QList<int>& entryCounts)
{
    const QStringList texts = summaryTexts(entryCounts);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("cv.import.summaryBlock"));
    auto* layout = column(box, 8);
    auto* line = wrapped(texts.at(0), kitFont(15, QFont::DemiBold), Role::textPrimary, box);
    line->setObjectName(QStringLiteral("cv.import.summary"));
    layout->addWidget(line);
    layout->addWidget(wrapped(texts.at(1), kitFont(13), Role::textSecondary, box));
    if (texts.size() > 2) {
        auto* replace = wrapped(texts.at(2), kitFont(13), Role::warning, box);
        replace->setObjectName(QStringLiteral("cv.import.replaceHelp"));
        layout->addWidget(replace);
    }
    if (texts.size() > 3) {
        auto* shared = wrapped(texts.at(3), kitFont(13), Role::textSecondary, box);
        shared->setObjectName(QStringLiteral("cv.import.shared"));
        layout->addWidget(shared);
    }
    return box;
}

// An issue whose path ends in a detail's name reads "label: message"; for other paths the message
// stands alone. A path ending in "firstName" takes its label from "home.details.first_name".
QString WebCVImportSheet::issueText(const WebCVImportIssue& issue) const
{
    const QString message = text(QStringLiteral("cv.import.issue.") + issue.code);
    if (const DetailsField* row = detailsFieldNamed(lastPathPiece(issue.path)))
        return text(QStringLiteral("home.details.") + QLatin1String(row->suffix)) + QStringLiteral(": ") + message;
    return message;
}

// Returns null when the group has no blocking issue, and rebuild then adds no block. Issues of
// other severities are left out.
QWidget* WebCVImportSheet::incompatibilityNotice(const WebCVImportPlan& plan, WebCVImportGroup group)
{
    QStringList lines;
    for (const WebCVImportIssue& issue : plan.issues) {
        if (issue.group != group || issue.severity != WebCVImportIssue::Severity::blocking)
            continue;
        const QString line = issueText(issue);
        // Issues at different paths can read the same once turned into text, such as one code
        // raised by several CV entries; that line is shown once.
        if (!lines.contains(line))
            lines.append(line);
    }
    if (lines.isEmpty())
        return nullptr;
    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("cv.import.") + toRaw(group) + QStringLiteral(".incompatible"));
    auto* layout = column(notice, 8);
    layout->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle"), 16,
                                      text(group == WebCVImportGroup::identity ? QStringLiteral("cv.import.identity")
                                                                               : QStringLiteral("cv.import.cv")),
                                      kitFont(15, QFont::DemiBold), Role::warning, notice));
    for (const QString& line : lines)
        layout->addWidget(wrapped(line, kitFont(13), Role::warning, notice));
    layout->addWidget(wrapped(text(QStringLiteral("cv.import.compatibility.help")), kitFont(13), Role::textSecondary, notice));
    return notice;
}

// The toggle is made anew by each rebuild, so the open state lives in m_showDetails. Rows are
// computed only while the details are open. The list is on loan to this box: rebuild takes it back
// before the box is deleted.
QWidget* WebCVImportSheet::detailsDisclosure(const WebCVImportPlan& plan)
{
    auto* box = new QWidget;
    auto* layout = column(box, 0);
    const QString title = text(QStringLiteral("cv.import.details"));
    const bool open = m_showDetails;
    // The painter runs after this method has returned, so it holds title and open by value, while
    // colours are fetched at each paint. The text starts at 20, past the chevron of 12; a width of
    // 24 plus the text leaves 4 spare.
    auto* toggle = new PaintedButton(
        [title, open](QPainter& p, const PaintedButton& b) {
            const QColor ink = AppPalette::textPrimary();
            p.drawPixmap(QPointF(0, (b.height() - 12) / 2.0),
                         tintedIcon(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                    AppPalette::textSecondary(), 12, b.devicePixelRatioF()));
            p.setFont(kitFont(15, QFont::DemiBold));
            p.setPen(ink);
            p.drawText(QRectF(20, 0, b.width() - 20, b.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
            if (b.hasFocus())
                paintFocusRing(p, QRectF(b.rect()), 6);
        },
        QSize(24 + QFontMetrics(kitFont(15, QFont::DemiBold)).horizontalAdvance(title), 28), box, false);
    toggle->setObjectName(QStringLiteral("cv.import.details"));
    toggle->setAccessibleName(title);
    toggle->setCheckable(true);
    toggle->setChecked(open);
    connect(toggle, &QAbstractButton::clicked, this, [this] { setShowDetails(!m_showDetails); });
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    if (open) {
        layout->addSpacing(14);
        // The rows arrive later, when the task reports; until then the list shows those it had.
        refreshPreviewRows(plan);
        layout->addWidget(m_previewList);
        m_previewList->show();
    }
    return box;
}

void WebCVImportSheet::refreshPreviewRows(const WebCVImportPlan& plan)
{
    // Thousands of entries make tens of thousands of rows: they are made off the interface
    // thread, and the list takes in only the rows that differ from those it shows.
    // The comparison with the rows shown is made there too.
    const quint64 generation = ++m_previewGeneration;
    m_previewPending = true;
    WebCVPreviewModel* model = m_previewList->previewModel();
    // Dropped on the worker, so that the list changes its own rows without copying them.
    auto shown = std::make_shared<QList<WebCVPreviewRow>>(model->rows());
    // The task gets its own copies of the plan, choices, language and version, because the
    // session, store and model may change while it runs.
    Task<WebCVPreviewChange>::run(TaskPriority::userInitiated,
                                  [plan, identity = m_session.identity(), cv = m_session.cv(),
                                   language = m_store.currentUILanguage(), shown,
                                   version = model->version()](const CancellationFlag&) {
                                      // The capture is const, but the list behind the shared
                                      // pointer can still be emptied. The old rows are thus
                                      // released when this block ends, not when the task's
                                      // function object is destroyed.
                                      const QList<WebCVPreviewRow> base = std::exchange(*shown, {});
                                      return WebCVPreviewModel::change(
                                          version, base, fieldPreviewRows(plan, identity, cv, language));
                                  })
        .then(this, [this, generation](const WebCVPreviewChange& change) {
            // If requests 1 and 2 are both running, the result of 1 is dropped even when it
            // arrives last, and m_previewPending stays set until 2 reports.
            if (generation != m_previewGeneration)
                return;  // newer choices are being shown
            m_previewPending = false;
            m_previewList->previewModel()->apply(change);
        });
}

// Works from its arguments and uses no member, because it runs inside the task of
// refreshPreviewRows. The flat list holds a help line, the result of the choices, the zipcode note
// if it applies, then the source and proposed values of changed fields.
QList<WebCVPreviewRow> WebCVImportSheet::fieldPreviewRows(const WebCVImportPlan& plan, WebCVImportChoice identity,
                                                          WebCVImportChoice cv, const QString& language)
{
    using Row = WebCVPreviewRow;
    const auto text = [&language](const QString& key) { return localizedString(key, language); };
    using Kind = Row::Kind;
    // The stacked layout's spacing: 20 between the preview's blocks, 12 inside a section,
    // 8 inside an entry, 6 inside an adjusted field.
    QList<Row> rows;
    const QString empty = text(QStringLiteral("cv.import.empty"));
    // Row takes the shown text before the label, hence the changed order. An empty value shows the
    // "cv.import.empty" text, so the row doesn't look unfinished.
    const auto value = [&](const QString& label, const QString& v, int gap, const QString& identifier = {}) {
        rows.append(Row{Kind::value, v.isEmpty() ? empty : v, label, gap, identifier});
    };
    rows.append(Row{Kind::help, text(QStringLiteral("cv.import.preview.help")), {}, 0, {}});

    std::optional<WebCVImportSelection> selection;
    try {
        // Asks the plan for the details and CV that both choices lead to; the identity and section
        // rows below show those, not the bare proposal.
        selection = plan.selection(identity, cv);
    } catch (const WebCVImportError&) {
        // choices the plan cannot apply: only its changed fields are shown
    }
    if (selection) {
        rows.append(Row{Kind::heading, text(QStringLiteral("cv.import.identity")), {}, 20, {}});
        for (const DetailsField& row : kDetailsFields)
            value(text(QStringLiteral("home.details.") + QLatin1String(row.suffix)), selection->details.*row.member, 20,
                  QStringLiteral("cv.import.preview.details.") + QLatin1String(row.field));
        rows.append(Row{Kind::divider, {}, {}, 20, {}});
        rows.append(Row{Kind::heading, text(QStringLiteral("cv.import.cv")), {}, 20, {}});
        for (const CVSectionConfig& config : CVSectionConfig::all()) {
            const QList<CVEntry>& entries = cvSection(selection->cv, config.id);
            if (entries.isEmpty())
                continue;
            rows.append(Row{Kind::sectionTitle, text(cvSectionTitleKey(config.id)), {}, 20,
                            QStringLiteral("cv.import.preview.") + toRaw(config.id)});
            rows.append(Row{Kind::count, localizedFormat(QStringLiteral("cv.import.rows"), language, {int(entries.size())}), {}, 12, {}});
            const QStringList fieldIDs = config.fieldIDs();
            // Labels are looked up once per section, since its entries share the same fields;
            // doing it for each row would repeat the work for thousands of entries.
            QHash<QString, QString> labels;
            for (const QString& id : fieldIDs)
                labels.insert(id, text(cvFieldLabelKey(id)));
            for (qsizetype i = 0; i < entries.size(); ++i) {
                rows.append(Row{Kind::entryTitle, localizedFormat(QStringLiteral("cv.import.row"), language, {int(i + 1)}), {}, 12, {}});
                // A key that the section's configuration doesn't list is shown under its own name,
                // through the fallback of labels.value.
                for (const QString& key : WebCVImportSession::orderedEntryKeys(entries.at(i), fieldIDs))
                    value(labels.value(key, key), entries.at(i).value(key), 8);
            }
        }
    }

    // The note appears once however many issues carry the code, and also when the choices gave no
    // selection.
    const bool keepsZipcode = std::any_of(plan.issues.begin(), plan.issues.end(), [](const WebCVImportIssue& issue) {
        return issue.code == QLatin1String("existingZipcodePreserved");
    });
    if (keepsZipcode)
        rows.append(Row{Kind::help, text(QStringLiteral("cv.import.issue.existingZipcodePreserved")), {}, 20,
                        QStringLiteral("cv.import.zipcodeNote")});

    int position = 0;
    for (const WebCVImportFieldPreview& field : plan.fields) {
        // Without an original there is nothing to compare, and an unchanged field has nothing to
        // show. position counts shown fields only: if the second and fourth of four fields
        // changed, their identifiers end in 0 and 1.
        if (!field.original || *field.original == field.proposed)
            continue;
        const QString identifier = QStringLiteral("cv.import.changed.") + QString::number(position++);
        const QString name = lastPathPiece(field.path);
        QString label;
        if (const DetailsField* details = detailsFieldNamed(name)) {
            label = text(QStringLiteral("home.details.") + QLatin1String(details->suffix));
        } else {
            // The label key depends on the field id alone, so the first section that has the field
            // will do.
            for (const CVSectionConfig& config : CVSectionConfig::all()) {
                if (config.fieldIDs().contains(name)) {
                    label = text(cvFieldLabelKey(name));
                    break;
                }
            }
        }
        if (!label.isEmpty())
            rows.append(Row{Kind::fieldTitle, label, {}, 20, identifier});
        // Without a label there is no title row, so the source row opens the block and takes over
        // the title's gap of 20 and its identifier. With a label its gap is 6 and the title row
        // already carries the identifier.
        value(text(QStringLiteral("cv.import.source")), *field.original, label.isEmpty() ? 20 : 6,
              label.isEmpty() ? identifier : QString());
        value(text(QStringLiteral("cv.import.proposed")), field.proposed, 6);
    }
    return rows;
}

}  // namespace quorvane
