// AppFrame: construction of the main window, the edit tools, the status bar
// and what the application object asks of its main window.
#include "DurodIve/app/AppFrame.h"

#include <algorithm>
#include <vector>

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
#include "DurodIve/app/AppFrameCommandTable.h"
#include "DurodIve/app/AppPanelLog.h"
#include "DurodIve/app/AppScreenArea.h"
#include "DurodIve/app/AppVoice.h"
#include "DurodIve/durodive/DlgLayoutArea.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelDiceRoll.h"
#include "DurodIve/panels/AppPanelDungeonLayout.h"
#include "DurodIve/panels/AppPanelFileShare.h"
#include "DurodIve/panels/AppPanelObjects.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/session/AttackMenu.h"
#include "TtGameLib/ttEvents.h"
#include "TtGameLib/ttPath.h"

// Assembles the main window and takes it apart again. The constructor makes the bars, the notebook
// and the side panels, wraps them in panes, then adds menus, accelerators, images, timers and
// event bindings, each step relying on objects made before it. Menus, tools and keys are generated
// from the command table, where the command id ties a label, a picture and a handler together.
// Building has two stages: referee tools and the menus of a running game stay off the bars until
// AttachGameMenus. Afterwards UpdateEditMenu refreshes the command states and lays the panes out
// again only when their stored perspective no longer matches.
wxBitmap AppFrame::ToolPicture(const wxString& name)
{
    wxImage image = wxGetApp().GetConfig().GetImage(name, wxBITMAP_TYPE_PNG);
    // Rescale needs valid pixel data, so an image that did not load skips it. The proportions are
    // not kept: a 48 by 32 picture is squeezed into 24 by 24.
    if (image.IsOk())
        image.Rescale(24, 24, wxIMAGE_QUALITY_NORMAL);
    return wxBitmap(image);
}

namespace {

wxAuiPaneInfo SidePane(const char* name, const char* caption)
{
    // DestroyOnClose(false) makes closing a pane only hide it. The panel window lives on, so the
    // frame's panel pointers stay valid and the pane can be shown again.
    return wxAuiPaneInfo().Name(name).Caption(caption).Right().DestroyOnClose(false).PinButton(
        true);
}

}  // namespace

// The network, settings and broadcast references are bound to the application object, which must
// therefore outlive the frame. Panels receive the frame as their host while it is still being
// built, so a panel's constructor can rely only on what was made before it; the menu bar, for one,
// is still null then.
AppFrame::AppFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name),
      m_network(wxGetApp()),
      m_config(wxGetApp().GetConfig()),
      m_broadcast(wxGetApp()),
      m_tuneFile(wxGetApp().GetTuneFile()),
      m_mgr(nullptr, wxAUI_MGR_DEFAULT),
      m_resourceStore(wxString())
{
    AppDurodIve& app = wxGetApp();
    app.SetMainFrame(this);

    SetIcon(app.GetIcon());

    m_mgr.SetFlags(wxAUI_MGR_ALLOW_FLOATING);
    // Limits a newly made dock to about a third of the frame in each direction, so in a frame 1200
    // pixels wide a side dock starts at no more than about 400.
    m_mgr.SetDockSizeConstraint(0.333, 0.333);
    m_mgr.SetManagedWindow(this);
    // Made after SetManagedWindow, which installs the manager's own handler on the frame, because
    // the filter has to come ahead of that handler.
    m_coveredPaint.emplace(*this);

    BuildStatusBar();
    BuildToolBar();

    m_notebook =
        new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_NB_DEFAULT_STYLE);
    m_coveredNotebookPaint.emplace(*m_notebook);
    m_panelLog = new AppPanelLog(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL, "panel");
    m_notebook->AddPage(m_panelLog, "Log", false);

    m_panelPlayers =
        new AppPanelPlayers(this, *this, &m_config, ID_PANEL_PLAYERS, wxDefaultPosition,
                            wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_panelFileShare =
        new AppPanelFileShare(this, *this, m_broadcast, ID_PANEL_FILE_SHARE, wxDefaultPosition,
                              wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_panelObjects = new AppPanelObjects(this, *this, *this, ID_PANEL_OBJECTS, wxDefaultPosition,
                                         wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_panelChat = new AppPanelChat(this, *this, &m_config, ID_PANEL_CHAT, wxDefaultPosition,
                                   wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_panelDiceRoll =
        new AppPanelDiceRoll(this, *this, &m_config, ID_PANEL_DICE_ROLL, wxDefaultPosition,
                             wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_panelDungeonLayout = new AppPanelDungeonLayout(this, *this, wxID_ANY, wxDefaultPosition,
                                                     wxDefaultSize, wxTAB_TRAVERSAL, "panel");

    BuildMenus();
    AddPanes();

    SetMenuBar(m_menuBar);
    ApplyPaneLayout();
    m_panelDiceRoll->SetSize(wxSize(424, 76));
    ApplyPaneLayout();

    BuildAccelerators();

    m_imageLoading =
        std::make_unique<wxImage>(app.LoadArchiveImage("loading.png", wxBITMAP_TYPE_PNG));
    m_imageImageLoading =
        std::make_unique<wxImage>(app.LoadArchiveImage("image_loading.png", wxBITMAP_TYPE_PNG));
    m_imageTarget =
        std::make_unique<wxImage>(app.LoadArchiveImage("target-32.png", wxBITMAP_TYPE_PNG));
    m_imageResizeGrid =
        std::make_unique<wxImage>(app.LoadArchiveImage("resize_grid.png", wxBITMAP_TYPE_PNG));
    // The token image cache was constructed with an empty picture, since members are made before
    // the archive images are read. The real placeholders can be set only here, once both images
    // exist.
    m_rules.Conditions().SetPlaceholder(*m_imageLoading);
    m_tokenImages.SetPlaceholder(*m_imageImageLoading);

    // SetOwner with wxID_ANY gives each timer an id of its own. BindGameEvents reads these ids to
    // tell the timers apart, so it must run after this block.
    m_heartBeatTimer.SetOwner(this, wxID_ANY);
    m_spareTimer.SetOwner(this, wxID_ANY);
    m_uploadTimer.SetOwner(this, wxID_ANY);
    m_downloadTimer.SetOwner(this, wxID_ANY);
    m_dataDictTimer.SetOwner(this, wxID_ANY);
    m_listWatchTimer.SetOwner(this, wxID_ANY);
    m_shutdownTimer.SetOwner(this, wxID_ANY);
    BindGameEvents();

    UpdateEditMenu();
    LoadLobbyIcons();
    m_dlgLayoutArea = new DlgLayoutArea(this, "Map Encounters Editor", [this](const TTID& id) {
        return FindDurodIveParameters(id);
    });
    // These defaults open the frame's own dialogs. They go through stored functions, so a caller
    // can put another chooser or measuring step in their place without changing the commands that
    // use them.
    m_instantDurodIveChooser = [this](wxWindow* parent, const wxString& title,
                                      DurodIveFile& chosen) {
        return ChooseInstantDurodIve(parent, title, chosen);
    };
    m_durodiveMeasure = [this](wxWindow* parent, const wxString& picture,
                               DurodIveParameters& record) {
        return MeasureDurodIve(parent, picture, record);
    };
}

AppFrame::~AppFrame()
{
    // The pages deleted below change the notebook's selection.
    m_lifecycle.Leaving().MarkClosing();
    // The list handlers are bound on the application object, which outlives the frame. Left bound,
    // a later list event would call into a destroyed window.
    UnbindGameLists();
    // The durodive pages go while the records and stores they use are here;
    // so does the campaign page, which writes its pending changes.
    CloseDurodIvePages();
    CloseCampaignPanel();
    CloseSheetPages();
    // The voice chat calls back into the frame to find players and queue events, so it ends while
    // the panels and the frame's members are still whole.
    m_voice.reset();
    AppDurodIve& app = wxGetApp();
    // The logger holds a plain pointer to the frame as its status window; a line logged after this
    // point must not reach ShowLogStatus.
    if (ttLogger* logger = app.GetFileLogger())
        logger->SetStatusWindow(nullptr);
    // The slot is cleared only when it still names this frame, so a frame that has since taken it
    // over is left registered.
    if (app.GetMainFrame() == this)
        app.SetMainFrame(nullptr);
    m_tokenImages.Clear();
    // Both filters go before UnInit, in the reverse of the order they were made, so the handlers
    // come off the windows from the outermost inwards. UnInit itself must run while the managed
    // frame still exists.
    m_coveredNotebookPaint.reset();
    m_coveredPaint.reset();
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
    wxStatusBar* bar = GetStatusBar();
    m_gauge = new wxGauge(bar, wxID_ANY, 0, wxDefaultPosition, wxDefaultSize,
                          wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "gauge");
    m_endTurnButton = new wxButton(bar, ID_END_MY_ROUND, "Finished <F9>", wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "button");
    // The button's field and the bar grow where the toolkit draws the button
    // larger, so that its label is never cut.
    const wxSize button = m_endTurnButton->GetBestSize();
    // Field 0 takes whatever width is left, field 1 holds the button, field 2 the gauge. With a
    // button 120 wide and a border of 2, field 1 becomes max(100, 124) = 124; a button 80 wide
    // gets the minimum of 100.
    const int widths[] = {-1, std::max(100, button.x + 2 * bar->GetBorderX()), 100, 75};
    bar->SetFieldsCount(4, widths);
    bar->SetMinHeight(button.y + 2 * bar->GetBorderY());
    PlaceStatusBarControls();
}

void AppFrame::BuildToolBar()
{
    m_toolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER);
    AddTools(false);
}

void AppFrame::AddTools(bool refereeTools)
{
    for (int id : AppFrameToolBarLayout()) {
        const AppCommandRow* row = FindAppFrameCommand(id);
        // Each pass adds only the tools whose referee flag equals the argument: Reveal carries the
        // flag, so it is skipped when refereeTools is false and added when it is true. An id
        // without a row is skipped as well.
        if (!row || ((row->flags & kCommandRefereeTool) != 0) != refereeTools)
            continue;
        const wxBitmap picture = (row->flags & kCommandStockPicture)
                                     ? wxArtProvider::GetBitmap(row->picture, wxART_TOOLBAR)
                                     : ToolPicture(row->picture);
        m_toolBar->AddTool(id, wxString::FromUTF8(row->label), picture,
                           wxString::FromUTF8(row->help), row->kind);
    }
    // A wxAuiToolBar lays out added tools only on Realize, so every pass has to end with it, the
    // later referee pass included.
    m_toolBar->Realize();
}

void AppFrame::BuildMenus()
{
    m_menuBar = new wxMenuBar;
    for (const AppMenuLayout& layout : AppFrameMenuLayout()) {
        wxMenu* menu = new wxMenu;
        // MenuOf returns a reference to the member pointer, so this assignment fills the matching
        // m_menu field. A menu that is not appended below has no owner yet; the destructor deletes
        // it if it never reaches the bar.
        MenuOf(layout.menu) = menu;
        for (int id : layout.entries)
            AppendCommand(*menu, id);
        if (layout.offer == AppMenuOffer::FromTheStart)
            m_menuBar->Append(menu, wxString::FromUTF8(layout.title));
    }
}

void AppFrame::AttachGameMenus()
{
    for (const AppMenuLayout& layout : AppFrameMenuLayout()) {
        wxMenu* menu = MenuOf(layout.menu);
        const bool offered = layout.offer == AppMenuOffer::GameStart ||
                             (layout.offer == AppMenuOffer::RefereeGameStart && IsReferee());
        // GetMenuBar is non-null once a menu is attached, so calling this again adds no menu
        // twice. The referee test reads the game's identity, which must be set before this runs.
        if (offered && !menu->GetMenuBar())
            m_menuBar->Append(menu, wxString::FromUTF8(layout.title));
    }
    if (IsReferee()) {
        AddRefereeTools();
        // The referee's campaign page opens once the game has started.
        wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, ID_MANAGE_CAMPAIGN));
    }
    // Also needed without the referee branch: the newly attached menus take their enabled states
    // here, and the layout after it makes room for a tool bar that may have grown.
    UpdateCommands();
    ApplyPaneLayout();
}

void AppFrame::AppendCommand(wxMenu& menu, int id)
{
    const AppCommandRow* row = id == kMenuSeparator ? nullptr : FindAppFrameCommand(id);
    // Three cases end as a separator line: the separator id itself, an id the table does not know,
    // and a row without a label.
    if (!row || !row->label) {
        menu.AppendSeparator();
        return;
    }
    const wxString label =
        row->hint ? KeyHintLabel(row->label, row->hint) : wxString::FromUTF8(row->label);
    if (row->flags & kCommandSubMenu) {
        // The table's one sub-menu, filled by nothing yet.
        m_menuRecentDurodIves = new wxMenu;
        menu.Append(id, label, m_menuRecentDurodIves);
    } else {
        menu.Append(id, label, wxString(), row->kind);
    }
}

wxMenu*& AppFrame::MenuOf(AppFrameMenu menu)
{
    switch (menu) {
        case AppFrameMenu::File:
            return m_menuFile;
        case AppFrameMenu::DurodIves:
            return m_menuDurodIves;
        case AppFrameMenu::Handouts:
            return m_menuHandouts;
        case AppFrameMenu::Players:
            return m_menuPlayers;
        case AppFrameMenu::Referee:
            return m_menuReferee;
        case AppFrameMenu::Campaign:
            return m_menuCampaign;
        case AppFrameMenu::GameResources:
            return m_menuGameResources;
        case AppFrameMenu::Window:
            break;
    }
    // The Window case leaves the switch to return here, so every path yields a member. A new menu
    // without a case of its own would land here too, and BuildMenus would then overwrite the
    // Window menu's pointer.
    return m_menuWindow;
}

void AppFrame::BuildAccelerators()
{
    std::vector<wxAcceleratorEntry> keys;
    for (const AppCommandRow& row : AppFrameCommandRows())
        if (row.key)
            keys.emplace_back(wxACCEL_NORMAL, row.key, row.first);
    SetAcceleratorTable(wxAcceleratorTable(int(keys.size()), keys.data()));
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
    Bind(wxEVT_TIMER, &AppFrame::OnListWatchTimer, this, m_listWatchTimer.GetId());
    Bind(wxEVT_TIMER, &AppFrame::OnShutdownTimer, this, m_shutdownTimer.GetId());
    Bind(wxEVT_CLOSE_WINDOW, &AppFrame::OnClose, this);
    BindCommands();

    // These event types are plain numbers known only at run time, while Bind needs a typed tag.
    // Tagging them as wxEvent means the handlers receive the base class and must find the concrete
    // event themselves.
    auto shared = [](ttSharedEvent which) {
        return wxEventTypeTag<wxEvent>(ttSharedEventType(which));
    };
    Bind(shared(ttSharedEvent::DurodIveContextMenu), &AppFrame::OnDurodIveContextMenu, this);
    // One handler covers the whole id range of the attack menu, because its entries are built
    // afresh for each click and cannot be bound one by one.
    Bind(wxEVT_MENU, &AppFrame::OnMenuPlayerContext, this, kAttackMenuGenericId, kAttackMenuLastId);
    Bind(EVT_SIP_REGISTERED, &AppFrame::OnSipRegistration, this);
    Bind(EVT_WORK_QUEUE_CHANGED, &AppFrame::OnWorkQueueChanged, this);
    Bind(shared(ttSharedEvent::ShowRuleSetList), &AppFrame::OnCharSheetShowList, this);
    for (ttSharedEvent action :
         {ttSharedEvent::SheetAction, ttSharedEvent::SheetActionAdvantage,
          ttSharedEvent::SheetActionDisadvantage, ttSharedEvent::AttackRoll,
          ttSharedEvent::AttackRollAdvantage, ttSharedEvent::AttackRollDisadvantage,
          ttSharedEvent::DamageRoll, ttSharedEvent::CriticalDamageRoll})
        Bind(shared(action), &AppFrame::OnCharSheetAction, this);
    // Size events do not propagate to parent windows, so the handler is bound on the bar itself,
    // which must already exist.
    GetStatusBar()->Bind(wxEVT_SIZE, &AppFrame::OnStatusBarSize, this);
    KeepOnScreenWhenFramed(*this);
    BindPanels();
    m_chatRefreshTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &AppFrame::OnChatRefreshTimer, this, m_chatRefreshTimer.GetId());
}

void AppFrame::LoadLobbyIcons()
{
    const wxString directory = ttJoinPath(m_config.Directories().install, "Rules", "Icons");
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

bool AppFrame::Show(bool show)
{
    if (show)
        ShowAtItsSize(*this);
    return wxFrame::Show(show);
}

void AppFrame::ShowMainWindow()
{
    // Centred, and smaller than made where the screen is smaller, so that the
    // whole frame is on the screen.
    CentreOnScreen();
    FitOnScreen(*this);
    Show();
    // Fields that had no size while the frame was hidden were passed over earlier, so the gauge
    // and the button are placed again now that the bar is shown.
    PlaceStatusBarControls();
}

void AppFrame::UpdateEditMenu()
{
    UpdateCommands();
    // Most calls follow an edit (a token moved), which leaves the panes as
    // they were: laying them out again would only repaint the whole frame.
    if (m_mgr.SavePerspective() != m_appliedPanes)
        ApplyPaneLayout();
}

void AppFrame::ApplyPaneLayout()
{
    m_mgr.Update();
    // Taken after Update, which may itself alter the pane data. A perspective saved beforehand
    // could differ from the current one at once and make UpdateEditMenu repeat the layout
    // needlessly.
    m_appliedPanes = m_mgr.SavePerspective();
}

void AppFrame::OnStatusBarSize(wxSizeEvent& event)
{
    PlaceStatusBarControls();
    // Skip lets the status bar's own size handling run as well; without it the bar would miss the
    // resize.
    event.Skip();
}

void AppFrame::PlaceStatusBarControls()
{
    // A bar not laid out yet has fields of no size, which no control may take.
    wxStatusBar* bar = GetStatusBar();
    wxRect field;
    if (m_gauge && bar->GetFieldRect(2, field) && !field.IsEmpty())
        m_gauge->SetSize(field);
    if (m_endTurnButton && bar->GetFieldRect(1, field) && !field.IsEmpty())
        m_endTurnButton->SetSize(field);
}

void AppFrame::OnWorkQueueChanged(wxCommandEvent&)
{
    UpdateEditMenu();
}

void AppFrame::OnSpareTimer(wxTimerEvent&) {}

void AppFrame::OnMenuExit(wxCommandEvent&)
{
    // Close sends the close event instead of destroying the frame, so Exit takes the same path
    // through OnClose as the window's close button, including leaving a running game.
    Close();
}
