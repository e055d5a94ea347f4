#pragma once

#include <string>
#include <vector>

namespace riz {

// Exit statuses of the program's commands ("riz-avivaze send" ...); --help lists them.
enum TCliExit
{
    ceOk = 0,
    ceError = 1,      // anything else: the service failed, a file could not be written ...
    cePartly = 2,     // some receivers refused, the others sent
    ceReceivers = 3,  // receivers unknown, ambiguous or all refused; nothing sent
    ceCredits = 4,    // not enough credits or free SMS; nothing sent
    ceLogin = 5,      // no such profile, no remembered password, login refused
    ceConnection = 6, // the service could not be reached
    ceUsage = 64      // wrong arguments
};

// The word of an exit status in --json output ("ok", "partly-refused", ...).
const char* CliStatusWord(int exit);

// One command as the command line gives it. It runs in the process that holds the program's
// lock: the running program (handed over its local socket as JSON) or the command itself.
// Texts are UTF-8.
struct TCliRequest
{
    std::string Command; // "send", "send-queue", "balance", "export-contacts",
                         // "import-contacts", "export-history"
    std::string Profile; // the profile's address; empty: the default profile
    // send
    std::string To; // receivers as typed in the receiver field: "Hans Meier;0172 5555555"
    std::string Text;
    std::string Later; // "YYYY-MM-DD HH:MM"; empty: now
    bool Free = false;
    bool NoWholeWords = false;
    bool Queue = false;
    // files
    std::string File;     // absolute path
    std::string Format;   // export-contacts: "vcard" or "csv"
    std::string Folder;   // export-history: folder path "Gesendete SMS;Familie;", empty: all
    bool Replace = false; // import-contacts: a name the book has is replaced, else skipped
    // The desktop's activation token the command's launcher gave it (TakeEnvironmentActivation-
    // Token): with it the running program may bring its open window to the front when the work
    // is done; without it no window of the program moves for the command.
    std::string ActivationToken;

    std::string ToJson() const;
    // False when the text is no request of this kind.
    static bool FromJson(const std::string& json, TCliRequest& out);
};

// What a receiver of a send became.
struct TCliReceiver
{
    std::string Name;   // as the address book names it, or the number
    std::string Number; // the number the service was given
    int Code = -1;      // the service's result: -1 sent, else the refusal (80 ... 84, ...)
    std::string Text;   // what the refusal means; empty when sent
};

struct TCliResult
{
    int Exit = ceOk;
    std::string Message;              // the main message, what the user reads
    std::vector<std::string> Details; // further lines: candidates of an entry, remarks ...
    std::vector<TCliReceiver> Receivers;
    std::string Balance;     // balance: the credits as the program shows them
    int Count = -1;          // exports, imports, queue runs: how many; -1: none
    bool ViaProgram = false; // the running program carried it out

    std::string ToJson() const;
    static bool FromJson(const std::string& json, TCliResult& out);
};

} // namespace riz
