#pragma once

#include <QChar>
#include <QString>

class QAbstractItemView;
class QApplication;
class QMenu;
class QWidget;

namespace riz {

// What a keyboard user and a screen reader need of every window, done once for all windows
// when they are first shown rather than in each form:
//   - the radio buttons of one parent are one group;
//   - each label that names a field is tied to it (QLabel::setBuddy), so that a screen reader
//     reads the label as the field's name and the label's Alt+letter moves to the field;
//   - the buttons, check boxes, radio buttons and field labels get Alt+letter keys
//     (mnemonics), none twice among the controls a window shows at once.

// Makes the auto-exclusive radio buttons of each parent one button group, as they act: Qt
// looks for a lone radio button's fellows among all its parent's descendants, so focusing one
// choice took Tab away from the choices of a group inside the same parent (the payment form's
// "Vorschlag:" / "Anderer:" after "Kreditkarte"). Returns the number of buttons grouped.
int GroupRadioButtons(QWidget* root);

// Ties the labels of the widget's layouts to their fields: a label in a form layout's row, a
// grid cell or a box layout names the field right of it (the next cell, the next item); a
// label ending in ":" also names the field below it. A label with a buddy already, a link, a
// text without a letter (the "." between date fields) and a long paragraph name nothing.
// Lists and trees, whose accessible name Qt does not take from a buddy, get the label's text
// as their name. Returns the number of labels tied.
int TieLabelsToFields(QWidget* root);

// Gives the window's buttons and tied labels Alt+letter keys, keeping those their texts have.
// The letters of the window's own Alt shortcuts (QShortcut, QAction) are left to them. Pages of
// a stacked widget or tab widget are shown one at a time: each page's controls are unique
// among themselves and the controls around the pages. A letter is a word's first where one is
// free, else any letter or digit of the text; a control with no free letter keeps none.
void AssignMnemonics(QWidget* window);

// Gives the menu's items letters, unique in the menu (keeping those their texts have): a
// keyboard user in the menu picks an item by its letter.
void AssignMenuMnemonics(QMenu* menu);

// After a form changed a control's text while its window is open (the SMS page's sender with
// the user's number): the control gets a free letter again. Nothing when the preparation is not
// installed (the form tests).
void RefreshMnemonics(QWidget* control);

// A control that is reached by a key of its own (the SMS page's "Senden" by Alt+S) gets no
// mnemonic.
void KeepWithoutMnemonic(QWidget* control);

// Makes the buttons of the widget's tool bars Tab stops. Qt leaves them out of the Tab chain,
// which leaves a keyboard user no way to them. Returns the number of buttons.
int ReachToolBars(QWidget* root);

// The keys a keyboard user expects of every window, from the application's event filter:
//   - Shift+F10 opens the focused control's context menu, as the Menu key does: the control
//     gets the same keyboard context menu event (laptops and many keyboards have no Menu key);
//   - Return and Enter press the focused push button in the main window too, as they do in
//     dialogs (Qt's push buttons act on Return only where they are a dialog's "auto default");
//   - a list or tree that takes the focus by keyboard with nothing selected selects the entry
//     that shows the focus (the first when none), so that "Ändern" acts on the entry seen,
//     instead of asking to choose one first;
//   - when a modal window closes and no window of the program is active, the window it stood
//     over is activated again.
void InstallKeyboardKeys(QApplication& app);

// The last of the above for one view: its current entry, or its first, becomes selected when
// nothing is. True when it selected one.
bool SelectFocusedEntry(QAbstractItemView* view);

// The above for every window the program shows (dialogs, message boxes, the main window and
// each page it shows later) and every menu it opens, from the application's event filter.
void InstallWindowAccessibility(QApplication& app);

// The Alt letter of a control's text ("&Senden" -> 's'), lower case; a null QChar when none
// ("&&" is a literal ampersand).
QChar MnemonicOf(const QString& text);
// The text without its mnemonic marks ("&Senden" -> "Senden", "A && B" -> "A & B").
QString WithoutMnemonic(const QString& text);

} // namespace riz
