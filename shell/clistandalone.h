#pragma once

#include "shell/clirequest.h"

namespace riz {

// Runs a command in this process when no program runs for the program folder: takes the
// folder's lock (so that the program cannot start meanwhile and two processes never write the
// same tables), opens the data as the program does, carries the command out and closes
// everything again. A folder whose lock another process holds is refused.
TCliResult RunCliAlone(const TCliRequest& request);

} // namespace riz
