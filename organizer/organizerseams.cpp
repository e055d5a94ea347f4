/*
 * Holds the organizer's seams and task runner as function-local statics shared by every caller;
 * the default runner executes the task on CommunicationScreen and then reads its ResultCode.
 */
#include "organizer/organizerseams.h"

#include "tasks/communicationscreen.h"

namespace riz {

TOrganizerSeams& OrganizerSeams()
{
    static TOrganizerSeams seams;
    return seams;
}

TOrganizerTaskRunner& OrganizerTaskRunner()
{
    static TOrganizerTaskRunner runner = [](int taskId, int& resultCode) {
        const int r = CommunicationScreen().Execute(taskId);
        resultCode = CommunicationScreen().ResultCode;
        return r;
    };
    return runner;
}

} // namespace riz
