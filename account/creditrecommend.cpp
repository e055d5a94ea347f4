/*
 * Checks the rows of a friend recommendation and sends them to the service as a task, telling the
 * user each outcome.
 */
#include "account/creditrecommend.h"

#include "account/accountui.h"
#include "account/registrationchecks.h"
#include "data/datamodulesms.h"
#include "platform/widgets/msgbox.h"

namespace riz {

int CheckFriendRows(const TFriendFields& names, const TFriendFields& emails)
{
    bool anyFilled = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool name = !names[i].empty();
        const bool email = !emails[i].empty();
        if (!name && !email) {
            // A blank row is allowed only when all later rows are blank too. For example, row 0
            // blank with row 1 filled returns 11300.
            for (std::size_t later = i + 1; later < names.size(); ++later)
                if (!names[later].empty() || !emails[later].empty())
                    return 11300;
            continue;
        }
        anyFilled = true;
        if (name != email)
            return 11300;
        if (!IsValidEmailAddress(emails[i]))
            return 10601;
    }
    // All five rows blank also gives 11300.
    return anyFilled ? 0 : 11300;
}

bool SendFriendList(const TFriendFields& names, const TFriendFields& emails)
{
    DataModuleSMS->FriendNames = names;
    DataModuleSMS->FriendEmails = emails;
    if (const int message = CheckFriendRows(names, emails)) {
        MsgBox().Error(message);
        return false;
    }
    int result = 0;
    // A result still 5 after the loop ends here without a message of its own.
    if (RunTaskConfirmingRegistration(50433, result) != 1 || result == 5)
        return false;
    if (result != 0) {
        // A list the service did not take is kept, so that the user can send it again.
        MsgBox().Error(result == 11 ? 10609 : 10901);
        return false;
    }
    MsgBox().Info(30601);
    return true;
}

} // namespace riz
