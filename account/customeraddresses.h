#pragma once

#include <functional>
#include <string>
#include <vector>

namespace riz {

// The customer's postal addresses: the nested address rows of the logged-in profile, one of
// them named as the bill address in the profile row. Changes go to the server first (tasks
// 50422 to 50424) and are written to the customer file only on result 0; any other outcome
// rolls the customer tables back. Messages go through MsgBox.

// The names of the address rows, in table order.
std::vector<std::string> AddressNames();
bool HasPostedAddress();

// The address dialog, run over the current address row (new or in edit); true on OK.
using TAddressDialog = std::function<bool()>;

// "Neue Adresse": a row with the last ADDRESS_ID + 1 (1 for the first), the dialog, 50423
// (31 -> 10902). True when the new address is written.
bool NewAddress(const TAddressDialog& dialog);
// "Ändern" on the address of this name, then 50424. True when written.
bool ChangeAddress(const std::string& nick, const TAddressDialog& dialog);
// "Löschen": asks 20301; a deleted bill address passes the mark to the first other address
// (none left: empty), then 50422. True when written.
bool DeleteAddress(const std::string& nick);

// The name proposal of the address dialog: "de" street, city; "us" street, city, state;
// empty while one of them is empty.
std::string AddressNameProposal(const std::string& country, const std::string& street1,
                                const std::string& city, const std::string& state);

// The address dialog's fields; Name is the chosen one (the proposal or the other name).
struct TAddressInput
{
    std::string Country; // "de" or "us"
    std::string Street1, Street2;
    std::string PostalCode, City, State;
    std::string Name;
    bool BillAddress = false;
};

// 10841 when the name, the first street line, the postal code, the city or (for "us") the
// state is empty; 0 otherwise.
int CheckAddressFields(const TAddressInput& in);

// The rest of the dialog's "OK" after the checks and the neighbourhood check: a name taken by
// another address (without regard to case) gives 10842; otherwise the current address row
// takes the fields (a German address the normalised names the check left, an address in the
// USA none), is posted, and a checked bill-address box names it in the profile row. 0 when
// stored.
int StoreAddress(const TAddressInput& in);

// The neighbourhood check of a German address (NbrhdPostalCode, NbrhdCityName set): 50414;
// an unknown combination opens the city choice and, once a city is picked, puts it into the
// two fields and checks again; a known one with one row sets NormQuarterName / NormCityName,
// with other counts the quarter choice does. False when anything is cancelled.
struct TNeighborhoodDialogs
{
    std::function<bool()> SelectCity;    // over CDSNeighborhood; sets NbrhdPostalCode / ...CityName
    std::function<bool()> SelectQuarter; // over CDSNeighborhood; sets NormQuarterName / ...CityName
};
bool CheckNeighborhood(std::string& city, std::string& postalCode,
                       const TNeighborhoodDialogs& dialogs);

// Removes every neighbourhood row whose postal code and city name both equal an earlier row's.
void RemoveDuplicateCities();
// The quarter choice's lines: 30303 first, then the non-empty quarter names in row order.
std::vector<std::string> QuarterChoices();
// Applies a line of the quarter choice (0 is 30303, "unknown").
void ApplyQuarterChoice(int line, const std::string& text);
// Applies a row of the city choice (0-based, in row order).
void ApplyCityChoice(int row);

} // namespace riz
