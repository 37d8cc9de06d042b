// NetCompletion: the completion of one asynchronous send or reply of an
// endpoint, handed to the broker with the message.
//
// The broker calls exactly one of its hooks, on its callback thread, which
// may come after the endpoint has gone: the completion reaches the endpoint
// only through its link. A success logs its debug line; a failure logs the
// exception line (through the link's lost-connection state, so that a lost
// broker is logged once) and hands the endpoint and the exception's text to
// the report (unless the endpoint has gone), under the link's lock. Either way
// the completion then deletes itself.
//
//   auto callback = MakeNetCompletion(GetEndpointLink(), name, kReplyLines,
//       [](NetCommBase& endpoint, const std::string& text) { endpoint.OnStatus(0, text); });
//   producer->send(destination, message, ..., callback.get());
//   callback.release();  // the broker reports now; a send that throws never does
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <cms/Listeners.h>

#include "TtGameLib/NetBrokerCall.h"
#include "TtGameLib/NetCommBase.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

// The log lines of one kind of completion.
struct NetCompletionLines
{
    uint32_t successCode;
    const char* successFormat;  // a debug line taking the destination name ("%s")
    uint32_t failureCode;       // of "!!! Exception received for %s: %s"
};

template <class Report>
class NetCompletion : public cms::AsyncCallback
{
  public:
    // report: called as report(NetCommBase& endpoint, const std::string& text).
    NetCompletion(std::shared_ptr<NetEndpointLink> link, std::string name,
                  const NetCompletionLines& lines, Report report)
        : m_link(std::move(link)),
          m_name(std::move(name)),
          m_lines(lines),
          m_report(std::move(report))
    {
    }

    void onSuccess() override
    {
        TT_LOG(wxLOG_Debug, m_lines.successCode, m_lines.successFormat, ttFromUtf8(m_name));
        delete this;
    }

    void onException(const cms::CMSException& ex) override
    {
        NetLogBrokerException(m_link->loss.get(), m_lines.failureCode, m_name, ex);
        {
            cms::MutexLock lock(m_link->mutex);
            if (m_link->endpoint)
                m_report(*m_link->endpoint, ex.getMessage());
        }
        delete this;
    }

  private:
    std::shared_ptr<NetEndpointLink> m_link;
    std::string m_name;
    NetCompletionLines m_lines;
    Report m_report;
};

// A new completion, owned by the caller until the broker has taken it.
template <class Report>
std::unique_ptr<NetCompletion<Report>> MakeNetCompletion(std::shared_ptr<NetEndpointLink> link,
                                                         std::string name,
                                                         const NetCompletionLines& lines,
                                                         Report report)
{
    return std::make_unique<NetCompletion<Report>>(std::move(link), std::move(name), lines,
                                                   std::move(report));
}
