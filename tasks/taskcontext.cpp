#include "tasks/taskcontext.h"

#include "platform/trace.h"
#include "protocol/httpcom.h"

#include <stdexcept>

namespace riz {
namespace {
TTaskContext* g_context = nullptr;
} // namespace

void SetTaskContext(TTaskContext* context)
{
    g_context = context;
    // The transport writes its error line to the program's trace; the protocol library has
    // no debug output of its own. Every program and test that runs tasks comes through here.
    if (context)
        SetTransportTrace(&Trace);
}

TTaskContext& TaskContext()
{
    if (!g_context)
        throw std::logic_error("no task context installed");
    return *g_context;
}

} // namespace riz
