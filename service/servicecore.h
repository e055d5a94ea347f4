#pragma once

#include "protocol/csdatastring.h"
#include "protocol/serverenvelope.h"
#include "service/servicedb.h"
#include "service/serviceoptions.h"

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace riz::service {

// What the HTTP layer sends back for one request.
struct THttpReply
{
    int Status = 200;
    std::string Body;
    std::string ContentType = "text/plain";
    bool Drop = false; // the work is done, the answer is lost on the way
};

// The service without its HTTP server: opens request envelopes, runs the request handlers over
// the database and builds the answers. Thread-safe: every database access holds one lock, so
// concurrent requests never interleave their reads and writes of balances and parts.
class TServiceCore final
{
public:
    TServiceCore(TServiceOptions options, TZKPrivateKey key);

    // Request texts beyond this are refused before they are opened or decoded; it matches the
    // HTTP listener's cap on the request line.
    static constexpr size_t kMaxRequestText = 1024 * 1024;

    // The query value after "r=" (prefix and envelope) to the HTTP reply: 200 with header and
    // answer, or 400 for a request whose envelope does not open.
    THttpReply HandleRequestText(const std::string& requestText);
    // A decrypted request message to the answer message text; used behind the envelope and by
    // tests and the fuzz target.
    // With a replay key (set by HandleRequestText when the replay window is on), a request
    // answered before under the same key gets that answer again.
    std::string HandleMessage(const std::string& messageText, const std::string& replayKey = {});

    // Delivers due scheduled messages and reminders; the scheduler thread calls it. The faults
    // met (damaged rows left alone), one text each.
    std::vector<std::string> RunScheduler(double now);

    // Runs f with the database under the lock (the admin pages, tests).
    void WithDb(const std::function<void(TServiceDb&)>& f);

    const TServiceOptions& Options() const { return m_options; }

    // The current local date-time, days since 1899-12-30.
    static double Now();

private:
    // Logs a request; passwords in the message are masked unless the options keep them. The
    // decoded request, when there is one, tells where they are.
    void LogRequest(double now, const std::string& name, const std::string& email, int result,
                    const std::string& message, const TCSDataString* request,
                    const std::string& error);

    TServiceOptions m_options;
    TZKPrivateKey m_key;
    TZKServerEnvelope m_envelope;
    std::mutex m_mutex;
    TServiceDb m_db;
    int m_answersDropped = 0; // of DropAnswersCount
    std::mutex m_reportedMutex;
    std::set<std::string> m_reported; // scheduler faults told already
};

} // namespace riz::service
