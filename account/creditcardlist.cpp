/*
 * Keeps the compiled-in card types in a static collection built on first use, and maps them to and
 * from the entries of a list control. The control holds only the display names loaded from the
 * string table. Reading a choice back therefore compares the chosen text with each type's loaded
 * name and returns the first match.
 */
#include "account/creditcardlist.h"

#include "platform/strings.h"

#include <QComboBox>

namespace riz {

void TCreditCardList::Add(const std::string& code, int nameId)
{
    m_items.push_back({code, nameId});
}

const TCreditCardType* TCreditCardList::FindCode(const std::string& code) const
{
    // The pointer returned points into the vector, so a later Add that reallocates invalidates it.
    for (const TCreditCardType& t : m_items)
        if (t.Code == code)
            return &t;
    return nullptr;
}

TDataCollectionCreditCard::TDataCollectionCreditCard()
{
    CreditCards.Add("VISA", 51301);
    CreditCards.Add("MC", 51302);
    CreditCards.Add("AMEX", 51303);
    CreditCards.Add("DNRS", 51304);
    CreditCards.Add("DSCV", 51305);
}

const TDataCollectionCreditCard& DataCollectionCreditCard()
{
    static const TDataCollectionCreditCard collection;
    return collection;
}

void FillCardTypes(QComboBox& list, const std::string& tags)
{
    list.clear();
    for (const TCreditCardType& t : DataCollectionCreditCard().CreditCards.Items())
        if (tags.find("<" + t.Code + ">") != std::string::npos)
            list.addItem(LoadQStr(t.NameId));
}

std::string CardTypeCode(const QComboBox& list)
{
    if (list.currentIndex() < 0)
        return std::string();
    const QString name = list.currentText();
    for (const TCreditCardType& t : DataCollectionCreditCard().CreditCards.Items())
        if (LoadQStr(t.NameId) == name)
            return t.Code;
    return std::string();
}

void SelectCardType(QComboBox& list, const std::string& code)
{
    const TCreditCardType* type = DataCollectionCreditCard().CreditCards.FindCode(code);
    if (!type)
        return;
    const int index = list.findText(LoadQStr(type->NameId));
    if (index >= 0)
        list.setCurrentIndex(index);
}

} // namespace riz
