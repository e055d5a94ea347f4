#pragma once
// The layout check of one shown window: what a person cannot read or reach because a control
// got less room than it needs. Each problem is one line naming the control (its class, object
// name and text) and what is wrong:
//   - a visible control smaller than its minimum size hint (a word-wrapped text: than the
//     height its width needs; a push button, check box, radio button or list: than its content,
//     its text with the frame or indicator, or a list's header and one row, needs);
//   - a control cut by its parent or by the window;
//   - a control overlapping a sibling (two controls of the same parent drawn over each other);
//   - a label or button whose text does not fit its rectangle, or that was elided ("...");
//   - the window's caption longer than its title bar (CaptionWidth of widgets/dialogfont.h);
//   - a toolbar that had to hide buttons behind its extension arrow.
#include <string>
#include <vector>

class QWidget;

namespace riz::test {

std::vector<std::string> CheckLayout(const QWidget& window);

// "QLabel LHeading 'Aufladen mit ...'": how the problem lines name a control.
std::string DescribeWidget(const QWidget& widget);

} // namespace riz::test
