// The live benchmarks' questions to their client programs.
#include "BenchClients.h"

#include <algorithm>

#include <wx/log.h>

#include "DurodIve/app/AppStartup.h"
#include "DurodIve/app/tests/support/ClientProcess.h"
#include "DurodIve/app/tests/support/GameClient.h"

namespace {

constexpr int kAnswerMs = 20000;

}  // namespace

bool ServeBenchClient()
{
    // Tested first, so that a process that is no child returns with its log level unchanged.
    if (!ClientChannel::FromEnvironment())
        return false;
    const int level = StartupLogLevel(0);
    if (level >= 0)
        wxLog::SetLogLevel(static_cast<wxLogLevel>(level));
    return ServeGameClient();
}

bool Ask(ClientProcess& client, const std::string& command, std::vector<std::string>& lines,
         std::string& error)
{
    const ClientReply reply = client.Ask(command, kAnswerMs);
    // The lines are replaced even when the reply failed, while error is written only on failure,
    // so callers must go by the returned value.
    lines = reply.lines;
    if (!reply.ok)
        error = command + ": " + reply.error;
    return reply.ok;
}

bool Ask(ClientProcess& client, const std::string& command, std::string& error)
{
    std::vector<std::string> ignored;
    return Ask(client, command, ignored, error);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Four values 1, 2, 3, 4 give (values[1] + values[2]) / 2 = 2.5; of three, values[1] is the
    // middle one.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
