#pragma once
// The program's colours on any desktop palette: light, dark or high contrast. The dialogs keep
// their sand background on a light desktop and take a dark variant of it on a dark one; every
// colour the program adds of its own (headings, warnings, fields shown as taking no input,
// outlines) is made readable against the background it is drawn on, and is worked out again
// when the desktop's palette changes while the program runs.
class QApplication;
class QColor;
class QPalette;
class QWidget;

namespace riz {

// Contrast ratio of two opaque colours as WCAG 2.1 defines it: 1 (same) to 21 (black, white).
double ContrastRatio(const QColor& a, const QColor& b);
// A palette whose window colour is darker than its text: a dark desktop (or a dark high
// contrast one).
bool IsDarkPalette(const QPalette& palette);
// The colour itself when it reaches the ratio against the background; else mixed towards black
// or white (whichever the background contrasts with more) just far enough to reach it.
QColor Readable(const QColor& wanted, const QColor& background, double ratio = 4.5);

// The dialogs' background for a desktop palette: the sand colour on a light desktop; on a dark
// one the same warm hue at the lightness of the desktop's own window colour.
QColor DialogWindowColour(const QPalette& desktop);
// A styled dialog's palette: the desktop's, with that background and window texts readable on
// it.
QPalette DialogPalette(const QPalette& desktop);
// Gives the widget (a dialog, ApplyDialogStyle) the dialog palette, now and whenever the
// desktop's palette changes.
void FollowDialogPalette(QWidget* dialog);

// Texts the program colours for their meaning. Plain is the palette's own text colour.
enum class TTextTone
{
    Plain,
    Heading,
    Warning,
    Muted
};
// Gives the widget's text the tone, in a shade readable (4.5:1) on the background it is drawn
// on (the window colour, or the field colour of a list or field), now and after every palette
// change. Replaces a style sheet colour, which stays the same on every palette.
void SetTextTone(QWidget* widget, TTextTone tone);
// A field shown as taking no input gets the colour of the window around it instead of the field
// colour; the look follows palette changes.
void SetFieldLooksInactive(QWidget* field, bool inactive);
// An area that shows paper or a phone's display (the logos, which are black on transparent):
// black on white on every desktop palette, whatever the window around it.
void SetPaperLook(QWidget* area);
// The outline colour of fields and buttons on that background: at least 3:1 against it.
QColor OutlineColour(const QPalette& palette);

// Draws the outlines of fields and buttons in OutlineColour over the desktop style's own, which
// are often too faint (Fusion's are about 2:1 on a light window, and vanish on black), and gives
// every list, tree, table and text field a selection colour its selected text reads on. Called
// once, by main, before the first window.
void InstallReadableControls(QApplication& app);

} // namespace riz
