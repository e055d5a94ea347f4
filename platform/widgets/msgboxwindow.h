#pragma once

#include <memory>
#include <string>

class QMessageBox;
class QWidget;

namespace riz {

// The box of a caption id (1 error, 2 question, 3 information) as TMsgBox shows it, made but
// not yet shown; the checks over every window open the program's message boxes this way.
std::unique_ptr<QMessageBox> MakeMsgBox(int captionId, const std::string& text, QWidget* parent);

} // namespace riz
