#pragma once

#include <string>

namespace riz::service {

// The token that opens the admin page, kept in a file only the service's user may read. A
// missing file is made with a new random token (mode 0600); an existing one of the service's
// user that others may read is closed to them; one of another user, or an empty one, is
// refused. True with the token; false with the reason.
bool LoadAdminToken(const std::string& path, std::string& token, std::string& error);

// Whether a request carries the token: "Authorization: Bearer TOKEN", or "token=TOKEN" in the
// query (what a browser's address line can carry). Compared in constant time.
bool CarriesAdminToken(const std::string& authorization, const std::string& query,
                       const std::string& token);

} // namespace riz::service
