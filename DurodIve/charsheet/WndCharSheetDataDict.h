// WndCharSheetDataDict: the character sheet of a game, whose values live in
// the game's data dictionary. It keeps no values of its own: every change an
// item makes goes to the data dictionary through the host, every value an
// item shows is read from the host's replica, and the character's evaluator
// (the frame's, one per member) follows the values the sheet reads and sets.
// The character is the owner of the evaluator. GUI thread.
#pragma once

#include <map>
#include <utility>

#include "DurodIve/charsheet/WndCharSheet.h"

class CharSheetDataHost;

class WndCharSheetDataDict : public WndCharSheet
{
  public:
    // REQUIRES: parser, pickLists and host outlive the window.
    WndCharSheetDataDict(wxWindow* parent, CharParser& parser, PickListStore& pickLists,
                         CharSheetDataHost& host, wxWindowID id, const wxPoint& pos,
                         const wxSize& size, long style, const wxString& name);

    // Builds the sheet from the definition file. With initialise (a
    // character whose sheet was never set up) every value the replica holds
    // for an item is written back through SetVariable, so that the
    // data dictionary's special roads (the member's character name) follow
    // it; values the replica lacks are not invented. Without it the values
    // read only go into the evaluator and the items, and nothing is sent.
    bool LoadSheet(const wxString& definitionFile, bool initialise);

    // The data interface over the host. SetVariable first updates the
    // evaluator and the dependent items (DoVariableUpdate), then sends the
    // value; the container operations only send, and the item that makes
    // the change shows it itself. GetList reads a "#" array renumbered (its
    // keys "%08d" in numeric order) and any other container by its key texts
    // as stored. GetVariable gives the replica's value and kind (the empty
    // text and kind 0 when it holds none).
    void SetVariable(ttSheetItem* item, const wxString& name, const wxString& value,
                     TreatAs kind) override;
    void SetListItem(ttSheetItem* item, const wxString& name, const wxString& key,
                     const wxString& value) override;
    void AppendListItem(ttSheetItem* item, const wxString& name, const wxString& value) override;
    void RemoveListItem(ttSheetItem* item, const wxString& name, const wxString& key) override;
    void RemoveArrayItem(ttSheetItem* item, const wxString& name, int index) override;
    void SetRecordField(ttSheetItem* item, const wxString& name, const wxString& field,
                        const wxString& value) override;
    void SetArrayItem(ttSheetItem* item, const wxString& name, int index,
                      const wxString& value) override;
    SheetList GetList(const wxString& name) override;
    wxString GetVariable(const wxString& name, TreatAs& kind) override;
    // Writes the character's rows of the replica as a character file
    // (WriteDataDictCharacter, indented by 2); false when the file cannot be
    // written.
    bool SaveCharacter(const wxString& file) override;

    // A row of the character changed in the replica (added, changed or
    // deleted: then value is empty and kind 0). The evaluator and the items
    // that depend on the variable follow once the events queued now are
    // handled, each variable once however many of its rows came. When the
    // change is the own player's, the item that holds the keyboard focus is
    // left as it is, so that an echo of what is being typed does not move
    // the text under the caret. A formula value of a name that is no
    // identifier of the formulas only refreshes.
    void OnDataChanged(const wxString& variable, const wxString& value, TreatAs kind,
                       bool ownChange);
    // Applies the changes OnDataChanged collected (also called by the queued
    // call it makes); nothing when there are none.
    void ApplyDataChanges();

    TTID GetCharacterId() const;

  protected:
    void PublishBuiltValue(ttSheetItem* item, const wxString& name) override;

  private:
    // The sheet's item that holds the keyboard focus, or null.
    ttSheetItem* FocusedItem() const;

    struct PendingChange
    {
        wxString value;
        TreatAs kind = TREAT_AS_INVALID;
        bool ownChange = false;
    };

    CharSheetDataHost& m_host;
    bool m_initialising = false;
    std::map<wxString, PendingChange> m_pending;
    bool m_applyQueued = false;
};
