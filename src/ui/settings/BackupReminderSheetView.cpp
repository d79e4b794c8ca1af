/*
 * Builds the sheet that reminds the user to back up, and carries it to one of two ends. Close,
 * Escape and Not now all go through notNow, which tells the backup service before the sheet is
 * dismissed. Export hands over to ProjectPackageExporter, whose callbacks drive the spinner in the
 * button and finally decide whether the sheet closes or stays. The texts follow the store's
 * language and reminder level and are refilled on a change of either, while
 * m_showProjectDataExporter keeps a second export from starting during the first.
 */
#include "ui/settings/BackupReminderSheetView.h"

#include "store/AppStore.h"
#include "store/BackupReminders.h"
#include "ui/kit/ControlPieces.h"
#include "ui/kit/Kit.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/PressFeedback.h"
#include "ui/settings/ProjectPackageExporter.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SettingsTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorvane {

// The two buttons of the row: subheadline semibold, padded 14 by 8, radius 10; the kit's
// spinner before the title while the package is written.
class ReminderButton : public QAbstractButton {
public:
    ReminderButton(bool prominent, QWidget* parent)
        : QAbstractButton(parent), m_prominent(prominent), m_spinner(new Spinner(kSpinnerSize, AppPalette::Role::accent, this))
    {
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        applyClickCursor(this);
        applyPressBounce(this);
        // Clicks that land on the spinner must reach the button beneath it.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A hidden spinner is the button's only record of not being busy; sizeHint and paintEvent
        // both read it through isHidden.
        m_spinner->hide();
    }
    QSize sizeHint() const override
    {
        // 28 is 14 of padding on each side and 16 is 8 above and below. A title 100 wide asks for
        // 128 when idle and 147 when busy, since the spinner adds 13 + 6.
        const QFontMetrics fm(kitFont(15, QFont::DemiBold));
        return {fm.horizontalAdvance(text()) + 28 + spinnerPlace(), fm.height() + 16};
    }
    void setBusy(bool busy)
    {
        m_spinner->setVisible(busy);
        // Drops the fraction of an earlier export, so a new run does not start with the old
        // progress.
        m_spinner->setProgress(std::nullopt);
        // The policy is Fixed and the hint has just changed by the spinner's place, so the layout
        // has to ask for it again.
        updateGeometry();
        update();
    }
    void setProgress(double fraction) { m_spinner->setProgress(fraction); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half a pixel in from the edge, so that the 1 wide border is not cut off by the widget's
        // bounds.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (m_prominent) {
            p.fillPath(path, AppPalette::accent());
        } else {
            p.strokePath(path, QPen(AppPalette::cardBorder(), 1));
        }
        p.setFont(kitFont(15, QFont::DemiBold));
        const QColor ink = m_prominent ? AppPalette::onAccent() : AppPalette::textPrimary();
        p.setPen(ink);
        // The title keeps its place; the spinner comes in before it.
        const QRect title = rect().adjusted(spinnerPlace(), 0, 0, 0);
        p.drawText(title, Qt::AlignCenter, text());
        // isHidden, unlike isVisible, does not depend on the parents being on screen, so it
        // answers for the busy state alone.
        if (!m_spinner->isHidden()) {
            m_spinner->setColor(ink);
            // Half the text's width back from the title's centre, then back by the spinner's
            // place. At 147 wide with a 100 wide title the rectangle starts at 19 and centres at
            // 82, so x is 82 - 50 - 19 = 13 and the spinner ends 6 before the text.
            const qreal x = title.center().x() - QFontMetricsF(p.font()).horizontalAdvance(text()) / 2 - spinnerPlace();
            m_spinner->move(qRound(x), (height() - kSpinnerSize) / 2);
        }
    }

private:
    static constexpr int kSpinnerSize = 13;
    // While busy: the spinner and the gap after it.
    int spinnerPlace() const { return m_spinner->isHidden() ? 0 : kSpinnerSize + 6; }

    bool m_prominent;
    Spinner* m_spinner;
};

namespace {

QLabel* textLabel(QWidget* parent, const char* name, int size, QFont::Weight weight, AppPalette::Role role)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(kitFont(size, weight));
    label->setWordWrap(true);
    setTextRole(label, role);
    return label;
}

}  // namespace

BackupReminderSheetView::BackupReminderSheetView(AppStore& store, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_store(store), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("sheet.backupReminder"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(52);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 8, 20, 8);
    barRow->addStretch(1);
    m_close = new AccentTextButton(bar);
    m_close->setObjectName(QStringLiteral("backupReminder.close"));
    barRow->addWidget(m_close);
    outer->addWidget(bar);
    connect(m_close, &QAbstractButton::clicked, this, &BackupReminderSheetView::notNow);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works wherever the focus sits inside the sheet, and leaves other widgets of the
    // window alone.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &BackupReminderSheetView::notNow);

    outer->addStretch(1);
    // The content column: at most 900 wide plus its padding, at the leading edge.
    auto* band = new QHBoxLayout;
    band->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    // 48 is the column's left and right margins of 24, which leaves 900 for the texts.
    content->setMaximumWidth(900 + 48);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(16);
    m_title = textLabel(content, "backupReminder.title", 28, QFont::DemiBold, AppPalette::Role::textPrimary);
    m_message = textLabel(content, "backupReminder.message", 20, QFont::DemiBold, AppPalette::Role::textPrimary);
    m_subtext = textLabel(content, "backupReminder.subtext", 15, QFont::Normal, AppPalette::Role::textSecondary);
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addWidget(m_subtext);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* notNowButton = new ReminderButton(false, content);
    notNowButton->setObjectName(QStringLiteral("backupReminder.notNow"));
    m_export = new ReminderButton(true, content);
    m_export->setObjectName(QStringLiteral("backupReminder.export"));
    m_notNow = notNowButton;
    auto* exportButton = m_export;
    buttons->addWidget(notNowButton);
    buttons->addWidget(exportButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The content takes all the width until its maximum; only then does the stretch after it, with
    // factor 0, receive the rest.
    band->addWidget(content, 1);
    band->addStretch(0);
    outer->addLayout(band);
    outer->addStretch(1);
    connect(notNowButton, &QAbstractButton::clicked, this, &BackupReminderSheetView::notNow);
    connect(exportButton, &QAbstractButton::clicked, this, &BackupReminderSheetView::exportProject);

    connect(&m_store, &AppStore::uiLanguageChanged, this, &BackupReminderSheetView::retranslate);
    connect(&m_store, &AppStore::activeBackupReminderLevelChanged, this, &BackupReminderSheetView::retranslate);
    connect(&AppPalette::instance(), &AppPalette::appearanceChanged, this, [this] { update(); });
    // The labels and buttons have no text until this first call.
    retranslate();
}

void BackupReminderSheetView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), AppPalette::background());
}

void BackupReminderSheetView::retranslate()
{
    const auto t = [this](const QString& key) { return uiText(m_store, key); };
    // The store may hold no level while the sheet exists; the soft texts serve then, as they do
    // for a level not handled below.
    const BackupReminderLevel level = m_store.activeBackupReminderLevel().value_or(BackupReminderLevel::soft);
    QString message = QStringLiteral("backup.reminder.soft.message");
    QString cta = QStringLiteral("backup.reminder.soft.cta_export");
    if (level == BackupReminderLevel::strong) {
        message = QStringLiteral("backup.reminder.strong.message");
        cta = QStringLiteral("backup.reminder.strong.cta_export");
    } else if (level == BackupReminderLevel::largeEdit) {
        message = QStringLiteral("backup.reminder.large_edit.message");
        cta = QStringLiteral("backup.reminder.large_edit.cta_export");
    }
    m_title->setText(t(QStringLiteral("backup.reminder.title")));
    m_message->setText(t(message));
    m_subtext->setText(t(QStringLiteral("backup.reminder.strong.subtext")));
    // The text is set at each level but shown only at the strong one; a hidden label takes no room
    // in the column.
    m_subtext->setVisible(level == BackupReminderLevel::strong);
    auto* exportButton = m_export;
    // The member is a plain QWidget, but the constructor stores a ReminderButton in it, which
    // makes the cast valid.
    auto* notNowButton = static_cast<QAbstractButton*>(m_notNow);
    exportButton->setText(t(cta));
    exportButton->setAccessibleName(exportButton->text());
    notNowButton->setText(t(QStringLiteral("backup.reminder.strong.cta_not_now")));
    notNowButton->setAccessibleName(notNowButton->text());
    m_close->setText(t(QStringLiteral("common.close")));
    m_close->setAccessibleName(m_close->text());
    // The buttons are sized by their titles, which may be longer or shorter in the new language.
    for (QWidget* w : {static_cast<QWidget*>(m_export), m_notNow, static_cast<QWidget*>(m_close)})
        w->updateGeometry();
}

void BackupReminderSheetView::dismiss()
{
    // The flag is cleared before anyone is told, so the receiver already finds the store without
    // an open sheet. The callback replaces the signal; the two are not both used.
    m_store.setShowBackupReminderSheet(false);
    if (m_callbacks.dismiss)
        m_callbacks.dismiss();
    else
        Q_EMIT dismissRequested();
}

void BackupReminderSheetView::notNow()
{
    m_store.backups().dismissBackupReminder();
    dismiss();
}

void BackupReminderSheetView::exportProject()
{
    if (m_showProjectDataExporter)
        return;
    m_projectDataFilename = defaultProjectDataFilename(m_store);
    // Raised before the exporter is called, so that a click arriving meanwhile stops at the check
    // above.
    m_showProjectDataExporter = true;
    // The callbacks may come after the sheet is gone; the pointer is then null and they do
    // nothing.
    QPointer<BackupReminderSheetView> self(this);
    const bool shown = ProjectPackageExporter::exportCurrentProject(
        m_store, this,
        [self](double fraction) {
            if (self)
                self->m_export->setProgress(fraction);
        },
        [self](PackageExportResult result) {
            if (self)
                self->exportCompleted(result);
        });
    // The spinner turns only if the exporter came up. Otherwise the flag is lowered again, or the
    // button would stay dead.
    if (shown)
        m_export->setBusy(true);
    else
        m_showProjectDataExporter = false;
}

void BackupReminderSheetView::exportCompleted(PackageExportResult result)
{
    // The state is reset for each result, so that after a failure Export can be pressed again at
    // once.
    m_showProjectDataExporter = false;
    m_export->setBusy(false);
    // A file that could not be written leaves the sheet up, with the error toast, so the
    // user can try another place.
    if (result == PackageExportResult::failed)
        return;
    // Any result but a failure ends here. This is dismiss and not notNow, so an export does not
    // also snooze the reminder.
    dismiss();
}

}  // namespace quorvane
