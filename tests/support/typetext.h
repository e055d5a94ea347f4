#pragma once
// Typing as a keyboard (or an input method) with the characters on it would: ASCII through
// QTest's keys, a line break as Return, every other character (an emoji as its surrogate pair)
// as a key event that carries it as its text.
#include <QString>
#include <QTest>
#include <QWidget>

namespace riz::test {

inline void TypeText(QWidget* field, const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, length);
        i += length;
        if (one == QLatin1String("\n"))
            QTest::keyClick(field, Qt::Key_Return);
        else if (one.at(0).unicode() < 0x80)
            QTest::keyClicks(field, one);
        else {
            QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, one, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, one, Qt::NoModifier);
        }
    }
}

} // namespace riz::test
