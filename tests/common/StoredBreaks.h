#pragma once

// Every kind of line break a stored text may hold (a package keeps texts as they came), by name.

#include <QApplication>
#include <QChar>
#include <QClipboard>
#include <QList>
#include <QString>
#include <QTest>

#include <utility>

namespace quorvane::test {

inline QList<std::pair<const char*, QString>> storedBreaks()
{
    return {{"LF", QStringLiteral("\n")},   {"CR", QStringLiteral("\r")},         {"CR LF", QStringLiteral("\r\n")},
            {"VT", QStringLiteral("\v")},   {"FF", QStringLiteral("\f")},         {"NEL", QString(QChar(0x0085))},
            {"LS", QString(QChar(0x2028))}, {"PS", QString(QChar(0x2029))}};
}

// A text of `length` characters as the artist counts them (a CR LF is one), in lines ending in
// CR LF, its last word "THE_END_XY": a text at or near a cap whose end can be looked for.
inline QString crLfTextEndingInTheEnd(int length)
{
    const QString line = QStringLiteral("Line of words\r\n");  // 14 characters
    return line.repeated((length - 10) / 14) + QString((length - 10) % 14, QLatin1Char('w'))
           + QStringLiteral("THE_END_XY");
}

// An input at a cap, pressed as the artist does: letters typed, Enter, Shift+Enter or a paste
// of `what` with Ctrl+V.
enum class CapInput { type, enter, shiftEnter, paste };

inline void pressInput(QWidget* editor, CapInput input, const QString& what)
{
    switch (input) {
    case CapInput::type:
        QTest::keyClicks(editor, what);
        break;
    case CapInput::enter:
        QTest::keyClick(editor, Qt::Key_Return);
        break;
    case CapInput::shiftEnter:
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        break;
    case CapInput::paste:
        QApplication::clipboard()->setText(what);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        break;
    }
}

}  // namespace quorvane::test
