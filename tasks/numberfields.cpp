/*
 * Offers to rewrite phone numbers typed with a double-zero prefix into plus form. OfferPlusForm
 * returns false only when the user declines, leaving the number as typed. OfferPlusForms applies
 * this to each field in order and stops at the first refusal.
 */
#include "tasks/numberfields.h"

#include "data/phonenumber.h"
#include "platform/text.h"
#include "platform/widgets/msgbox.h"

#include <QLineEdit>

namespace riz {

bool OfferPlusForm(std::string& number)
{
    std::string plusForm;
    if (!DoubleZeroNumber(number, plusForm))
        return true;
    if (!MsgBox().Question(PlusFormQuestion(number, plusForm)))
        return false;
    number = plusForm;
    return true;
}

// Fields before a refused one keep their rewritten text; a field's text is replaced only when the
// number changed.
bool OfferPlusForms(std::initializer_list<QLineEdit*> fields)
{
    for (QLineEdit* field : fields) {
        std::string number = FromQString(field->text());
        const std::string typed = number;
        if (!OfferPlusForm(number)) {
            field->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (number != typed)
            field->setText(ToQString(number));
    }
    return true;
}

} // namespace riz
