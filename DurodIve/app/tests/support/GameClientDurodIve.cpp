// DurodIveCommands: a game client program's durodive pages driven by a
// test's commands.
#include "DurodIve/app/tests/support/GameClientDurodIve.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/app/AppPanel.h"
#include "DurodIve/app/tests/AppFrameTestAccess.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/app/tests/support/DragMouse.h"
#include "DurodIve/app/tests/support/GameClientCampaign.h"
#include "DurodIve/app/tests/support/GameClientTokenMenu.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DlgPopupProperties.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "DurodIve/panels/AppPanelObjects.h"
#include "DurodIve/session/GameNetwork.h"
#include "TtGameLib/BitGrid.h"
#include "TtGameLib/DurodIveFile.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;
using Commands = std::map<std::string, ClientChannel::Handler>;

// The longest time that "await" lets a command's answer take to hold, in milliseconds.
constexpr int kAwaitMs = 20000;
// The timer's interval while pings are watched; it has to stay shorter than a ping's life on the
// window, or a ping could come and go unseen.
constexpr int kWatchMs = 10;

// Reads a leading number with std::stoi: a sign is accepted, text after the digits is ignored, and
// a word without a number throws std::invalid_argument, which is not a std::runtime_error.
int Int(const std::string& word)
{
    return std::stoi(word);
}

// Writes "#RRGGBB"; the eight characters of the buffer hold just that and the closing zero.
// Transparency is left out.
std::string Colour(const wxColour& colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.Red(), colour.Green(), colour.Blue());
    return text;
}

// "X Y HP/MAX selected|- CONDITIONS|- LABEL" of a window's token.
std::string TokenLine(const ObjectToken& token, bool selected)
{
    // Two conditions A and B give "A,B", without a space, so that the list stays one word of the
    // answer.
    std::string conditions;
    for (const TokenCondition& c : token.Conditions)
        conditions += (conditions.empty() ? "" : ",") + c.ConditionId.str();
    // The label comes last because it may hold spaces. A token at 10, 20 with 7 of 12 hit points,
    // selected, without conditions and labelled Orc gives "10 20 7/12 selected - Orc".
    return std::to_string(token.Position.x) + " " + std::to_string(token.Position.y) + " " +
           std::to_string(token.HitPointsCurrent) + "/" + std::to_string(token.HitPointsMaximum) +
           (selected ? " selected " : " - ") + (conditions.empty() ? "-" : conditions) + " " +
           token.Label;
}

// The popup's control of a field name.
int PopupControl(const std::string& field)
{
    static const std::map<std::string, int> controls = {
        {"hp", DlgPopupProperties::ID_HIT_POINTS},
        {"max", DlgPopupProperties::ID_HIT_POINTS_MAXIMUM},
        {"move", DlgPopupProperties::ID_MOVE},
        {"ac", DlgPopupProperties::ID_ARMOUR_CLASS},
        {"spell", DlgPopupProperties::ID_SPELL_DC},
        {"init", DlgPopupProperties::ID_INITIATIVE},
        {"label", DlgPopupProperties::ID_LABEL}};
    const auto it = controls.find(field);
    // An unknown field fails the command here, before a dialog is open.
    CommandCheck(it != controls.end(), "no popup field " + field);
    return it->second;
}

// The token browser's item of the token asset below parent, or an invalid
// item.
wxTreeItemId FindTokenItem(const wxTreeCtrl& tree, const wxTreeItemId& parent, const TTID& assetId)
{
    // Each level of the recursion has its own cookie, so searching a subtree doesn't disturb the
    // walk over its parent's children.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
         item = tree.GetNextChild(parent, cookie)) {
        // Items with other data, or with none, don't match, but the search still goes on below
        // them.
        const auto* data = dynamic_cast<const TokenData*>(tree.GetItemData(item));
        if (data && data->GetAsset() && data->GetAsset()->id == assetId)
            return item;
        const wxTreeItemId below = FindTokenItem(tree, item, assetId);
        if (below.IsOk())
            return below;
    }
    return wxTreeItemId();
}

// What the commands share: the frame, and the pings seen on the pages asked
// about, gathered by a timer because a ping lives for a few frames only.
class DurodIveClient
{
  public:
    // Only binds the timer; it starts with the first page asked about, in FindPage.
    explicit DurodIveClient(std::function<AppFrame*()> frame) : m_frame(std::move(frame))
    {
        m_watch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { gatherPings(); });
    }
    // The timer's handler holds this object's address, so a copy would have a timer that gathers
    // nothing of its own. The handlers share one client instead.
    DurodIveClient(const DurodIveClient&) = delete;
    DurodIveClient& operator=(const DurodIveClient&) = delete;

    // Throws away no state when the frame changes: the getter is asked each time, and a command
    // given before joining fails with this message.
    AppFrame& Frame() const
    {
        AppFrame* frame = m_frame();
        CommandCheck(frame, "no frame: join first");
        return *frame;
    }
    // The open page of id (its pings watched from now on), or null.
    AppPanelDurodIve* FindPage(const TTID& id)
    {
        // Noted before the lookup, so a page that isn't open yet is watched too and its pings are
        // gathered once it opens.
        m_watched.insert(id);
        if (!m_watch.IsRunning())
            m_watch.Start(kWatchMs);
        return Frame().FindDurodIvePage(id);
    }
    // For commands that can't work without the page and its window. A missing one is an error
    // here, where FindPage answers null; "await" takes that error as "not yet" and tries again.
    AppPanelDurodIve& Page(const std::string& id)
    {
        AppPanelDurodIve* page = FindPage(TTID(id));
        CommandCheck(page && page->GetWindow(), "no page of " + id);
        return *page;
    }
    WndDurodIve& Window(const std::string& id) { return *Page(id).GetWindow(); }
    WorkQueue& Queue(const std::string& id)
    {
        WorkQueue* queue = Page(id).GetWorkQueue();
        CommandCheck(queue, "no work queue on " + id);
        return *queue;
    }
    // The type is checked before the cast, which itself checks nothing. The reference points into
    // the window's own objects, so it should not be kept across a change to them.
    ObjectToken& Token(const std::string& durodive, const std::string& object)
    {
        ttObject* found = Window(durodive).FindObject(TTID(object));
        CommandCheck(found && found->Type == ttObject::TYPE_TOKEN, "no token " + object);
        return static_cast<ObjectToken&>(*found);
    }
    // The sender comes from the application and not from a page, so the commands using it can send
    // for a durodive that has no page here.
    NetSenderEvt& Sender(GameEndpoint endpoint) const
    {
        NetSenderEvt* sender = wxGetApp().GetGameSender(endpoint);
        CommandCheck(sender, "no game");
        return *sender;
    }
    // Gathers once more first, so a ping visible now counts even if the timer hasn't fired since
    // it came. The list isn't cleared: it holds what was seen since watching began. Asking here
    // doesn't start the watch, so an earlier command must have named the page.
    Lines SeenPings(const TTID& id)
    {
        gatherPings();
        return m_pings[id];
    }

  private:
    void gatherPings()
    {
        // Runs from the timer as well, outside a command, so a missing frame ends the pass quietly
        // where Frame() would fail.
        AppFrame* frame = m_frame();
        if (!frame)
            return;
        for (const TTID& id : m_watched) {
            AppPanelDurodIve* page = frame->FindDurodIvePage(id);
            // A page still on its way is passed over and looked for again at the next tick.
            if (!page || !page->GetWindow())
                continue;
            Lines& seen = m_pings[id];
            for (const PingMark& ping : page->GetWindow()->GetPings()) {
                // A ping lives over several ticks and would be met each time, so its text serves
                // as its identity. A second ping at the same point in the same colour therefore
                // adds no line.
                const std::string line = std::to_string(ping.Point.x) + " " +
                                         std::to_string(ping.Point.y) + " " + Colour(ping.Colour);
                if (std::find(seen.begin(), seen.end(), line) == seen.end())
                    seen.push_back(line);
            }
        }
    }

    std::function<AppFrame*()> m_frame;
    // Ids are only added, so a page closed and opened again is still watched.
    std::set<TTID> m_watched;
    // The lines of each page in the order they were first seen.
    std::map<TTID, Lines> m_pings;
    wxTimer m_watch;
};

// Adds the commands on pages as a whole. Each handler holds a share of the client, which keeps the
// client alive as long as a handler is.
void AddPageCommands(Commands& commands, const std::shared_ptr<DurodIveClient>& client)
{
    // The whole rest of the line is the file name, so it may contain spaces.
    commands["durodive-add"] = [client](const std::string& rest) {
        CommandCheck(client->Frame().AddDurodIveFile(ttFromUtf8(rest)), "not added: " + rest);
        return Lines{};
    };

    // Uses FindPage, not Page, so that a missing page is an answer a test can wait for and not an
    // error. It also starts the watch on the page's pings.
    commands["page"] = [client](const std::string& rest) {
        const TTID id(CommandWords(rest, 1)[0]);
        AppPanelDurodIve* page = client->FindPage(id);
        if (!page)
            return Lines{"none"};
        const bool ready = page->GetWindow() && page->GetWindow()->IsImageReady();
        // The title comes last because it may hold spaces: an open durodive page called Old Cave,
        // with its image ready, gives "shown durodive ready Old Cave".
        return Lines{std::string(client->Frame().IsPageOpen(id) ? "shown " : "hidden ") +
                     (page->GetKind() == APP_PANEL_HANDOUT ? "handout " : "durodive ") +
                     (ready ? "ready " : "loading ") + page->GetTitle().utf8_string()};
    };

    commands["page-shot"] = [client](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        AppFrame& frame = client->Frame();
        AppPanelDurodIve& page = client->Page(w[0]);
        wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(frame);
        // A page can exist without being in the notebook; it then has no index to select and can't
        // be captured.
        const int index = notebook->GetPageIndex(&page);
        CommandCheck(index != wxNOT_FOUND, "the page is hidden");
        notebook->SetSelection(size_t(index));
        frame.Raise();
        // A few animation frames, so that the shot shows the page as drawn.
        guitest::PumpFor(300);
        const wxImage shot = guitest::Capture(&page);
        CommandCheck(shot.IsOk(), "no capture");
        CommandCheck(shot.SaveFile(ttFromUtf8(w[1]), wxBITMAP_TYPE_PNG), "cannot save " + w[1]);
        return Lines{};
    };

    commands["status"] = [client](const std::string&) {
        return Lines{client->Frame().GetStatusBar()->GetStatusText(0).utf8_string()};
    };
}

void AddTokenCommands(Commands& commands, const std::shared_ptr<DurodIveClient>& client)
{
    // The label is everything from the fifth word on, spaces included. The token here is only the
    // pattern for the placement, which goes through the page's work queue, the same one "undo"
    // works on.
    commands["place"] = [client](const std::string& rest) {
        const Lines w = CommandWords(rest, 5);
        WndDurodIve& window = client->Window(w[0]);
        const ObjectToken token(TTID(w[1]), &window, TTID(), ttPoint(Int(w[2]), Int(w[3])),
                                window.GetCellSize(), TTID(), 0, ttFromUtf8(WordsFrom(w, 4)));
        WorkQueue& queue = client->Queue(w[0]);
        queue.Add(queue.NewTokenPlacement(token, true));
        return Lines{};
    };

    // Selects the token and then moves it through the work queue, with the new position given in
    // the same coordinates as "place".
    commands["move"] = [client](const std::string& rest) {
        const Lines w = CommandWords(rest, 4);
        WndDurodIve& window = client->Window(w[0]);
        ObjectToken& token = client->Token(w[0], w[1]);
        window.SetSelection(&token);
        WorkQueue& queue = client->Queue(w[0]);
        queue.Add(queue.NewTokenMove(token, ttPoint(Int(w[2]), Int(w[3]))));
        // Looked up again by id, so the answer doesn't rest on the earlier reference having
        // survived the move. Comparing addresses then shows whether the selection is still this
        // token.
        const ObjectToken& moved = client->Token(w[0], w[1]);
        return Lines{TokenLine(moved, window.GetSelection() == &moved)};
    };

    // Plays a whole drag from the token browser: a new asset is put in the catalogue, its tree
    // item starts the drag, and mouse events on the window carry it to the point and release it.
    // Answers the id of the placed token.
    commands["drop"] = [client](const std::string& rest) {
        const Lines w = CommandWords(rest, 5);
        AppFrame& frame = client->Frame();
        AppPanelDurodIve& page = client->Page(w[0]);
        WndDurodIve& window = *page.GetWindow();
        // The drag goes to the durodive in front.
        wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(frame);
        const int index = notebook->GetPageIndex(&page);
        CommandCheck(index != wxNOT_FOUND, "the page is hidden");
        notebook->SetSelection(size_t(index));
        CommandCheck(frame.GetCurrentDurodIve(true) == &window, "the page is not in front");

        auto asset = std::make_shared<AppAsset>();
        // A new id for each drop, so the search in the tree finds this asset and not that of an
        // earlier drop with the same picture.
        asset->id = TTID::Generate();
        asset->kind = "token";
        asset->attributes.SetString("name", ttFromUtf8(WordsFrom(w, 4)));
        asset->attributes.SetString("scale", "1");
        asset->attributes.SetTTID("image_id", TTID(w[1]));
        frame.GetAssetStore().AddAsset(asset);
        // The catalogue tells the frame's new-asset handler of its additions
        // once it has read an asset folder, which a test's program may lack:
        // then the handler is told here, as such a read would tell it.
        wxTreeCtrl& tree = AppFrameTestAccess::ObjectsPanel(frame)->GetTree();
        // Looked for first, because telling the frame of an asset the tree already shows could
        // list it twice.
        wxTreeItemId item = FindTokenItem(tree, tree.GetRootItem(), asset->id);
        if (!item.IsOk()) {
            frame.OnNewAsset(asset);
            item = FindTokenItem(tree, tree.GetRootItem(), asset->id);
        }
        CommandCheck(item.IsOk(), "the token is not in the token browser");

        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, &tree, item);
        tree.GetEventHandler()->ProcessEvent(begin);
        // Both are needed: the drag must have begun, and the selection is read next for the
        // token's id.
        CommandCheck(window.IsDragging() && window.GetSelection(), "no drag");
        // The preview, selected while the drag runs, becomes the token.
        const TTID placed = window.GetSelection()->Id;
        // X and Y are given in the durodive's coordinates, while mouse events need the window's,
        // so the point follows the current zoom and scroll.
        const DurodIvePointD at = window.MapToScreen({double(Int(w[2])), double(Int(w[3]))});
        const wxPoint release(wxRound(at.x), wxRound(at.y));
        // First a point a little way off and then the target, so the window sees the pointer
        // travel and the last motion before the release is exactly at the target.
        SendDragMouse(window, wxEVT_MOTION, release + wxPoint(8, 6));
        SendDragMouse(window, wxEVT_MOTION, release);
        SendDragMouse(window, wxEVT_LEFT_UP, release);
        CommandCheck(!window.IsDragging(), "the drag did not end");
        return Lines{placed.str()};
    };

    // An object that is missing or isn't a token answers "none", so a test can also wait for a
    // token to disappear.
    commands["token"] = [client](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        const ttObject* found = client->Window(w[0]).FindObject(TTID(w[1]));
        if (!found || found->Type != ttObject::TYPE_TOKEN)
            return Lines{"none"};
        return Lines{TokenLine(static_cast<const ObjectToken&>(*found),
                               client->Window(w[0]).GetSelection() == found)};
    };

    // Sends only the request; the command itself changes nothing on the page, so a test has to
    // wait for "token" to show the condition.
    commands["condition-add"] = [client](const std::string& rest) {
        const Lines w = CommandWords(rest, 3);
        NetMsg add;
        add.addString("OBJECT_ID", w[1]);
        add.addString("CONDITION_ID", w[2]);
        add.addBool("STACK_LEFT_FLAG", false);
        add.addBool("ON_TOP_FLAG", false);
        add.addString("DURODIVE_ID", w[0]);
        client->Sender(GAME_CONDITION_ADD).Send(add, kRequestTimeoutMs);
        return Lines{};
    };

    // Opens the token's popup by a double click and fills it in while it is open.
    commands["popup"] = [client](const std::string& rest) {
        const Lines w = CommandWords(rest, 4);
        WndDurodIve& window = client->Window(w[0]);
        ObjectToken& token = client->Token(w[0], w[1]);
        // The popup's controls, named before it opens; the answer only
        // fills them (nothing may be thrown through the dialog's loop).
        std::vector<std::pair<int, wxString>> values;
        // Words from the third on are pairs of field and value: "hp 7 max 12" gives two entries.
        // The bound leaves out a last field that has no value.
        for (size_t i = 2; i + 1 < w.size(); i += 2)
            values.emplace_back(PopupControl(w[i]), ttFromUtf8(w[i + 1]));
        bool answered = false;
        // The double click below opens the dialog and comes back only when it has closed, so the
        // answer must be in place before the click.
        guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
            for (const auto& [id, text] : values) {
                auto* control = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
                // Cancelling leaves the flag unset, so the check after the click fails the
                // command.
                if (!control)
                    return int(wxID_CANCEL);
                control->SetValue(text);
            }
            answered = true;
            return int(wxID_OK);
        });
        // The press before the double click selects the token.
        window.SetSelection(&token);
        // The middle of the token, found in the durodive's coordinates and then mapped to the
        // window's: a token at 100 that is 50 wide is hit at 125.
        const DurodIvePointD centre =
            window.MapToScreen({double(token.Position.x + token.Size.width / 2),
                                double(token.Position.y + token.Size.height / 2)});
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        click.SetPosition(wxPoint(wxRound(centre.x), wxRound(centre.y)));
        click.m_leftDown = true;
        click.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(click);
        // Also catches the case that no dialog opened at all, since the flag is then still false.
        CommandCheck(answered, "no popup with those fields");
        return Lines{};
    };
}

void AddHoverCommand(Commands& commands, const std::shared_ptr<DurodIveClient>& client,
                     std::function<AppFrame*()> frame)
{
    // The event is processed before the next line runs, so the frame's hover id read afterwards is
    // the one this motion left.
    commands["hover"] = [client, frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        WndDurodIve& window = client->Window(w[0]);
        ObjectToken& token = client->Token(w[0], w[1]);
        // The pointer moves over the token with nothing selected.
        window.SetSelection(nullptr);
        const DurodIvePointD centre =
            window.MapToScreen({double(token.Position.x + token.Size.width / 2),
                                double(token.Position.y + token.Size.height / 2)});
        wxMouseEvent move(wxEVT_MOTION);
        move.SetPosition(wxPoint(wxRound(centre.x), wxRound(centre.y)));
        move.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(move);
        return Lines{frame()->GetHoverId().str()};
    };
}

void AddFogCommands(Commands& commands, const std::shared_ptr<DurodIveClient>& client)
{
    // Both commands differ only in the flag, which each handler captures by value from its own
    // pass of the loop.
    for (const bool reveal : {true, false})
        commands[reveal ? "reveal" : "hide"] = [client, reveal](const std::string& rest) {
            const Lines w = CommandWords(rest, 5);
            WorkQueue& queue = client->Queue(w[0]);
            queue.Add(queue.NewRevealRect(Int(w[1]), Int(w[2]), Int(w[3]), Int(w[4]), reveal));
            return Lines{};
        };

    // Takes back the last step of this page's queue; with nothing to take back the command fails
    // instead of answering.
    commands["undo"] = [client](const std::string& rest) {
        CommandCheck(client->Queue(CommandWords(rest, 1)[0]).Undo(), "nothing undone");
        return Lines{};
    };

    // One line for each row and one character for each cell, the column being the first argument
    // of Get. A grid three wide and two high with only column 1 of row 0 set gives "010" and
    // "000".
    commands["fog"] = [client](const std::string& rest) {
        const BitGrid& grid = client->Window(CommandWords(rest, 1)[0]).Fog().Grid();
        Lines rows;
        for (int32_t j = 0; j < grid.GetRowCount(); ++j) {
            std::string row;
            for (int32_t i = 0; i < grid.GetWidth(); ++i)
                row += grid.Get(i, j) ? '1' : '0';
            rows.push_back(row);
        }
        return rows;
    };
}

void AddMarkCommands(Commands& commands, const std::shared_ptr<DurodIveClient>& client)
{
    commands["doodle"] = [client](const std::string& rest) {
        const Lines w = CommandWords(rest, 3);
        WndDurodIve& window = client->Window(w[0]);
        const int64_t now = window.NowMs();
        // Starts after the durodive's id and takes two words for each point; a single number left
        // over is ignored. The points share one time, so they are equally old.
        for (size_t i = 1; i + 1 < w.size(); i += 2) {
            const DoodlePoint point{ttPoint(Int(w[i]), Int(w[i + 1])), wxColour(), now};
            // The first list is the window's own drawing and the second what is still to be sent,
            // so each point goes into both.
            window.OwnDoodle.push_back(point);
            window.UnsentDoodle.push_back(point);
        }
        // Sent now, so the command doesn't wait for the window to send the points by itself.
        window.SendDoodlePoints();
        return Lines{};
    };

    commands["doodles"] = [client](const std::string& rest) {
        WndDurodIve& window = client->Window(CommandWords(rest, 1)[0]);
        // Doodles fade as the window draws them, which this program's event
        // loop lets it do a few times a second only: one drawing more now.
        if (window.IsImageReady())
            window.Draw();
        Lines points;
        // The unset point separates strokes and has no real coordinates, so it is named "lift" and
        // not written as numbers.
        for (const DoodlePoint& p : window.GetReceivedDoodles())
            points.push_back(p.Point == UnsetPoint
                                 ? std::string("lift")
                                 : std::to_string(p.Point.x) + " " + std::to_string(p.Point.y));
        return points;
    };

    // Goes out through the window's host with the player's own colour. The command adds no mark to
    // this window.
    commands["ping"] = [client](const std::string& rest) {
        const Lines w = CommandWords(rest, 3);
        WndDurodIve& window = client->Window(w[0]);
        const std::vector<PingMark> pings{
            PingMark{0, window.Host().player.GetPlayerColour(), ttPoint(Int(w[1]), Int(w[2])), 0}};
        window.Host().sends.Send_DurodIvePing(TTID(w[0]), pings);
        return Lines{};
    };

    commands["pings"] = [client](const std::string& rest) {
        return client->SeenPings(TTID(CommandWords(rest, 1)[0]));
    };
}

// Adds the commands that share a handout and withdraw it; both reach the game as messages and open
// no page here.
void AddHandoutCommands(Commands& commands, const std::shared_ptr<DurodIveClient>& client)
{
    commands["handout-share"] = [client](const std::string& rest) {
        const Lines w = CommandWords(rest, 4);
        AppFrame& frame = client->Frame();
        // The picture becomes an image asset of the catalogue, shared from
        // there as a durodive's map image is.
        DurodIveFile picture;
        // Serves only to carry the ids, file and name into the catalogue's function that makes
        // assets; it isn't opened as a durodive.
        picture.DurodIveId = TTID(w[0]);
        picture.ImageId = TTID(w[1]);
        picture.ImageFile = ttFromUtf8(w[2]);
        picture.Name = ttFromUtf8(WordsFrom(w, 3));
        AppAssetPtr image, unused;
        frame.GetAssetStore().AddDurodIveAssets(picture, image, unused, false);
        // Comes before the upload, which is given nothing but the image's id.
        frame.GetAssetStore().AddAsset(image);
        frame.UploadResource(picture.ImageId, false);
        // Names the same image id as the upload, which links the handout to its picture. The name
        // may hold spaces, being the rest of the line.
        NetMsg add;
        add.addString("GAME_ID", frame.GetGameId().str());
        add.addString("HANDOUT_ID", w[0]);
        add.addString("IMAGE_ID", w[1]);
        add.addString("NAME", WordsFrom(w, 3));
        add.addBool("ACTIVE", true);
        client->Sender(GAME_HANDOUT_ADD).Send(add, kRequestTimeoutMs);
        return Lines{};
    };

    // Marks the handout inactive by an update and doesn't delete it, so only the id and the flag
    // are sent.
    commands["handout-withdraw"] = [client](const std::string& rest) {
        NetMsg update;
        update.addString("HANDOUT_ID", CommandWords(rest, 1)[0]);
        update.addBool("ACTIVE", false);
        client->Sender(GAME_HANDOUT_UPDATE).Send(update, kRequestTimeoutMs);
        return Lines{};
    };
}

// "await": another command of commands run until its answer holds.
ClientChannel::Handler AwaitCommand(const Commands& commands)
{
    // Holds its own copy of the map, so the handlers found in it stay valid however long the wait
    // lasts.
    return [commands](const std::string& rest) {
        const std::string line = rest + " ";
        // " == " asks for the whole answer and is looked for first; only without it does " ~= "
        // count, which asks for a part of the answer.
        size_t at = line.find(" == ");
        const bool exact = at != std::string::npos;
        if (!exact)
            at = line.find(" ~= ");
        CommandCheck(at != std::string::npos, "await without == or ~=: " + rest);
        const std::string command = line.substr(0, at);
        std::string expected = line.substr(at + 4);
        expected.pop_back();
        // "token D T" splits into the name "token" and the arguments "D T". A command without a
        // space is taken whole as the name, with no arguments.
        const size_t space = command.find(' ');
        const auto handler = commands.find(command.substr(0, space));
        CommandCheck(handler != commands.end(), "no command " + command);
        const std::string arguments = space == std::string::npos ? "" : command.substr(space + 1);
        Lines last;
        std::string joined;
        // Runs the command again and again until its answer holds, so it suits commands that only
        // ask; one that changes something would do so at each try.
        const bool held = guitest::WaitUntil(
            [&] {
                // Only a std::runtime_error counts as "not yet". Its text becomes the answer, so
                // it can be compared and appears in the message on a timeout.
                try {
                    last = handler->second(arguments);
                } catch (const std::runtime_error& e) {
                    // Not yet: the page or object may still be on its way.
                    last = Lines{std::string("error ") + e.what()};
                }
                // Lines are joined by "|", so the rows "010" and "000" are compared as "010|000".
                // An answer without lines becomes an empty string.
                joined.clear();
                for (size_t i = 0; i < last.size(); ++i)
                    joined += (i ? "|" : "") + last[i];
                return exact ? joined == expected : joined.find(expected) != std::string::npos;
            },
            kAwaitMs);
        CommandCheck(held, "timed out; last answer: " + joined);
        return last;
    };
}

}  // namespace

// Builds the one client that the page, token, fog, hover, mark and handout commands share, so a
// page named in one of them is watched for "pings" too. The campaign and token menu commands get
// only the frame's getter.
std::map<std::string, ClientChannel::Handler> DurodIveCommands(std::function<AppFrame*()> frame)
{
    const auto client = std::make_shared<DurodIveClient>(frame);
    Commands commands;
    AddPageCommands(commands, client);
    AddTokenCommands(commands, client);
    AddFogCommands(commands, client);
    AddHoverCommand(commands, client, frame);
    AddMarkCommands(commands, client);
    AddHandoutCommands(commands, client);
    AddCampaignCommands(commands, frame);
    AddTokenMenuCommands(commands, frame);
    // Has to come last, because it copies the map: a command added later could not be awaited. The
    // copy is made before this entry exists, so "await" can't await itself.
    commands["await"] = AwaitCommand(commands);
    return commands;
}
