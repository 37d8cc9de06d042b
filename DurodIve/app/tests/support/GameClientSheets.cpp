// The character sheets' commands of a game's client program.
#include "DurodIve/app/tests/support/GameClientSheets.h"

#include <chrono>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/AppFrameTestAccess.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/charsheet/AppPanelCharSheet.h"
#include "DurodIve/charsheet/DlgAttackItem.h"
#include "DurodIve/charsheet/WndCharSheetDataDict.h"
#include "DurodIve/charsheet/WndCharSheetXml.h"
#include "DurodIve/charsheet/ttSheetItem.h"
#include "DurodIve/charsheet/ttSheetItemAttackList.h"
#include "DurodIve/charsheet/ttSheetRecord.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIve/session/GameRules.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;
using Commands = std::map<std::string, ClientChannel::Handler>;

// The page is looked up on every call, so a command must have opened the player's sheet
// beforehand, and the reference is good only until that page is closed. A player without a page
// ends in the CommandCheck rather than in a null dereference.
AppPanelCharSheet& Page(AppFrame& frame, const std::string& player)
{
    AppPanelCharSheet* page = frame.FindSheetPage(TTID(player));
    CommandCheck(page, "no sheet page of " + player);
    return *page;
}

// The first text control (a text box or a combo box) inside the window, or
// null.
wxTextEntry* TextOf(wxWindow* window)
{
    // The window must not be null. It is tested itself before its children, so a combo box is
    // returned as a whole and its inner windows are not searched. The search goes depth first in
    // child order, which makes "first" the same control for typing and for reading.
    if (auto* text = dynamic_cast<wxTextCtrl*>(window))
        return text;
    if (auto* combo = dynamic_cast<wxComboBox*>(window))
        return combo;
    for (wxWindow* child : window->GetChildren())
        if (wxTextEntry* found = TextOf(child))
            return found;
    return nullptr;
}

// One variable may be bound to several items. They come back in the sheet's own order as borrowed
// pointers, and the result is empty when nothing is bound to the variable.
std::vector<ttSheetItem*> ItemsOf(WndCharSheet& sheet, const wxString& variable)
{
    std::vector<ttSheetItem*> items;
    for (ttSheetItem* item : sheet.GetItems())
        if (item->GetVariableName() == variable)
            items.push_back(item);
    return items;
}

void Choose(AppFrame& frame, wxMenu& menu, int id)
{
    wxMenuItem* item = menu.FindItem(id);
    CommandCheck(item, "no menu entry " + std::to_string(id));
    // The event below is handed straight to the frame and so would run the handler even for a
    // greyed-out entry. This check keeps a test from choosing what a user could not.
    CommandCheck(item->IsEnabled(), "the menu entry " + std::to_string(id) + " is disabled");
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(&frame);
    // The handlers run before this returns, so callers can read their results at once.
    frame.ProcessWindowEvent(command);
}

// Raises the event a real opening of the menu raises, without popping the menu up. Callers do this
// before they read or choose entries, so that whatever the frame does to a menu on opening has
// been done.
void OpenMenu(AppFrame& frame, wxMenu& menu)
{
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, &menu);
    open.SetEventObject(&frame);
    frame.ProcessWindowEvent(open);
}

// CLOCK_MONOTONIC in ns, which the processes of one machine share.
int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the event loop, looking every millisecond, until done holds or
// timeoutMs passed; whether it held.
bool LoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    // A condition that already holds returns without a nested loop or a timer. done is called
    // repeatedly, once more after it has held, so it must bear being asked again.
    if (done())
        return true;
    wxGUIEventLoop loop;
    wxTimer tick;
    // Widened before multiplying: 20000 ms are 20,000,000,000 ns, more than a 32-bit int holds.
    const int64_t end = NowNs() + int64_t(timeoutMs) * 1000000;
    tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done() || NowNs() > end)
            loop.ScheduleExit();
    });
    tick.Start(1);
    loop.Run();
    // Asked afresh because the loop also ends on the timeout. A condition that came true by the
    // last tick still counts as met.
    return done();
}

// What the sheet's first text control of the variable shows.
wxString Shown(WndCharSheet& sheet, const wxString& variable)
{
    // Items without a text control are passed over. If none has one, the sheet's stored value
    // stands in for the displayed text.
    for (ttSheetItem* item : ItemsOf(sheet, variable))
        if (wxTextEntry* text = TextOf(item))
            return text->GetValue();
    return sheet.GetValue(variable);
}

// Once the events queued now are handled (the page's layout among them).
void Settle()
{
    bool settled = false;
    // The call is queued behind the events already pending, so the flag turns true only after
    // those have been handled. LoopUntil notices it at its next tick, which adds about a
    // millisecond to a timing that ends with this.
    wxTheApp->CallAfter([&] { settled = true; });
    LoopUntil([&] { return settled; }, 20000);
}

}  // namespace

Commands SheetCommands(std::function<AppFrame*()> frameOf)
{
    // The frame is asked for at each command and not when the map is built, so commands can be
    // registered before a game is joined. Each handler holds its own copy of this lambda, and with
    // it of frameOf, and so does not depend on this call's locals.
    auto frame = [frameOf]() -> AppFrame& {
        AppFrame* f = frameOf();
        CommandCheck(f, "no frame: join first");
        return *f;
    };
    Commands commands;

    commands["sheet-open"] = [frame](const std::string& rest) {
        AppFrame& f = frame();
        wxMenu* players = AppFrameTestAccess::PlayersMenu(f);
        OpenMenu(f, *players);
        for (const wxMenuItem* item : players->GetMenuItems()) {
            // Entries that stand for no member give an empty optional and are skipped. The others
            // are matched by the member's id, not by label.
            const std::optional<TTID> member = AppFrameTestAccess::MemberOfEntry(f, item->GetId());
            if (member && member->str() == rest) {
                Choose(f, *players, item->GetId());
                wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(f);
                // Choosing the entry has selected the sheet's page by now, so the selected tab's
                // title is the answer.
                return Lines{notebook->GetPageText(size_t(notebook->GetSelection())).utf8_string()};
            }
        }
        CommandCheck(false, "no entry of " + rest);
        return Lines{};
    };

    commands["sheet-pages"] = [frame](const std::string&) {
        wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(frame());
        Lines pages;
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
            if (auto* page = dynamic_cast<AppPanelCharSheet*>(notebook->GetPage(i)))
                pages.push_back(page->GetObjectId().str() + " " +
                                notebook->GetPageText(i).utf8_string());
        return pages;
    };

    commands["sheet-shown"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        WndCharSheetDataDict& sheet = Page(frame(), w[0]).GetSheet();
        const wxString variable = ttFromUtf8(w[1]);
        for (ttSheetItem* item : ItemsOf(sheet, variable)) {
            if (wxTextEntry* text = TextOf(item))
                return Lines{text->GetValue().utf8_string()};
        }
        // Reached when no item of the variable has a text control; the answer is then the sheet's
        // value and not something read from a control.
        return Lines{sheet.GetValue(variable).utf8_string()};
    };

    commands["sheet-type"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 3);
        WndCharSheetDataDict& sheet = Page(frame(), w[0]).GetSheet();
        for (ttSheetItem* item : ItemsOf(sheet, ttFromUtf8(w[1]))) {
            if (wxTextEntry* text = TextOf(item)) {
                // As typing does: each change of the text raises its event.
                text->SetValue(ttFromUtf8(WordsFrom(w, 2)));
                // Only the first text control of the variable is typed into, the same one
                // sheet-shown reads.
                return Lines{};
            }
        }
        CommandCheck(false, "no text control of " + w[1]);
        return Lines{};
    };

    // The sheet's attack list, as its menu's "Add New Item" does: the
    // details dialog filled in and accepted.
    commands["sheet-add-attack"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 4);
        WndCharSheetDataDict& sheet = Page(frame(), w[0]).GetSheet();
        ttSheetItemAttackList* list = nullptr;
        for (ttSheetItem* item : ItemsOf(sheet, "#attack_item"))
            if (!list)
                list = dynamic_cast<ttSheetItemAttackList*>(item);
        CommandCheck(list, "no attack list on the sheet");
        bool asked = false;
        // Must be in place before the add event is sent, since the dialog opens while that event
        // is being processed and this answers it.
        guitest::ScopedDialogAnswer fill([&](wxDialog* dialog) {
            const std::pair<int, std::string> fields[] = {
                {ID_ATTACK_NAME, w[1]}, {ID_ATTACK_BONUS, w[2]}, {ID_ATTACK_DAMAGE, w[3]}};
            // A field that is not found or is no text control is left alone. ChangeValue raises no
            // text event; the values reach the dialog's data through the transfer below.
            for (const auto& [id, text] : fields)
                if (auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id)))
                    field->ChangeValue(ttFromUtf8(text));
            // Runs the transfer an OK press would run. If it refuses the input the dialog is
            // cancelled, and asked stays false both then and when no dialog came up, so one check
            // after the event covers both cases.
            asked = dialog->TransferDataFromWindow();
            return asked ? int(wxID_OK) : int(wxID_CANCEL);
        });
        wxCommandEvent add(wxEVT_MENU, ID_SHEET_LIST_ADD);
        add.SetEventObject(list);
        list->ProcessWindowEvent(add);
        CommandCheck(asked, "the attack dialog did not take the attack");
        return Lines{};
    };

    commands["sheet-attacks"] = [frame](const std::string& rest) {
        WndCharSheetDataDict& sheet = Page(frame(), rest).GetSheet();
        Lines names;
        for (ttSheetItem* item : ItemsOf(sheet, "#attack_item"))
            if (auto* list = dynamic_cast<ttSheetItemAttackList*>(item))
                for (int i = 0; i < list->GetList()->GetRecordCount(); ++i) {
                    const ttAttackListItem& attack = list->GetList()->GetRecord(i).Record;
                    // The order is name, bonus, damage, the same as the arguments of
                    // sheet-add-attack.
                    names.push_back(ttToUtf8(attack.Name) + " " + ttToUtf8(attack.AttackBonus) +
                                    " " + ttToUtf8(attack.Damage));
                }
        return names;
    };

    commands["sheet-shot"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        AppFrame& f = frame();
        AppPanelCharSheet& page = Page(f, w[0]);
        wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(f);
        // The page has to be the selected one, or the capture would show another tab.
        notebook->SetSelection(size_t(notebook->GetPageIndex(&page)));
        f.SetSize(40, 40, 1200, 860);
        f.Raise();
        // Moving, raising and switching pages only request repaints; the events must run before
        // the picture is taken.
        guitest::PumpFor(300);
        const wxImage shot = guitest::Capture(&f);
        CommandCheck(shot.IsOk(), "no capture");
        CommandCheck(shot.SaveFile(ttFromUtf8(w[1]), wxBITMAP_TYPE_PNG), "cannot save " + w[1]);
        return Lines{};
    };

    commands["dd-value"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        wxString value;
        int32_t kind = 0;
        // A missing key answers "absent", while a key with an empty value answers its kind and a
        // space, so a test can tell the two apart.
        if (!frame().DataDictGetValue(TTID(w[0]), ttFromUtf8(WordsFrom(w, 1)), value, kind))
            return Lines{"absent"};
        return Lines{std::to_string(kind) + " " + value.utf8_string()};
    };

    commands["dd-set"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 3);
        const std::string assignment = WordsFrom(w, 2);
        // The first equals sign divides key from value. "name=a=b" sets name to "a=b", and "name="
        // sets an empty value.
        const size_t equals = assignment.find('=');
        CommandCheck(equals != std::string::npos, "no = in " + assignment);
        AppFrame& f = frame();
        // The last argument is the client's own player id, even when the entry belongs to another
        // player.
        f.DataDictSet(TTID(w[0]), ttFromUtf8(assignment.substr(0, equals)),
                      ttFromUtf8(assignment.substr(equals + 1)), std::stoi(w[1]), f.GetPlayerId());
        return Lines{};
    };

    commands["export-label"] = [frame](const std::string&) {
        AppFrame& f = frame();
        wxMenu* file = AppFrameTestAccess::FileMenu(f);
        // Opened first so that the label and the enabled state are read as a user would find them.
        // GetItemLabelText leaves out the mnemonic and the accelerator.
        OpenMenu(f, *file);
        wxMenuItem* item = file->FindItem(ID_EXPORT_CHARACTER);
        return Lines{item->GetItemLabelText().utf8_string() +
                     (item->IsEnabled() ? " enabled" : " disabled")};
    };

    commands["export"] = [frame](const std::string& rest) {
        AppFrame& f = frame();
        wxString asked;
        // Stands in for the file dialog: it notes the name the frame proposes and answers with the
        // path of the command. The proposed name is the command's answer, empty if the chooser was
        // not called.
        f.SetCharacterFileChooser([&](wxWindow*, const wxString& name) {
            asked = name;
            return ttFromUtf8(rest);
        });
        wxMenu* file = AppFrameTestAccess::FileMenu(f);
        OpenMenu(f, *file);
        Choose(f, *file, ID_EXPORT_CHARACTER);
        // The chooser refers to this handler's locals and must not stay installed after it
        // returns.
        f.SetCharacterFileChooser(nullptr);
        return Lines{asked.utf8_string()};
    };

    // Benchmarks: a value typed on one client until another's sheet shows
    // it, and a sheet opened in the game against the same sheet built from
    // a local character file.
    commands["bench-sheet-type"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 4);
        const int64_t notBefore = std::stoll(w[0]);
        // Lets the loop run until the agreed moment, for 20 seconds at most, so that a client
        // watching for the value can be ready first.
        LoopUntil([&] { return NowNs() >= notBefore; }, 20000);
        WndCharSheetDataDict& sheet = Page(frame(), w[1]).GetSheet();
        for (ttSheetItem* item : ItemsOf(sheet, ttFromUtf8(w[2])))
            if (wxTextEntry* text = TextOf(item)) {
                // Taken after the control is found, so the search is not part of the measured
                // time.
                const int64_t start = NowNs();
                text->SetValue(ttFromUtf8(WordsFrom(w, 3)));
                return Lines{std::to_string(start)};
            }
        CommandCheck(false, "no text control of " + w[2]);
        return Lines{};
    };

    commands["bench-sheet-shown"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 3);
        // Noted before anything else, so the caller can see whether this client was already
        // watching when the other one typed.
        const int64_t entered = NowNs();
        WndCharSheetDataDict& sheet = Page(frame(), w[0]).GetSheet();
        const wxString variable = ttFromUtf8(w[1]);
        const wxString expected = ttFromUtf8(WordsFrom(w, 2));
        int64_t shown = 0;
        LoopUntil(
            [&] {
                if (Shown(sheet, variable) == expected)
                    shown = shown ? shown : NowNs();
                return shown != 0;
            },
            20000);
        CommandCheck(shown != 0, "the value was not shown");
        return Lines{std::to_string(entered) + " " + std::to_string(shown)};
    };

    commands["bench-sheet-fill"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 4);
        AppFrame& f = frame();
        const TTID player(w[0]);
        const int attacks = std::stoi(w[1]), items = std::stoi(w[2]), spells = std::stoi(w[3]);
        for (int i = 0; i < attacks; ++i)
            f.DataDictArrayAdd(player, "#attack_item",
                               wxString::Format("Attack %d|1d8+%d|+%d|", i, i % 5, i % 7),
                               f.GetPlayerId());
        for (int i = 0; i < items; ++i)
            f.DataDictSetIndexed(player, "@equipment", wxString::Format("item%05d", i),
                                 wxString::Format("Item %d|1|%d|", i, i % 9), f.GetPlayerId());
        for (int i = 0; i < spells; ++i)
            f.DataDictSetIndexed(player, "@spells", wxString::Format("spell%05d", i),
                                 wxString::Format("Spell %d|%d|", i, i % 9), f.GetPlayerId());
        const bool held = LoopUntil(
            [&] {
                // The sizes must match exactly, so rows the player already had would count too and
                // keep this from holding. Start with a character whose three lists are empty.
                return f.DataDictGetArray(player, "#attack_item", true).size() == size_t(attacks) &&
                       f.DataDictGetArray(player, "@equipment", false).size() == size_t(items) &&
                       f.DataDictGetArray(player, "@spells", false).size() == size_t(spells);
            },
            20000);
        CommandCheck(held, "the rows did not come back");
        return Lines{};
    };

    commands["bench-sheet-open"] = [frame](const std::string& rest) {
        AppFrame& f = frame();
        wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(f);
        // A page already open is closed first, so that the timing covers building the sheet.
        if (AppPanelCharSheet* open = f.FindSheetPage(TTID(rest)))
            notebook->DeletePage(size_t(notebook->GetPageIndex(open)));
        // Work left over from closing the page is finished before the clock starts. The second
        // Settle below, in contrast, belongs to the measurement: it takes in the layout that
        // opening queued.
        Settle();
        const int64_t start = NowNs();
        AppPanelCharSheet* page = f.OpenSheetPage(TTID(rest), "bench");
        CommandCheck(page, "no sheet page");
        Settle();
        CommandCheck(page->GetSheet().IsShownOnScreen(), "the page is not shown");
        return Lines{std::to_string(NowNs() - start)};
    };

    commands["bench-sheet-local"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        AppFrame& f = frame();
        const TTID player(w[0]);
        CharParser* parser = f.GetCharParser(player);
        CommandCheck(parser, "no evaluator");
        wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(f);
        Settle();
        const int64_t start = NowNs();
        auto* page = new AppPanel(notebook, APP_PANEL_CHAR_SHEET, nullptr);
        auto* sheet = new WndCharSheetXml(page, *parser, f.GetRules().PickLists(), wxID_ANY,
                                          wxDefaultPosition, notebook->GetClientSize(), 0, "panel");
        notebook->AddPage(page, "local", true);
        // The sheet's layout is loaded before the character that fills it, and both fall within
        // the measured time.
        sheet->LoadSheet(f.GetDefaultCharSheet(player), wxString());
        sheet->LoadCharacter(ttFromUtf8(w[1]));
        Settle();
        // Both results are taken before the page is deleted, because sheet is dangling afterwards.
        // The check comes last so that a failure leaves no extra tab behind for later commands.
        const bool shown = sheet->IsShownOnScreen();
        const int64_t took = NowNs() - start;
        notebook->DeletePage(size_t(notebook->GetPageIndex(page)));
        CommandCheck(shown, "the local sheet is not shown");
        return Lines{std::to_string(took)};
    };

    return commands;
}
