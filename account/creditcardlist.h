#pragma once

#include <string>
#include <vector>

class QComboBox;

namespace riz {

struct TCreditCardType
{
    std::string Code; // "VISA", stored in CC_TYPE
    int NameId = 0;   // string-table id of the display name
};

// An ordered list of card types; the list owns its entries.
class TCreditCardList final
{
public:
    void Add(const std::string& code, int nameId);
    const std::vector<TCreditCardType>& Items() const { return m_items; }
    // The entry of a code (exact comparison); null when there is none.
    const TCreditCardType* FindCode(const std::string& code) const;

private:
    std::vector<TCreditCardType> m_items;
};

// The compiled-in card types of the program, in their fixed order.
class TDataCollectionCreditCard final
{
public:
    TDataCollectionCreditCard();
    TCreditCardList CreditCards;
};

const TDataCollectionCreditCard& DataCollectionCreditCard();

// Fills a list control with the display names of the types, in list order, whose "<CODE>"
// occurs in the tags; the control's old entries go.
void FillCardTypes(QComboBox& list, const std::string& tags);
// The code of the chosen entry's type; empty when nothing is chosen.
std::string CardTypeCode(const QComboBox& list);
// Chooses the entry of the type with this code (exact); an unknown code, or one the control
// does not list, leaves the choice as it was.
void SelectCardType(QComboBox& list, const std::string& code);

} // namespace riz
