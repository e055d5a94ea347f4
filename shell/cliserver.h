#pragma once

#include "platform/instancechannel.h"
#include "shell/clirequest.h"

#include <functional>
#include <string>

namespace riz {

// The running program's side of the command line: takes a request "cli\t<JSON>" from the
// program's socket, waits until the program can do the work (its start done, no dialog open,
// no task running, no other command at work; a minute at most), carries it out (RunCliJob)
// and answers "ok\t<result JSON>". A request whose caller went while it waited is dropped.
// False for other requests. `started` tells whether the program's start is done; the wait
// ends with `program`. `done` runs after the answer went (the window comes to the front).
bool TakeCliRequest(const std::string& request, TInstanceServer::TReply reply, QObject& program,
                    std::function<bool()> started,
                    std::function<void(const TCliRequest&)> done = {});

} // namespace riz
