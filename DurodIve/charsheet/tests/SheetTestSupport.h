// Helpers of the character-sheet window tests: a shown frame holding one
// local-file sheet over its own evaluator and pick lists, definition files
// written into a temporary folder, an item that records its refreshes, and
// a frame-level recorder of sheet action events. GUI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "DurodIve/charsheet/WndCharSheetXml.h"
#include "DurodIve/charsheet/ttSheetItem.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"
#include "GuiTestSupport.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace sheettest {

inline const TTID& CharacterId()
{
    static const TTID id("CharCharCharCharChar");
    return id;
}

// Sends a pointer event of the type to the window, as the toolkit would.
inline void SendMouse(wxWindow* window, wxEventType type)
{
    wxMouseEvent event(type);
    event.SetId(window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// Sets the check box and sends its event, as a click would.
inline void SendCheckBox(wxCheckBox* box, bool checked)
{
    box->SetValue(checked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(checked ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

// An item that records what it saw at each refresh: the stored value of its
// variable and the evaluator's value of it.
class RecordingItem : public ttSheetItem
{
  public:
    explicit RecordingItem(WndCharSheet* sheet, const wxString& variable = wxString(),
                           const wxString& expression = wxString())
        : ttSheetItem(sheet, wxID_ANY, wxDefaultPosition, wxSize(10, 10), 0, variable, expression)
    {
    }
    void RefreshFromData() override
    {
        ++refreshes;
        seenValues.push_back(GetSheet()->GetValue(GetVariableName()));
    }
    using ttSheetItem::SetSheetVariable;

    int refreshes = 0;
    std::vector<wxString> seenValues;
};

// Every sheet action event that reaches the frame, in order, with the
// evaluator's "label" text variable as it was when the event arrived.
struct ActionRecorder
{
    struct Received
    {
        wxEventType type;
        wxString action;
        TTID playerId;
        TTID sourceTokenId;
        TTID destTokenId;
        ttAttackListItem attack;
        int id;
        wxString labelText;
    };

    ActionRecorder(wxWindow* frame, CharParser* parser) : frame(frame), parser(parser)
    {
        for (const wxEventTypeTag<CharSheetActionEvent>& type : Types())
            frame->Bind(type, &ActionRecorder::OnAction, this);
    }
    ~ActionRecorder()
    {
        for (const wxEventTypeTag<CharSheetActionEvent>& type : Types())
            frame->Unbind(type, &ActionRecorder::OnAction, this);
    }
    static std::vector<wxEventTypeTag<CharSheetActionEvent>> Types()
    {
        return {EVT_CHARSHEET_ATTACK,
                EVT_CHARSHEET_ATTACK_ADVANTAGE,
                EVT_CHARSHEET_ATTACK_DISADVANTAGE,
                EVT_CHARSHEET_DAMAGE,
                EVT_CHARSHEET_CRITICAL_DAMAGE,
                EVT_CHARSHEET_ACTION,
                EVT_CHARSHEET_ACTION_ADVANTAGE,
                EVT_CHARSHEET_ACTION_DISADVANTAGE};
    }
    void OnAction(CharSheetActionEvent& event)
    {
        received.push_back(Received{event.GetEventType(), event.Action, event.PlayerId,
                                    event.SourceTokenId, event.DestTokenId, event.Attack,
                                    event.GetId(),
                                    parser ? parser->GetTextVariable("label", "") : wxString()});
    }
    // Runs the event loop until count events arrived (or 2 s passed).
    bool WaitFor(size_t count)
    {
        return guitest::WaitUntil([&] { return received.size() >= count; }, 2000);
    }

    wxWindow* frame;
    CharParser* parser;
    std::vector<Received> received;
};

// A shown frame with a local-file sheet filling it, and a temporary folder.
class SheetFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Sheet", wxPoint(0, 0), wxSize(720, 640));
        MakeSheet();
        frame->Show();
        frame->Raise();
    }
    void TearDown() override
    {
        frame->Destroy();
        guitest::PumpFor(10);
    }
    // Replaces the sheet by a fresh one.
    void MakeSheet()
    {
        if (sheet)
            sheet->Destroy();
        sheet = new WndCharSheetXml(frame, parser, pickLists, wxID_ANY, wxDefaultPosition,
                                    wxDefaultSize, 0, "sheet");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(sheet, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
    }
    // Writes a file into the temporary folder; its full path.
    wxString Write(const std::string& name, const std::string& content)
    {
        const wxString path = dir.path() + "/" + wxString::FromUTF8(name);
        EXPECT_TRUE(WriteTextFile(path.utf8_string(), content)) << name;
        return path;
    }
    // A definition file holding one "sheet" element with the markup.
    wxString WriteSheet(const std::string& name, const std::string& items)
    {
        return Write(name, "<defs><sheet>" + items + "</sheet></defs>");
    }
    template <class T>
    T* Item(size_t index) const
    {
        if (index >= sheet->GetItems().size())
            return nullptr;
        return dynamic_cast<T*>(sheet->GetItems()[index]);
    }

    rstest::TempDir dir;
    CharParser parser{CharacterId()};
    PickListStore pickLists;
    wxFrame* frame = nullptr;
    WndCharSheetXml* sheet = nullptr;
};

}  // namespace sheettest
