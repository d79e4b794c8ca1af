/*
 * Shows artworks as a grid of card widgets with selection, arrow-key movement, hover details and
 * drag reordering. A new list is compared with the held one, cards are made or deleted to match,
 * and relayout works out a frame for each id. Cards report input through callbacks that change the
 * grid's shared hover, press, selection and drag state; refreshStates then turns that state into
 * card looks and positions, and refreshOverlays places the insertion bar and the details card. The
 * grid edits no artwork itself: taps, menu choices and finished moves go out through its Actions.
 * Shadows are painted by the grid, beneath the cards.
 */
#include "ui/works/grid/WorksDesktopGrid.h"

#include "model/ArtistDetails.h"
#include "model/LocalizedStrings.h"
#include "model/TextStats.h"
#include "platform/InterfaceTime.h"
#include "store/AppStore.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PaintedPieces.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainLabel.h"
#include "ui/works/ArtworkThumbnailCache.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

namespace {

// The warning colours stay those of the light appearance in both appearances.
QColor fixedWarning(AppPalette::Role role)
{
    return AppPalette::color(role, Appearance::light);
}

// A soft shadow under a rounded rectangle: stacked translucent outlines, drawn once into a
// pixmap shared by every rectangle of the same size and look (the cards of a grid).
void paintSoftShadow(QPainter& painter, const QRectF& rect, double radius, double blur, double dy, double opacity)
{
    // The widest outline reaches blur / 2 past the rectangle and is moved by dy; one more unit
    // leaves room for smoothing. A blur of 14 with dy 7 gives ceil(7 + 7) + 1 = 15.
    const double margin = std::ceil(blur / 2 + std::abs(dy)) + 1;
    // The origin is a whole number and `local` keeps only the fraction of the position. A left
    // edge at 16.25 with margin 10 gives origin 6 and local left 10.25, so cards at different
    // places share one pixmap when size and fraction agree.
    const QPointF origin(std::floor(rect.left()) - margin, std::floor(rect.top()) - margin);
    const QRectF local = rect.translated(-origin);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The key must hold each value the drawing below depends on, the pixel ratio included; a value
    // left out would let one look be served for another.
    const QString key = QStringLiteral("quorvane.softShadow|%1,%2,%3,%4|%5|%6|%7|%8|%9")
                            .arg(local.left()).arg(local.top()).arg(local.width()).arg(local.height())
                            .arg(radius).arg(blur).arg(dy).arg(opacity).arg(ratio);
    QPixmap shadow;
    if (!QPixmapCache::find(key, &shadow)) {
        const QSizeF extent(local.right() + margin, local.bottom() + margin);
        // At least one pixel each way, since a painter cannot open a null pixmap.
        shadow = QPixmap((extent * ratio).toSize().expandedTo(QSize(1, 1)));
        shadow.setDevicePixelRatio(ratio);
        shadow.fill(Qt::transparent);
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const int steps = 6;
        // Six fills shrink towards the rectangle, so a point close to it lies under more of them
        // and comes out darker. With opacity 0.08 each fill has alpha int(255 * 0.08 / 6 * 1.6) =
        // 5; with blur 10 the outermost grows by 5 on each side.
        for (int i = steps; i >= 1; --i) {
            const double grow = blur * i / steps;
            p.setBrush(QColor(0, 0, 0, int(255 * opacity / steps * 1.6)));
            p.drawRoundedRect(local.translated(0, dy).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2),
                              radius + grow / 2, radius + grow / 2);
        }
        p.end();
        QPixmapCache::insert(key, shadow);
    }
    painter.drawPixmap(origin, shadow);
}

// The floating card with an artwork's details under the hovered card.
class HoverMetaCard : public QWidget {
public:
    explicit HoverMetaCard(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("works.hoverMetaCard"));
        // The card lies over the row below; without this it would take the hover and the clicks
        // meant for the cards there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10 + kShadow, 8 + kShadow, 10 + kShadow, 8 + kShadow);
        layout->setSpacing(2);
        m_layout = layout;
    }

    // Room on each side for the shadow, because a child widget cannot paint outside its own
    // rectangle. The shadow of blur 8 and dy 3 reaches 4 + 3 = 7, so it fits. refreshOverlays
    // takes the same amount off when it places the widget, so the visible edge lands where it is
    // wanted.
    static constexpr int kShadow = 8;

    void setArtwork(const Artwork& artwork, ArtworkLayoutMode layoutMode, UnitSystem unit)
    {
        // The title stays as row 0 even when it is empty: the first row is drawn bold, and
        // dropping it would make the medium look like a title. The other rows are left out when
        // empty.
        QStringList rows{works::trimmed(artwork.title)};
        for (const QString& row : {works::trimmed(artwork.medium), works::dimensionsText(artwork, unit).value_or(QString()),
                                   works::trimmed(artwork.year)}) {
            if (!row.isEmpty())
                rows.append(row);
        }
        // Each stored break of the description (a package keeps texts as they came) a line.
        const QString text = inLines(works::trimmed(artwork.artworkText));
        const bool withText = layoutMode == ArtworkLayoutMode::artworkText && !text.isEmpty();
        if (withText)
            rows.append(text);
        // Presses, clicks and resizes ask again with the same rows: nothing to rebuild then.
        if (rows == m_rows && artwork.id == m_artworkID)
            return;
        m_rows = rows;
        m_artworkID = artwork.id;
        // takeAt hands the item over, and deleting a layout item does not delete its widget, so
        // both are deleted here. The gap added before the description is an item with no widget,
        // for which the first delete does nothing.
        while (QLayoutItem* item = m_layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // With a description present it is the last row, so the wider gap goes right before
            // it.
            if (withText && i == rows.size() - 1)
                m_layout->addSpacing(8);
            auto* label = new PlainLabel(rows.at(i), this);
            label->setFont(kitFont(15, i == 0 ? QFont::Bold : QFont::Normal));
            setTextRole(label, i == 0 ? AppPalette::Role::textPrimary : AppPalette::Role::textSecondary);
            label->setWordWrap(false);
            // A child added to a shown widget stays hidden until shown, and the layout
            // would size the card without it.
            label->show();
            m_layout->addWidget(label);
        }
        // Lays the new rows out now, so adjustSize measures them and not the old ones; the caller
        // moves and shows the card straight afterwards.
        m_layout->activate();
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        paintSoftShadow(p, card, 10, 8, 3, 0.12);
        paintRoundedCard(p, card.adjusted(0.5, 0.5, -0.5, -0.5), AppPalette::surface(),
                         QPen(AppPalette::color(AppPalette::Role::border, 0.85), 1), 10);
    }

private:
    QVBoxLayout* m_layout;
    QStringList m_rows;
    QString m_artworkID;
};

// The accent bar at the point where a dragged card would go in. refreshOverlays makes it 4 wide,
// so the corner radius of 2 gives it fully round ends.
class InsertionBar : public QWidget {
public:
    explicit InsertionBar(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("works.dropInsertionIndicator"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintRoundedCard(p, QRectF(rect()), AppPalette::accent(), Qt::NoPen, 2);
    }
};

// What follows the pointer during a reorder drag: the dragged card's own picture, which is
// there already (a picture of its own would still be loading when the preview is grabbed).
class DragPreview : public QWidget {
public:
    // Sizes the preview once, since it is grabbed without ever being laid out or shown. `position`
    // is the card's number counted from 1 and is used only when there is no title: the third card
    // is then captioned "#3".
    DragPreview(const CoverThumbSource& thumb, const Artwork& artwork, int position) : m_thumb(thumb)
    {
        const QString title = works::trimmed(artwork.title);
        m_caption = title.isEmpty() ? QStringLiteral("#") + QString::number(position) : title;
        const double thumbWidth = 132 - 16;
        m_thumbHeight = thumbWidth / works::kA4PortraitRatio;
        // From top to bottom: 8 of padding, the picture, a gap of 7, a caption of 18 and 8 of
        // padding, with the shadow margin around it all. The width is 132 + 2 * 10 = 152.
        // paintEvent places its parts by the same numbers, so change them together.
        setFixedSize(132 + 2 * kShadow, int(std::ceil(8 + m_thumbHeight + 7 + 18 + 8)) + 2 * kShadow);
        // Keeps the corners and the shadow margin see-through in the grabbed pixmap.
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // The larger of the two shadows in paintEvent, blur 10 with dy 5, reaches 5 + 5 = 10 and just
    // fits.
    static constexpr int kShadow = 10;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card(kShadow, kShadow, 132, height() - 2 * kShadow);
        paintSoftShadow(p, card, 12, reduceMotion() ? 5 : 10, reduceMotion() ? 2 : 5, 0.22);
        paintRoundedCard(p, card, AppPalette::surface(), QPen(AppPalette::color(AppPalette::Role::accent, 0.8), 1.5),
                         12);
        const QRectF thumb(card.left() + 8, card.top() + 8, 116, m_thumbHeight);
        paintCoverThumb(p, thumb, m_thumb, ThumbContentMode::fit, AppPalette::background(), 9);
        p.setPen(AppPalette::textPrimary());
        p.setFont(kitFont(13, QFont::DemiBold));
        const QRectF caption(thumb.left(), thumb.bottom() + 7, thumb.width(), 18);
        p.drawText(caption, Qt::AlignCenter,
                   QFontMetrics(p.font()).elidedText(m_caption, Qt::ElideRight, int(caption.width())));
    }

private:
    // Borrowed from the card, which must outlive the preview; dragPreview makes and grabs the
    // preview within one call.
    const CoverThumbSource& m_thumb;
    QString m_caption;
    double m_thumbHeight = 0;
};

// A card is a selectable item of a list: its role, its selected state and a press action
// (what a click does: select, or toggle in selection mode).
class GridCardAccessible final : public QAccessibleWidget {
public:
    explicit GridCardAccessible(WorksDesktopGridCard* card) : QAccessibleWidget(card, QAccessible::ListItem) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = card()->state().isSelected;
        return s;
    }
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString& name) override
    {
        // A press from assistive technology runs the same callback as a click, without the press
        // notices before it. handleCardTap copes with that, as it clears a press only if it
        // belongs to this card.
        if (name == pressAction() && card()->onTap)
            card()->onTap();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because the constructor takes nothing but a grid card.
    WorksDesktopGridCard* card() const { return static_cast<WorksDesktopGridCard*>(widget()); }
};

// The grid is read in the order it shows its cards. Its widgets' own order follows their
// stacking and their making instead (a hovered card is raised, a moved one keeps its place).
class GridAccessible final : public QAccessibleWidget {
public:
    explicit GridAccessible(WorksDesktopGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}

    // Count, child and index are each read from a newly built items() list, so they agree with one
    // another and follow a reorder without any cache to renew.
    int childCount() const override { return int(items().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> list = items();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // An object that is not a widget casts to null, which is not in the list, so it gives -1
        // as well.
        return child ? int(items().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    // The cards in the grid's order, then what is drawn over them (the insertion bar, the
    // hover card).
    QList<QWidget*> items() const
    {
        const auto* grid = static_cast<const WorksDesktopGrid*>(widget());
        QList<QWidget*> list;
        for (const QString& id : grid->ids()) {
            if (WorksDesktopGridCard* card = grid->card(id))
                list.append(card);
        }
        // The cast drops children that are not widgets, such as the QDrag made in startDrag. Cards
        // are skipped because they are already listed above.
        for (QObject* child : grid->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && !w->isWindow() && !qobject_cast<WorksDesktopGridCard*>(w))
                list.append(w);
        }
        return list;
    }
};

// Null for other objects leaves them to the other accessibility factories. The card and the grid
// are told apart by qobject_cast, not by the class name passed in.
QAccessibleInterface* gridAccessibleFactory(const QString&, QObject* object)
{
    if (auto* card = qobject_cast<WorksDesktopGridCard*>(object))
        return new GridCardAccessible(card);
    if (auto* grid = qobject_cast<WorksDesktopGrid*>(object))
        return new GridAccessible(grid);
    return nullptr;
}

void installGridAccessibleFactory()
{
    // Both the card and the grid constructor come through here; the static initialiser runs once,
    // so the factory is registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(gridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

// --- Card

WorksDesktopGridCard::WorksDesktopGridCard(AppStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_thumb(new CoverThumbSource(store, works::kCardThumbPixels, this))
{
    installGridAccessibleFactory();
    setFocusPolicy(Qt::NoFocus);  // the grid makes one card its Tab stop
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    connect(m_thumb, &CoverThumbSource::changed, this, qOverload<>(&QWidget::update));
}

// The card keeps no artwork of its own: the thumbnail source holds the one copy, which painting,
// accessibility and the menu of hover details all read.
const Artwork& WorksDesktopGridCard::artwork() const
{
    return m_thumb->artwork();
}

// `index` counts from 1 and is the number drawn under the picture; `count` is the length of the
// list. Passing the values the card already has costs a comparison and causes no repaint, so the
// grid may call this freely.
void WorksDesktopGridCard::setArtwork(const Artwork& artwork, int index, int count, ArtworkLayoutMode layout,
                                      UnitSystem unit)
{
    const bool same = artwork == m_thumb->artwork() && index == m_index && count == m_count && layout == m_layout
        && unit == m_unit;
    if (same)
        return;
    m_index = index;
    m_count = count;
    m_layout = layout;
    m_unit = unit;
    m_complete = ArtworkValidationPolicy{}.isComplete(artwork);
    // Must come before refreshAccessibility, which reads the title back through artwork().
    m_thumb->setArtwork(artwork);
    refreshAccessibility();
    update();
}

void WorksDesktopGridCard::refreshAccessibility()
{
    const QString title = works::trimmed(artwork().title);
    setAccessibleName(title.isEmpty() ? uiText(m_store, QStringLiteral("works.section_artwork"), {QString::number(m_index)})
                                      : title);
    // The warning pill around the number is read as a word.
    QString description =
        uiText(m_store, QStringLiteral("works.grid.position"), {QString::number(m_index), QString::number(m_count)});
    if (!m_complete)
        description += QStringLiteral(", ") + uiText(m_store, QStringLiteral("works.incomplete_short"));
    setAccessibleDescription(description);
}

// Only the accessible texts are stored in translated form. The number is formatted while painting
// and the menu looks its texts up when built, so a repaint is enough for the rest.
void WorksDesktopGridCard::retranslate()
{
    refreshAccessibility();
    update();
}

void WorksDesktopGridCard::setState(const State& state)
{
    if (m_state == state)
        return;
    const bool selectionChanged = m_state.isSelected != state.isSelected;
    // Stored before the accessibility event goes out, because a listener that asks back reads the
    // selected flag from this state.
    m_state = state;
    update();
    if (selectionChanged) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void WorksDesktopGridCard::paintEvent(QPaintEvent*)
{
    ++paintCount;
    // The flag stops further repaints from queueing the same call again before the first one has
    // run. Cards that are never painted, such as those scrolled out of view, do not load a
    // picture.
    if (!m_thumb->isActive() && !m_activationQueued) {
        // Seen for the first time: load the picture, outside of painting.
        m_activationQueued = true;
        // With the card as context, the queued call is dropped if the card is deleted first.
        QMetaObject::invokeMethod(this, [this] { m_thumb->setActive(true); }, Qt::QueuedConnection);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_state.isDragging)
        p.setOpacity(0.5);
    const double w = width();
    // The picture takes the full width at the top of the card; the row with the number or the
    // selection circle follows 8 below it.
    const QRectF thumb(0, 0, w, w / works::kA4PortraitRatio);
    m_thumbFrame.paint(p, thumb, *m_thumb, ThumbContentMode::fit, AppPalette::background(), 10);
    // A hairline edge: in the dark appearance the shadow does not show, and a picture
    // narrower than the page would float on the background.
    paintRoundedCard(p, thumb.adjusted(0.5, 0.5, -0.5, -0.5), Qt::NoBrush, QPen(AppPalette::border(), 1), 10);
    // The rings are drawn after the picture so they lie on top of it. Each is inset by half its
    // pen, 0.7 for 1.4 here and 1.25 for 2.5 on the focus ring, which keeps the whole stroke
    // inside the picture's edge.
    if (m_state.isDropTarget) {
        paintRoundedCard(p, thumb.adjusted(0.7, 0.7, -0.7, -0.7), Qt::NoBrush,
                         QPen(AppPalette::color(AppPalette::Role::accent, 0.65), 1.4), 10);
    }
    if (hasFocus()) {
        paintRoundedCard(p, thumb.adjusted(1.25, 1.25, -1.25, -1.25), Qt::NoBrush, QPen(AppPalette::accent(), 2.5), 10);
    }
    const QRectF badge(0, thumb.bottom() + 8, w, works::kBadgeRowHeight);
    // In selection mode the circle takes the place of the number, and the early return also leaves
    // out the incomplete warning.
    if (m_state.isSelectionMode) {
        const QRectF circle(badge.center().x() - 9, badge.center().y() - 9, 18, 18);
        if (m_state.isSelected) {
            p.setBrush(AppPalette::accent());
            p.setPen(QPen(AppPalette::accent(), 1.8));
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(AppPalette::color(AppPalette::Role::textSecondary, 0.75), 1.8));
        }
        p.drawEllipse(circle.adjusted(0.9, 0.9, -0.9, -0.9));
        if (m_state.isSelected) {
            const QPixmap tick = tintedIcon(QStringLiteral("checkmark"), AppPalette::onAccent(), 11, devicePixelRatioF());
            p.drawPixmap(QPointF(circle.center().x() - 5.5, circle.center().y() - 5.5), tick);
        }
        return;
    }
    QFont font = kitFont(16, QFont::Bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    p.setFont(font);
    // Formatted for the interface language, so the digits follow that language and not the
    // system's.
    const QString number = QLocale(m_store.currentUILanguage()).toString(m_index);
    if (m_complete) {
        p.setPen(AppPalette::textSecondary());
        p.drawText(badge, Qt::AlignCenter, number);
        return;
    }
    const QFontMetricsF metrics(font);
    // The pill grows with the number: its advance plus 8 on either side, and the line height plus
    // 4 above and below. Half the height as radius makes the ends round.
    const QSizeF pill(metrics.horizontalAdvance(number) + 16, metrics.height() + 8);
    const QRectF pillRect(badge.center().x() - pill.width() / 2, badge.center().y() - pill.height() / 2, pill.width(),
                          pill.height());
    paintRoundedCard(p, pillRect, fixedWarning(AppPalette::Role::warningBackground),
                     QPen(fixedWarning(AppPalette::Role::warningBorder), 0.5), pill.height() / 2);
    p.setPen(fixedWarning(AppPalette::Role::warning));
    p.drawText(pillRect, Qt::AlignCenter, number);
}

// onKey answers whether it used the key. A key it refuses goes to the base class, which ignores it
// so that a parent can have it.
void WorksDesktopGridCard::keyPressEvent(QKeyEvent* event)
{
    if (onKey && onKey(*event))
        return event->accept();
    QWidget::keyPressEvent(event);
}

void WorksDesktopGridCard::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
    if (onFocused)
        onFocused();
}

void WorksDesktopGridCard::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void WorksDesktopGridCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setPointerOver(true);
}

void WorksDesktopGridCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setPointerOver(false);
}

// Called by the enter and leave events and by the grid's followPointer. m_hovering records the
// bare fact that the pointer is over the card, while the callback gets true only if there are
// details to show and no selection mode. It is called with false too, so the grid refreshes the
// lift and the shadow even for a card without details.
void WorksDesktopGridCard::setPointerOver(bool over)
{
    m_hovering = over;
    if (onHoverChanged)
        onHoverChanged(over && !m_state.isSelectionMode && works::hasHoverMetadata(artwork(), m_layout));
}

void WorksDesktopGridCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A stored position means that this press may still become a tap or a drag; it is cleared as
    // soon as either is settled.
    m_pressPos = event->position().toPoint();
    if (onPressChanged)
        onPressChanged(true);
}

void WorksDesktopGridCard::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressPos && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the callbacks, so later moves start no second drag and the release is no
        // tap. This holds even when the grid does not allow reordering. With a start distance of
        // 10, a move by (6, 4) is already enough, as the two parts are added.
        m_pressPos.reset();
        if (onPressChanged)
            onPressChanged(false);
        if (onDragStart)
            onDragStart();
    }
}

// After a drag has begun there is no press position left, so the release falls through to the base
// class and does not select.
void WorksDesktopGridCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressPos)
        return QWidget::mouseReleaseEvent(event);
    m_pressPos.reset();
    // The press ends before the tap is reported, and it ends also when the button is let go
    // outside the card, where no tap follows.
    if (onPressChanged)
        onPressChanged(false);
    if (rect().contains(event->position().toPoint()) && onTap)
        onTap();
}

// Builds the menu without showing it and returns null in selection mode, so a caller must check.
// The menu is a child of the card and deletes itself once closed. The actions have object names by
// which they can be found whatever the language.
QMenu* WorksDesktopGridCard::buildContextMenu()
{
    if (m_state.isSelectionMode)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* replace = menu->addAction(tintedIcon(QStringLiteral("photo.on.rectangle"), AppPalette::textPrimary(), 16),
                                       uiText(m_store, QStringLiteral("works.edit.menu.replace_artwork")));
    replace->setObjectName(QStringLiteral("works.card.replace"));
    connect(replace, &QAction::triggered, this, [this] {
        if (onReplaceArtwork)
            onReplaceArtwork();
    });
    QAction* remove = menu->addAction(tintedIcon(QStringLiteral("xmark"), AppPalette::danger(), 16),
                                      uiText(m_store, QStringLiteral("works.edit.menu.delete_artwork")));
    remove->setObjectName(QStringLiteral("works.card.delete"));
    connect(remove, &QAction::triggered, this, [this] {
        if (onDeleteArtwork)
            onDeleteArtwork();
    });
    return menu;
}

void WorksDesktopGridCard::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once and leaves the menu open; its delete-on-close attribute then cleans it
    // up.
    if (QMenu* menu = buildContextMenu())
        menu->popup(event->globalPos());
}

// --- Grid

WorksDesktopGrid::WorksDesktopGrid(AppStore& store, Actions actions, QWidget* parent)
    : QWidget(parent), m_store(store), m_actions(std::move(actions)), m_indicator(new InsertionBar(this)),
      m_hoverCard(new HoverMetaCard(this))
{
    setObjectName(QStringLiteral("works.grid"));
    setAcceptDrops(true);
    installGridAccessibleFactory();
    setAccessibleName(uiText(m_store, QStringLiteral("studio.summary.artworks.other")));
    m_indicator->hide();
    m_hoverCard->hide();
}

// The pointer leads into m_artworks and is good only until setArtworks replaces that list, so look
// the artwork up again instead of keeping it. An unknown id gives null.
const Artwork* WorksDesktopGrid::artworkById(const QString& id) const
{
    for (const Artwork& a : m_artworks) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

// A card belongs to one id for its whole life. The callbacks capture that id and not the artwork
// or its index, so they stay right after edits and reorders; the artwork is looked up when a
// callback runs.
WorksDesktopGridCard* WorksDesktopGrid::makeCard(const QString& id)
{
    auto* card = new WorksDesktopGridCard(m_store, this);
    card->setObjectName(QStringLiteral("works.artwork.") + id);
    card->onHoverChanged = [this, id](bool hovering) { handleCardHover(id, hovering); };
    card->onPressChanged = [this, id](bool pressed) { handleCardPress(id, pressed); };
    card->onTap = [this, id] { handleCardTap(id); };
    card->onReplaceArtwork = [this, id] {
        if (const Artwork* a = artworkById(id); a && m_actions.onReplaceArtwork)
            m_actions.onReplaceArtwork(*a);
    };
    card->onDeleteArtwork = [this, id] {
        if (const Artwork* a = artworkById(id); a && m_actions.onDeleteArtwork)
            m_actions.onDeleteArtwork(*a);
    };
    // Asked when the drag starts, so setAllowsReorder has no cards to update.
    card->onDragStart = [this, id] {
        if (m_allowsReorder)
            startDrag(id);
    };
    card->onKey = [this, id](const QKeyEvent& event) { return handleCardKey(id, event); };
    // Runs however the focus arrived. The card becomes the Tab stop, so tabbing out and back
    // returns to it, and the nearest scroll area around the grid brings it into view with one grid
    // spacing to spare above and below.
    card->onFocused = [this, id, card] {
        m_tabStop = id;
        refreshTabStop();
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(card, 0, int(works::kGridSpacing));
                break;
            }
        }
    };
    card->show();
    return card;
}

void WorksDesktopGrid::setArtworks(const QList<Artwork>& artworks, ArtworkLayoutMode layout, UnitSystem unit)
{
    const bool settingsChanged = layout != m_layout || unit != m_unit;
    // Taken before m_artworks is replaced, as the comparison needs the old list. Its orderChanged
    // flag decides whether cards are removed and frames worked out again.
    const works::ArtworkListDiff diff = works::diffArtworks(m_artworks, artworks);
    m_artworks = artworks;
    m_layout = layout;
    m_unit = unit;
    if (diff.orderChanged) {
        QStringList ids;
        QSet<QString> keep;
        for (const Artwork& a : artworks) {
            ids.append(a.id);
            keep.insert(a.id);
        }
        for (auto it = m_cards.begin(); it != m_cards.end();) {
            if (!keep.contains(it.key())) {
                // The removed card's shadow is painted on the grid around it, so deleting the
                // widget alone would leave that shadow behind until the next repaint there.
                update(it.value()->geometry().adjusted(-20, -20, 20, 20));
                m_shadows.remove(it.key());
                delete it.value();
                it = m_cards.erase(it);
            } else {
                ++it;
            }
        }
        m_ids = ids;
    }
    // Cards take their values; an unchanged card returns at once and does not repaint.
    for (int i = 0; i < m_artworks.size(); ++i) {
        const Artwork& a = m_artworks.at(i);
        WorksDesktopGridCard* card = m_cards.value(a.id);
        if (!card)
            card = m_cards.insert(a.id, makeCard(a.id)).value();
        // An order change passes the values to each card, not only to those that moved, because
        // the count is part of every card's description: a sixth artwork turns "5" into "6" for
        // the first five as well.
        if (diff.orderChanged || settingsChanged || diff.changedIDs.contains(a.id) || card->index() != i + 1)
            card->setArtwork(a, i + 1, int(m_artworks.size()), layout, unit);
    }
    // Needs the cards to exist already, and picks another Tab stop if the former one was just
    // deleted.
    refreshTabStop();
    if (diff.orderChanged) {
        relayout();
        refreshStates();
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    } else if (!diff.changedIDs.isEmpty()) {
        // Positions are unchanged, but the details card may be showing one of the edited artworks.
        refreshOverlays();
    }
}

void WorksDesktopGrid::setSelection(const std::optional<QString>& selectedArtworkID,
                                    const QSet<QString>& selectedArtworkIDs)
{
    if (selectedArtworkID == m_selectedID && selectedArtworkIDs == m_selectedIDs)
        return;
    // The owner's selection replaces whatever the grid showed on its own meanwhile: the pressed
    // card and the overrides a tap puts up are dropped. An unchanged selection returns above and
    // leaves them in place.
    m_selectedID = selectedArtworkID;
    m_selectedIDs = selectedArtworkIDs;
    m_pressed.reset();
    m_overrides.clear();
    m_reorder.dropInsertionTarget.reset();
    refreshStates();
}

void WorksDesktopGrid::setSelectionMode(bool on)
{
    if (m_selectionMode == on)
        return;
    // Turning the mode on also closes the details card, which setPointerOver does not ask for
    // while cards are being selected.
    m_selectionMode = on;
    if (on)
        m_hovered.reset();
    refreshStates();
}

void WorksDesktopGrid::setAllowsReorder(bool allows)
{
    m_allowsReorder = allows;
}

void WorksDesktopGrid::setUseInsertionIndicators(bool use)
{
    if (m_useInsertion == use)
        return;
    m_useInsertion = use;
    refreshStates();
}

void WorksDesktopGrid::retranslate()
{
    setAccessibleName(uiText(m_store, QStringLiteral("studio.summary.artworks.other")));
    for (WorksDesktopGridCard* card : std::as_const(m_cards))
        card->retranslate();
}

QSize WorksDesktopGrid::sizeHint() const
{
    // The height comes from the last relayout, for the width the grid had then; the width is only
    // a starting hint.
    return QSize(600, m_contentHeight);
}

void WorksDesktopGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
    refreshOverlays();
}

// Fills m_frames with the resting place of each card and sets the height the grid needs for its
// width. Drag shifts and the hover lift are not part of the frames; refreshStates adds them.
void WorksDesktopGrid::relayout()
{
    const double available = std::max(0.0, double(width()) - 2 * works::kGridSpacing);
    m_contentWidth = available;
    const works::GridColumns columns = works::gridColumns(available);
    m_columns = columns.count;
    const double cardW = columns.width;
    const double cardH = works::cardHeight(cardW);
    const double used = columns.count * cardW + (columns.count - 1) * works::kGridSpacing;
    // What the columns leave over is split to centre them. At a width of 700 with spacing 16, 668
    // is available; three columns of 200 use 632, so the first card starts at 16 + 18 = 34. Its
    // frame says 18, as frames leave out the padding, and the second column's frame starts at 18 +
    // 216 = 234.
    const double left = works::kGridSpacing + std::max(0.0, (available - used) / 2);
    for (int i = 0; i < m_ids.size(); ++i) {
        const int row = i / columns.count;
        const int col = i % columns.count;
        // Frames are in the grid's content space (inside the 16-point padding).
        const QRectF frame(left - works::kGridSpacing + col * (cardW + works::kGridSpacing),
                           row * (cardH + works::kGridSpacing), cardW, cardH);
        m_frames.insert(m_ids.at(i), frame);
    }
    // Rounded up so a part-filled row counts: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = m_ids.isEmpty() ? 0 : int((m_ids.size() + columns.count - 1) / columns.count);
    const int height = int(std::ceil(2 * works::kGridSpacing + rows * cardH + std::max(0, rows - 1) * works::kGridSpacing))
        + 140;
    // Setting the minimum height can resize the grid and so bring it back here. The second pass
    // finds the same height for the same width and stops.
    if (height != m_contentHeight) {
        m_contentHeight = height;
        setMinimumHeight(height);
        updateGeometry();
    }
    refreshStates();
}

// True only while the dragged card is over a different one and both are still in the list. A drag
// that has just started, over its own card, therefore dims nothing yet.
bool WorksDesktopGrid::isReorderDragActive() const
{
    const auto& d = m_reorder.draggingArtworkID;
    const auto& t = m_reorder.dropTargetArtworkID;
    return d && t && *d != *t && m_ids.contains(*d) && m_ids.contains(*t);
}

// The first rule that applies wins: a tap's override, the pressed card, the set of selected ids,
// then the single id. With A selected and B just tapped, the overrides show B selected and A not,
// although m_selectedID still names A.
bool WorksDesktopGrid::isCardSelected(const QString& id) const
{
    if (m_overrides.contains(id))
        return m_overrides.value(id);
    if (m_pressed == id)
        return true;
    if (!m_selectedIDs.isEmpty())
        return m_selectedIDs.contains(id);
    return m_selectedID == id;
}

// The one place where the shared state reaches the cards; call it after changing hover, press,
// selection or drag state. Cards whose state and place stay the same are not repainted, so calling
// it once too often costs little.
void WorksDesktopGrid::refreshStates()
{
    const bool active = isReorderDragActive();
    const bool reduce = reduceMotion();
    QRegion dirty;
    for (const QString& id : m_ids) {
        WorksDesktopGridCard* card = m_cards.value(id);
        if (!card)
            continue;
        WorksDesktopGridCard::State state;
        state.isSelected = isCardSelected(id);
        state.isSelectionMode = m_selectionMode;
        state.isDragging = active && m_reorder.draggingArtworkID == id;
        state.isDropTarget = active && m_reorder.dropTargetArtworkID == id;
        state.insertionShiftX = m_useInsertion
            ? works::insertionShift(id, m_ids, m_reorder.dropInsertionTarget, m_frames, reduce)
            : 0;
        card->setState(state);
        const QRectF frame = m_frames.value(id);
        // A hovered card rises by one pixel, except with reduced motion or in selection mode.
        const bool lifted = card->isHovering() && !reduce && !m_selectionMode;
        const QRect geometry(int(std::round(frame.left() + works::kGridSpacing + state.insertionShiftX)),
                             int(std::round(frame.top() + works::kGridSpacing - (lifted ? 1 : 0))),
                             int(std::round(frame.width())), int(std::round(frame.height())));
        if (card->geometry() != geometry)
            card->setGeometry(geometry);
        // Only the shadows that changed are painted again (and the cards over them).
        const ShadowKey key{geometry, card->isHovering(), state.isDragging};
        // When a shadow's key changes, both its old and its new surroundings are repainted. The
        // strongest shadow, blur 14 with dy 7, reaches 7 + 7 = 14, so the 20 added on each side
        // covers it.
        const auto previous = m_shadows.constFind(id);
        if (previous == m_shadows.constEnd() || !(*previous == key)) {
            if (previous != m_shadows.constEnd())
                dirty += previous->geometry.adjusted(-20, -20, 20, 20);
            dirty += geometry.adjusted(-20, -20, 20, 20);
            m_shadows.insert(id, key);
        }
    }
    refreshOverlays();
    if (!dirty.isEmpty())
        update(dirty);
}

// Places or hides the insertion bar and the details card from the current state. It reads
// m_frames, so a relayout must come first when the list or the width has changed.
void WorksDesktopGrid::refreshOverlays()
{
    // Hovered card above its neighbours, then the insertion bar, then the metadata card.
    if (m_hovered) {
        if (WorksDesktopGridCard* card = m_cards.value(*m_hovered))
            card->raise();
    }
    std::optional<works::IndicatorPlacement> placement;
    if (m_useInsertion && m_reorder.dropInsertionTarget)
        placement = works::insertionIndicatorPlacement(*m_reorder.dropInsertionTarget, m_frames);
    if (placement) {
        // The placement gives a centre in content space: the padding is added, and half the bar's
        // width of 4 and half its height are taken off to get its corner.
        m_indicator->setGeometry(int(std::round(placement->centre.x() + works::kGridSpacing - 2)),
                                 int(std::round(placement->centre.y() + works::kGridSpacing - placement->height / 2)), 4,
                                 int(std::round(placement->height)));
        m_indicator->show();
        m_indicator->raise();
    } else {
        m_indicator->hide();
    }
    const Artwork* hovered = m_hovered ? artworkById(*m_hovered) : nullptr;
    // A drag over another card hides the details, as does a hovered id that has no artwork or no
    // frame.
    if (!isReorderDragActive() && hovered && m_frames.contains(hovered->id)) {
        auto* card = static_cast<HoverMetaCard*>(m_hoverCard);
        card->setArtwork(*hovered, m_layout, m_unit);
        const QRectF frame = m_frames.value(hovered->id);
        // The horizontal place is chosen from an estimated width. The fonts passed here have to
        // match those HoverMetaCard gives its rows, bold 15 for the title and plain 15 for the
        // rest, or the estimate drifts from the real card.
        const double estimate = works::estimatedHoverMetaCardWidth(*hovered, m_layout, m_unit, kitFont(15, QFont::Bold),
                                                                   kitFont(15));
        const double x = works::hoverMetaCardX(frame, estimate, m_contentWidth, m_frames);
        // The visible card starts 8 below the frame. For a frame ending at 300 the widget goes to
        // 300 + 8 + 16 - 8 = 316, and its shadow margin of 8 puts the visible edge at 324, while
        // the card above ends at 316.
        m_hoverCard->move(int(std::round(x + works::kGridSpacing - HoverMetaCard::kShadow)),
                          int(std::round(frame.top() + frame.height() + 8 + works::kGridSpacing - HoverMetaCard::kShadow)));
        m_hoverCard->show();
        m_hoverCard->raise();
    } else {
        m_hoverCard->hide();
    }
}

void WorksDesktopGrid::paintEvent(QPaintEvent* event)
{
    // The cards' shadows, under the card widgets.
    QPainter p(this);
    const QRect exposed = event->rect();
    for (WorksDesktopGridCard* card : std::as_const(m_cards)) {
        const QRect g = card->geometry();
        // Tested with the shadow's surroundings included, or a repaint of just the gap between two
        // cards would lose the shadows that fall into it.
        if (!g.adjusted(-20, -20, 20, 20).intersects(exposed))
            continue;
        // The shadow belongs to the picture alone, so the row with the number below it is left
        // out.
        const QRectF thumb(g.left(), g.top(), g.width(), g.width() / works::kA4PortraitRatio);
        const bool hovering = card->isHovering();
        // A dragged card paints itself at half opacity, and its shadow is halved to match.
        paintSoftShadow(p, thumb, 10, hovering ? 14 : 10, hovering ? 7 : 4,
                        (hovering ? 0.12 : 0.08) * (card->state().isDragging ? 0.5 : 1.0));
    }
}

// Lets Tab stop at one card only; the arrow keys move within the grid. The present stop is kept
// while its card exists, otherwise the selected card takes over, then the first one, and an empty
// grid has none.
void WorksDesktopGrid::refreshTabStop()
{
    if (!m_tabStop || !m_cards.contains(*m_tabStop)) {
        if (m_selectedID && m_cards.contains(*m_selectedID))
            m_tabStop = m_selectedID;
        else if (!m_ids.isEmpty())
            m_tabStop = m_ids.first();
        else
            m_tabStop.reset();
    }
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->setFocusPolicy(it.key() == m_tabStop ? Qt::TabFocus : Qt::NoFocus);
}

bool WorksDesktopGrid::handleCardKey(const QString& id, const QKeyEvent& event)
{
    // Keys with Ctrl, Shift or another modifier are refused and stay free for shortcuts; the
    // keypad flag alone does not count as one.
    const int at = int(m_ids.indexOf(id));
    if (at < 0 || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    int target = at;
    switch (event.key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handleCardTap(id);
        return true;
    case Qt::Key_Left:
        target = at - 1;
        break;
    case Qt::Key_Right:
        target = at + 1;
        break;
    case Qt::Key_Up:
        // Up and Down step by the column count of the last relayout. With 7 cards in 3 columns,
        // Down on index 5 aims at 8, which does not exist, so the focus stays. Left and Right run
        // on across rows: Left from index 3 goes to 2, the end of the row above.
        target = at - m_columns;
        break;
    case Qt::Key_Down:
        target = at + m_columns;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = int(m_ids.size()) - 1;
        break;
    default:
        return false;
    }
    // At an edge the key is still used: the scroll area must not scroll instead.
    if (target >= 0 && target < m_ids.size())
        focusCard(m_ids.at(target));
    return true;
}

void WorksDesktopGrid::focusCard(const QString& id)
{
    WorksDesktopGridCard* card = m_cards.value(id);
    if (!card)
        return;
    // The card becomes the Tab stop first, which gives it a focus policy; taking the focus then
    // runs its onFocused callback, which scrolls it into view.
    m_tabStop = id;
    refreshTabStop();
    card->setFocus(Qt::OtherFocusReason);
}

void WorksDesktopGrid::moveEvent(QMoveEvent* event)
{
    // A scroll area scrolls by moving its widget, so a move of the grid is the notice of a scroll.
    QWidget::moveEvent(event);
    followPointer();
}

void WorksDesktopGrid::followPointer()
{
    // A scroll moves the cards under a still pointer, and the window system says so only at
    // the next move of the mouse: the card now under the pointer is the hovered one at once.
    // A drag keeps its own hover.
    if (!underMouse() || isReorderDragActive())
        return;
    WorksDesktopGridCard* under = nullptr;
    // Climbs from the innermost widget under the pointer until it meets a card. It ends at the
    // grid itself, which leaves null when the pointer is over a gap, and all cards then lose their
    // hover.
    for (QWidget* w = QApplication::widgetAt(QCursor::pos()); w && w != this && !under; w = w->parentWidget())
        under = qobject_cast<WorksDesktopGridCard*>(w);
    for (WorksDesktopGridCard* card : std::as_const(m_cards)) {
        if (card->isHovering() != (card == under))
            card->setPointerOver(card == under);
    }
}

void WorksDesktopGrid::handleCardHover(const QString& id, bool hovering)
{
    // A card clears the hover only if it still holds it. followPointer goes through the cards in
    // no useful order, so the new card may report before the old one, whose late false must not
    // wipe out the new hover.
    if (hovering)
        m_hovered = id;
    else if (m_hovered == id)
        m_hovered.reset();
    refreshStates();
}

void WorksDesktopGrid::handleCardPress(const QString& id, bool pressed)
{
    // The pressed card shows as selected at once, through isCardSelected, before it is known
    // whether a tap or a drag follows.
    if (pressed)
        m_pressed = id;
    else if (m_pressed == id)
        m_pressed.reset();
    refreshStates();
}

void WorksDesktopGrid::handleCardTap(const QString& id)
{
    if (m_pressed == id)
        m_pressed.reset();
    m_tabStop = id;
    refreshTabStop();
    // Each tap takes a new number. A timer from an earlier tap finds that its number is no longer
    // the latest and does nothing, so it cannot cut short what a later tap has put up.
    const qint64 token = ++m_overrideToken;
    if (m_selectionMode) {
        // Shows the opposite of what the owner's set says now, as a toggle will: an id not in the
        // set appears selected until setSelection brings the answer or the time runs out.
        m_overrides.insert(id, !m_selectedIDs.contains(id));
        interfaceTime::singleShot(works::kSelectionOverrideMs, this, [this, token, id] {
            if (token != m_overrideToken)
                return;
            m_overrides.remove(id);
            refreshStates();
        });
    } else {
        // Two overrides make one change: the card selected so far goes off as the tapped one comes
        // on, so they are never both shown as selected.
        if (m_selectedID && *m_selectedID != id)
            m_overrides.insert(*m_selectedID, false);
        m_overrides.insert(id, true);
        interfaceTime::singleShot(works::kSelectionOverrideMs, this, [this, token] {
            if (token != m_overrideToken)
                return;
            m_overrides.clear();
            refreshStates();
        });
    }
    refreshStates();
    // Reported last, after the cards have their new look, so the tap is answered on screen even if
    // the handler takes a while. The handler may call setSelection, which clears the overrides.
    if (const Artwork* a = artworkById(id); a && m_actions.onSelectArtwork)
        m_actions.onSelectArtwork(*a);
}

// --- Reordering

QMimeData* WorksDesktopGrid::beginReorderDrag(const QString& id)
{
    // Remembered as the drag's identity: acceptsReorderPayload takes only a payload that carries
    // this id. The returned data has no parent, so the caller owns it until it passes it on;
    // startDrag gives it to the QDrag.
    m_reorder.draggingArtworkID = id;
    m_hovered.reset();
    auto* mime = new QMimeData;
    mime->setText(id);
    mime->setData(QString::fromLatin1(works::kArtworkIdMimeType), id.toUtf8());
    refreshStates();
    return mime;
}

void WorksDesktopGrid::endReorderDrag()
{
    // However the drag ended (outside every card too), nothing of it stays armed.
    m_reorder = works::ReorderState{};
    m_dragOverCard.reset();
    refreshStates();
}

void WorksDesktopGrid::startDrag(const QString& id)
{
    if (!m_cards.contains(id))
        return;
    auto* drag = new QDrag(this);
    drag->setPixmap(dragPreview(id));
    drag->setHotSpot(QPoint(drag->pixmap().width() / 2, 40));
    drag->setMimeData(beginReorderDrag(id));
    // exec runs an event loop of its own until the drag ends, and the grid may be deleted
    // meanwhile. The guarded pointer is then null and no member is touched.
    QPointer<WorksDesktopGrid> self(this);
    drag->exec(Qt::MoveAction);
    if (self)
        endReorderDrag();
}

QPixmap WorksDesktopGrid::dragPreview(const QString& id)
{
    WorksDesktopGridCard* card = m_cards.value(id);
    if (!card)
        return {};
    // Lives only for this call, which is what lets it borrow the card's thumbnail source. An id
    // without a card gives an empty pixmap instead.
    DragPreview preview(card->thumb(), card->artwork(), card->index());
    return preview.grab();
}

// Takes only the drag this grid started itself: reordering must be allowed, a drag must be under
// way, and the id in the payload must be the one being dragged. Files, plain text and cards from
// another grid fail one of these tests.
bool WorksDesktopGrid::acceptsReorderPayload(const QMimeData* mime) const
{
    const QString format = QString::fromLatin1(works::kArtworkIdMimeType);
    if (!m_allowsReorder || !mime || !mime->hasFormat(format) || !m_reorder.draggingArtworkID)
        return false;
    return QString::fromUtf8(mime->data(format)) == *m_reorder.draggingArtworkID;
}

std::optional<QString> WorksDesktopGrid::cardAt(const QPointF& pos) const
{
    // Looks in the resting frames and not at the widgets, which may be shifted to open a gap.
    // Otherwise a card that moves aside would slip from under the pointer and the target would
    // flip back and forth. A point between cards gives no id.
    const QPointF content = pos - QPointF(works::kGridSpacing, works::kGridSpacing);
    for (const QString& id : m_ids) {
        if (m_frames.value(id).contains(content))
            return id;
    }
    return std::nullopt;
}

std::optional<double> WorksDesktopGrid::targetWidth(const QString& id) const
{
    if (!m_frames.contains(id))
        return std::nullopt;
    return m_frames.value(id).width();
}

works::ReorderDropLogic WorksDesktopGrid::dropLogic()
{
    // Made anew for each event with the current ids and insertion setting; the card last hovered
    // by the drag is remembered in m_dragOverCard.
    return works::ReorderDropLogic(m_reorder, m_ids, m_useInsertion);
}

void WorksDesktopGrid::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsReorderPayload(event->mimeData()))
        return event->ignore();
    // Handles the card under the pointer right away, without waiting for the first move. Its
    // verdict on the event is overruled below.
    dragMoveEvent(event);
    // Taken wherever it comes in, over the dragged card itself too: the drag may still end on
    // another card, and Qt sends no moves to a widget that ignored the enter.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void WorksDesktopGrid::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsReorderPayload(event->mimeData()))
        return event->ignore();
    const std::optional<QString> over = cardAt(event->position());
    works::ReorderDropLogic logic = dropLogic();
    // Runs only when the drag crosses from one card to another or into a gap, and the old card is
    // left before the new one is entered. The position passed on is measured inside the card: a
    // pointer at x 300 over a frame at 234 gives 300 - 234 - 16 = 50.
    if (over != m_dragOverCard) {
        if (m_dragOverCard)
            logic.exited(*m_dragOverCard);
        m_dragOverCard = over;
        if (over) {
            const QPointF local = event->position() - m_frames.value(*over).topLeft()
                - QPointF(works::kGridSpacing, works::kGridSpacing);
            logic.entered(*over, targetWidth(*over), local.x());
        }
    }
    bool movable = false;
    if (over) {
        const QPointF local = event->position() - m_frames.value(*over).topLeft()
            - QPointF(works::kGridSpacing, works::kGridSpacing);
        movable = logic.updated(*over, targetWidth(*over), local.x());
    }
    refreshStates();
    event->setDropAction(Qt::MoveAction);
    // Ignoring a move refuses a drop at this spot only; the next moves still arrive.
    if (movable)
        event->accept();
    else
        event->ignore();
}

void WorksDesktopGrid::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Leaving the grid does not end the drag, which may come back in; startDrag clears the rest
    // once exec returns.
    if (m_dragOverCard) {
        dropLogic().exited(*m_dragOverCard);
        m_dragOverCard.reset();
        refreshStates();
    }
    event->accept();
}

void WorksDesktopGrid::dropEvent(QDropEvent* event)
{
    if (!acceptsReorderPayload(event->mimeData()))
        return event->ignore();
    const std::optional<QString> over = cardAt(event->position());
    m_dragOverCard.reset();
    // A drop in a gap or in the padding moves nothing and clears the whole drag state.
    if (!over) {
        m_reorder = works::ReorderState{};
        refreshStates();
        return event->ignore();
    }
    const auto move = dropLogic().perform(*over);
    refreshStates();
    if (!move)
        return event->ignore();
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Called last, with one source index and the destination. The grid leaves m_ids as they are;
    // the new order shows once setArtworks is called with it.
    if (m_actions.onMove)
        m_actions.onMove({move->from}, move->destination);
}

}  // namespace quorvane
