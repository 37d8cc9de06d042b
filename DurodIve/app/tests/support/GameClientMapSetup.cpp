// MapSetupCommands: a client program's map put on the table with the real
// pointer and keys.
#include "DurodIve/app/tests/support/GameClientMapSetup.h"

#include <stdexcept>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/AppFrameTestAccess.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DlgInstantDurodIve.h"
#include "DurodIve/durodive/DlgLayoutArea.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;
using Commands = std::map<std::string, ClientChannel::Handler>;

// Limit in milliseconds for the driver's whole run, counted from Drive and not per step.
constexpr long kDriveMs = 20000;

// A click of the left button over the middle of window.
void ClickOn(wxUIActionSimulator& sim, wxWindow& window, const wxRect& part = wxRect())
{
    // The part is in client coordinates, and an empty one means the whole client area. A part at
    // (10, 40) of 200 by 20 is clicked at client point (110, 50).
    const wxRect r = part.IsEmpty() ? wxRect(window.GetClientSize()) : part;
    const wxPoint at = window.ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    sim.MouseMove(at);
    guitest::PumpFor(60);
    sim.MouseClick();
    guitest::PumpFor(60);
}

// Searches the direct children only and wants the exact label. Gives null when no box matches,
// which callers have to check.
wxCheckBox* BoxLabelled(wxWindow& parent, const wxString& label)
{
    for (wxWindow* w : parent.GetChildren())
        if (auto* box = dynamic_cast<wxCheckBox*>(w); box && box->GetLabel() == label)
            return box;
    return nullptr;
}

// Compares the text of the first column. Of several items with the same name the first one counts;
// -1 means none.
long ItemNamed(wxListCtrl& list, const wxString& name)
{
    for (long i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i) == name)
            return i;
    return -1;
}

// Drives "Choose Battle Map" from its own modal loop, one step per tick.
class InstantDriver
{
  public:
    // The timer's handler holds this pointer, so the driver must stay where it was built until the
    // timer has stopped.
    InstantDriver(wxString name, bool fogged, std::string shot)
        : m_name(std::move(name)), m_fogged(fogged), m_shot(std::move(shot))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
    }
    // Only starts the clock and the ticks and returns at once. The steps run later, when the
    // dialog's modal loop delivers the timer's events.
    void Drive(DlgInstantDurodIve* dialog)
    {
        m_dialog = dialog;
        m_clock.Start();
        m_timer.Start(50);
    }
    void Stop() { m_timer.Stop(); }
    // Step 3 is reached just before OK is clicked. A run that timed out or was closed early stays
    // below it.
    bool Done() const { return m_step == 3; }
    const std::string& Error() const { return m_error; }
    const TTID& Played() const { return m_played; }

  private:
    // One state of the dialog's handling per value of m_step: 0 waits for the previews and clicks
    // the map, 1 waits until it is chosen and clicks the fog box, 2 waits for the box, captures
    // and clicks OK, 3 is the end. A step whose condition is not met yet returns, and the next
    // tick asks again.
    void Step()
    {
        if (!m_dialog || m_step == 3)
            return;
        if (m_clock.Time() > kDriveMs) {
            wxListCtrl& shown = *m_dialog->GetList();
            m_error = "the dialog stood still at step " + std::to_string(m_step) + " with " +
                      std::to_string(shown.GetItemCount()) + " maps" +
                      (m_dialog->IsShownOnScreen() ? "" : ", not on screen");
            m_timer.Stop();
            // What the screen showed, to tell why.
            const wxImage screen = guitest::CaptureScreen(wxRect(0, 0, 1280, 1024));
            if (screen.IsOk())
                screen.SaveFile(ttFromUtf8(m_shot + "-stuck.png"), wxBITMAP_TYPE_PNG);
            // Ending the dialog lets the menu command in instant-play return, which then reports
            // m_error.
            m_dialog->EndModal(wxID_CANCEL);
            return;
        }
        wxListCtrl& list = *m_dialog->GetList();
        const long item = ItemNamed(list, m_name);
        wxCheckBox* fog = BoxLabelled(*m_dialog, "Start Fogged");
        // The number of previews made is held against the dialog's item count, so the click waits
        // for the whole list and not just for the wanted map.
        if (m_step == 0) {
            // The map's preview is made: click on it.
            if (!m_dialog->IsShownOnScreen() || item < 0 ||
                m_dialog->GetPreviewsMade() < m_dialog->GetItemCount())
                return;
            // The item's rectangle is asked for after scrolling, as it would otherwise lie outside
            // the visible list.
            list.EnsureVisible(item);
            wxRect rect;
            list.GetItemRect(item, rect, wxLIST_RECT_BOUNDS);
            m_dialog->Raise();
            ClickOn(m_sim, list, rect);
            m_step = 1;
        } else if (m_step == 1) {
            // The map is clicked once only. If the choice does not follow, the driver stays in
            // this step until the time limit ends the run.
            if (!m_dialog->GetChosen() || m_dialog->GetChosen()->Name != m_name)
                return;
            // The click toggles the box, so this counts on it starting clear. Without such a box
            // the driver goes on to step 2 and waits there until the time limit.
            if (m_fogged && fog)
                ClickOn(m_sim, *fog);
            m_step = 2;
        } else if (m_step == 2) {
            // A map that is not to be fogged leaves the box as it stands, and its value is not
            // looked at.
            if (m_fogged && (!fog || !fog->GetValue()))
                return;
            guitest::PumpFor(200);
            // The picture and the chosen id are taken while the dialog is still open. A failed
            // capture does not stop the run.
            const wxImage shot = guitest::Capture(m_dialog);
            if (shot.IsOk())
                shot.SaveFile(ttFromUtf8(m_shot), wxBITMAP_TYPE_PNG);
            m_played = m_dialog->GetChosen()->DurodIveId;
            m_step = 3;
            m_timer.Stop();
            // ClickOn pumps events, and the dialog may close meanwhile. The step is therefore
            // already 3 and the timer stopped, so that no further tick touches the dialog.
            ClickOn(m_sim, *m_dialog->FindWindow(wxID_OK));
        }
    }

    wxString m_name;
    bool m_fogged;
    // Path of the picture and also the start of the one saved on a timeout: "a.png" gives
    // "a.png-stuck.png".
    std::string m_shot;
    // Borrowed from the frame's menu command; null until Drive is called.
    DlgInstantDurodIve* m_dialog = nullptr;
    int m_step = 0;
    std::string m_error;
    TTID m_played;
    wxTimer m_timer;
    wxStopWatch m_clock;
    wxUIActionSimulator m_sim;
};

// Shared by the area commands, which need the dialog to have been made before, as area-open has it
// done.
DlgLayoutArea& AreaDialog(AppFrame& frame)
{
    DlgLayoutArea* dialog = AppFrameTestAccess::LayoutAreaDialog(frame);
    CommandCheck(dialog, "no layout area dialog");
    return *dialog;
}

}  // namespace

std::map<std::string, ClientChannel::Handler> MapSetupCommands(std::function<AppFrame*()> frameOf)
{
    auto frame = [frameOf]() -> AppFrame& {
        AppFrame* f = frameOf();
        CommandCheck(f, "no frame: join first");
        return *f;
    };
    Commands commands;

    commands["instant-play"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 3);
        // Declared outside the block below, so that it outlives the dialog answer that refers to
        // it.
        InstantDriver driver(ttFromUtf8(WordsFrom(w, 2)), w[0] == "fogged", w[1]);
        std::string unexpected;
        {
            // Dialogs are answered by this callback within the block only. For the map dialog,
            // wxID_NONE lets its modal loop run, in which the driver's timer ticks.
            guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
                if (auto* instant = dynamic_cast<DlgInstantDurodIve*>(dialog)) {
                    driver.Drive(instant);
                    return int(wxID_NONE);
                }
                // Any other dialog is cancelled, so the command does not hang on it. Its title
                // becomes the error below; of several, the last one is named.
                unexpected = dialog->GetTitle().utf8_string();
                return int(wxID_CANCEL);
            });
            AppFrame& f = frame();
            f.Raise();
            wxCommandEvent menu(wxEVT_MENU, ID_LOAD_INSTANT_DURODIVE);
            menu.SetEventObject(&f);
            // Returns once the dialog has ended, so the checks after the block see the driver's
            // final state.
            f.ProcessWindowEvent(menu);
        }
        // A dialog that ended by another way than the driver's leaves the timer running.
        driver.Stop();
        CommandCheck(unexpected.empty(), "unexpected dialog " + unexpected);
        CommandCheck(driver.Error().empty(), driver.Error());
        CommandCheck(driver.Done(), "the dialog did not open or ended early");
        return Lines{driver.Played().str()};
    };

    commands["area-open"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        AppFrame& f = frame();
        DurodIveParameters* p = f.FindDurodIveParameters(TTID(w[0]));
        CommandCheck(p, "no durodive " + w[0]);
        const wxString label = ttFromUtf8(WordsFrom(w, 1));
        TTID area;
        // The loop runs to the end, so of several areas with this label the last one is opened.
        for (const DurodIveArea& a : p->MapLayout)
            if (a.Label == label)
                area = a.AreaId;
        CommandCheck(!area.IsEmpty(), "no area " + WordsFrom(w, 1));
        CommandCheck(f.ShowLayoutArea(TTID(w[0]), area), "not shown");
        DlgLayoutArea& dialog = AreaDialog(f);
        CommandCheck(guitest::WaitUntil([&] { return dialog.IsShownOnScreen(); }, 5000),
                     "not on screen");
        guitest::PumpFor(200);
        return Lines{};
    };

    commands["area-type"] = [frame](const std::string& rest) {
        DlgLayoutArea& dialog = AreaDialog(frame());
        auto* name = static_cast<wxTextCtrl*>(dialog.FindWindow("text"));
        CommandCheck(name, "no name field");
        // Keys go to the window raised last (no window manager runs).
        dialog.Raise();
        guitest::PumpFor(100);
        wxUIActionSimulator sim;
        ClickOn(sim, *name);
        name->SetFocus();
        guitest::PumpFor(60);
        // Selects the old name, so that the typed text replaces it instead of being put into it.
        sim.Char('a', wxMOD_CONTROL);
        guitest::PumpFor(60);
        sim.Text(rest.c_str());
        // The keys arrive one by one through the event loop, hence the wait for the whole text.
        CommandCheck(guitest::WaitUntil([&] { return name->GetValue() == ttFromUtf8(rest); }, 5000),
                     "typed " + name->GetValue().utf8_string());
        return Lines{name->GetValue().utf8_string()};
    };

    commands["area-click"] = [frame](const std::string& rest) {
        DlgLayoutArea& dialog = AreaDialog(frame());
        const std::string which = CommandWords(rest, 1)[0];
        // A word other than "next" and "previous" stands for OK.
        const int id = which == "next"       ? int(DlgLayoutArea::ID_NEXT)
                       : which == "previous" ? int(DlgLayoutArea::ID_PREVIOUS)
                                             : int(wxID_OK);
        wxWindow* button = dialog.FindWindow(id);
        CommandCheck(button, "no button " + which);
        wxUIActionSimulator sim;
        ClickOn(sim, *button);
        guitest::PumpFor(200);
        return Lines{};
    };

    // Also answers for a hidden dialog, whose first line then starts with "hidden". Without a
    // record for the dialog's durodive, that line is the whole answer.
    commands["area-state"] = [frame](const std::string&) {
        AppFrame& f = frame();
        DlgLayoutArea& dialog = AreaDialog(f);
        auto* name = static_cast<wxTextCtrl*>(dialog.FindWindow("text"));
        Lines lines{std::string(dialog.IsShown() ? "shown " : "hidden ") +
                    name->GetValue().utf8_string()};
        if (DurodIveParameters* p = f.FindDurodIveParameters(dialog.GetDurodIveId()))
            for (const DurodIveArea& a : p->MapLayout)
                lines.push_back(a.Label.utf8_string());
        return lines;
    };

    // The whole rest is the file name, spaces included. The pump after raising lets the dialog
    // paint before it is captured.
    commands["area-shot"] = [frame](const std::string& rest) {
        DlgLayoutArea& dialog = AreaDialog(frame());
        dialog.Raise();
        guitest::PumpFor(200);
        const wxImage shot = guitest::Capture(&dialog);
        CommandCheck(shot.IsOk() && shot.SaveFile(ttFromUtf8(rest), wxBITMAP_TYPE_PNG), "no shot");
        return Lines{};
    };

    commands["view"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 4);
        AppPanelDurodIve* page = frame().FindDurodIvePage(TTID(w[0]));
        CommandCheck(page && page->GetWindow(), "no page of " + w[0]);
        WndDurodIve& window = *page->GetWindow();
        // Sets the view's fields directly, with no limit applied to the zoom here, and so has to
        // ask for the repaint itself.
        window.View().Centre = DurodIvePointD{std::stod(w[1]), std::stod(w[2])};
        window.View().Zoom = std::stof(w[3]);
        window.Refresh(false);
        return Lines{};
    };

    commands["place-owned"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 6);
        AppPanelDurodIve* page = frame().FindDurodIvePage(TTID(w[0]));
        CommandCheck(page && page->GetWindow() && page->GetWorkQueue(), "no page of " + w[0]);
        WndDurodIve& window = *page->GetWindow();
        ObjectToken token(TTID(w[1]), &window, TTID(), ttPoint(std::stoi(w[2]), std::stoi(w[3])),
                          window.GetCellSize(), TTID(), 0, ttFromUtf8(WordsFrom(w, 5)));
        // Set before the token is handed to the queue, so that the placement is made for this
        // owner.
        token.Owner = TTID(w[4]);
        WorkQueue& queue = *page->GetWorkQueue();
        queue.Add(queue.NewTokenPlacement(token, true));
        return Lines{};
    };

    return commands;
}
