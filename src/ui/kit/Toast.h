#pragma once

// The store's one message (AppStore::errorToast) as a banner at the top centre of a
// screen. The banner goes when the host clears the message: close button, Escape, or
// its action; nothing removes it by time.

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quorvane {

class AppStore;
class IconButton;
enum class ToastStyle;   // store/StoreTypes.h
enum class ToastAction;
struct ToastMessage;

class AppToastBanner : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString title;
        QString message;
        ToastStyle style{};  // info
        bool isTappable = false;
        QString actionAccessibilityLabel;
        QString closeAccessibilityLabel;
    };

    explicit AppToastBanner(QWidget* parent = nullptr);

    void setContent(const Content& content);
    const Content& content() const { return m_content; }
    // What assistive technologies hear: the title, ". ", the message.
    QString announcement() const;
    // Posts the announcement (an Alert event on the banner) and emits `announced`.
    void announce();

    // Room around the card for its shadow; the card is the widget's rectangle less this.
    static constexpr int kShadowMargin = 8;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void tapped();
    void dismissed();
    void announced(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor inkColor() const;

    Content m_content;
    QLabel* m_icon;
    QWidget* m_textGroup;
    QLabel* m_title;
    QLabel* m_message;
    IconButton* m_action;
    IconButton* m_close;
};

// Lays the store's message over the top of `host` while there is one. `onAction`, when
// given, receives the action of a message that has one (after the message is cleared,
// so the handler may post its own).
class AppToastHost : public QObject {
    Q_OBJECT

public:
    static AppToastHost* attach(QWidget* host, AppStore& store,
                                std::function<void(ToastAction)> onAction = {});

    AppToastBanner* banner() const { return m_banner; }
    // A bar at the top of the host that the banner lies below while the bar shows (the
    // window's toolbar), so that its buttons take their clicks under a message.
    void keepBelow(QWidget* bar);
    // The localized default title of a style ("toast.info_title", ...).
    static QString defaultTitle(const AppStore& store, ToastStyle style);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppToastHost(QWidget* host, AppStore& store, std::function<void(ToastAction)> onAction);
    void sync();
    // The banner's texts for `message`, in the language of the moment.
    void fill(const ToastMessage& message);
    void place();
    void animate(bool in);
    void tap();
    int top() const;

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_bar;
    AppStore& m_store;
    std::function<void(ToastAction)> m_onAction;
    AppToastBanner* m_banner;
    std::optional<QUuid> m_shownId;  // the message on screen
    std::optional<ToastAction> m_shownAction;
    bool m_leaving = false;
};

}  // namespace quorvane
