#pragma once

// The form wizard: one field at a time, a step counter, Back and a primary button (Next,
// Save on the last step), Close (and, when asked, a top-bar Back). The host gives the
// steps, the values (keyed by step id), callbacks and optional resolvers; the wizard owns
// the moves, the focus, the clean-up of typed values and when the host hears of them:
// every move, Close, submit, leaving the screen and the window going inactive hand the
// values over at once; typing reaches the host `onValuesChangeDebounceMs` after the last
// keystroke. The wizard never closes itself.

#include "store/TextCap.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TypedDrafts.h"

#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class AppStore;
class Delay;
class KitButton;

using WizardValues = QMap<QString, QString>;

struct WizardOption {
    QString id;  // stored as the step's value when chosen
    QString title;
    std::optional<QString> subtitle;
    bool operator==(const WizardOption&) const = default;
};
size_t qHash(const WizardOption& option, size_t seed = 0);

struct WizardFieldKind {
    enum class Type { options, text, multiline };
    Type type = Type::text;
    QList<WizardOption> options;  // for `options`

    static WizardFieldKind text() { return {Type::text, {}}; }
    static WizardFieldKind multiline() { return {Type::multiline, {}}; }
    static WizardFieldKind choices(const QList<WizardOption>& options) { return {Type::options, options}; }
    bool takesFocus() const { return type != Type::options; }
    bool operator==(const WizardFieldKind&) const = default;
};

// The keyboard a single-line step asks for (raw values as the platform numbers them); on
// the desktop it becomes input-method hints.
enum class WizardKeyboard {
    standard = 0,
    asciiCapable = 1,
    numbersAndPunctuation = 2,
    url = 3,
    numberPad = 4,
    phonePad = 5,
    namePhonePad = 6,
    emailAddress = 7,
    decimalPad = 8,
    twitter = 9,
    webSearch = 10,
    asciiCapableNumberPad = 11,
};

struct WizardStep {
    QString id;
    QString label;
    QString placeholder;
    std::optional<QString> help;
    WizardFieldKind kind;
    WizardKeyboard keyboard = WizardKeyboard::standard;
    int multilineMinHeight = 120;  // the editor's exact height
    // The longest value the store keeps (no limit by default): the field takes no more.
    TextCap cap;
};

// Colours chosen by the host, as palette roles (they follow the appearance).
struct WizardTheme {
    AppPalette::Role accent = AppPalette::Role::accent;
    AppPalette::Role background = AppPalette::Role::background;
    AppPalette::Role cardBackground = AppPalette::Role::surface;
    AppPalette::Role text = AppPalette::Role::textPrimary;
    AppPalette::Role secondaryText = AppPalette::Role::textSecondary;
};

struct WizardAdvanceDecision {
    enum class Kind { next, submit };
    Kind kind = Kind::submit;
    int index = 0;
    static WizardAdvanceDecision next(int index) { return {Kind::next, index}; }
    static WizardAdvanceDecision submit() { return {Kind::submit, 0}; }
};

struct WizardConfig {
    using Callback = std::function<void(const WizardValues&)>;
    template <class R>
    using Resolver = std::function<std::optional<R>(const WizardStep&, int, const QList<WizardStep>&, const WizardValues&)>;

    QString title;
    WizardTheme theme;
    QList<WizardStep> steps;  // never empty
    bool autofocusOnAppear = false;
    int onValuesChangeDebounceMs = 900;
    Callback onValuesChange;  // optional
    Callback onCancel;
    Callback onSubmit;
    std::function<void()> dismiss;  // the top-bar Back: leave without cancel or submit
    bool embedInNavigationStack = false;
    bool showsTopBarBackButton = false;
    // A step whose id names a web address is reduced to its host, as the artist's own
    // website is; a host whose addresses name a page (a CV entry's article) keeps them whole.
    bool reducesWebAddressesToHost = true;
    // Sets the title and the steps' texts in the interface language, the steps' ids and kinds
    // as they are: called again whenever that language changes (optional: fixed texts).
    std::function<void(WizardConfig&)> localize;
    Resolver<QString> stepCounterTextResolver;
    Resolver<QString> primaryButtonTitleResolver;
    Resolver<WizardAdvanceDecision> advanceDecisionResolver;
};

class WizardFlowView : public QWidget {
    Q_OBJECT

public:
    WizardFlowView(AppStore& store, WizardConfig config, const WizardValues& values = {}, QWidget* parent = nullptr);
    ~WizardFlowView() override;

    // The values: the wizard writes them as the user edits (valuesEdited); the host may
    // replace them.
    const WizardValues& values() const { return m_values; }
    void setValues(const WizardValues& values);
    // The values as stored now: every step the artist is not typing into shows them. A step
    // typed into since the last hand-over keeps its text; a move, Close or submit hands it over,
    // after which it shows what was stored too.
    void followStored(const WizardValues& stored);

    int stepIndex() const { return m_stepIndex; }
    const WizardStep& currentStep() const;
    std::optional<QString> stepCounterText() const;
    QString defaultStepCounterText() const;
    QString primaryButtonTitle() const;
    std::optional<QString> focusedStepID() const { return m_focusedStepID; }

    void advance();
    void goBack();
    void cancelWizard();
    void dismissWizard();
    void focusCurrentStep();
    // Hands the values to onValuesChange: now, or after the debounce (replacing a pending one).
    void emitValuesChange(bool immediate);
    bool hasPendingValuesChange() const;

    // The clean-up of a step's text: "birthYear" keeps its first four decimal digits; an id
    // containing "website" or "url" (any case) is reduced to a host name; else unchanged.
    static QString normalizedValue(const QString& text, const QString& stepID);
    static QString strippedWebAddress(const QString& text);
    static bool isWebAddressStep(const QString& stepID);

    // The current page's input, for tests and hosts.
    QLineEdit* lineField() const { return m_lineEdit; }
    QPlainTextEdit* multilineField() const { return m_multilineEdit; }

Q_SIGNALS:
    // The values changed by an edit in the wizard (the binding write).
    void valuesEdited(const WizardValues& values);
    // onValuesChange has taken the values: the host may show what was stored.
    void valuesHandedOver();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildChrome();
    void rebuildPage();
    void relabelPage();
    void refreshChrome();
    void refreshOptionRows();
    void setStepIndex(int index);
    void writeValue(const QString& stepID, const QString& value);
    void showCurrentValue(bool newHistory);
    void typed(const QString& stepID, const QString& text, bool pasted);
    void cleanWebAddresses();
    bool reducesToHost(const QString& stepID) const;
    void handOver();
    WizardValues reportedValues() const;
    void retranslate();
    void followLanguage();

    AppStore& m_store;
    WizardConfig m_config;
    WizardValues m_values;
    TypedDrafts m_typing;  // the steps typed into since the last hand-over
    int m_stepIndex = 0;
    std::optional<QString> m_focusedStepID;
    bool m_didAutofocusOnAppear = false;
    Delay* m_pendingValuesChange;

    QLabel* m_title = nullptr;
    KitButton* m_topBack = nullptr;
    KitButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_counter = nullptr;
    QWidget* m_page = nullptr;
    QVBoxLayout* m_pageLayout = nullptr;
    QLabel* m_caption = nullptr;  // the field's caption on the current page, if any
    QLabel* m_help = nullptr;
    KitButton* m_back = nullptr;
    KitButton* m_primary = nullptr;
    QLineEdit* m_lineEdit = nullptr;  // the current page's field, if any
    std::optional<WizardKeyboard> m_lineKeyboard;
    QPlainTextEdit* m_multilineEdit = nullptr;
    QList<QWidget*> m_optionRows;
    bool m_updatingField = false;
};

}  // namespace quorvane
