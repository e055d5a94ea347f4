#pragma once

class QFont;
class QLineEdit;
class QString;

namespace riz {

// The program's own face: Verdana (or the nearest sans face) at 8 pt.
QFont ProgramFont();
// The dialogs' point size: 8. The layout check over every window sets a larger one to see that
// the dialogs make room for larger texts; the main window keeps 8, as its size is fixed.
int DialogPointSize();
void SetDialogPointSize(int points);

// Room the window frame's icon and buttons take from the title bar, in pixels.
constexpr int kTitleBarButtons = 96;
// The width a window needs for its caption to show whole in the title bar: the caption in the
// desktop's font, bold as title bars draw it, and the frame's buttons.
int CaptionWidth(const QString& caption);

// A short field of a fixed width (two digits of a month, four of a year) made wide enough for
// that many digits in its font, when its width is too small for them (a larger font).
void FitFieldWidth(QLineEdit* edit, int digits);

} // namespace riz
