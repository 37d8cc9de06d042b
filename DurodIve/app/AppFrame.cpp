// AppFrame: construction of the main window, the edit tools, the status bar
// and what the application object asks of its main window.
#include "DurodIve/app/AppFrame.h"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppEvents.h"
#include "DurodIve/app/AppPanelLog.h"
#include "DurodIve/app/AppVoice.h"
#include "DurodIve/durodive/DlgLayoutArea.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelDiceRoll.h"
#include "DurodIve/panels/AppPanelDungeonLayout.h"
#include "DurodIve/panels/AppPanelFileShare.h"
#include "DurodIve/panels/AppPanelObjects.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "TtGameLib/ttEvents.h"
#include "TtGameLib/ttPath.h"

wxBitmap AppFrame::ToolPicture(const wxString& name)
{
    wxImage image = wxGetApp().GetConfig().GetImage(name, wxBITMAP_TYPE_PNG);
    if (image.IsOk())
        image.Rescale(24, 24, wxIMAGE_QUALITY_NORMAL);
    return wxBitmap(image);
}

namespace {

wxAuiPaneInfo SidePane(const char* name, const char* caption)
{
    return wxAuiPaneInfo().Name(name).Caption(caption).Right().DestroyOnClose(false).PinButton(
        true);
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(AppFrame, wxFrame)
    EVT_MENU(wxID_EXIT, AppFrame::OnMenuExit)
    EVT_MENU(ID_SETUP, AppFrame::OnMenuSetup)
    EVT_MENU(ID_IMPORT_TOKEN, AppFrame::OnMenuImportToken)
wxEND_EVENT_TABLE()

AppFrame::AppFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style, const wxString& name)
    // clang-format on
    : wxFrame(parent, id, title, pos, size, style, name),
      m_mgr(nullptr, wxAUI_MGR_DEFAULT),
      m_resourceStore(wxString())
{
    AppDurodIve& app = wxGetApp();
    app.SetMainFrame(this);

    const wxBitmap tools[4] = {ToolPicture("cursor.png"), ToolPicture("scribble.png"),
                               ToolPicture("text_local.png"), ToolPicture("text_global.png")};
    SetIcon(app.GetIcon());

    m_mgr.SetFlags(wxAUI_MGR_ALLOW_FLOATING);
    m_mgr.SetDockSizeConstraint(0.333, 0.333);
    m_mgr.SetManagedWindow(this);

    BuildStatusBar();
    BuildToolBar(tools);

    m_notebook =
        new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_NB_DEFAULT_STYLE);
    m_panelLog = new AppPanelLog(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL, "panel");
    m_notebook->AddPage(m_panelLog, "Log", false);

    m_panelPlayers = new AppPanelPlayers(this, ID_PANEL_PLAYERS, wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL, "panel");
    m_panelFileShare = new AppPanelFileShare(this, ID_PANEL_FILE_SHARE, wxDefaultPosition,
                                             wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_panelObjects = new AppPanelObjects(this, ID_PANEL_OBJECTS, wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL, "panel");
    m_panelChat = new AppPanelChat(this, ID_PANEL_CHAT, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL, "panel");
    m_panelDiceRoll = new AppPanelDiceRoll(this, ID_PANEL_DICE_ROLL, wxDefaultPosition,
                                           wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_panelDungeonLayout = new AppPanelDungeonLayout(this, wxID_ANY, wxDefaultPosition,
                                                     wxDefaultSize, wxTAB_TRAVERSAL, "panel");

    BuildMenus();
    AddPanes();

    SetMenuBar(m_menuBar);
    m_mgr.Update();
    m_panelDiceRoll->SetSize(wxSize(424, 76));
    m_mgr.Update();

    wxAcceleratorEntry keys[] = {
        {wxACCEL_NORMAL, WXK_F5, ID_BEGIN_COMBAT}, {wxACCEL_NORMAL, WXK_F6, ID_PREVIOUS_PLAYER},
        {wxACCEL_NORMAL, WXK_F7, ID_NEXT_PLAYER},  {wxACCEL_NORMAL, WXK_F8, ID_END_COMBAT},
        {wxACCEL_NORMAL, WXK_F9, ID_END_MY_ROUND}, {wxACCEL_NORMAL, WXK_F11, ID_FULL_SCREEN},
    };
    SetAcceleratorTable(wxAcceleratorTable(WXSIZEOF(keys), keys));

    m_imageLoading =
        std::make_unique<wxImage>(app.LoadArchiveImage("loading.png", wxBITMAP_TYPE_PNG));
    m_imageImageLoading =
        std::make_unique<wxImage>(app.LoadArchiveImage("image_loading.png", wxBITMAP_TYPE_PNG));
    m_imageTarget =
        std::make_unique<wxImage>(app.LoadArchiveImage("target-32.png", wxBITMAP_TYPE_PNG));
    m_imageResizeGrid =
        std::make_unique<wxImage>(app.LoadArchiveImage("resize_grid.png", wxBITMAP_TYPE_PNG));
    m_conditionIcons.SetPlaceholder(*m_imageLoading);
    m_tokenImages.SetPlaceholder(*m_imageImageLoading);

    m_heartBeatTimer.SetOwner(this, wxID_ANY);
    m_spareTimer.SetOwner(this, wxID_ANY);
    m_uploadTimer.SetOwner(this, wxID_ANY);
    m_downloadTimer.SetOwner(this, wxID_ANY);
    m_dataDictTimer.SetOwner(this, wxID_ANY);
    BindGameEvents();

    UpdateEditMenu();
    LoadLobbyIcons();
    m_dlgLayoutArea = new DlgLayoutArea(this, "Map Encounters Editor");
}

AppFrame::~AppFrame()
{
    // The pages deleted below change the notebook's selection.
    m_closing = true;
    UnbindGameLists();
    // The durodive pages go while the records and stores they use are here.
    CloseDurodIvePages();
    m_voice.reset();
    AppDurodIve& app = wxGetApp();
    if (ttLogger* logger = app.GetFileLogger())
        logger->SetStatusWindow(nullptr);
    if (app.GetMainFrame() == this)
        app.SetMainFrame(nullptr);
    m_tokenImages.Clear();
    m_mgr.UnInit();
    // The menus of a running game that were never attached belong to no bar.
    for (wxMenu* menu : {m_menuCampaign, m_menuReferee, m_menuGameResources, m_menuWindow})
        if (menu && !menu->GetMenuBar())
            delete menu;
}

void AppFrame::BuildStatusBar()
{
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0, "status_line");
    SetStatusText(_("Ready"), 0);
    SetMinSize(wxSize(400, 300));
    const int widths[] = {-1, 100, 100, 75};
    GetStatusBar()->SetFieldsCount(4, widths);
    m_gauge = new wxGauge(GetStatusBar(), wxID_ANY, 0, wxDefaultPosition, wxDefaultSize,
                          wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "gauge");
    m_endTurnButton =
        new wxButton(GetStatusBar(), ID_END_MY_ROUND, "Finished <F9>", wxDefaultPosition,
                     wxDefaultSize, 0, wxDefaultValidator, "button");
}

void AppFrame::BuildToolBar(const wxBitmap tools[4])
{
    m_toolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
    m_toolBar->AddTool(ID_TOOL_SELECT, "Select", tools[0], "Select Cursor", wxITEM_RADIO);
    m_toolBar->AddTool(ID_TOOL_DOODLE, "Doodle", tools[1], "Free-form Drawing", wxITEM_RADIO);
    m_toolBar->AddTool(ID_TOOL_PRIVATE_NOTE, "PrivateNote", tools[2], "Add Private Note",
                       wxITEM_RADIO);
    m_toolBar->AddTool(ID_TOOL_PUBLIC_NOTE, "PublicNote", tools[3], "Add Public Note",
                       wxITEM_RADIO);
    m_toolBar->AddTool(ID_TOOL_UNDO, "Undo", wxArtProvider::GetBitmap(wxART_UNDO, wxART_TOOLBAR),
                       "Undo", wxITEM_NORMAL);
    m_toolBar->AddTool(ID_TOOL_REDO, "Redo", wxArtProvider::GetBitmap(wxART_REDO, wxART_TOOLBAR),
                       "Redo", wxITEM_NORMAL);
    m_toolBar->Realize();
}

void AppFrame::BuildMenus()
{
    m_menuFile = new wxMenu;
    m_menuFile->Append(ID_SETUP, "Setup");
    m_menuFile->AppendSeparator();
    m_menuFile->Append(ID_IMPORT_TOKEN, "Import Token");
    m_menuFile->Append(ID_EXPORT_CHARACTER, "Export Character");
    m_menuFile->AppendSeparator();
    m_menuFile->Append(ID_GENERATE_TTIDS, "Generate Several TTID's");
    m_menuFile->Append(wxID_EXIT);

    m_menuCampaign = new wxMenu;
    m_menuCampaign->Append(ID_CREATE_DYNAMIC_DURODIVE, "Create &Dynamic Table Top");
    m_menuCampaign->Enable(ID_CREATE_DYNAMIC_DURODIVE, false);
    m_menuCampaign->Append(ID_CREATE_DURODIVE_FROM_FILE, "Create Table Top from &File");
    m_menuCampaign->AppendSeparator();
    m_menuCampaign->Append(ID_CREATE_HANDOUT, "Create Handout");
    m_menuCampaign->Enable(ID_CREATE_HANDOUT, false);
    m_menuCampaign->Append(ID_IMPORT_HANDOUT, "Import Handout");
    m_menuCampaign->AppendSeparator();
    m_menuCampaign->Append(ID_MANAGE_CAMPAIGN, "Manage Campaign");

    m_menuRecentDurodIves = new wxMenu;
    m_menuDurodIves = new wxMenu;
    m_menuDurodIves->Append(ID_LOAD_INSTANT_DURODIVE, "Load Instant Durodive!");
    m_menuDurodIves->Enable(ID_LOAD_INSTANT_DURODIVE, false);
    m_menuDurodIves->Append(ID_RECENT_DURODIVES, "Recent Durodives", m_menuRecentDurodIves);
    m_menuDurodIves->Enable(ID_RECENT_DURODIVES, false);
    m_menuDurodIves->AppendSeparator();
    m_menuDurodIves->Append(ID_UNLOAD_DURODIVE, "Unload Durodive");
    m_menuDurodIves->Enable(ID_UNLOAD_DURODIVE, false);
    m_menuDurodIves->AppendSeparator();

    m_menuHandouts = new wxMenu;

    m_menuPlayers = new wxMenu;
    m_menuPlayers->Append(ID_END_MY_ROUND, KeyHintLabel("End My Round", "F9"));
    m_menuPlayers->Append(ID_NEXT_TOKEN, KeyHintLabel("Next Token", "Tab"));
    m_menuPlayers->AppendSeparator();
    m_menuPlayers->Append(ID_ADD_PET, "Add Pet");
    m_menuPlayers->Append(ID_ADD_SPELL_EFFECT, "Add Spell Effect");
    m_menuPlayers->AppendSeparator();

    m_menuReferee = new wxMenu;
    m_menuReferee->Append(ID_BEGIN_COMBAT, KeyHintLabel("Begin Combat", "F5"));
    m_menuReferee->Append(ID_PREVIOUS_PLAYER, KeyHintLabel("Previous Player (Oops!)", "F6"));
    m_menuReferee->Append(ID_NEXT_PLAYER, KeyHintLabel("Next Player", "F7"));
    m_menuReferee->Append(ID_END_COMBAT, KeyHintLabel("End Combat", "F8"));

    m_menuGameResources = new wxMenu;

    m_menuWindow = new wxMenu;
    m_menuWindow->AppendCheckItem(ID_FULL_SCREEN, KeyHintLabel("Full Screen Mode", "F11"));
    m_menuWindow->AppendSeparator();
    m_menuWindow->AppendCheckItem(ID_TOGGLE_DICE_ROLLER, "Dice Roller");
    m_menuWindow->AppendCheckItem(ID_TOGGLE_PLAYERS, "Players");
    m_menuWindow->AppendCheckItem(ID_TOGGLE_CHAT, "Popup Chat");
    m_menuWindow->AppendCheckItem(ID_TOGGLE_FILE_SHARE, "Shared Game Objects");
    m_menuWindow->AppendCheckItem(ID_TOGGLE_OBJECTS, "Token Browser");
    m_menuWindow->AppendCheckItem(ID_TOGGLE_MAP_LAYOUT, "Map Layout");
    m_menuWindow->Enable(ID_TOGGLE_MAP_LAYOUT, false);
    m_menuWindow->AppendSeparator();
    m_menuWindow->AppendCheckItem(ID_TOGGLE_TOOLBAR, "Toolbar");

    m_menuBar = new wxMenuBar;
    m_menuBar->Append(m_menuFile, _("&File"));
    m_menuBar->Append(m_menuDurodIves, "&DurodIves");
    m_menuBar->Append(m_menuHandouts, "&Handouts");
    m_menuBar->Append(m_menuPlayers, "&Players");
}

void AppFrame::AddPanes()
{
    m_mgr.AddPane(m_toolBar,
                  wxAuiPaneInfo().Name("tbMain").Caption("Tools").ToolbarPane().Top().Row(0));
    m_mgr.AddPane(m_notebook,
                  wxAuiPaneInfo().Name("main").CaptionVisible(false).Center().Maximize());
    m_mgr.AddPane(m_panelDiceRoll, SidePane("DiceRolls", "Roll Dice"));
    m_mgr.AddPane(m_panelPlayers, SidePane("Players", "Players"));
    m_mgr.AddPane(m_panelFileShare, SidePane("FileShare", "Shareables").Hide());
    m_mgr.AddPane(m_panelObjects, SidePane("Objects", "Objects").Hide());
    m_mgr.AddPane(m_panelDungeonLayout, SidePane("dungeon_layout", "Map Layout").Hide());
    m_mgr.AddPane(m_panelChat, SidePane("Chat", "Chat"));
}

void AppFrame::BindGameEvents()
{
    Bind(wxEVT_TIMER, &AppFrame::OnHeartBeatTimer, this, m_heartBeatTimer.GetId());
    Bind(wxEVT_TIMER, &AppFrame::OnSpareTimer, this, m_spareTimer.GetId());
    Bind(wxEVT_TIMER, &AppFrame::UploadPieceTimer, this, m_uploadTimer.GetId());
    Bind(wxEVT_TIMER, &AppFrame::OnDownloadQueueTimer, this, m_downloadTimer.GetId());
    Bind(wxEVT_TIMER, &AppFrame::OnDataDictTimer, this, m_dataDictTimer.GetId());
    Bind(wxEVT_CLOSE_WINDOW, &AppFrame::OnClose, this);
    BindCommands();

    auto shared = [](ttSharedEvent which) {
        return wxEventTypeTag<wxEvent>(ttSharedEventType(which));
    };
    Bind(shared(ttSharedEvent::DurodIveContextMenu), &AppFrame::OnDurodIveContextMenu, this);
    Bind(EVT_SIP_REGISTERED, &AppFrame::OnSipRegistration, this);
    Bind(EVT_WORK_QUEUE_CHANGED, &AppFrame::OnWorkQueueChanged, this);
    Bind(shared(ttSharedEvent::ShowRuleSetList), &AppFrame::OnCharSheetShowList, this);
    for (ttSharedEvent action :
         {ttSharedEvent::SheetAction, ttSharedEvent::SheetActionAdvantage,
          ttSharedEvent::SheetActionDisadvantage, ttSharedEvent::AttackRoll,
          ttSharedEvent::AttackRollAdvantage, ttSharedEvent::AttackRollDisadvantage,
          ttSharedEvent::DamageRoll, ttSharedEvent::CriticalDamageRoll})
        Bind(shared(action), &AppFrame::OnCharSheetAction, this);
    GetStatusBar()->Bind(wxEVT_SIZE, &AppFrame::OnStatusBarSize, this);
    Bind(wxEVT_MENU, &AppFrame::OnMenuRuleSetList, this, kRuleSetMenuFirstId, kRuleSetMenuLastId);
    BindDurodIveMenus();
    BindPanels();
    Bind(wxEVT_MENU, &AppFrame::OnMenuPlayerSheet, this, PlayersMenuIds::kFirst,
         PlayersMenuIds::kLast);
    m_chatRefreshTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &AppFrame::OnChatRefreshTimer, this, m_chatRefreshTimer.GetId());
}

void AppFrame::LoadLobbyIcons()
{
    const wxString directory =
        ttJoinPath(wxGetApp().GetConfig().Directories().install, "Rules", "Icons");
    TT_LOG(wxLOG_Info, 0xFE061015, "Attempting to load lobby images from %s", directory);
    // The ruleset icons must be catalogued before any game, for the lobby's
    // icon chooser; a missing folder leaves the store empty.
    if (wxDirExists(directory))
        m_assetStore.LoadDirectory(directory, [this](const AppAssetPtr& a) { OnNewAsset(a); });
}

void AppFrame::ShowLogStatus(const wxString& line)
{
    SetStatusText(line, 0);
}

void AppFrame::ReleaseLogChain()
{
    if (m_panelLog)
        m_panelLog->ReleaseLogChain();
}

void AppFrame::ShowMainWindow()
{
    Show();
}

void AppFrame::UpdateEditMenu()
{
    AppPanel* page = nullptr;
    if (m_notebook && m_notebook->GetSelection() != wxNOT_FOUND)
        page = dynamic_cast<AppPanel*>(m_notebook->GetPage(m_notebook->GetSelection()));
    const AppUndoSource* undo = nullptr;
    if (page && page->GetKind() == APP_PANEL_DURODIVE)
        undo = dynamic_cast<const AppUndoSource*>(page);
    // The current durodive window's work queue.
    const WndDurodIve* window = GetCurrentDurodIve(true);
    const WorkQueue* queue = window ? window->Queue : nullptr;
    if (queue || undo) {
        m_toolBar->EnableTool(ID_TOOL_UNDO, queue ? queue->GetUndoCount() > 0 : undo->CanUndo());
        m_toolBar->EnableTool(ID_TOOL_REDO, queue ? queue->GetRedoCount() > 0 : undo->CanRedo());
        if (IsReferee())
            m_toolBar->EnableTool(ID_TOOL_REVEAL_AREA, true);
    } else {
        m_toolBar->EnableTool(ID_TOOL_UNDO, false);
        m_toolBar->EnableTool(ID_TOOL_REDO, false);
    }
    m_toolBar->Refresh();
    m_mgr.Update();
}

void AppFrame::OnStatusBarSize(wxSizeEvent& event)
{
    wxStatusBar* bar = GetStatusBar();
    wxRect field;
    if (m_gauge && bar->GetFieldRect(2, field))
        m_gauge->SetSize(field);
    if (m_endTurnButton && bar->GetFieldRect(1, field))
        m_endTurnButton->SetSize(field);
    event.Skip();
}

void AppFrame::OnWorkQueueChanged(wxCommandEvent&)
{
    UpdateEditMenu();
}

void AppFrame::OnSpareTimer(wxTimerEvent&) {}

void AppFrame::OnMenuExit(wxCommandEvent&)
{
    Close();
}
