// AddTokenMenuCommands: the token context menu and the token sheet of a game
// client program driven by a test's commands.
#include "DurodIve/app/tests/support/GameClientTokenMenu.h"

#include <memory>
#include <vector>

#include <wx/checklst.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DlgToken.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;
using FrameOf = std::function<AppFrame*()>;

// Upper limit, in milliseconds, of the wait for an attack action in "attack"; the timer steps
// there need about 1000 ms of it.
constexpr int kWaitMs = 10000;

// Asks for the frame when a command runs, not when it is registered, so the commands can be set up
// before a frame exists. The dereference relies on CommandCheck not returning when its condition
// is false.
AppFrame& FrameFrom(const FrameOf& frame)
{
    AppFrame* f = frame();
    CommandCheck(f, "no frame: join first");
    return *f;
}

WndDurodIve& WindowOf(AppFrame& frame, const std::string& durodive)
{
    AppPanelDurodIve* page = frame.FindDurodIvePage(TTID(durodive));
    CommandCheck(page && page->GetWindow(), "no page of " + durodive);
    return *page->GetWindow();
}

// The Type check has to come before the cast: static_cast tests nothing itself, so an object of
// another type would be used as a token.
ObjectToken& TokenOf(WndDurodIve& window, const std::string& id)
{
    ttObject* object = window.FindObject(TTID(id));
    CommandCheck(object && object->Type == ttObject::TYPE_TOKEN, "no token " + id);
    return static_cast<ObjectToken&>(*object);
}

// Works in map units first and converts last, so the result follows the window's present view. A
// token at (100, 200) of size 50 by 50 has its middle at (125, 225), which MapToScreen then places
// in the window.
wxPoint CentreOf(WndDurodIve& window, const ObjectToken& token)
{
    const DurodIvePointD centre =
        window.MapToScreen({double(token.Position.x + token.Size.width / 2),
                            double(token.Position.y + token.Size.height / 2)});
    return wxPoint(wxRound(centre.x), wxRound(centre.y));
}

// Handles the event synchronously: the call comes back only when the handlers have run, including
// a modal loop they open. The button flags describe the state after the event, so a release has no
// button down, while a double click counts as a left press.
void Mouse(WndDurodIve& window, wxEventType type, const wxPoint& at, bool alt, bool shift)
{
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.m_leftDown = type != wxEVT_LEFT_UP && type != wxEVT_RIGHT_DOWN;
    event.m_rightDown = type == wxEVT_RIGHT_DOWN;
    event.SetAltDown(alt);
    event.SetShiftDown(shift);
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}

// Sees the attack actions queued to the frame before the frame does, while
// it is pushed onto the frame.
class ActionRecorder : public wxEvtHandler
{
  public:
    // The handlers hold this, so the recorder must be taken off the frame before it is destroyed.
    ActionRecorder()
    {
        const std::pair<wxEventType, const char*> kinds[] = {
            {EVT_CHARSHEET_ATTACK, "attack"},
            {EVT_CHARSHEET_ATTACK_ADVANTAGE, "advantage"},
            {EVT_CHARSHEET_ATTACK_DISADVANTAGE, "disadvantage"},
            {EVT_CHARSHEET_DAMAGE, "damage"}};
        for (const auto& [type, kind] : kinds)
            Bind(wxEventTypeTag<CharSheetActionEvent>(type),
                 [this, kind = std::string(kind)](CharSheetActionEvent& event) {
                     // Lets the action go on to the frame's own handler; without it the recorder
                     // would swallow the attack.
                     event.Skip();
                     // The name comes last because it may hold blanks, so the fields before it can
                     // still be split off.
                     actions.push_back(kind + " " + event.SourceTokenId.str() + " " +
                                       event.DestTokenId.str() + " " + event.PlayerId.str() + " " +
                                       ttToUtf8(event.Attack.Name));
                 });
    }
    // One line per action in order of arrival; "attack" waits until it is no longer empty.
    Lines actions;
};

}  // namespace

// Each handler keeps its own copy of frame, so the map may outlive this call. The handlers look up
// page and token afresh, drive them with synthetic events and answer lines of text. Where a
// gesture opens a menu or sheet, a timer armed beforehand does the rest from inside that loop.
void AddTokenMenuCommands(std::map<std::string, ClientChannel::Handler>& commands, FrameOf frame)
{
    commands["attack-add"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 5);
        AppFrame& f = FrameFrom(frame);
        ttAttackListItem attack;
        attack.AttackId = TTID::Generate();
        attack.Name = ttFromUtf8(w[1]);
        attack.AttackBonus = ttFromUtf8(w[2]);
        attack.Damage = ttFromUtf8(w[3]);
        attack.DamageType = ttFromUtf8(w[4]);
        attack.Level = -1;
        // The attack travels as its text form and is appended, so adding the same name twice gives
        // two entries with different ids.
        f.DataDictArrayAdd(TTID(w[0]), "#attack_item", attack.ToText(), f.GetPlayerId());
        return Lines{};
    };

    commands["attacks"] = [frame](const std::string& rest) {
        Lines names;
        for (const ttAttackListItem& a :
             FrameFrom(frame).GetAttackList(TTID(CommandWords(rest, 1)[0])))
            names.push_back(ttToUtf8(a.Name));
        return names;
    };

    commands["current"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        AppFrame& f = FrameFrom(frame);
        WndDurodIve& window = WindowOf(f, w[0]);
        const wxPoint at = CentreOf(window, TokenOf(window, w[1]));
        Mouse(window, wxEVT_LEFT_DOWN, at, true, false);
        Mouse(window, wxEVT_LEFT_UP, at, true, false);
        // Read straight after the release, with no event loop in between, so the window must have
        // changed the current token while handling the click.
        CommandCheck(f.GetCurrentTokenId() == TTID(w[1]), "the token did not become current");
        return Lines{};
    };

    commands["attack-menu"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        AppFrame& f = FrameFrom(frame);
        // Called only for its check that the page is open; the window itself is not needed.
        WindowOf(f, w[0]);
        const std::unique_ptr<wxMenu> menu = f.BuildAttackMenu(TTID(w[1]));
        Lines entries;
        // No menu for the token gives an empty answer, not a failure. Only the top level is
        // listed, without the entries of submenus.
        if (menu)
            for (const wxMenuItem* item : menu->GetMenuItems())
                entries.push_back(std::to_string(item->GetId()) + " " +
                                  ttToUtf8(item->GetItemLabel()));
        return entries;
    };

    commands["attack"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 4);
        AppFrame& f = FrameFrom(frame);
        WndDurodIve& window = WindowOf(f, w[0]);
        const wxPoint at = CentreOf(window, TokenOf(window, w[1]));
        const int entry = std::stoi(w[2]);
        const wxString file = ttFromUtf8(w[3]);
        ActionRecorder recorder;
        // A pushed handler is asked before the frame itself, which is how the recorder sees the
        // action first.
        f.PushEventHandler(&recorder);
        // The menu runs its own loop once the press's event reaches the
        // frame: the timer captures it once drawn, then picks the entry.
        wxUIActionSimulator keys;
        wxTimer timer;
        int step = 0;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // First firing: the picture, then 200 ms more. Second firing: the keys. The timer is
            // one-shot, so it stays quiet after that.
            if (step++ == 0) {
                guitest::Capture(&f).SaveFile(file, wxBITMAP_TYPE_PNG);
                timer.StartOnce(200);
                return;
            }
            // The menu opens with no entry highlighted, so the first Down reaches entry 0. ENTRY 2
            // therefore takes three Downs, then Return.
            for (int i = 0; i <= entry; ++i)
                keys.Char(WXK_DOWN);
            keys.Char(WXK_RETURN);
        });
        // Armed before the press, since the menu's loop may already be running by the time control
        // would come back here.
        timer.StartOnce(800);
        Mouse(window, wxEVT_RIGHT_DOWN, at, false, false);
        const bool acted = guitest::WaitUntil([&] { return !recorder.actions.empty(); }, kWaitMs);
        timer.Stop();
        // Comes before the check below, which may leave the command: the frame must not keep a
        // pointer to a recorder that goes out of scope.
        f.RemoveEventHandler(&recorder);
        CommandCheck(acted, "no attack was chosen");
        return recorder.actions;
    };

    commands["sheet-condition"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 4);
        AppFrame& f = FrameFrom(frame);
        WndDurodIve& window = WindowOf(f, w[0]);
        ObjectToken& token = TokenOf(window, w[1]);
        const wxString file = ttFromUtf8(w[2]);
        const wxString name = ttFromUtf8(WordsFrom(w, 3));
        std::string answer;
        wxTimer timer;
        int step = 0;
        wxDialog* shown = nullptr;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // A dialog other than the token sheet is cancelled, which leaves answer empty and
            // makes the command fail instead of hanging in the modal loop.
            auto* sheet = dynamic_cast<DlgToken*>(shown);
            if (!sheet) {
                shown->EndModal(wxID_CANCEL);
                return;
            }
            wxCheckListBox& list = *sheet->GetConditionList();
            const int row = list.FindString(name, true);
            // The toggle happens on the first firing only; the second takes the picture and closes
            // the sheet. Without a matching row (letter case counts) the first firing goes
            // straight to the picture, and the empty answer fails the command afterwards.
            if (step++ == 0 && row != wxNOT_FOUND) {
                // As a click on the row's box does it.
                list.Check(row, !list.IsChecked(row));
                // Check() changes the box without sending an event, so the sheet would not hear of
                // the change unless one is made here.
                wxCommandEvent toggled(wxEVT_CHECKLISTBOX, list.GetId());
                toggled.SetInt(row);
                toggled.SetEventObject(&list);
                list.GetEventHandler()->ProcessEvent(toggled);
                answer = (list.IsChecked(row) ? "checked " : "unchecked ") + ttToUtf8(name);
                // Gives the sheet time to redraw with the new state before it is captured.
                timer.StartOnce(400);
                return;
            }
            guitest::Capture(sheet).SaveFile(file, wxBITMAP_TYPE_PNG);
            sheet->EndModal(wxID_OK);
        });
        // The hook only notes the dialog and arms the timer. wxID_NONE stands for no answer, so
        // the sheet runs its own modal loop, in which the timer fires.
        guitest::ScopedDialogAnswer really([&](wxDialog* dialog) {
            shown = dialog;
            timer.StartOnce(600);
            return int(wxID_NONE);
        });
        // The press before the double click selects the token.
        window.SetSelection(&token);
        // Returns once the sheet is closed, so answer is final on the next lines.
        Mouse(window, wxEVT_LEFT_DCLICK, CentreOf(window, token), false, true);
        timer.Stop();
        CommandCheck(!answer.empty(), "no token sheet with the condition " + ttToUtf8(name));
        return Lines{answer};
    };
}
