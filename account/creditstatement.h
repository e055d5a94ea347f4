#pragma once

#include "platform/datetime.h"

#include <string>
#include <vector>

namespace riz {

// The description of a statement row by its reason (compared in lower case); a reason the
// program does not know is shown as stored.
std::string CreditChangeReason(const std::string& reason);

// One row of the account statement as the list shows it.
struct TStatementLine
{
    std::string Change; // "+" before positive changes
    std::string Reason;
    std::string Date; // dd.mm.yyyy
    std::string Time; // hh:nn:ss
};

// The rows of CDSCreditChanges in table order; with an interval only those whose date lies
// between from and to, both included.
std::vector<TStatementLine> StatementLines(bool all, TDateTime from = 0, TDateTime to = 0);

} // namespace riz
