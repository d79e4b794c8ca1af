/*
 * Draws the plain frame around the tab content from labels and two kinds of hand-painted button
 * that share one icon tinting helper. A click on a sidebar row first settles which row is checked
 * and then leaves as a signal; the toolbar button's click leaves as a signal too, so their owner
 * decides what follows. Colours are pushed in from outside, and so is the language of the toolbar
 * and the empty page. The sidebar instead takes its language and project texts from the store, and
 * reads them again on each project change.
 */
#include "app/WorkspaceChrome.h"

#include "model/LocalizedStrings.h"
#include "store/AppStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QFocusEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Sizes in pixels, not points, to match layouts that are measured in pixels too. A fraction is cut
// off, not rounded: 14.6 would give 14.
QFont sizedFont(const QFont& base, qreal pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(int(pixels));
    f.setWeight(weight);
    return f;
}

// Changes a copy of the label's own palette, so its other colour roles stay as they are.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

struct RowSpec {
    TabKey tab;
    const char* title;
    const char* symbol;
};

// The order here is the order on screen. WorkspaceSidebar creates one row widget per entry and
// later pairs the two by index, so its row list must keep this length and order. The settings tab
// has no entry.
const QList<RowSpec>& rowSpecs()
{
    static const QList<RowSpec> specs = {
        {TabKey::studio, "tab.studio", "rectangle.stack"},
        {TabKey::cv, "tab.cv", "doc.text"},
        {TabKey::bio, "tab.bio", "person.text.rectangle"},
        {TabKey::statement, "tab.statement", "quote.bubble"},
        {TabKey::works, "tab.works", "photo.on.rectangle"},
    };
    return specs;
}

// Whether the last press was a key rather than a mouse button. Qt hands the focus on "by
// Tab" also when it hides the widget that had it; only a real Tab may draw a keyboard ring.
class LastInput : public QObject {
public:
    // The first call installs the filter, so presses before it go unseen and the answer starts as
    // false. It needs a running application object, which also becomes the tracker's parent.
    static bool wasKey()
    {
        static LastInput* tracker = [] {
            auto* t = new LastInput(qApp);
            qApp->installEventFilter(t);
            return t;
        }();
        return tracker->m_key;
    }

protected:
    // A filter on the application sees a press before the target widget does, so the flag is
    // already up to date when that press moves the focus.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            m_key = true;
        else if (event->type() == QEvent::MouseButtonPress)
            m_key = false;
        // Returning false lets the event go on to its widget; true would swallow the application's
        // input.
        return false;
    }

private:
    using QObject::QObject;
    bool m_key = false;
};

}  // namespace

QPixmap tintedSymbol(const QString& symbol, const QColor& color, int size, qreal dpr)
{
    const QIcon icon(QStringLiteral(":/icons/%1.svg").arg(symbol));
    // The pixmap is rendered for the screen's ratio: size 18 at a ratio of 2 asks for 36 by 36
    // device pixels, which keeps the symbol sharp.
    QPixmap pm = icon.pixmap(QSize(size, size), dpr);
    // A painter cannot work on a null pixmap; the callers here then simply draw nothing.
    if (pm.isNull())
        return pm;
    QPainter p(&pm);
    // SourceIn keeps the alpha of the symbol and replaces its colour, so only the shape is filled.
    // The rectangle is in device pixels while the painter counts logical ones, so at a ratio of 2
    // it overshoots and is clipped, still covering the whole symbol.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pm.rect(), color);
    return pm;
}

// --- SidebarRow

SidebarRow::SidebarRow(QString symbol, int indent, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_indent(indent)
{
    setCheckable(true);
    // Rows do not uncheck each other; WorkspaceSidebar::setSelectedTab sets the state of each one.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setFont(sizedFont(font(), 14));
    // A click does not take the focus, so it stays where the user was working.
    setFocusPolicy(Qt::TabFocus);
    LastInput::wasKey();  // starts following the input before the first Tab
}

void SidebarRow::setColors(const WorkspaceColors& colors)
{
    m_colors = colors;
    update();
}

void SidebarRow::setChevron(std::optional<bool> expanded)
{
    m_chevron = expanded;
    update();
}

void SidebarRow::setSecondaryTitle(bool secondary)
{
    m_secondaryTitle = secondary;
    update();
}

QSize SidebarRow::sizeHint() const
{
    return QSize(190, 34);
}

// The flag is not cleared when the focus leaves: showsFocusRing() also asks for the focus itself,
// and the next arrival sets the flag afresh.
void SidebarRow::focusInEvent(QFocusEvent* event)
{
    // The ring marks where the keyboard is; a click or the window opening draws none.
    m_keyboardFocus = (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
                      && LastInput::wasKey();
    QAbstractButton::focusInEvent(event);
}

void SidebarRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight is inset from the row. At the hinted 190 by 34 it runs from x 10 to 180 and is
    // 32 high, which leaves a gap of 2 between neighbouring rows.
    const QRectF box = QRectF(rect()).adjusted(10, 1, -10, -1);
    if (isChecked() || m_hovered || isDown()) {
        // Hover and press use the selection colour at 55 percent of its own alpha, so a theme
        // alpha of 0.2 becomes 0.11 and the checked row stays the strongest.
        QColor fill = m_colors.selection;
        if (!isChecked())
            fill.setAlphaF(fill.alphaF() * 0.55);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 8, 8);
    }
    if (showsFocusRing()) {
        p.setPen(QPen(m_colors.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        // Moved in by half the pen width of 1.5, so the stroke lies wholly inside the box.
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
    // Traced for a 190 wide row without indent: the symbol starts at 20, the text at 48, and the
    // right limit is 172, which leaves 124 for the title, or 106 beside a chevron.
    const qreal left = box.left() + 10 + m_indent;
    const QColor iconColor = isChecked() ? m_colors.accent : m_colors.textSecondary;
    p.drawPixmap(QPointF(left, (height() - 18) / 2.0), tintedSymbol(m_symbol, iconColor, 18, devicePixelRatioF()));
    qreal right = box.right() - 8;
    if (m_chevron) {
        const QPixmap chevron = tintedSymbol(QStringLiteral("chevron.right"), m_colors.textSecondary, 11,
                                             devicePixelRatioF());
        p.save();
        // The origin moves to the chevron's centre, so the quarter turn for an expanded group
        // happens in place and the arrow points down.
        p.translate(right - 5.5, height() / 2.0);
        if (*m_chevron)
            p.rotate(90);
        p.drawPixmap(QPointF(-5.5, -5.5), chevron);
        p.restore();
        // Takes away the chevron's 11 pixels and a gap of 7, so the title is cut before it reaches
        // the arrow.
        right -= 18;
    }
    QFont f = font();
    f.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
    // Must come before the text is measured: the heavier weight of a checked row is wider, and its
    // title may be shortened earlier.
    p.setFont(f);
    p.setPen(m_secondaryTitle ? m_colors.textSecondary : m_colors.textPrimary);
    const QRectF textRect(left + 28, 0, right - left - 28, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
}

// --- WorkspaceSidebar

WorkspaceSidebar::WorkspaceSidebar(AppStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(16, 18, 16, 12);
    header->setSpacing(3);
    m_appTitle = new QLabel(this);
    m_appTitle->setObjectName(QStringLiteral("sidebar.appTitle"));
    m_appTitle->setFont(sizedFont(font(), 16, QFont::DemiBold));
    m_kind = new QLabel(this);
    m_kind->setObjectName(QStringLiteral("sidebar.projectKind"));
    m_kind->setFont(sizedFont(font(), 13, QFont::DemiBold));
    m_projectTitle = new QLabel(this);
    m_projectTitle->setObjectName(QStringLiteral("sidebar.projectName"));
    m_projectTitle->setFont(sizedFont(font(), 14));
    for (QLabel* l : {m_appTitle, m_kind, m_projectTitle}) {
        // Plain text keeps a project title that contains markup from being rendered as rich text.
        l->setTextFormat(Qt::PlainText);
        header->addWidget(l);
    }
    column->addLayout(header);
    column->addSpacing(4);

    for (const RowSpec& spec : rowSpecs()) {
        auto* row = new SidebarRow(QString::fromLatin1(spec.symbol), 0, this);
        row->setObjectName(QStringLiteral("sidebar.") + toRaw(spec.tab));
        const TabKey tab = spec.tab;
        // A checkable button has already toggled when it emits clicked. A click on the current row
        // has just unchecked it, and a click on another leaves two rows checked, so the whole set
        // is put right before the signal goes out.
        connect(row, &QAbstractButton::clicked, this, [this, tab] {
            setSelectedTab(tab);  // the click must not leave the row unchecked
            Q_EMIT tabChosen(tab);
        });
        column->addWidget(row);
        m_rows.append(row);
    }
    column->addStretch(1);

    connect(&m_store, &AppStore::projectChanged, this, &WorkspaceSidebar::retitle);
    // Fills in the first texts; the labels and rows must exist by now.
    retitle();
}

// A tab without a row, such as settings, leaves all rows unchecked.
void WorkspaceSidebar::setSelectedTab(TabKey tab)
{
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setChecked(rowSpecs()[i].tab == tab);
}

void WorkspaceSidebar::setColors(const WorkspaceColors& colors)
{
    for (SidebarRow* row : m_rows)
        row->setColors(colors);
    setTextColor(m_appTitle, colors.textPrimary);
    setTextColor(m_kind, colors.textSecondary);
    setTextColor(m_projectTitle, colors.textPrimary);
}

void WorkspaceSidebar::retitle()
{
    const QString language = m_store.currentUILanguage();
    m_appTitle->setText(localizedString(QStringLiteral("app.name"), language));
    const QString kind = localizedString(m_store.project().kind == ProjectKind::catalogue
                                             ? QStringLiteral("inspector.project.type.catalogue")
                                             : QStringLiteral("inspector.project.type.portfolio"),
                                         language);
    m_kind->setText(kind);
    m_kind->setAccessibleName(localizedString(QStringLiteral("sidebar.project.type_label"), language)
                              + QStringLiteral(": ") + kind);
    // A title of nothing but spaces counts as empty and gets the stock text.
    QString title = m_store.project().projectTitle.trimmed();
    if (title.isEmpty())
        title = localizedString(QStringLiteral("inspector.project.type.portfolio"), language);
    // Cut to the fixed sidebar width less the header's side margins of 16 each, so it does not
    // depend on the layout having run. The accessible name below keeps the full title.
    m_projectTitle->setText(
        m_projectTitle->fontMetrics().elidedText(title, Qt::ElideRight, ShellGeometry::sidebarWidth - 32));
    m_projectTitle->setAccessibleName(localizedString(QStringLiteral("inspector.project.portfolio_title"), language)
                                      + QStringLiteral(": ") + title);
    // The section names stand as they are in every interface language.
    for (int i = 0; i < m_rows.size(); ++i) {
        const QString name = localizedString(QString::fromLatin1(rowSpecs()[i].title), QStringLiteral("en"));
        m_rows[i]->setText(name);
        m_rows[i]->setAccessibleName(name);
    }
}

// --- WorkspaceToolbarStrip

class SymbolButton : public QAbstractButton {
public:
    SymbolButton(QString symbol, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    // Plain fields without a repaint of their own: whoever sets them must call update()
    // afterwards, as WorkspaceToolbarStrip::setColors does.
    QColor tint;
    QColor hover;
    QSize sizeHint() const override { return QSize(36, 32); }

protected:
    void enterEvent(QEnterEvent* e) override
    {
        m_hovered = true;
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The hover fill doubles as the focus mark. As a click takes no focus, the fill does not
        // linger after the pointer leaves.
        if (m_hovered || isDown() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        const QPixmap pm = tintedSymbol(m_symbol, tint, 20, devicePixelRatioF());
        // Centred: in a 36 by 32 button the 20 pixel symbol lands at 8, 6.
        p.drawPixmap(QPoint((width() - 20) / 2, (height() - 20) / 2), pm);
    }

private:
    QString m_symbol;
    bool m_hovered = false;
};

WorkspaceToolbarStrip::WorkspaceToolbarStrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("toolbar.project"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 16, 12);
    // The stretch pushes the toggle to the right edge.
    row->addStretch(1);
    m_inspectorToggle = new SymbolButton(QStringLiteral("sidebar.right"), this);
    m_inspectorToggle->setObjectName(QStringLiteral("toolbar.inspectorToggle"));
    // The strip keeps no inspector state; the texts change only through setInspectorPresented.
    connect(m_inspectorToggle, &QAbstractButton::clicked, this, &WorkspaceToolbarStrip::inspectorToggleClicked);
    row->addWidget(m_inspectorToggle);
}

// The text names what a click will do, not the present state: a visible inspector gives the "hide"
// title.
void WorkspaceToolbarStrip::setInspectorPresented(bool presented, const QString& language)
{
    const QString title = localizedString(
        presented ? QStringLiteral("desktop.inspector.hide") : QStringLiteral("desktop.inspector.show"), language);
    m_inspectorToggle->setToolTip(title);
    m_inspectorToggle->setAccessibleName(title);
}

void WorkspaceToolbarStrip::setColors(const WorkspaceColors& colors)
{
    m_inspectorToggle->tint = colors.textSecondary;
    m_inspectorToggle->hover = colors.selection;
    m_inspectorToggle->update();
}

// --- EmptyTabPage

EmptyTabPage::EmptyTabPage(QString titleKey, QWidget* parent)
    : QWidget(parent)
    , m_titleKey(std::move(titleKey))
{
    // Both labels stay empty until the first retitle().
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("screen.emptyTitle"));
    m_title->setFont(sizedFont(font(), 28, QFont::DemiBold));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("screen.emptyMessage"));
    m_message->setFont(sizedFont(font(), 15));
    m_message->setWordWrap(true);
    for (QLabel* l : {m_title, m_message}) {
        l->setTextFormat(Qt::PlainText);
        column->addWidget(l);
    }
    column->addStretch(1);
}

void EmptyTabPage::retitle(const QString& language)
{
    // Without a key the title is hidden, so the message moves up to the top.
    m_title->setVisible(!m_titleKey.isEmpty());
    if (!m_titleKey.isEmpty())
        m_title->setText(localizedString(m_titleKey, language));
    m_message->setText(localizedString(QStringLiteral("desktop.screen.placeholder"), language));
}

void EmptyTabPage::setColors(const WorkspaceColors& colors)
{
    setTextColor(m_title, colors.textPrimary);
    setTextColor(m_message, colors.textSecondary);
}

}  // namespace quorvane
