#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace riz {

struct TCp1252Fit;

// Text fields show at once what the program keeps of what is typed or pasted: a character that
// Windows-1252 cannot hold becomes its closest form as it arrives (FitToCp1252), so the field
// shows what is stored, sent and counted. When characters went without a replacement (emoji,
// symbols) or as "?", a tool tip at the field's lower edge names them, once for that edit.
//
// A single-line field also takes a pasted value as the form reads it: a line break in what is
// pasted goes at once (lines pasted together are joined by a blank), and blanks around the
// text go when the field is left (before a button or Enter reads it). DialogDriver::Exec
// takes every dialog's fields this way; the pages of the main window take their own.
//
// The form's variant takes every line edit and plain text field below `form`, except password
// fields and the line edits inside date, time and number boxes. A field taken twice is taken
// once.
void FitTypedText(QWidget* form);
void FitTypedText(QLineEdit* field);
void FitTypedText(QPlainTextEdit* field);
// The same for a message that the send asks about: letters that would go as "?" (Chinese,
// Arabic ...) stay as typed, so that the question before sending can name them; closest forms
// and dropped emoji are shown as they are typed. Call it before FitTypedText(form).
void FitTypedMessage(QPlainTextEdit* field);

// The text of a fitted line edit as the user typed or pasted it, before the fit ("王芳" where
// the field shows "??"); the field's text when nothing was fitted or the text was set since.
QString TypedText(const QLineEdit* field);

// What that tool tip says for a fit: the dropped characters and those that went as "?"; empty
// when nothing was lost.
QString LostCharactersNotice(const TCp1252Fit& fit);

} // namespace riz
