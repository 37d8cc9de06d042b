// AppPanelCharSheet: the page (panel kind 7) that shows one character's sheet
// of a game, a WndCharSheetDataDict that always fills it. The frame finds
// the current sheet page by the kind and the character by the panel's object
// id, which the creator sets. GUI thread.
#pragma once

#include "DurodIve/app/AppPanel.h"

class CharParser;
class CharSheetDataHost;
class PickListStore;
class WndCharSheetDataDict;

class AppPanelCharSheet : public AppPanel
{
  public:
    // The panel and, as its child named "panel", the sheet window over the
    // character's evaluator with the same id, position, size and style.
    // REQUIRES: parser, pickLists and host outlive the panel.
    AppPanelCharSheet(wxWindow* parent, CharParser& parser, PickListStore& pickLists,
                      CharSheetDataHost& host, wxWindowID id, const wxPoint& pos,
                      const wxSize& size, long style, const wxString& name);

    // The sheet window's LoadSheet (see WndCharSheetDataDict).
    bool LoadSheet(const wxString& definitionFile, bool initialise);
    // The sheet window's SaveCharacter: the character file of the export.
    bool SaveCharacter(const wxString& file);

    // The sheet window takes the panel's new size, its position unchanged.
    void OnSize(wxSizeEvent& event) override;
    bool AcceptsFocus() const override { return true; }

    WndCharSheetDataDict& GetSheet() const { return *m_sheet; }

  private:
    WndCharSheetDataDict* m_sheet;  // a child window
};
