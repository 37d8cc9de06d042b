// CampaignCommands: the referee's campaign page in a game client program,
// driven by a test's commands through the page's own buttons and dialogs
// (answered by a scripted prompter).
#include "DurodIve/app/tests/support/GameClientCampaign.h"

#include <stdexcept>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/statusbr.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/AppFrameTestAccess.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;
using Commands = std::map<std::string, ClientChannel::Handler>;

// Turns a failed check into an exception, which ends the command before its later steps run. The
// argument is the whole message, so a handler that gets a malformed line passes the words it
// expected, such as "FILE TITLE".
void Need(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// Answers the page's dialogs with what the last command gave it.
class ScriptedPrompter : public CampaignPrompter
{
  public:
    // Answers waiting to be used, taken from the front. A command assigns a fresh list instead of
    // appending, so an answer left in that list by an earlier command is dropped.
    std::vector<wxString> files, texts;
    bool ChooseFile(wxWindow*, const wxString&, const wxString&, const wxString&,
                    wxString& path) override
    {
        return Take(files, path);
    }
    bool EnterText(wxWindow*, const wxString&, const wxString&, wxString& text) override
    {
        return Take(texts, text);
    }
    // Returns at once instead of showing a modal box, which would block the child process with
    // nobody to close it. Only the latest message is kept, as "caption: text", and it stays until
    // the next one replaces it.
    void Tell(wxWindow*, const wxString& text, const wxString& caption) override
    {
        told = ttToUtf8(caption + ": " + text);
    }
    std::string told;

  private:
    // Each answer serves one dialog: with one file listed, the first question gets it and a second
    // gets false. On false the caller's string is left untouched.
    static bool Take(std::vector<wxString>& from, wxString& out)
    {
        if (from.empty())
            return false;
        out = from.front();
        from.erase(from.begin());
        return true;
    }
};

class CampaignClient
{
  public:
    // Takes a function rather than a frame, because the commands are registered once while the
    // frame is looked up anew at each use. A null result is reported as "no game joined".
    explicit CampaignClient(std::function<AppFrame*()> frame) : m_frame(std::move(frame)) {}

    AppFrame& Frame()
    {
        AppFrame* frame = m_frame();
        Need(frame != nullptr, "no game joined");
        return *frame;
    }
    // Installs the scripted prompter on every call, so a page that appeared since the last command
    // has it too. Any command that may open a dialog must come through here first.
    AppPanelCampaign& Panel()
    {
        AppPanelCampaign* panel = Frame().GetCampaignPanel();
        Need(panel != nullptr, "no campaign page");
        panel->SetPrompter(&prompter);
        return *panel;
    }
    // Sends a menu command to the frame and not to the page, so unlike Click it doesn't install
    // the prompter. ProcessEvent runs the handlers before it returns.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        Frame().GetEventHandler()->ProcessEvent(event);
    }
    // Delivers the button's event straight to the page, without looking at whether the button is
    // enabled. A test that cares about that reads the states from campaign-select.
    void Click(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        Panel().GetEventHandler()->ProcessEvent(event);
    }
    // Writes the subtree as nested text, children in tree order: a root A with the children B and
    // C, where C holds D, gives "A(B; C(D))". A leaf is its bare label.
    std::string Shape(const wxDataViewItem& item)
    {
        wxDataViewTreeCtrl& tree = *Panel().GetTree();
        std::string out = ttToUtf8(tree.GetItemText(item));
        const int n = tree.GetChildCount(item);
        if (n == 0)
            return out;
        out += "(";
        for (int i = 0; i < n; ++i)
            out += (i ? "; " : "") + Shape(tree.GetNthChild(item, unsigned(i)));
        return out + ")";
    }
    // Depth first, a parent before its children, so of several items with the same label the first
    // from the top wins. An invalid item is not compared, but its children are still searched, as
    // wxDataViewTreeCtrl's invisible root is itself an invalid item. No match also gives an
    // invalid item.
    wxDataViewItem Find(const wxDataViewItem& item, const wxString& label)
    {
        wxDataViewTreeCtrl& tree = *Panel().GetTree();
        if (item.IsOk() && tree.GetItemText(item) == label)
            return item;
        for (int i = 0; i < tree.GetChildCount(item); ++i) {
            const wxDataViewItem found = Find(tree.GetNthChild(item, unsigned(i)), label);
            if (found.IsOk())
                return found;
        }
        return wxDataViewItem();
    }
    // Works on the page's current selection, so campaign-select has to come first.
    WndDurodIve& Offline()
    {
        WndDurodIve* window = Panel().GetSelectedDurodIve();
        Need(window && window->Queue, "no offline durodive selected");
        return *window;
    }

    ScriptedPrompter prompter;

  private:
    std::function<AppFrame*()> m_frame;
};

}  // namespace

void AddCampaignCommands(std::map<std::string, ClientChannel::Handler>& commands,
                         std::function<AppFrame*()> frame)
{
    // Every handler that needs the page holds a share of this one client, which keeps it and its
    // prompter alive as long as the handlers, and lets campaign-told read what an earlier command
    // caused.
    const auto client = std::make_shared<CampaignClient>(std::move(frame));

    // Before joining: the game's campaign folder in this program's settings,
    // as the lobby stores it when the referee makes the game.
    commands["campaign-folder"] = [](const std::string& rest) {
        // Only the first space separates, so the folder may contain spaces: "G1 /tmp/my maps"
        // gives the id "G1" and the folder "/tmp/my maps".
        const size_t space = rest.find(' ');
        Need(space != std::string::npos, "GAME FOLDER");
        Need(wxGetApp().GetConfig().WriteGameSettings(TTID(rest.substr(0, space)),
                                                      ttFromUtf8(rest.substr(space + 1))),
             "settings not written");
        return Lines{};
    };
    commands["campaign-tree"] = [client](const std::string&) {
        return Lines{client->Shape(client->Panel().GetRootItem())};
    };
    commands["campaign-select"] = [client](const std::string& rest) {
        AppPanelCampaign& panel = client->Panel();
        const wxDataViewItem item = client->Find(panel.GetRootItem(), ttFromUtf8(rest));
        Need(item.IsOk(), "no item " + rest);
        panel.SelectItem(item);
        // Read after the selection has changed, so the answer, such as "share on unshare off",
        // describes the item just selected.
        return Lines{std::string("share ") + (panel.GetShareButton()->IsEnabled() ? "on" : "off") +
                     " unshare " + (panel.GetUnShareButton()->IsEnabled() ? "on" : "off")};
    };
    commands["campaign-id"] = [client](const std::string& rest) {
        AppPanelCampaign& panel = client->Panel();
        const CampaignTreeData* data =
            panel.GetData(client->Find(panel.GetRootItem(), ttFromUtf8(rest)));
        Need(data != nullptr, "no item " + rest);
        return Lines{data->id.str()};
    };
    commands["campaign-import-handout"] = [client](const std::string& rest) {
        // The file's path ends at the first space and so can't contain one; the title can.
        const size_t space = rest.find(' ');
        Need(space != std::string::npos, "FILE TITLE");
        // Called for its effect: it installs the prompter before the menu command asks for the
        // file and title.
        client->Panel();
        client->prompter.files = {ttFromUtf8(rest.substr(0, space))};
        client->prompter.texts = {ttFromUtf8(rest.substr(space + 1))};
        client->Command(ID_IMPORT_HANDOUT);
        return Lines{};
    };
    commands["campaign-import-durodive"] = [client](const std::string& rest) {
        client->Panel();
        // The whole remainder is the path, so spaces are allowed here.
        client->prompter.files = {ttFromUtf8(rest)};
        client->Command(ID_CREATE_DURODIVE_FROM_FILE);
        return Lines{};
    };
    commands["campaign-new-npc"] = [client](const std::string& rest) {
        client->Panel();
        client->prompter.texts = {ttFromUtf8(rest)};
        client->Click(ID_CAMPAIGN_CHARACTER_NEW);
        return Lines{};
    };
    commands["campaign-share"] = [client](const std::string&) {
        client->Click(ID_CAMPAIGN_SHARE);
        return Lines{};
    };
    commands["campaign-unshare"] = [client](const std::string&) {
        client->Click(ID_CAMPAIGN_UNSHARE);
        return Lines{};
    };
    commands["campaign-told"] = [client](const std::string&) {
        return Lines{client->prompter.told};
    };
    commands["campaign-invite"] = [client](const std::string&) {
        return Lines{ttToUtf8(client->Panel().GetInviteButton()->GetLabel())};
    };
    // The selected durodive's offline window: an area revealed through its
    // queue, as the reveal tool does, or the current area's rectangle.
    commands["campaign-reveal-area"] = [client](const std::string& rest) {
        WndDurodIve& window = client->Offline();
        window.Queue->Add(window.Queue->NewRevealArea(std::stoi(rest), true));
        return Lines{};
    };
    commands["campaign-draw-area"] = [client](const std::string& rest) {
        int x = 0, y = 0, w = 0, h = 0;
        // All four numbers must convert: "10 20 30" yields three and is refused.
        Need(std::sscanf(rest.c_str(), "%d %d %d %d", &x, &y, &w, &h) == 4, "X Y W H");
        WndDurodIve& window = client->Offline();
        window.Queue->Add(window.Queue->NewDungeonLayout(x, y, w, h));
        return Lines{};
    };
    // The offline record's areas: "LABEL fog|clear RECTS".
    commands["campaign-areas"] = [client](const std::string& rest) {
        AppFrame& frame = client->Frame();
        // Looked up by id, as campaign-id answers it, not by label, and independent of the
        // selection.
        const DurodIveParameters* record = frame.FindDurodIveParameters(TTID(rest));
        Need(record != nullptr, "no record " + rest);
        Lines out;
        // One line per area in the layout's order, ending in the number of its rectangles: "Hall
        // fog 2". No areas give an empty answer.
        for (const DurodIveArea& area : record->MapLayout)
            out.push_back(ttToUtf8(area.Label) + (area.Fog ? " fog " : " clear ") +
                          std::to_string(area.Rects.size()));
        return out;
    };
    commands["campaign-save"] = [client](const std::string&) {
        Need(client->Panel().Save(), "not saved");
        return Lines{};
    };
    commands["campaign-shot"] = [client](const std::string& rest) {
        AppPanelCampaign& panel = client->Panel();
        AppFrame& frame = client->Frame();
        wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(frame);
        const int index = notebook->GetPageIndex(&panel);
        Need(index != wxNOT_FOUND, "the page is hidden");
        // The page has to be the notebook's visible one, and events have to run for a while, so
        // that it is laid out and painted before the capture.
        notebook->SetSelection(size_t(index));
        frame.Raise();
        guitest::PumpFor(300);
        const wxImage shot = guitest::Capture(&panel);
        Need(shot.IsOk() && shot.SaveFile(ttFromUtf8(rest), wxBITMAP_TYPE_PNG), "no shot");
        return Lines{};
    };
}
