// LayoutCommands: a client program's map layout panel driven by a test.
#include "DurodIve/app/tests/support/GameClientLayout.h"

#include <cmath>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/AppFrameTestAccess.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/AppPanelDungeonLayout.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;

// Turns a TOOL word into the toolbar id it stands for. CommandCheck must not return on an unknown
// word, since the line after it dereferences the iterator.
int ToolId(const std::string& name)
{
    const std::map<std::string, int> tools = {
        {"new", AppPanelDungeonLayout::ID_NEW_AREA},
        {"delete", AppPanelDungeonLayout::ID_DELETE_AREA},
        {"dimensions", AppPanelDungeonLayout::ID_SET_DIMENSIONS},
        {"reveal", AppPanelDungeonLayout::ID_REVEAL},
        {"hide", AppPanelDungeonLayout::ID_HIDE},
        {"narrate", AppPanelDungeonLayout::ID_NARRATE}};
    const auto found = tools.find(name);
    CommandCheck(found != tools.end(), "no tool " + name);
    return found->second;
}

// Gives the screen position the pointer simulator needs: MapToScreen yields a point in the
// window's client area, and ClientToScreen adds where that area lies on the screen.
wxPoint ScreenPoint(WndDurodIve& window, int x, int y)
{
    // The first whole pixel at or after the map point: with a client of odd
    // size the point falls between pixels, and the one before it is over
    // the map point before (a window manager's frame makes such sizes).
    const DurodIvePointD at = window.MapToScreen(DurodIvePointD{double(x), double(y)});
    // A client position of 100.5 becomes 101, while an exact 100.0 stays 100.
    return window.ClientToScreen(wxPoint(int(std::ceil(at.x)), int(std::ceil(at.y))));
}

}  // namespace

std::map<std::string, ClientChannel::Handler> LayoutCommands(std::function<AppFrame*()> frameOf)
{
    // Looks the panel up anew at each command, since the frame may be missing when the handlers
    // are made. The reference is meant for the running command only and is not kept.
    auto panel = [frameOf]() -> AppPanelDungeonLayout& {
        AppFrame* f = frameOf();
        CommandCheck(f, "no frame: join first");
        AppPanelDungeonLayout* layout = AppFrameTestAccess::DungeonLayoutPanel(*f);
        CommandCheck(layout, "no map layout panel");
        return *layout;
    };
    std::map<std::string, ClientChannel::Handler> commands;

    commands["layout-tool"] = [panel](const std::string& rest) {
        AppPanelDungeonLayout& layout = panel();
        const int id = ToolId(CommandWords(rest, 1)[0]);
        wxToolBar& tools = *layout.GetToolBar();
        // The direct call below sends the tool's event without looking at its state, so a disabled
        // tool must be refused here.
        CommandCheck(tools.GetToolEnabled(id), "the tool is disabled");
        // What the toolkit's click on the tool's button calls.
        tools.OnLeftClick(id, false);
        // Lets events the tool has queued run before the answer goes out.
        guitest::PumpFor(200);
        return Lines{};
    };

    commands["layout-rows"] = [panel, frameOf](const std::string&) {
        AppPanelDungeonLayout& layout = panel();
        DungeonLayoutListBox& list = *layout.GetList();
        // With three rows and the second selected, the first line ends in "3 1"; without a
        // selection it ends in "-1".
        Lines lines{layout.GetDurodIve().str() + " " + std::to_string(list.GetItemCount()) + " " +
                    std::to_string(list.GetSelection())};
        const DurodIveParameters* record = frameOf()->FindDurodIveParameters(layout.GetDurodIve());
        for (size_t i = 0; i < list.GetItemCount(); ++i) {
            // Row i stands for area i of the record. A row beyond the record's areas, or a list
            // without a record, is answered as "(none)" instead of reading past the end.
            const DurodIveArea* area =
                record && i < record->MapLayout.size() ? &record->MapLayout[i] : nullptr;
            lines.push_back(area ? (area->Label + "|" +
                                    AppPanelDungeonLayout::InfoText(area->Cr, area->Experience))
                                       .utf8_string()
                                 : "(none)");
        }
        return lines;
    };

    commands["layout-click"] = [panel, frameOf](const std::string& rest) {
        const Lines w = CommandWords(rest, 1);
        AppPanelDungeonLayout& layout = panel();
        DungeonLayoutListBox& list = *layout.GetList();
        // A word that is no number makes stoul throw. A "-1" wraps round to a huge row and is
        // refused by the check below.
        const size_t row = size_t(std::stoul(w[0]));
        CommandCheck(row < list.GetItemCount(), "no row " + w[0]);
        // The row has to be scrolled into view and the scroll handled first, because a row that is
        // not shown has no rectangle to click on.
        list.ScrollToRow(row);
        guitest::PumpFor(100);
        const wxRect rect = list.GetItemRect(row);
        CommandCheck(!rect.IsEmpty(), "the row is not shown");
        frameOf()->Raise();
        guitest::PumpFor(100);
        wxUIActionSimulator sim;
        // Four pixels below the row's top is still on the row when its lower part is cut off by
        // the list's edge.
        sim.MouseMove(list.ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + 4)));
        guitest::PumpFor(60);
        // A missing second word, or one other than "double", means a single click.
        if (w.size() > 1 && w[1] == "double")
            sim.MouseDblClick();
        else
            sim.MouseClick();
        // The simulated click comes back as input through the event loop, so the selection is
        // waited for. A row that was selected already passes at once, and the pump after it gives
        // the click time to arrive.
        CommandCheck(guitest::WaitUntil([&] { return list.GetSelection() == int(row); }, 5000),
                     "not selected");
        guitest::PumpFor(200);
        return Lines{};
    };

    commands["layout-drag"] = [frameOf](const std::string& rest) {
        const Lines w = CommandWords(rest, 5);
        AppFrame& f = *frameOf();
        AppPanelDurodIve* page = f.FindDurodIvePage(TTID(w[0]));
        CommandCheck(page && page->GetWindow(), "no page of " + w[0]);
        WndDurodIve& window = *page->GetWindow();
        f.Raise();
        guitest::PumpFor(100);
        wxUIActionSimulator sim;
        // Both ends are worked out before the press, so a view that shifts during the drag does
        // not move the point of release.
        const wxPoint from = ScreenPoint(window, std::stoi(w[1]), std::stoi(w[2]));
        const wxPoint to = ScreenPoint(window, std::stoi(w[3]), std::stoi(w[4]));
        sim.MouseMove(from);
        guitest::PumpFor(60);
        sim.MouseDown();
        guitest::PumpFor(60);
        // The pointer goes by way of the middle, so that the window sees movement with the button
        // held: from (100, 80) to (300, 200) it stops at (200, 140). Each pump lets one step be
        // handled before the next is sent.
        sim.MouseMove((from + to) / 2);
        guitest::PumpFor(60);
        sim.MouseMove(to);
        guitest::PumpFor(60);
        sim.MouseUp();
        guitest::PumpFor(200);
        return Lines{};
    };

    // An area labelled Hall with one rectangle and its fog flag set reads "Hall 10,20,30,40
    // fogged". A missing record is an error, while a record without areas gives an empty answer.
    commands["layout-areas"] = [frameOf](const std::string& rest) {
        const DurodIveParameters* record =
            frameOf()->FindDurodIveParameters(TTID(CommandWords(rest, 1)[0]));
        CommandCheck(record, "no record " + rest);
        Lines lines;
        for (const DurodIveArea& area : record->MapLayout) {
            std::string line = area.Label.utf8_string();
            for (const ttRect& r : area.Rects)
                line += " " + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                        std::to_string(r.width) + "," + std::to_string(r.height);
            if (area.Fog)
                line += " fogged";
            lines.push_back(line);
        }
        return lines;
    };

    return commands;
}
