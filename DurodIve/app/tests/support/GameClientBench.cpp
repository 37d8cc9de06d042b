// GameClient's commands for timing a token move from one client program until
// another has drawn it (times are CLOCK_MONOTONIC nanoseconds, which every
// process of the machine shares; words separated by spaces):
//   bench-image DURODIVE IMAGE W H   a W x H map picture stored as the resource
//                                    IMAGE; answers once the page of DURODIVE
//                                    shows its map
//   bench-place DURODIVE TOKEN X Y   a 70 x 70 token of that id placed at
//                                    (X, Y) through the page's work queue
//   bench-holds DURODIVE TOKEN X Y   answers once the page's window holds the
//                                    token at (X, Y)
//   bench-move DURODIVE TOKEN X Y AT the token moved to (X, Y) through the
//                                    page's work queue, as a drag's end does,
//                                    not before the time AT (so that another
//                                    client can be made ready to see it);
//                                    answers "START SENT BYTES": when the move
//                                    began, when its update had been handed to
//                                    the messaging library and the length of
//                                    the object's message
//   bench-watch DURODIVE TOKEN X Y   from now on, notes when the page's window
//                                    first holds the token at (X, Y) and when
//                                    a paint that drew it there ended
//   bench-drawn                      runs the event loop until the watched
//                                    token has been drawn; answers "ENTERED
//                                    HELD DRAWN"
//   bench-ring-watch DURODIVE TOKEN  as bench-watch, but for the token to be
//                                    ringed as one of the combat turn's
//   bench-next AT                    Next Player (F7) given, not before the
//                                    time AT; answers "START"
#include "DurodIve/app/tests/support/GameClient.h"

#include <time.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/timer.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "TtGameLib/NetMsg.h"

namespace {

constexpr int kBenchWaitMs = 20000;
constexpr int kTokenSide = 70;

using Lines = std::vector<std::string>;

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The page, the object id and the point of a command's first four words.
struct TokenAt
{
    WndDurodIve* window = nullptr;
    TTID token;
    ttPoint place;
};

// What a watched window showed of one token: when it first held the token
// at the watched place, and when a paint that found it there had ended.
struct DrawWatch
{
    wxWeakRef<WndDurodIve> window;
    TTID token;
    ttPoint place;
    // When set, what the window is to show in place of the token at its
    // place.
    std::function<bool()> shows;
    int64_t held = 0;
    int64_t drawn = 0;
    wxEventLoopBase* waiting = nullptr;  // the loop of bench-drawn, while it runs

    bool Holds(const WndDurodIve& w) const
    {
        if (window.get() != &w)
            return false;
        if (shows)
            return shows();
        const ttObject* object = w.FindObject(token);
        return object && object->Position == place;
    }
    void Look(const WndDurodIve& w)
    {
        if (held == 0 && Holds(w))
            held = MonotonicNs();
    }
    // Binds the window once: an idle look after every round of events (the
    // object list's changes among them), and the window's paint, timed.
    void Attach(WndDurodIve& w, const std::shared_ptr<DrawWatch>& self)
    {
        if (window.get() == &w)
            return;
        window = &w;
        w.Bind(wxEVT_IDLE, [self, &w](wxIdleEvent& event) {
            event.Skip();
            self->Look(w);
        });
        // And as soon as the page has handled a batch of its lists, before
        // the next round of idle events.
        for (wxWindow* up = w.GetParent(); up; up = up->GetParent())
            if (auto* page = dynamic_cast<AppPanelDurodIve*>(up)) {
                page->Bind(EVT_NET_LIST_BATCH,
                           [self, watched = wxWeakRef<WndDurodIve>(&w)](NetListEvent& event) {
                               event.Skip();
                               if (WndDurodIve* shown = watched.get())
                                   shown->CallAfter([self, shown] { self->Look(*shown); });
                           });
                break;
            }
        // What the window's own paint handler does, with the time it ended.
        w.Bind(wxEVT_PAINT, [self, &w](wxPaintEvent&) {
            self->Look(w);
            const bool showing = self->held != 0 && self->Holds(w);
            {
                wxPaintDC dc(&w);
                w.Paint(dc);
            }
            if (showing && self->drawn == 0) {
                self->drawn = MonotonicNs();
                if (self->waiting)
                    self->waiting->ScheduleExit();
            }
        });
    }
};

int Number(const std::string& word)
{
    return std::stoi(word);
}

}  // namespace

void GameClient::AddBenchCommands(std::map<std::string, ClientChannel::Handler>& commands)
{
    const auto tokenAt = [this](const std::string& rest) {
        const std::vector<std::string> w = SplitWords(rest);
        if (w.size() < 4)
            throw std::runtime_error("expected DURODIVE TOKEN X Y: " + rest);
        AppPanelDurodIve* page = Frame().FindDurodIvePage(TTID(w[0]));
        if (!page || !page->GetWindow())
            throw std::runtime_error("no page of " + w[0]);
        return TokenAt{page->GetWindow(), TTID(w[1]), ttPoint(Number(w[2]), Number(w[3]))};
    };

    commands["bench-image"] = [this](const std::string& rest) {
        const std::vector<std::string> w = SplitWords(rest);
        if (w.size() < 4)
            throw std::runtime_error("expected DURODIVE IMAGE W H: " + rest);
        AppFrame& frame = Frame();
        AppPanelDurodIve* page = frame.FindDurodIvePage(TTID(w[0]));
        if (!page || !page->GetWindow())
            throw std::runtime_error("no page of " + w[0]);
        // Grey cells of the token's size, so that a screenshot shows the grid.
        wxImage picture(Number(w[2]), Number(w[3]));
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x) {
                const unsigned char grey = (x / kTokenSide + y / kTokenSide) % 2 ? 96 : 160;
                picture.SetRGB(x, y, grey, grey, grey);
            }
        wxMemoryOutputStream png;
        if (!picture.SaveFile(png, wxBITMAP_TYPE_PNG))
            throw std::runtime_error("the picture was not written");
        const wxStreamBuffer& bytes = *png.GetOutputStreamBuffer();
        uint32_t type = 0;
        uint16_t subtype = 0;
        GetResourceTypeFromFile("map.png", type, subtype);
        const TTID image(w[1]);
        frame.GetResourceStore().AddResource(image, time(nullptr), type, subtype, "map.png",
                                             bytes.GetBufferStart(), bytes.GetBufferSize());
        frame.NotifyResourceLoaded(image);
        if (!guitest::WaitUntil([&] { return page->GetWindow()->IsImageReady(); }, kBenchWaitMs))
            throw std::runtime_error("the map is not shown");
        return Lines{};
    };

    commands["bench-place"] = [tokenAt](const std::string& rest) {
        const TokenAt at = tokenAt(rest);
        WorkQueue* queue = at.window->Queue;
        if (!queue)
            throw std::runtime_error("the page has no work queue");
        const ObjectToken token(at.token, at.window, TTID(), at.place,
                                ttSize(kTokenSide, kTokenSide), TTID(), 2, "Bench token");
        queue->Add(queue->NewTokenPlacement(token, true));
        return Lines{};
    };

    commands["bench-holds"] = [tokenAt](const std::string& rest) {
        const TokenAt at = tokenAt(rest);
        const bool held = guitest::WaitUntil(
            [&] {
                const ttObject* object = at.window->FindObject(at.token);
                return object && object->Position == at.place;
            },
            kBenchWaitMs);
        if (!held)
            throw std::runtime_error("the token is not at its place");
        return Lines{};
    };

    commands["bench-move"] = [tokenAt](const std::string& rest) {
        const TokenAt at = tokenAt(rest);
        const std::vector<std::string> w = SplitWords(rest);
        const int64_t notBefore = w.size() > 4 ? std::stoll(w[4]) : 0;
        guitest::WaitUntil([&] { return MonotonicNs() >= notBefore; }, kBenchWaitMs);
        ttObject* object = at.window->FindObject(at.token);
        WorkQueue* queue = at.window->Queue;
        if (!object || !queue)
            throw std::runtime_error("no token or no work queue");
        const int64_t start = MonotonicNs();
        queue->Add(queue->NewTokenMove(*object, at.place));
        const int64_t sent = MonotonicNs();
        at.window->NotifyChanged();
        NetMsg message;
        at.window->FindObject(at.token)->MsgEncode(message);
        return Lines{std::to_string(start) + " " + std::to_string(sent) + " " +
                     std::to_string(message.length())};
    };

    auto watch = std::make_shared<DrawWatch>();
    commands["bench-watch"] = [tokenAt, watch](const std::string& rest) {
        const TokenAt at = tokenAt(rest);
        watch->Attach(*at.window, watch);
        watch->token = at.token;
        watch->place = at.place;
        watch->shows = nullptr;
        watch->held = 0;
        watch->drawn = 0;
        return Lines{};
    };

    commands["bench-ring-watch"] = [this, watch](const std::string& rest) {
        const std::vector<std::string> w = SplitWords(rest);
        if (w.size() < 2)
            throw std::runtime_error("expected DURODIVE TOKEN: " + rest);
        AppPanelDurodIve* page = Frame().FindDurodIvePage(TTID(w[0]));
        if (!page || !page->GetWindow())
            throw std::runtime_error("no page of " + w[0]);
        watch->Attach(*page->GetWindow(), watch);
        const TTID token(w[1]);
        watch->token = token;
        watch->shows = [this, token] {
            // The window's paints may outlive the frame's game.
            const AppFrame* frame = m_frame.get();
            if (!frame)
                return false;
            for (const TokenOrderEntry& entry : frame->GetTokenOrder())
                if (entry.tokenId == token)
                    return true;
            return false;
        };
        watch->held = 0;
        watch->drawn = 0;
        return Lines{};
    };

    commands["bench-next"] = [this](const std::string& rest) {
        const std::vector<std::string> w = SplitWords(rest);
        const int64_t notBefore = w.empty() ? 0 : std::stoll(w[0]);
        guitest::WaitUntil([&] { return MonotonicNs() >= notBefore; }, kBenchWaitMs);
        const int64_t start = MonotonicNs();
        wxCommandEvent next(wxEVT_MENU, ID_NEXT_PLAYER);
        Frame().ProcessWindowEvent(next);
        return Lines{std::to_string(start)};
    };

    commands["bench-drawn"] = [watch](const std::string&) {
        const int64_t entered = MonotonicNs();
        if (watch->drawn == 0) {
            // A loop of its own, so that the list's events and the paints
            // are served the moment they come.
            wxGUIEventLoop loop;
            wxTimer timeout;
            timeout.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.ScheduleExit(); });
            timeout.StartOnce(kBenchWaitMs);
            watch->waiting = &loop;
            loop.Run();
            watch->waiting = nullptr;
        }
        if (watch->drawn == 0)
            throw std::runtime_error("the token was not drawn at its new place");
        return Lines{std::to_string(entered) + " " + std::to_string(watch->held) + " " +
                     std::to_string(watch->drawn)};
    };
}
