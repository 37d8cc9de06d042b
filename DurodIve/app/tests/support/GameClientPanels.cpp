// The table panels' commands of a game's client program.
#include "DurodIve/app/tests/support/GameClientPanels.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include <time.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/app/tests/AppFrameTestAccess.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/campaign/FileShareEvent.h"
#include "DurodIve/campaign/FileShareItem.h"
#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelDiceRoll.h"
#include "DurodIve/panels/AppPanelFileShare.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/ChatListBox.h"
#include "DurodIve/panels/PlayerList.h"
#include "DurodIve/session/ChatRow.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;
using Commands = std::map<std::string, ClientChannel::Handler>;

// The failure path of these commands: a false condition ends the running handler with an exception
// carrying the text.
void Need(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// Gives at least count words, so a caller may index that many without a check of its own. Further
// words are kept, for From to join.
Lines Words(const std::string& rest, size_t count)
{
    Lines words = SplitWords(rest);
    Need(words.size() >= count, "expected " + std::to_string(count) + " words: " + rest);
    return words;
}

// Joins with one space, whatever stood between the words before. Empty when first lies past the
// last word.
std::string From(const Lines& words, size_t first)
{
    std::string text;
    for (size_t i = first; i < words.size(); ++i)
        text += (i > first ? " " : "") + words[i];
    return text;
}

// Red is in the lowest byte, as in a wxColour's packed value, so 0x000080FF gives "#FF8000". The
// buffer holds exactly the seven characters and the closing zero.
std::string Hex(uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

// The received block counts the file-share panel was told of, per resource.
struct FileShareSeen
{
    // Per resource, the counts in the order they came, without equal neighbours.
    std::map<TTID, std::vector<int>> counts;
    std::map<TTID, int> updates;  // EVT_FILESHARE_UPDATED
};

// Unlike the time of day this clock is not set back or forward, and on one machine it is common to
// the processes, so stamps of different client programs can be compared. Two seconds and 5 ns give
// 2000000005.
int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The chat benchmark's watch of the chat list: when it first held and when
// a paint of it ended with the watched text in its last row.
struct ChatDrawWatch
{
    // The text looked for; while it is empty, paints are ignored.
    std::string text;
    int64_t held = 0;
    // Zero means not drawn yet. Once set it stays until the next bench-chat-watch, so later paints
    // do not move the time.
    int64_t drawn = 0;
    // The loop on the stack of bench-chat-drawn while that command waits, otherwise null.
    wxEventLoopBase* waiting = nullptr;
    // The list's paint handler stays bound, so it must be bound once only, however often a watch
    // is started.
    bool attached = false;
};

// Sends the control the event that the Enter key would cause. ProcessEvent runs the handlers
// before it returns, so callers can read the outcome directly.
void PressEnter(wxWindow& control, const wxString& text)
{
    wxCommandEvent enter(wxEVT_TEXT_ENTER, control.GetId());
    enter.SetEventObject(&control);
    enter.SetString(text);
    control.GetEventHandler()->ProcessEvent(enter);
}

}  // namespace

std::map<std::string, ClientChannel::Handler> PanelCommands(std::function<AppFrame*()> frameOf)
{
    // Asks for the frame at each command, since the handlers are made before a game is joined.
    auto frame = [frameOf]() -> AppFrame& {
        AppFrame* f = frameOf();
        Need(f, "no frame: join first");
        return *f;
    };
    Commands commands;

    // A row reads "CHARACTER|PLAYER|#FF8000|active|-|0|turn": the fifth field is the token image's
    // id or "-", the sixth the voice level, and the last tells whether it is that player's turn.
    commands["players-panel"] = [frame](const std::string&) {
        Lines lines;
        for (const PlayerEntry& row : frame().GetPlayersPanel()->GetPlayers())
            lines.push_back(row.characterName.utf8_string() + "|" + row.playerName.utf8_string() +
                            "|" + Hex(row.colour) + "|" + (row.active ? "active" : "inactive") +
                            "|" + (row.tokenImageId.IsEmpty() ? "-" : row.tokenImageId.str()) +
                            "|" + std::to_string(row.voiceLevel) + "|" +
                            (row.currentTurn ? "turn" : "-"));
        return lines;
    };

    commands["player-colour"] = [frame](const std::string& rest) {
        const Lines w = Words(rest, 4);
        AppPanelPlayers& panel = *frame().GetPlayersPanel();
        // A copy, so the row's index and iterator stay valid while the list handles the events
        // below.
        const std::vector<PlayerEntry> rows = panel.GetPlayers();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const PlayerEntry& r) {
            return r.playerId == TTID(w[0]);
        });
        Need(row != rows.end(), "no row of " + w[0]);
        PlayerList& list = *panel.GetList();
        const wxColour chosen(std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3]));
        // Answers the colour question at once in place of a dialog that would wait for a user. The
        // colour is captured by value because the chooser stays set after this command.
        list.SetColourChooser([chosen](wxWindow*, wxColour) { return std::optional(chosen); });
        // The pointer rests on the swatch, then the row is double clicked.
        const int y = int(row - rows.begin()) * list.GetRowHeight() + list.GetRowHeight() / 2;
        // With rows 20 pixels high, row 2 is pointed at in its middle, y = 2 * 20 + 10 = 50. The
        // hover has to come before the double click, which itself carries only the row and not the
        // place.
        list.HoverAt(wxPoint(2, y));
        wxCommandEvent click(wxEVT_LISTBOX_DCLICK, list.GetId());
        click.SetEventObject(&list);
        click.SetInt(int(row - rows.begin()));
        list.GetEventHandler()->ProcessEvent(click);
        return Lines{};
    };

    commands["voice-levels"] = [frame](const std::string&) {
        Lines lines;
        for (const PlayerEntry& row : frame().GetPlayersPanel()->GetPlayers())
            lines.push_back(row.playerId.str() + " " + std::to_string(row.voiceLevel));
        return lines;
    };

    // Only tells the others that this player has audio; the handler itself opens no sound device.
    commands["has-audio"] = [frame](const std::string&) {
        AppFrame& f = frame();
        NetMsg update;
        update.addString("PLAYER_ID", f.GetPlayerId().str());
        update.addBool("HAS_AUDIO", true);
        f.SendMemberUpdate(update);
        return Lines{};
    };

    commands["chat-type"] = [frame](const std::string& rest) {
        wxTextCtrl& entry = *frame().GetChatPanel()->GetChatEntry();
        // The whole rest is the line, with its spaces as they came.
        entry.SetValue(ttFromUtf8(rest));
        PressEnter(entry, entry.GetValue());
        return Lines{};
    };

    commands["chat-to"] = [frame](const std::string& rest) {
        const std::string who = Words(rest, 1)[0];
        wxChoice& choice = *frame().GetChatPanel()->GetRecipients();
        const TTID wanted = who == "everyone" ? TTID_EVERYONE : TTID(who);
        for (unsigned i = 0; i < choice.GetCount(); ++i) {
            // Each entry's id is kept as text in its client data. Entries without such data are
            // passed over.
            const auto* data = dynamic_cast<const wxStringClientData*>(choice.GetClientObject(i));
            if (data && TTID(data->GetData().utf8_string()) == wanted) {
                choice.SetSelection(int(i));
                // SetSelection sends no event of its own, so the panel would not hear of the
                // choice without this one.
                wxCommandEvent pick(wxEVT_CHOICE, choice.GetId());
                pick.SetEventObject(&choice);
                pick.SetInt(int(i));
                choice.GetEventHandler()->ProcessEvent(pick);
                return Lines{};
            }
        }
        throw std::runtime_error("no recipient " + who);
    };

    // Answers the rows' HTML and not their plain text, so links and colours can be tested too.
    commands["chat-rows"] = [frame](const std::string&) {
        ChatListBox& list = *frame().GetChatPanel()->GetList();
        Lines lines;
        for (size_t i = 0; i < list.GetItemCount(); ++i)
            lines.push_back(list.RowHtml(i).utf8_string());
        return lines;
    };

    commands["dice-button"] = [frame](const std::string& rest) {
        const int index = std::stoi(Words(rest, 1)[0]);
        wxBitmapButton* button = frame().GetDiceRollPanel()->GetButton(index);
        Need(button, "no button");
        // The event goes straight to the button's handler, whether or not the button is enabled.
        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
        press.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(press);
        return Lines{};
    };

    commands["dice-type"] = [frame](const std::string& rest) {
        wxComboBox& box = *frame().GetDiceRollPanel()->GetExpressionBox();
        box.SetValue(ttFromUtf8(rest));
        PressEnter(box, box.GetValue());
        // Read after Enter has been handled, so an expression the handler adds to the box's list
        // is among the items.
        Lines items;
        for (unsigned i = 0; i < box.GetCount(); ++i)
            items.push_back(box.GetString(i).utf8_string());
        return items;
    };

    // The second word serves twice, as the text shown in the message and as the number in damage.
    // Nothing is rolled, and the line goes straight to Send_Chat.
    commands["send-damage"] = [frame](const std::string& rest) {
        const Lines w = Words(rest, 2);
        AppFrame& f = frame();
        ChatSend line;
        line.sender = f.GetPlayerId();
        line.message = "deals <b>" + ttFromUtf8(w[1]) + "</b> damage";
        line.content = CHAT_CONTENT_DAMAGE_ICON;
        line.destToken = TTID(w[0]);
        line.damage = std::stoi(w[1]);
        line.playerId = f.GetPlayerId();
        f.Send_Chat(line);
        return Lines{};
    };

    commands["sheet-attack"] = [frame](const std::string& rest) {
        const Lines w = Words(rest, 5);
        AppFrame& f = frame();
        // Words cannot be empty, so "-" stands for a formula left blank.
        const auto formula = [](const std::string& word) {
            return word == "-" ? wxString() : ttFromUtf8(word);
        };
        ttAttackListItem attack;
        attack.Valid = true;
        attack.AttackId = TTID::Generate();
        attack.Name = ttFromUtf8(w[0]);
        attack.AttackBonus = formula(w[1]);
        attack.Damage = formula(w[2]);
        attack.CriticalDamage = formula(w[3]);
        attack.DamageType = ttFromUtf8(w[4]);
        const TTID own = f.GetPlayerId();
        // The present size is the index of the new entry, which so goes behind the last one: with
        // 3 attacks it is written at index 3, and the wait below ends when the list has 4.
        const size_t before = f.DataDictGetArray(own, "#attack_item", false).size();
        f.DataDictArraySet(own, "#attack_item", int32_t(before), attack.ToText(), own);
        // The roll is queued only after the written entry can be read back, so that the attack is
        // in the list by the time the action runs.
        Need(guitest::WaitUntil(
                 [&] { return f.DataDictGetArray(own, "#attack_item", false).size() > before; },
                 10000),
             "the attack list did not come back");
        f.QueueAttackAction(attack, own, false);
        return Lines{attack.AttackId.str()};
    };

    commands["sheet-roll"] = [frame](const std::string& rest) {
        AppFrame& f = frame();
        // As a sheet item queues it: on a window below the frame, from which
        // it climbs to the frame.
        auto* event =
            new CharSheetActionEvent(ttAttackListItem(), TTID(), TTID(), EVT_CHARSHEET_ACTION);
        event->Action = ttFromUtf8(rest);
        event->PlayerId = f.GetPlayerId();
        // The queue takes ownership of the event, so it is not deleted here. The command answers
        // before the roll is handled.
        wxQueueEvent(f.GetChatPanel()->GetList(), event);
        return Lines{};
    };

    // Bypasses the entry field and its Enter handling.
    commands["send-raw"] = [frame](const std::string& rest) {
        frame().SendChatText(ttFromUtf8(rest), TTID(), {}, TTID(), TTID());
        return Lines{};
    };

    commands["chat-click"] = [frame](const std::string& rest) {
        const Lines w = Words(rest, 3);
        ChatListBox& list = *frame().GetChatPanel()->GetList();
        const std::string choice = w[2];
        int row = -1;
        // Runs through to the end, so of several rows holding the text the last one is taken.
        for (size_t i = 0; i < list.GetItemCount(); ++i)
            if (list.RowHtml(i).utf8_string().find(w[0]) != std::string::npos)
                row = int(i);
        Need(row >= 0, "no row holds " + w[0]);
        // The link as the row's HTML gives it: the href beginning with LINK.
        const std::string html = list.RowHtml(size_t(row)).utf8_string();
        std::string href = w[1];
        const size_t at = html.find("href=\"" + w[1]);
        if (at != std::string::npos) {
            // Skips the six characters of href and its opening quote. In <a href="tt:7"> with LINK
            // "tt", at is 3, start is 9 and the href becomes "tt:7".
            const size_t start = at + 6;
            href = html.substr(start, html.find('"', start) - start);
        } else {
            // Shown as text: the anchor's href inside the escaped markup.
            const size_t text = html.find(w[1]);
            // A link that is not found is an answer and not an error, so a test can check that a
            // row has none.
            if (text == std::string::npos)
                return Lines{"no link"};
            // In escaped markup the closing quote itself begins with an ampersand, so the href
            // ends at that, at a plain quote or at the next tag.
            href = html.substr(text, html.find_first_of("\"&<", text) - text);
        }
        // Stays "no menu" when the click opens none.
        std::string title = "no menu";
        // Takes the place of showing the menu, which would wait for a user. It has to be called
        // within ClickLink, as the title is answered right after that.
        list.SetMenuPopup([&](wxWindow& window, wxMenu& menu) {
            title = menu.GetTitle().utf8_string();
            for (const wxMenuItem* item : menu.GetMenuItems())
                if (choice != "-" && item->GetId() != wxID_SEPARATOR &&
                    item->GetItemLabelText() != menu.GetTitle() &&
                    item->GetItemLabelText().utf8_string().find(choice) != std::string::npos) {
                    wxCommandEvent command(wxEVT_MENU, item->GetId());
                    command.SetEventObject(&window);
                    window.GetEventHandler()->ProcessEvent(command);
                    return;
                }
        });
        list.ClickLink(size_t(row), ttFromUtf8(href));
        return Lines{title};
    };

    // Shared by the two commands that start the watch and wait for it. The paint handler holds
    // only a weak pointer, so it does nothing more once the commands are gone.
    auto chatWatch = std::make_shared<ChatDrawWatch>();
    commands["bench-chat-watch"] = [frame, chatWatch](const std::string& rest) {
        ChatListBox& list = *frame().GetChatPanel()->GetList();
        if (!chatWatch->attached) {
            chatWatch->attached = true;
            std::weak_ptr<ChatDrawWatch> weakWatch = chatWatch;
            list.Bind(wxEVT_PAINT, [&list, weakWatch](wxPaintEvent& event) {
                event.Skip();
                // After the list's own paint has run.
                list.CallAfter([&list, weakWatch] {
                    const std::shared_ptr<ChatDrawWatch> w = weakWatch.lock();
                    // Paints before a watch is set, and those after the line was seen, change
                    // nothing.
                    if (!w || w->drawn != 0 || w->text.empty() || list.GetItemCount() == 0)
                        return;
                    const size_t last = list.GetItemCount() - 1;
                    // The watched line counts only while it is the last row.
                    if (list.RowHtml(last).utf8_string().find(w->text) == std::string::npos)
                        return;
                    w->held = w->held ? w->held : MonotonicNs();
                    w->drawn = MonotonicNs();
                    // Wakes bench-chat-drawn if it is already waiting; otherwise that command
                    // finds drawn set and does not wait at all.
                    if (w->waiting)
                        w->waiting->ScheduleExit();
                });
            });
        }
        // Starts a new watch by clearing the old times. This must come before the line is sent, or
        // its paint is missed.
        chatWatch->text = rest;
        chatWatch->held = 0;
        chatWatch->drawn = 0;
        return Lines{};
    };

    commands["bench-chat-drawn"] = [chatWatch](const std::string&) {
        // Taken before any waiting, so the caller can tell whether the line was drawn before the
        // command came: the second number is then the smaller one.
        const int64_t entered = MonotonicNs();
        if (chatWatch->drawn == 0) {
            // A nested loop keeps paints and other events running during the wait. It ends through
            // the paint handler or, after 20 s, through the timer.
            wxGUIEventLoop loop;
            wxTimer timeout;
            timeout.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.ScheduleExit(); });
            timeout.StartOnce(20000);
            chatWatch->waiting = &loop;
            loop.Run();
            // The loop ends with this block, so the pointer must be cleared before a later paint
            // could use it.
            chatWatch->waiting = nullptr;
        }
        Need(chatWatch->drawn != 0, "the line was not drawn");
        return Lines{std::to_string(entered) + " " + std::to_string(chatWatch->drawn)};
    };

    commands["bench-chat-type"] = [frame](const std::string& rest) {
        const Lines w = Words(rest, 2);
        const int64_t notBefore = std::stoll(w[0]);
        // The start time is on the MonotonicNs clock, which lets several programs begin together.
        // A time already past starts at once, and after 20 s of waiting the line is typed anyway.
        guitest::WaitUntil([&] { return MonotonicNs() >= notBefore; }, 20000);
        wxTextCtrl& entry = *frame().GetChatPanel()->GetChatEntry();
        const int64_t start = MonotonicNs();
        entry.SetValue(ttFromUtf8(From(w, 1)));
        PressEnter(entry, entry.GetValue());
        // The second number is the text's length in bytes of UTF-8, not in characters.
        return Lines{std::to_string(start) + " " + std::to_string(From(w, 1).size())};
    };

    // Unlike sheet-attack, this writes no entry to the attack list first and queues the action
    // alone.
    commands["bench-attack-roll"] = [frame](const std::string& rest) {
        const Lines w = Words(rest, 2);
        const int64_t notBefore = std::stoll(w[0]);
        ttAttackListItem attack;
        attack.Valid = true;
        attack.Name = ttFromUtf8(w[1]);
        attack.AttackBonus = "5";
        attack.Damage = "1d8+3";
        attack.DamageType = "Piercing";
        // The attack is filled in before this wait, so the work of building it does not count in
        // the measured time.
        guitest::WaitUntil([&] { return MonotonicNs() >= notBefore; }, 20000);
        const int64_t start = MonotonicNs();
        AppFrame& f = frame();
        f.QueueAttackAction(attack, f.GetPlayerId(), false);
        // About the size of the row: its message and the record's text.
        const size_t bytes = w[1].size() + 160;
        // For a name of 3 bytes this gives 163.
        return Lines{std::to_string(start) + " " + std::to_string(bytes)};
    };

    // The two fileshare commands below own the counts. The application's handlers hold them
    // weakly, because they stay bound after the commands are gone.
    auto seen = std::make_shared<FileShareSeen>();
    std::weak_ptr<FileShareSeen> weak = seen;
    wxTheApp->Bind(EVT_FILESHARE_PIECE_RECEIVED, [weak, frameOf](FileShareEvent& event) {
        event.Skip();
        const std::shared_ptr<FileShareSeen> s = weak.lock();
        AppFrame* f = frameOf();
        if (!s || !f)
            return;
        // The count is read from the resource when the event is handled, so pieces that came in
        // quick succession may show as one larger step.
        if (const FileShareItem* item = f->GetResource(event.GetResourceId())) {
            std::vector<int>& counts = s->counts[event.GetResourceId()];
            const int received = item->CountBlocksReceived();
            // Events that leave the count as it was add nothing: 1, 1, 2, 2, 3 is kept as 1, 2, 3.
            if (counts.empty() || counts.back() != received)
                counts.push_back(received);
        }
    });

    // Counts each event, unlike the handler above, and needs no frame for it.
    wxTheApp->Bind(EVT_FILESHARE_UPDATED, [weak](FileShareEvent& event) {
        event.Skip();
        if (const std::shared_ptr<FileShareSeen> s = weak.lock())
            ++s->updates[event.GetResourceId()];
    });

    commands["fileshare-updates"] = [seen](const std::string& rest) {
        // A resource without an event so far gets a fresh entry, which reads as 0.
        return Lines{std::to_string(seen->updates[TTID(Words(rest, 1)[0])])};
    };

    commands["fileshare-rows"] = [frame](const std::string&) {
        AppFrame& f = frame();
        Lines lines;
        for (const TTID& id : f.GetFileSharePanel()->GetList()->GetIds()) {
            const FileShareItem* item = f.GetResource(id);
            // The list may name an id for which the frame has no resource; such a row is left out
            // of the answer.
            if (!item)
                continue;
            // The numbers are the blocks received here, the blocks on the server and the blocks in
            // total, followed by the label.
            lines.push_back(id.str() + " " + std::to_string(item->CountBlocksReceived()) + " " +
                            std::to_string(item->CountBlocksOnServer()) + " " +
                            std::to_string(item->GetNumBlocks()) + " " + item->label.utf8_string());
        }
        return lines;
    };

    commands["fileshare-seen"] = [seen](const std::string& rest) {
        Lines lines;
        // Empty for a resource that had no piece yet.
        for (int count : seen->counts[TTID(Words(rest, 1)[0])])
            lines.push_back(std::to_string(count));
        return lines;
    };

    commands["fileshare-reload"] = [frame](const std::string& rest) {
        FileShareList& list = *frame().GetFileSharePanel()->GetList();
        const TTID id(Words(rest, 1)[0]);
        const std::vector<TTID>& ids = list.GetIds();
        const auto it = std::find(ids.begin(), ids.end(), id);
        Need(it != ids.end(), "no row of " + id.str());
        // The menu event carries only the command's id, so the row it is meant for has to be
        // selected first.
        list.SetSelection(int(it - ids.begin()));
        wxCommandEvent reload(wxEVT_MENU, FileShareList::kReloadId);
        reload.SetEventObject(&list);
        list.GetEventHandler()->ProcessEvent(reload);
        return Lines{};
    };

    // The first word is the pane's name in the frame's layout, and the rest is the file, which may
    // contain spaces.
    commands["panel-shot"] = [frame](const std::string& rest) {
        const Lines w = Words(rest, 2);
        AppFrame& f = frame();
        wxAuiManager& panes = AppFrameTestAccess::PaneManager(f);
        wxAuiPaneInfo& pane = panes.GetPane(ttFromUtf8(w[0]));
        Need(pane.IsOk() && pane.window, "no pane " + w[0]);
        // Docked at the frame's right, large enough to show several rows
        // whole: the frame grows to make room.
        f.SetSize(wxRect(40, 40, 1200, 820));
        pane.Right().Layer(2).MinSize(wxSize(460, 320)).BestSize(wxSize(460, 320)).Show();
        // Changes to a pane's settings take effect only with this call. The pane stays shown and
        // docked there after the command.
        panes.Update();
        f.Raise();
        pane.window->Refresh();
        // Gives the new layout and the repaint time to finish before the capture.
        guitest::PumpFor(400);
        const wxImage shot = guitest::Capture(pane.window);
        Need(shot.IsOk(), "no capture");
        Need(shot.SaveFile(ttFromUtf8(From(w, 1)), wxBITMAP_TYPE_PNG), "cannot save " + w[1]);
        return Lines{};
    };

    return commands;
}
