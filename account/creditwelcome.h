#pragma once

#include <string>

namespace riz {

class TClientDataSet;

// The mobile number for the welcome code from the two fields: an area code of 4 digits
// starting with "0" (not "00", the start of an international number) and a number of 7 or 8
// digits give "49", the area code without its "0" and the number; anything else gives false.
bool WelcomeNumberFromFields(const std::string& area, const std::string& number,
                             std::string& welcomeNumber);
// Why the two fields give no number, naming the field and what it needs (Windows-1252); empty
// when they give one.
std::string WelcomeNumberRefusal(const std::string& area, const std::string& number);

// The welcome credits dialog without its widgets: the page on show, the number fields and
// their pre-filling from the profile, and the two server steps (the code by SMS, then
// redeeming it). It serves one profile, the logged-in one unless another is given (a profile
// just added in the settings); its row is made current for the tasks, which log in with it.
// Messages go through MsgBox, tasks through the account task runner.
class TWelcomeCredits final
{
public:
    explicit TWelcomeCredits(int customerId = -1);

    enum TPage
    {
        wpExplanation = 1,
        wpNumber = 2,
        wpCode = 3
    };

    TPage Page = wpExplanation;
    bool BtnBackEnabled = false;
    std::string Area;   // at most 4 characters
    std::string Number; // at most 8 characters
    bool NumberEnabled = true;
    bool ResendVisible = false; // "SMS nochmal versenden"
    bool ResendChecked = false;
    std::string Code; // at most 8 characters
    // Set when the code was redeemed: the dialog ends with OK.
    bool Finished = false;

    // Each show: the first page, the number fields pre-filled.
    void Show();
    void BtnNextClick();
    void BtnBackClick();
    // The dialog is closed without finishing: true when the user confirms it.
    bool CancelQuery() const;

private:
    TClientDataSet& Customer() const;
    void FillNumberFields();
    void RequestCode();
    void RedeemCode();

    int m_customerId;
};

// Runs the welcome credits dialog for a profile (the logged-in one when customerId is -1)
// while its code is not redeemed; does nothing without such a profile or while the dialog is
// open already. True when the code has been redeemed now.
bool RunWelcomeCredits(int customerId = -1);

} // namespace riz
