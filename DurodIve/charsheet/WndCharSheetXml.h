// WndCharSheetXml: the character sheet whose values live in memory and in a
// local character file (campaign characters, imported characters). It keeps
// scalars and containers (arrays, records, lists) in two stores, writes the
// whole character to its file 2500 ms after the last access of any kind, and
// reads a character file back. The file format is in CharacterFile.h.
// GUI thread; the save timer expires in the event loop.
#pragma once

#include <wx/timer.h>

#include "DurodIve/charsheet/CharacterFile.h"
#include "DurodIve/charsheet/WndCharSheet.h"
#include "TtGameLib/AttributeMap.h"

class WndCharSheetXml : public WndCharSheet
{
  public:
    // Container name (with its prefix) to its entries.
    using Containers = CharacterContainers;

    WndCharSheetXml(wxWindow* parent, CharParser& parser, PickListStore& pickLists, wxWindowID id,
                    const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    // A save that is still pending is made at once.
    ~WndCharSheetXml() override;

    // The data interface over the two stores; every operation, the reads
    // included, schedules a save. SetVariable runs DoVariableUpdate before it
    // stores the value (kinds are not stored). AppendListItem stores under
    // the "%08d" key one above the highest number among the keys in use (0
    // for an empty container), so that no entry is replaced. GetList of an
    // unknown container leaves it empty in the store. GetVariable reads a
    // name "container.key" as that entry of the container when it has one
    // (kind string), and reports kind 0 and the empty text for an unknown
    // name.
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

    // Writes the character (see WriteCharacterFile) through a temporary file
    // that then replaces the file. False when it cannot be written (the
    // toolkit logs why); the file is then unchanged.
    bool SaveCharacter(const wxString& file) override;
    // Reads a character file into the stores through the data interface:
    // scalars with the kind the file names (integer when it names none, as
    // the files this sheet writes; an empty one is stored as it is, not
    // evaluated), records field by field
    // (also published as "*rec.field" string values), lists by key, arrays
    // appended. Saving is off while it reads. Then every item is refreshed
    // once, so that it shows the values read. False when the file does not
    // load as XML; when it exists but does not load, a pending save is
    // cancelled and saving stays off, so that the file is never overwritten.
    bool LoadCharacter(const wxString& file) override;

    // With a character file and saving on: (re)starts the one-shot 2500 ms
    // save timer.
    void ScheduleSave();
    // Saves the character to the character file; a failure is logged.
    void OnSaveTimer(wxTimerEvent& event);

    const AttributeMap& GetScalars() const { return m_scalars; }
    const Containers& GetContainers() const { return m_containers; }
    bool IsSavingEnabled() const { return m_savingEnabled; }
    bool IsSavePending() const { return m_saveTimer.IsRunning(); }

  private:
    // Saves to the character file; logs an error when that fails.
    void SaveNow();

    AttributeMap m_scalars;
    Containers m_containers;
    wxTimer m_saveTimer;
    bool m_savingEnabled = true;
};
