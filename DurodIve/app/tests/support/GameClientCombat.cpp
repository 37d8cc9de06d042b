// CombatCommands: a game client program's combat rounds driven by a test's
// commands.
#include "DurodIve/app/tests/support/GameClientCombat.h"

#include <cstdio>
#include <vector>

#include <wx/accel.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/menu.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/AppFrameTestAccess.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;
using Commands = std::map<std::string, ClientChannel::Handler>;

// Asks the getter again for each command, so a handler works on the frame there is now and not on
// one kept from an earlier command. The reference is taken only after the null check.
AppFrame& Need(const std::function<AppFrame*()>& frame)
{
    AppFrame* f = frame();
    CommandCheck(f != nullptr, "no game frame");
    return *f;
}

std::string Enabled(bool enabled)
{
    return enabled ? "enabled" : "disabled";
}

// Maps a name to its key code by offset from WXK_F1: "F5" gives n = 5 and so WXK_F1 + 4, which is
// WXK_F5. Only F1 to F12 pass.
int FunctionKey(const std::string& name)
{
    const int n = std::stoi(name.substr(1));
    CommandCheck(name[0] == 'F' && n >= 1 && n <= 12, "not a function key: " + name);
    return WXK_F1 + n - 1;
}

}  // namespace

// The handlers hold the getter and not a frame, so the map can be built before a frame exists;
// each handler then looks the frame up when it runs.
std::map<std::string, ClientChannel::Handler> CombatCommands(std::function<AppFrame*()> frame)
{
    Commands commands;

    // The key event serves only to look up the command and is never sent to a window. No modifier
    // is set on it, so it stands for the bare key.
    commands["combat-key"] = [frame](const std::string& rest) {
        AppFrame& f = Need(frame);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = FunctionKey(CommandWords(rest, 1)[0]);
        const wxAcceleratorTable* table = f.GetAcceleratorTable();
        const int command = table ? table->GetCommand(key) : -1;
        CommandCheck(command != -1, "the key has no command");
        // Handed straight to the frame as a menu event, so the result doesn't depend on which
        // window has the keyboard focus.
        wxCommandEvent event(wxEVT_MENU, command);
        event.SetEventObject(&f);
        f.ProcessWindowEvent(event);
        return Lines{std::to_string(command)};
    };

    commands["combat-button"] = [frame](const std::string&) {
        wxButton* button = AppFrameTestAccess::EndTurnButton(Need(frame));
        // An event sent by hand reaches the handlers even while the button is disabled, so the
        // state a real click would meet is checked first.
        CommandCheck(button && button->IsEnabled(), "the button is disabled");
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        return Lines{};
    };

    commands["combat"] = [frame](const std::string&) {
        AppFrame& f = Need(frame);
        wxMenu* players = AppFrameTestAccess::PlayersMenu(f);
        const wxButton* button = AppFrameTestAccess::EndTurnButton(f);
        // Where the game has no value yet, the phase reads 0 and the round 1, so the line keeps
        // its number of words.
        const std::string line =
            "phase " + std::to_string(f.DataDictGetInt(TTID_GAME, "initiative_phase", 0)) +
            " marker " + ttFormatFixed(f.GetInitiativeMarker()) + " round " +
            std::to_string(f.DataDictGetInt(TTID_GAME, "round_number", 1)) + " " +
            (f.IsMyTurn() ? "turn" : "-") + " " + Enabled(button && button->IsEnabled()) + " " +
            Enabled(players->IsEnabled(6018)) + " " + Enabled(players->IsEnabled(6019));
        return Lines{line};
    };

    commands["combat-rows"] = [frame](const std::string&) {
        Lines lines;
        for (const PlayerEntry& row : Need(frame).GetPlayersPanel()->GetPlayers())
            lines.push_back(row.playerId.str() + " " + ttFormatFixed(row.initiativeKey, 4) + " " +
                            (row.currentTurn ? "turn" : "-"));
        return lines;
    };

    // The current token is read once before the loop, so at most the entries with that one id get
    // the mark. A token this client can't find still gets its line, with "?" for the owner.
    commands["combat-order"] = [frame](const std::string&) {
        AppFrame& f = Need(frame);
        Lines lines;
        const TTID current = f.GetCurrentTokenId();
        for (const TokenOrderEntry& entry : f.GetTokenOrder()) {
            // Room for "#", six hex digits and the closing zero.
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%02X%02X%02X", entry.colour.Red(),
                          entry.colour.Green(), entry.colour.Blue());
            const ttObject* token = f.FindObject(entry.tokenId);
            lines.push_back(entry.tokenId.str() + " " + (token ? token->Owner.str() : "?") + " " +
                            colour + (entry.tokenId == current ? " *" : ""));
        }
        return lines;
    };

    // The player is always the frame's own, so a client can name a token for itself but not for
    // another player.
    commands["member-token"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        AppFrame& f = Need(frame);
        NetMsg member;
        member.addString("PLAYER_ID", f.GetPlayerId().str());
        member.addString("TOKEN_ID", w[1]);
        f.SendMemberUpdate(member);
        return Lines{};
    };

    commands["combat-tab"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 1);
        AppFrame& f = Need(frame);
        AppPanelDurodIve* page = nullptr;
        wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(f);
        // The notebook may hold pages of other kinds; the cast passes over them. Without a
        // notebook the loop doesn't run and the check below fails the command.
        for (size_t i = 0; notebook && i < notebook->GetPageCount(); ++i)
            if (auto* p = dynamic_cast<AppPanelDurodIve*>(notebook->GetPage(i));
                p && p->GetDurodIveId() == TTID(w[0]))
                page = p;
        CommandCheck(page && page->GetWindow(), "no page of " + w[0]);
        // The key goes to the durodive window's own handler chain, so the page need not be in
        // front or have the focus.
        wxKeyEvent tab(wxEVT_CHAR_HOOK);
        tab.m_keyCode = WXK_TAB;
        tab.m_shiftDown = w.size() > 1 && w[1] == "shift";
        tab.SetEventObject(page->GetWindow());
        page->GetWindow()->GetEventHandler()->ProcessEvent(tab);
        // Read after the event has been processed, so the answer shows what the key changed.
        const TTID current = f.GetCurrentTokenId();
        return Lines{current.IsEmpty() ? "none" : current.str()};
    };

    return commands;
}
