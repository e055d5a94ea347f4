#pragma once

#include <memory>
#include <string>

class QMessageBox;
class QWidget;

namespace riz {

// The box of a caption id (1 error, 2 question, 3 information) as TMsgBox shows it, made but
// not yet shown; the checks over every window open the program's message boxes this way. A
// question's default button (Return) is the answer that loses nothing: "Nein", or "Ja" where
// yesIsSafe (a question whose "Ja" tries again); Escape answers "Nein". The box stands centred
// over its parent once it has taken its size (a long text widens it as it is shown).
std::unique_ptr<QMessageBox> MakeMsgBox(int captionId, const std::string& text, QWidget* parent,
                                        bool yesIsSafe = false);

} // namespace riz
