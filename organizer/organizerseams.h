#pragma once

#include <functional>
#include <string>

namespace riz {

// What the organizer needs of parts that are built beside it or after it. The shell fills
// these in; while one is missing, the organizer refuses the command that needs it with a
// message instead of pretending to have done it.
struct TOrganizerSeams
{
    // Sends stored messages: "all", or QUEUE_ID values each followed by ",". The send flow's
    // MarkQueueEntries followed by SendQueue.
    std::function<void(const std::string& selection)> SendStoredMessages;
    // Takes the queue row that is current in CDSSMSQueue onto the SMS page for editing and
    // removes it from the queue. The main window calls it when the organizer closed with
    // "Ändern" (result EditStored); the organizer offers "Ändern" only while it is set.
    std::function<void()> EditStoredMessage;
    // The registration confirmation that a task answered with 5 asks for; true when a code
    // was accepted, and the task is then run again.
    std::function<bool()> ConfirmRegistration;
};
TOrganizerSeams& OrganizerSeams();

// Runs a server task: 1 when it completed (resultCode set), 2 when it ended without a result.
// By default the runner's Execute; tests put a recording runner in its place.
using TOrganizerTaskRunner = std::function<int(int taskId, int& resultCode)>;
TOrganizerTaskRunner& OrganizerTaskRunner();

} // namespace riz
