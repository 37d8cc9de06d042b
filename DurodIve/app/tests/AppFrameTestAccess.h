// AppFrameTestAccess: what the window tests look at inside the main frame
// (its windows, menus, timers and the batch of data-dictionary sets), which
// the frame's own interfaces do not hand out. Tests only; GUI thread.
#pragma once

#include <wx/aui/aui.h>
#include <wx/timer.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"

// Stateless accessors into a live frame: a test fetches the running frame with MainFrame and
// passes it to the others. They hand out the frame's own windows, menus and timers rather than
// copies, so a change made through them changes the running frame, and nothing fetched here may be
// used once the frame is destroyed. The pointers come back as the frame holds them, without a null
// check.
struct AppFrameTestAccess
{
    // The application's main frame as the frame it is; null when there is
    // none.
    static AppFrame* MainFrame() { return dynamic_cast<AppFrame*>(wxGetApp().GetMainFrame()); }

    static wxAuiManager& PaneManager(AppFrame& f) { return f.m_mgr; }
    static wxAuiNotebook* Notebook(AppFrame& f) { return f.m_notebook; }
    static CombatRounds& Combat(AppFrame& f) { return f.m_combat; }
    static wxAuiToolBar* ToolBar(AppFrame& f) { return f.m_toolBar; }

    static AppPanelLog* LogPanel(AppFrame& f) { return f.m_panelLog; }
    static AppPanelPlayers* PlayersPanel(AppFrame& f) { return f.m_panelPlayers; }
    static AppPanelObjects* ObjectsPanel(AppFrame& f) { return f.m_panelObjects; }
    static AppPanelFileShare* FileSharePanel(AppFrame& f) { return f.m_panelFileShare; }
    static AppPanelChat* ChatPanel(AppFrame& f) { return f.m_panelChat; }
    static AppPanelDiceRoll* DiceRollPanel(AppFrame& f) { return f.m_panelDiceRoll; }
    static AppPanelDungeonLayout* DungeonLayoutPanel(AppFrame& f) { return f.m_panelDungeonLayout; }
    static DlgLayoutArea* LayoutAreaDialog(AppFrame& f) { return f.m_dlgLayoutArea; }
    static wxGauge* StatusGauge(AppFrame& f) { return f.m_gauge; }
    static wxButton* EndTurnButton(AppFrame& f) { return f.m_endTurnButton; }

    static wxMenu* FileMenu(AppFrame& f) { return f.m_menuFile; }
    static wxMenu* CampaignMenu(AppFrame& f) { return f.m_menuCampaign; }
    static wxMenu* PlayersMenu(AppFrame& f) { return f.m_menuPlayers; }
    static wxMenu* DurodIvesMenu(AppFrame& f) { return f.m_menuDurodIves; }
    static wxMenu* RecentDurodIvesMenu(AppFrame& f) { return f.m_menuRecentDurodIves; }
    static wxMenu* HandoutsMenu(AppFrame& f) { return f.m_menuHandouts; }
    static wxMenu* RefereeMenu(AppFrame& f) { return f.m_menuReferee; }
    static wxMenu* WindowMenu(AppFrame& f) { return f.m_menuWindow; }

    static wxTimer& HeartBeatTimer(AppFrame& f) { return f.m_heartBeatTimer; }
    static wxTimer& SpareTimer(AppFrame& f) { return f.m_spareTimer; }
    static wxTimer& UploadTimer(AppFrame& f) { return f.m_uploadTimer; }
    static wxTimer& DownloadTimer(AppFrame& f) { return f.m_downloadTimer; }
    // Unlike the other timers this one comes back as a pointer. It is the address of a member, so
    // it is never null.
    static wxTimer* DataDictTimer(AppFrame& f) { return &f.m_dataDictTimer; }

    // Passes on the answer of the session's member list. The result can be an empty optional, so
    // check it before reading the id.
    static std::optional<TTID> MemberOfEntry(AppFrame& f, int id)
    {
        return f.m_session.Members().MemberOfEntry(id);
    }

    // Const in and const out: a test can read the sets still pending but cannot add or drop any
    // through this.
    static const AppDataDictBatch& DataDictBatch(const AppFrame& f)
    {
        return f.m_session.DataDict().Pending();
    }
};
