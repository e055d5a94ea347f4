#pragma once

#include <array>
#include <string>

namespace riz {

using TFriendFields = std::array<std::string, 5>;

// The first failing check of the recommendation rows, 11300 (rows out of order, a row half
// filled, or nothing at all) or 10601 (an address that is no e-mail address); 0 when they pass.
int CheckFriendRows(const TFriendFields& names, const TFriendFields& emails);

// "Abschicken": takes the rows into the recommendation list, checks them and sends the list.
// True when the service took it (the dialog then empties its fields); every failure has been
// told.
bool SendFriendList(const TFriendFields& names, const TFriendFields& emails);

} // namespace riz
