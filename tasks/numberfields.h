#pragma once

#include <initializer_list>
#include <string>

class QLineEdit;

namespace riz {

// Every window's number fields before they store or send a number: one beginning with "00"
// (DoubleZeroNumber) is offered in its "+" form by a question naming both. Yes puts the "+"
// form into number and gives true; No gives false (nothing is stored or sent, the field keeps
// what was typed). Any other number: true, unchanged.
bool OfferPlusForm(std::string& number);
// The same for a form's number fields, in their order: Yes puts the "+" form into the field;
// No gives the field the focus and false.
bool OfferPlusForms(std::initializer_list<QLineEdit*> fields);

} // namespace riz
