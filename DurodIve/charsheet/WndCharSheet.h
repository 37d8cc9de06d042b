// WndCharSheet: the scrolled window that shows one character's sheet, built
// from a sheet definition (XML of a ruleset: "include", "sheet" and
// "picklist" elements, boxes and sheet items), with the data interface
// through which its items read and write the character's values and the map
// of the items that depend on each variable. Where the values live is its
// kinds' business: a local character file (WndCharSheetXml) or the game's
// data dictionary. GUI thread.
//
// Variable names: "#" starts an array (keys "%08d" of the index), "*" a
// record (keys are field names; "*rec.field" names one field), "@" a list
// (free keys); any other name is a scalar. Values travel with a TreatAs kind:
// kinds 0 and 2 are stored as they are, every other kind marks a formula that
// the character's evaluator assigns.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <wx/filename.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "DurodIve/rules/TreatAs.h"

class CharParser;
class PickListStore;
class ttSheetItem;
class wxXmlNode;

class WndCharSheet : public wxScrolled<wxWindow>
{
  public:
    // Key to value, ordered by key.
    using SheetList = std::map<wxString, wxString>;
    // Variable name to the items registered under it, in registration order.
    using Dependents = std::map<wxString, std::vector<ttSheetItem*>>;

    // The scrolled window (both scroll bars when the style names neither),
    // scroll rate 15 by 15, with an empty vertical top sizer. The evaluator
    // is the character's; pick lists of definitions go into pickLists and
    // string items take theirs from it.
    // REQUIRES: parser and pickLists outlive the window.
    WndCharSheet(wxWindow* parent, CharParser& parser, PickListStore& pickLists, wxWindowID id,
                 const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    // Empties the dependency map; the items go with the child windows.
    ~WndCharSheet() override;

    // Remembers the character file and reads the definition (LoadSheetFile)
    // with the children's repositioning batched; returns its result.
    bool LoadSheet(const wxString& definitionFile, const wxString& characterFile);

    // Reads one definition file: for each child of the root, in order,
    // "include" reads the file its text names (relative to this file's
    // folder) at this point, "sheet" builds its items into the top sizer and
    // "picklist" goes to the pick lists; anything else is skipped. Then the
    // top sizer lays the items out, the scroll rate is set again and the
    // dependencies are rebuilt. False when the file does not load as XML (the
    // toolkit logs why). An include of a file that is being read already (a
    // cycle) or beyond 16 nested files is refused with a warning and skipped.
    bool LoadSheetFile(const wxString& file);

    // Builds the items of the element and its following siblings into the
    // target sizer (see the sheet definition's vocabulary). Item kinds that
    // this program does not build yet are skipped with an information line.
    void ProcessItem(wxSizer* target, wxXmlNode* first);

    // The size an item element asks for: "width" and "height" read as
    // integers (-1 when absent: the default), the width replaced by that of
    // the "width-guide" text and the height by "height-lines" times the
    // height of "Yy^,", each in the window's font, when present.
    wxSize GetItemSize(const wxXmlNode* element) const;

    // The data interface. item is the item that makes the change (or null);
    // SetVariable skips it when it refreshes the dependents of the name.
    virtual void SetVariable(ttSheetItem* item, const wxString& name, const wxString& value,
                             TreatAs kind) = 0;
    virtual void SetListItem(ttSheetItem* item, const wxString& name, const wxString& key,
                             const wxString& value) = 0;
    virtual void AppendListItem(ttSheetItem* item, const wxString& name, const wxString& value) = 0;
    virtual void RemoveListItem(ttSheetItem* item, const wxString& name, const wxString& key) = 0;
    virtual void RemoveArrayItem(ttSheetItem* item, const wxString& name, int index) = 0;
    virtual void SetRecordField(ttSheetItem* item, const wxString& name, const wxString& field,
                                const wxString& value) = 0;
    virtual void SetArrayItem(ttSheetItem* item, const wxString& name, int index,
                              const wxString& value) = 0;
    // A copy of the container.
    virtual SheetList GetList(const wxString& name) = 0;
    // The variable's value and, in kind, its kind (0 when unknown).
    virtual wxString GetVariable(const wxString& name, TreatAs& kind) = 0;
    // Writing and reading the whole character; the base does nothing and
    // reports failure.
    virtual bool SaveCharacter(const wxString& file);
    virtual bool LoadCharacter(const wxString& file);

    // GetVariable without the kind.
    wxString GetValue(const wxString& name);

    // What a change of a variable does before it is stored: a value of a
    // formula kind is evaluated by the character's evaluator as one
    // expression (ParseExpression) and its result assigned to the name
    // (CharParser::SetVariable, so only names that are identifiers of the
    // formula language are assigned); a failure is logged as an error and
    // assigns nothing, and an empty value assigns nothing either. Then every item registered under
    // the name ("*rec" for
    // "*rec.field": a record name is cut at its first ".") is refreshed, in
    // order, except item.
    void DoVariableUpdate(ttSheetItem* item, const wxString& name, const wxString& value,
                          TreatAs kind);

    // Registers the item under the name (after those registered before).
    void AddDependent(const wxString& name, ttSheetItem* item);
    // clear: empties the map. Otherwise registers every item, in creation
    // order, under its affected-by names, its variable and its annotation
    // variable (refreshing it after each of the last two), and under every
    // name its expression and annotation expression use (which evaluates
    // them) or mention without a value yet, refreshing it after each. The
    // map is not emptied first.
    void RebuildDependencies(bool clear);

    CharParser& GetParser() const { return m_parser; }
    PickListStore& GetPickLists() const { return m_pickLists; }
    const wxString& GetCharacterFile() const { return m_characterFile; }
    // Every item created, in document order; the items are child windows.
    const std::vector<ttSheetItem*>& GetItems() const { return m_items; }
    const Dependents& GetDependents() const { return m_dependents; }

  protected:
    // What the builder does with the value of a variable an item it built
    // shows (its variable, its annotation variable): here the value read is
    // set again (SetVariable), so that the evaluator and the store hold it.
    virtual void PublishBuiltValue(ttSheetItem* item, const wxString& name);

  private:
    // Makes the top sizer the window's sizer and lays the items out.
    void LayOutItems();

    std::unique_ptr<wxBoxSizer> m_ownedTopSizer;  // until the window takes it
    wxBoxSizer* m_topSizer;
    CharParser& m_parser;
    PickListStore& m_pickLists;
    std::vector<ttSheetItem*> m_items;  // not owned
    Dependents m_dependents;
    wxString m_characterFile;
    std::vector<wxFileName> m_openFiles;  // the definition files being read, outermost first
};
