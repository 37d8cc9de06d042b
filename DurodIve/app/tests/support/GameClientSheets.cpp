// The character sheets' commands of a game's client program.
#include "DurodIve/app/tests/support/GameClientSheets.h"

#include <vector>

#include <wx/aui/auibook.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/AppFrameTestAccess.h"
#include "DurodIve/app/tests/GuiTestSupport.h"
#include "DurodIve/charsheet/AppPanelCharSheet.h"
#include "DurodIve/charsheet/WndCharSheetDataDict.h"
#include "DurodIve/charsheet/ttSheetItem.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;
using Commands = std::map<std::string, ClientChannel::Handler>;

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
    if (auto* text = dynamic_cast<wxTextCtrl*>(window))
        return text;
    if (auto* combo = dynamic_cast<wxComboBox*>(window))
        return combo;
    for (wxWindow* child : window->GetChildren())
        if (wxTextEntry* found = TextOf(child))
            return found;
    return nullptr;
}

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
    CommandCheck(item->IsEnabled(), "the menu entry " + std::to_string(id) + " is disabled");
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(&frame);
    frame.ProcessWindowEvent(command);
}

void OpenMenu(AppFrame& frame, wxMenu& menu)
{
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, &menu);
    open.SetEventObject(&frame);
    frame.ProcessWindowEvent(open);
}

}  // namespace

Commands SheetCommands(std::function<AppFrame*()> frameOf)
{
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
            const std::optional<TTID> member = AppFrameTestAccess::MemberOfEntry(f, item->GetId());
            if (member && member->str() == rest) {
                Choose(f, *players, item->GetId());
                wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(f);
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
        return Lines{sheet.GetValue(variable).utf8_string()};
    };

    commands["sheet-type"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 3);
        WndCharSheetDataDict& sheet = Page(frame(), w[0]).GetSheet();
        for (ttSheetItem* item : ItemsOf(sheet, ttFromUtf8(w[1]))) {
            if (wxTextEntry* text = TextOf(item)) {
                // As typing does: each change of the text raises its event.
                text->SetValue(ttFromUtf8(WordsFrom(w, 2)));
                return Lines{};
            }
        }
        CommandCheck(false, "no text control of " + w[1]);
        return Lines{};
    };

    commands["sheet-shot"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 2);
        AppFrame& f = frame();
        AppPanelCharSheet& page = Page(f, w[0]);
        wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(f);
        notebook->SetSelection(size_t(notebook->GetPageIndex(&page)));
        f.Raise();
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
        if (!frame().DataDictGetValue(TTID(w[0]), ttFromUtf8(WordsFrom(w, 1)), value, kind))
            return Lines{"absent"};
        return Lines{std::to_string(kind) + " " + value.utf8_string()};
    };

    commands["dd-set"] = [frame](const std::string& rest) {
        const Lines w = CommandWords(rest, 3);
        const std::string assignment = WordsFrom(w, 2);
        const size_t equals = assignment.find('=');
        CommandCheck(equals != std::string::npos, "no = in " + assignment);
        AppFrame& f = frame();
        f.DataDictSet(TTID(w[0]), ttFromUtf8(assignment.substr(0, equals)),
                      ttFromUtf8(assignment.substr(equals + 1)), std::stoi(w[1]), f.GetPlayerId());
        return Lines{};
    };

    commands["export-label"] = [frame](const std::string&) {
        AppFrame& f = frame();
        wxMenu* file = AppFrameTestAccess::FileMenu(f);
        OpenMenu(f, *file);
        wxMenuItem* item = file->FindItem(ID_EXPORT_CHARACTER);
        return Lines{item->GetItemLabelText().utf8_string() +
                     (item->IsEnabled() ? " enabled" : " disabled")};
    };

    commands["export"] = [frame](const std::string& rest) {
        AppFrame& f = frame();
        wxString asked;
        f.SetCharacterFileChooser([&](wxWindow*, const wxString& name) {
            asked = name;
            return ttFromUtf8(rest);
        });
        wxMenu* file = AppFrameTestAccess::FileMenu(f);
        OpenMenu(f, *file);
        Choose(f, *file, ID_EXPORT_CHARACTER);
        f.SetCharacterFileChooser(nullptr);
        return Lines{asked.utf8_string()};
    };

    return commands;
}
