// ListSubscriptions: the handlers a game binds to the events of its
// replicated lists on the object that receives them (the application object),
// kept as a table of event type, list event id and handler so that leaving
// the game takes back exactly what was bound. GUI thread.
#pragma once

#include <vector>

#include <wx/event.h>

#include "TtGameLib/NetList.h"

template <class Handler>
class ListSubscriptions
{
  public:
    using Method = void (Handler::*)(NetListEvent&);

    // source, handler: not owned; outlive this or UnbindAll.
    ListSubscriptions(wxEvtHandler& source, Handler& handler) : m_source(source), m_handler(handler)
    {
    }
    ListSubscriptions(const ListSubscriptions&) = delete;
    ListSubscriptions& operator=(const ListSubscriptions&) = delete;
    ~ListSubscriptions() { UnbindAll(); }

    // The handler's method takes the events of that type and list.
    void Bind(const wxEventTypeTag<NetListEvent>& type, int listEventId, Method method)
    {
        m_source.Bind(type, method, &m_handler, listEventId);
        m_bound.push_back({type, listEventId, method});
    }
    // Every binding is taken back.
    void UnbindAll()
    {
        for (const Binding& b : m_bound)
            m_source.Unbind(b.type, b.method, &m_handler, b.listEventId);
        m_bound.clear();
    }
    // The list event ids bound for that type, in binding order.
    std::vector<int> Bound(wxEventType type) const
    {
        std::vector<int> ids;
        for (const Binding& b : m_bound)
            if (wxEventType(b.type) == type)
                ids.push_back(b.listEventId);
        return ids;
    }

  private:
    struct Binding
    {
        wxEventTypeTag<NetListEvent> type;
        int listEventId;
        Method method;
    };
    wxEvtHandler& m_source;
    Handler& m_handler;
    std::vector<Binding> m_bound;
};
