// A one-line field bound with connectTypedEdits, with real keys: what each key typed is
// cleaned where it was typed, with the caret right after it.

#include "ui/kit/LineFieldTyping.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace quorvane {
namespace {

class LineFieldTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        connectTypedEdits(&field, &field, [this](const QString& text) { edits.append(text); });
        field.show();
        QApplication::setActiveWindow(&field);
        field.setFocus();
    }

    QLineEdit field;
    QStringList edits;  // what the owner was handed
};

TEST_F(LineFieldTyping, ATypedTagIsGoneAtOnceWithTheCaretAfterIt)
{
    QTest::keyClicks(&field, QStringLiteral("Tom & Jerry <b> 2"));
    EXPECT_EQ(field.text(), QStringLiteral("Tom & Jerry  2"));
    EXPECT_EQ(field.cursorPosition(), field.text().size());
    EXPECT_EQ(edits.last(), field.text());
    // Typed in the middle: the caret stays right after what was typed.
    field.setCursorPosition(4);
    QTest::keyClicks(&field, QStringLiteral("<i>x</i>"));
    EXPECT_EQ(field.text(), QStringLiteral("Tom x& Jerry  2"));
    EXPECT_EQ(field.cursorPosition(), 5);
    EXPECT_EQ(edits.last(), field.text());
    // Undo goes back step by step to the empty field, not cleaned again on the way.
    for (int i = 0; i < 40 && field.isUndoAvailable(); ++i)
        QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(edits.last(), QString());
}

TEST_F(LineFieldTyping, APasteBesideItsTwinIsCleanedWhereItWent)
{
    field.setText(QStringLiteral("Ann <i> Lee"));  // as stored: kept
    field.setCursorPosition(4);
    QApplication::clipboard()->setText(QStringLiteral("<i>"));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("Ann <i> Lee"));
    EXPECT_EQ(field.cursorPosition(), 4);
    // Ordinary text stays as typed, an entity is decoded once.
    field.end(false);
    QTest::keyClicks(&field, QStringLiteral(" 3 < 5 &amp; 7 > 2"));
    EXPECT_EQ(field.text(), QStringLiteral("Ann <i> Lee 3 < 5 & 7 > 2"));
}

// What entities typed decode to stays what they spell, whatever is typed after them, as the
// clean of the whole stretch at once would have it: shown at once, the caret after it.
TEST_F(LineFieldTyping, WhatAnEntityDecodesToIsNotCleanedAgainByLaterKeys)
{
    field.setText(QStringLiteral("Tom &amp; Jerry"));  // as stored: kept
    field.setCursorPosition(4);
    QApplication::clipboard()->setText(QStringLiteral("&amp; "));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("Tom & &amp; Jerry"));
    EXPECT_EQ(field.cursorPosition(), 6);

    const struct {
        QString keys, shown;
    } cases[] = {
        {QStringLiteral(" &lt;b&gt;x&lt;/b&gt;"), QStringLiteral(" <b>x</b>")},
        {QStringLiteral(" &lt;i>"), QStringLiteral(" <i>")},
        {QStringLiteral(" &amp;lt;"), QStringLiteral(" &lt;")},
        {QStringLiteral(" &lt;b&gt; <i>2</i>"), QStringLiteral(" <b> 2")},
    };
    for (const auto& c : cases) {
        field.setText(QStringLiteral("Tom"));
        field.end(false);
        QTest::keyClicks(&field, c.keys);
        EXPECT_EQ(field.text(), QStringLiteral("Tom") + c.shown) << c.keys.toStdString();
        EXPECT_EQ(field.cursorPosition(), field.text().size());
        EXPECT_EQ(edits.last(), field.text());
    }
    // Typed in front of a decoded "<", a tag's end does not reach back to it.
    field.setText(QString());
    QTest::keyClicks(&field, QStringLiteral("&lt;x"));
    field.setCursorPosition(1);
    QTest::keyClicks(&field, QStringLiteral("b>"));
    EXPECT_EQ(field.text(), QStringLiteral("<b>x"));
}

// At its cap the field takes what fits of an input at the caret, whole characters as the store
// counts them (a joined emoji is one, a joiner or an accent that joins what is there adds
// none), counted on the text the input makes; what follows the caret stays, and one undo
// gives the text back.
TEST_F(LineFieldTyping, AtItsCapAnInputIsCutToFitAtTheCaret)
{
    setTypedCap(&field, {10, {}});
    const QString artist = QStringLiteral("👩‍🎨");
    const QString woman = QStringLiteral("👩");
    const QString palette = QStringLiteral("🎨");
    const struct {
        const char* name;
        QString shown;
        int selectionStart, selectionLength;
        QString pasted;  // typed when one character
        QString kept;
    } cases[] = {
        {"a paste over all, cut after a joined emoji", QStringLiteral("old"), 0, 3,
         QStringLiteral("abcdefghi") + artist + QStringLiteral("xyz"), QStringLiteral("abcdefghi") + artist},
        {"a paste in the middle", QStringLiteral("abcdef"), 3, 0, QStringLiteral("1234567"), QStringLiteral("abc1234def")},
        {"a paste over a selection", QStringLiteral("abcdefghij"), 2, 2, QStringLiteral("WXYZ"), QStringLiteral("abWXefghij")},
        {"a letter at the cap", QStringLiteral("abcdefghij"), 5, 0, QStringLiteral("X"), QStringLiteral("abcdefghij")},
        {"an emoji after nine", QStringLiteral("abcdefghi"), 9, 0, artist + artist, QStringLiteral("abcdefghi") + artist},
        {"an accent that joins the last letter", QStringLiteral("abcdefghij"), 10, 0, QStringLiteral("\u0301"),
         QStringLiteral("abcdefghij\u0301")},
        {"a joiner that joins two emoji", QStringLiteral("abcdefgh") + woman + palette, 10, 0, QStringLiteral("\u200D"),
         QStringLiteral("abcdefgh") + artist},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        giveFieldText(&field, c.shown);
        field.setSelection(c.selectionStart, c.selectionLength);
        if (c.pasted.size() == 1) {
            QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, c.pasted, Qt::NoModifier);
        } else {
            QApplication::clipboard()->setText(c.pasted);
            QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(field.text(), c.kept);
        if (c.kept != c.shown) {
            // The caret right after what was kept; what followed it is there.
            const qsizetype after = c.kept.size() - (c.shown.size() - c.selectionStart - c.selectionLength);
            EXPECT_EQ(field.cursorPosition(), after);
            EXPECT_EQ(edits.last(), c.kept);
            QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(field.text(), c.shown);
            EXPECT_EQ(edits.last(), c.shown);
        }
    }
}

}  // namespace
}  // namespace quorvane
