#pragma once

#include <QString>

#include <functional>

class QAbstractItemView;
class QLabel;
class QWidget;

namespace riz {

// The heading of a dialog (the category or the kind of item), bold and larger.
QLabel* MakeHeading(QWidget* parent);
// The note under the item lists: which phones show logos or play ringtones.
QLabel* MakePhoneModelsNote(QWidget* parent, const QString& intro);

// Return, Enter and Space on a list act as a click on its current entry, so that the lists
// that react to clicks can be used from the keyboard too.
void ClickCurrentOnEnter(QAbstractItemView* view, std::function<void()> click);

} // namespace riz
