#pragma once
// Typing as a person does: each key goes to the control that has the focus at that moment, and
// the program gets its turn between two keys (a focus moved by a key counts for the next one).
// "\b" in the keys is Backspace; Paste() puts a text on the clipboard and presses Ctrl+V.
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>

namespace riz::test {

// Makes the window the active one and gives the control the focus, as a click would.
inline void FocusField(QWidget* field)
{
    QWidget* window = field->window();
    window->activateWindow();
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window, 1000);
    field->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

inline void TypeKeys(const QString& keys)
{
    for (const QChar c : keys) {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            return;
        if (c == QLatin1Char('\b'))
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            QTest::keyClicks(target, QString(c));
        QCoreApplication::processEvents();
    }
}

inline void Paste(const QString& text)
{
    QApplication::clipboard()->setText(text);
    if (QWidget* target = QApplication::focusWidget())
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
}

} // namespace riz::test
