// The character-sheet page of a game.
#include "DurodIve/charsheet/AppPanelCharSheet.h"

#include "DurodIve/charsheet/WndCharSheetDataDict.h"

// Builds the panel around a sheet window created as its child, so wxWidgets destroys the sheet
// with the panel, and passes loading, saving and size changes straight on to it.
AppPanelCharSheet::AppPanelCharSheet(wxWindow* parent, CharParser& parser, PickListStore& pickLists,
                                     CharSheetDataHost& host, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_CHAR_SHEET, nullptr, id, pos, size, style, name),
      m_sheet(new WndCharSheetDataDict(this, parser, pickLists, host, id, wxDefaultPosition, size,
                                       style, "panel"))
{
}

bool AppPanelCharSheet::LoadSheet(const wxString& definitionFile, bool initialise)
{
    return m_sheet->LoadSheet(definitionFile, initialise);
}

bool AppPanelCharSheet::SaveCharacter(const wxString& file)
{
    return m_sheet->SaveCharacter(file);
}

void AppPanelCharSheet::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // No sizer is set here, so this call is what makes the sheet follow the panel.
    m_sheet->SetSize(event.GetSize());
}
