#pragma once

#include "platform/modalhook.h"
#include "shell/clirequest.h"

#include <functional>
#include <string>
#include <vector>

namespace riz {

// Where a command's work runs: the running program (which the command reached over its
// socket) or the command's own process, which holds the program folder's lock. Both have
// DataCollection, AppParam, the data modules with their tables open, the task context and
// the runner.
enum class TCliPlace
{
    Program,
    Alone
};

// Carries out one command for the profile it names: in the running program for its logged-in
// profile, alone for the profile it names or the default one. The profile must have its
// password remembered: a command never takes a password. No prompt is shown while it runs;
// what would have been asked or said becomes the result.
TCliResult RunCliJob(const TCliRequest& request, TCliPlace place);

// While a command runs: every prompt is answered without a window (questions "Nein", dialogs
// cancelled) and recorded, and the connection problem dialog gives up at once; afterwards
// everything is as it was.
class TCliPromptScope final
{
public:
    TCliPromptScope();
    ~TCliPromptScope();
    TCliPromptScope(const TCliPromptScope&) = delete;
    TCliPromptScope& operator=(const TCliPromptScope&) = delete;

    // The prompts asked since the scope began, as (kind, text) with Windows-1252 texts.
    std::vector<std::pair<std::string, std::string>> Prompts() const;
    // The connection problems the tasks met (Windows-1252 texts).
    const std::vector<std::string>& ConnectionErrors() const { return m_connectionErrors; }

private:
    size_t m_historyStart = 0;
    bool m_wasUnattended = false;
    ModalHook::UnexpectedHandler m_previousHandler = nullptr;
    std::vector<std::string> m_connectionErrors;
    std::function<int(const std::string&)> m_previousDialog;
    bool m_swappedDialog = false;
};

} // namespace riz
