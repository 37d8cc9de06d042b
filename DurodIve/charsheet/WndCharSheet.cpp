// The character-sheet window and the reading of sheet definitions.
#include "DurodIve/charsheet/WndCharSheet.h"

#include <cstdint>

#include <wx/log.h>
#include <wx/statbox.h>
#include <wx/xml/xml.h>

#include "DurodIve/charsheet/ttSheetItem.h"
#include "DurodIve/charsheet/ttSheetItemAttackList.h"
#include "DurodIve/charsheet/ttSheetItemBigInt.h"
#include "DurodIve/charsheet/ttSheetItemCoin.h"
#include "DurodIve/charsheet/ttSheetItemEquipmentList.h"
#include "DurodIve/charsheet/ttSheetItemFootnote.h"
#include "DurodIve/charsheet/ttSheetItemGenericList.h"
#include "DurodIve/charsheet/ttSheetItemRadio.h"
#include "DurodIve/charsheet/ttSheetItemSkillNum.h"
#include "DurodIve/charsheet/ttSheetItemSpellList.h"
#include "DurodIve/charsheet/ttSheetItemSpellSlots.h"
#include "DurodIve/charsheet/ttSheetItemString.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIve/rules/PickListStore.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttScan.h"

namespace {

// Turns a ruleset's XML definition into the child windows of a character sheet. LoadSheet starts
// the read and LoadSheetFile walks one file, calling itself for includes and handing sheet content
// to ProcessItem, which calls itself for nested boxes. Nested reads share the stack of open files,
// the top sizer and the item list, so included items land where the include stands. Each file that
// loads ends with a layout and a pass of RebuildDependencies over the items built so far. Document
// order matters: a pick list has to be read before the string items that name it.
constexpr uint32_t LOG_LIST_WITHOUT_SOURCE = 0xFE0C1020;
constexpr uint32_t LOG_INCLUDE_REFUSED = 0xFE0B1025;

// Definition files read inside each other at most; deeper includes are
// refused like a cycle (a cycle through differently named links to one file
// ends here too).
constexpr size_t MAX_OPEN_DEFINITIONS = 16;

// A whole container ("#attack_item", "@equipment"): its elements are the
// items' own business, there is no scalar value to publish.
bool IsWholeContainer(const wxString& name)
{
    // The empty test comes first because name[0] needs a character. "*rec" is a whole container,
    // while "*rec.field" has a dot and counts as a single value, as does a plain "hp".
    return !name.empty() && wxString("#*@").Find(name[0]) != wxNOT_FOUND &&
           name.Find('.') == wxNOT_FOUND;
}

// The default stands in only for an absent attribute; one that is present but empty gives the
// empty text.
wxString Attribute(const wxXmlNode* element, const char* name, const char* defaultValue = "")
{
    return element->GetAttribute(name, defaultValue);
}

}  // namespace

// m_topSizer is initialised from m_ownedTopSizer, which works because the class declares the
// owning pointer first. The plain pointer stays usable after LayOutItems has given the ownership
// to the window.
WndCharSheet::WndCharSheet(wxWindow* parent, CharParser& parser, PickListStore& pickLists,
                           wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name)
    : wxScrolled<wxWindow>(parent, id, pos, size, style, name),
      m_ownedTopSizer(std::make_unique<wxBoxSizer>(wxVERTICAL)),
      m_topSizer(m_ownedTopSizer.get()),
      m_parser(parser),
      m_pickLists(pickLists)
{
    SetScrollRate(15, 15);
}

WndCharSheet::~WndCharSheet()
{
    // The clearing branch returns before it touches an item or a virtual data method, which
    // matters here because the derived part of the object is already gone.
    RebuildDependencies(true);
}

bool WndCharSheet::LoadSheet(const wxString& definitionFile, const wxString& characterFile)
{
    // Stored before the read, so that GetCharacterFile already answers while the items are being
    // built.
    m_characterFile = characterFile;
    // Held until the function returns, so the batch also covers the layouts made at the end of
    // each nested file.
    ChildrenRepositioningGuard batch(this);
    return LoadSheetFile(definitionFile);
}

bool WndCharSheet::LoadSheetFile(const wxString& file)
{
    // The path becomes absolute and loses its "." and ".." parts, which gives the includes below
    // an absolute folder to start from. The flags chosen leave environment variables and "~" as
    // they are written.
    wxFileName path(file);
    path.MakeAbsolute();
    path.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    // Only files still open are compared. A file that was read to its end may be included again,
    // and its content is then built a second time.
    for (const wxFileName& open : m_openFiles) {
        if (open.SameAs(path)) {
            TT_LOG(wxLOG_Warning, LOG_INCLUDE_REFUSED,
                   "Sheet definition %s is already being read; its include is skipped",
                   path.GetFullPath());
            return false;
        }
    }
    // The outermost file counts too: with 16 files open, the one that would be the 17th is
    // refused.
    if (m_openFiles.size() >= MAX_OPEN_DEFINITIONS) {
        TT_LOG(wxLOG_Warning, LOG_INCLUDE_REFUSED,
               "Sheet definition %s is included too deeply; it is skipped", path.GetFullPath());
        return false;
    }

    wxXmlDocument doc;
    // Nothing has been pushed yet, so this return leaves the stack of open files as it was.
    if (!LoadXmlDocument(doc, path.GetFullPath()) || !doc.GetRoot())
        return false;

    m_openFiles.push_back(path);
    const wxString folder = path.GetPath(wxPATH_GET_VOLUME);
    for (wxXmlNode* child = doc.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& name = child->GetName();
        if (name == "include") {
            // A relative name starts from the folder of the including file, not from the working
            // directory: "parts/skills.xml" named in "/rules/main.xml" gives
            // "/rules/parts/skills.xml".
            wxFileName included(child->GetNodeContent());
            if (!included.IsAbsolute())
                included.MakeAbsolute(folder);
            // The result is not looked at, so an include that is refused or does not load loses
            // only its own content and the reading goes on with the next child.
            LoadSheetFile(included.GetFullPath());
        } else if (name == "sheet") {
            ProcessItem(m_topSizer, child->GetChildren());
        } else if (name == "picklist") {
            m_pickLists.ProcessPickList(child);
        }
    }
    // Matches the push above; the loop has no return, so the stack is balanced again for the
    // including file.
    m_openFiles.pop_back();

    LayOutItems();
    RebuildDependencies(false);
    return true;
}

void WndCharSheet::LayOutItems()
{
    // Only the first call hands the sizer over. Later calls, after an include or an outer file,
    // find the owning pointer empty and just lay out again what was added since.
    if (m_ownedTopSizer)
        SetSizer(m_ownedTopSizer.release());  // deletes a sizer set before
    SetSize(GetSize());
    // Fits the virtual area to the sizer and leaves the window's own size alone, so a long sheet
    // scrolls.
    FitInside();
    Layout();
    SetScrollRate(15, 15);
}

wxSize WndCharSheet::GetItemSize(const wxXmlNode* element) const
{
    int width = ttScanInt(Attribute(element, "width", "-1"));
    int height = ttScanInt(Attribute(element, "height", "-1"));
    wxString guide;
    if (element->GetAttribute("width-guide", &guide))
        width = GetTextExtent(guide).x;
    wxString lines;
    // With a text height of 16 pixels, "height-lines" of 3 gives 48, whatever "height" said.
    if (element->GetAttribute("height-lines", &lines))
        height = GetTextExtent("Yy^,").y * ttScanInt(lines);
    return wxSize(width, height);
}

// Boxes recurse with their own sizer, but every item is created as a direct child of this window,
// however deep its box. The branches only construct an item and set what is special to its kind;
// the steps after them apply to all items alike.
void WndCharSheet::ProcessItem(wxSizer* target, wxXmlNode* first)
{
    for (wxXmlNode* element = first; element; element = element->GetNext()) {
        if (element->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& kind = element->GetName();

        // These are read before the kind is known; an absent one becomes the empty text, which the
        // tests further down take as "not given".
        const wxString var = Attribute(element, "var");
        const wxString expr = Attribute(element, "expr");
        const wxString bkgd = Attribute(element, "bkgd");
        const wxString action = Attribute(element, "action");
        const wxString actionLabel = Attribute(element, "action_label");
        const wxString label = Attribute(element, "label");
        const bool usesAdvantage = ParseBool(Attribute(element, "uses_advantage", "false"));
        const wxSize size = GetItemSize(element);
        // Pixels left free on all sides of the item; coins and skill numbers narrow it in their
        // branches.
        int border = 10;

        if (kind == "vertical_box" || kind == "horizontal_box") {
            const int orient = kind == "vertical_box" ? wxVERTICAL : wxHORIZONTAL;
            // A label selects the framed box. The children are built into the box before it joins
            // the target, which then owns it.
            wxSizer* box = label.empty() ? static_cast<wxSizer*>(new wxBoxSizer(orient))
                                         : new wxStaticBoxSizer(orient, this, label);
            ProcessItem(box, element->GetChildren());
            target->Add(box, 0, 0, 0);
            continue;
        }
        if (kind == "define") {
            // Passed on at once, so the function is known when the expressions are evaluated at
            // the end of this file.
            m_parser.DefineFunctionXml(element);
            continue;
        }

        ttSheetItem* item = nullptr;
        // Filled by the "bignum" and "footnote" branches alone; for other kinds both stay empty
        // and SetAnnotation is not called.
        wxString annotationVar;
        wxString annotationExpr;
        if (kind == "bignum") {
            long style = 0;
            if (ParseBool(Attribute(element, "mod_style", "0")))
                style |= BIGINT_SHOW_SIGN;
            if (ParseBool(Attribute(element, "annotate_style", "0")))
                style |= BIGINT_SHOW_ANNOTATION;
            // Takes the default size, as "radio" does, so the size computed above has no effect on
            // these two kinds.
            auto* number = new ttSheetItemBigInt(this, wxID_ANY, label, wxDefaultPosition,
                                                 wxDefaultSize, style);
            number->Step = ttScanInt(Attribute(element, "step", "1"));
            annotationVar = Attribute(element, "annotate_var");
            annotationExpr = Attribute(element, "annotate_expr");
            item = number;
        } else if (kind == "coin") {
            border = 2;
            item =
                new ttSheetItemCoin(this, wxID_ANY, label, wxDefaultPosition, size, wxBORDER_NONE);
        } else if (kind == "radio") {
            wxArrayString labels;
            wxArrayString values;
            for (const wxXmlNode* option = element->GetChildren(); option;
                 option = option->GetNext()) {
                if (option->GetType() != wxXML_ELEMENT_NODE)
                    continue;
                // Counts option elements only, from 0. A third option without attributes gets the
                // label "Option 3" and the value "2".
                const int position = int(labels.size());
                labels.Add(
                    option->GetAttribute("label", wxString::Format("Option %d", position + 1)));
                values.Add(option->GetAttribute("value", wxString::Format("%d", position)));
            }
            item = new ttSheetItemRadio(this, wxID_ANY, labels, values, wxDefaultPosition,
                                        wxDefaultSize, 0);
        } else if (kind == "footnote") {
            auto* footnote = new ttSheetItemFootnote(this, wxID_ANY, label,
                                                     Attribute(element, "threshold_label"),
                                                     wxDefaultPosition, size, 0);
            for (const wxXmlNode* level = element->GetChildren(); level; level = level->GetNext()) {
                // Other children, such as "affected-by", are left to the common steps below.
                if (level->GetType() != wxXML_ELEMENT_NODE || level->GetName() != "level")
                    continue;
                FootnoteLevel row;
                row.Text = XmlNodeToPlainText(level->GetChildren());
                row.Min = level->GetAttribute("min", "0");
                row.Max = level->GetAttribute("max", "99999");
                footnote->Levels.push_back(row);
            }
            // The threshold travels as the annotation expression, with no annotation variable
            // beside it.
            annotationExpr = Attribute(element, "threshold");
            item = footnote;
        } else if (kind == "skillnum") {
            border = 1;
            item = new ttSheetItemSkillNum(this, wxID_ANY, label, wxDefaultPosition, size,
                                           wxBORDER_NONE);
        } else if (kind == "string" || kind == "number") {
            std::vector<wxString> pickList;
            wxString pickListName;
            // The list is looked up now, while the item is built, so its "picklist" element has to
            // stand earlier in the reading order.
            if (element->GetAttribute("picklist", &pickListName))
                pickList = m_pickLists.GetPickList(pickListName);
            item = new ttSheetItemString(this, wxID_ANY, label, pickList, wxDefaultPosition, size,
                                         wxBORDER_NONE, kind == "number");
        } else if (kind == "attack_list") {
            auto* attacks = new ttSheetItemAttackList(this, wxID_ANY, wxDefaultPosition, size, 0);
            attacks->DamageAction = Attribute(element, "damage_action");
            attacks->DamageActionLabel = Attribute(element, "damage_action_label");
            item = attacks;
        } else if (kind == "equipment_list") {
            auto* equipment =
                new ttSheetItemEquipmentList(this, wxID_ANY, wxDefaultPosition, size, 0);
            equipment->EncumbranceVariable = Attribute(element, "encumber");
            item = equipment;
        } else if ((kind == "list" || kind == "spell_list") && !element->HasAttribute("source")) {
            TT_LOG(wxLOG_Error, LOG_LIST_WITHOUT_SOURCE,
                   "Error in Sheet Definition! You must specify a 'source' attribute when "
                   "declaring a list");
            // Drops this element alone, before a window exists for it. The next branch can
            // therefore count on the attribute being there, though it may be empty.
            continue;
        } else if (kind == "list" || kind == "spell_list") {
            ttSheetItemGenericList* list =
                kind == "list"
                    ? new ttSheetItemGenericList(this, wxID_ANY, Attribute(element, "source"),
                                                 wxDefaultPosition, size, wxBORDER_NONE)
                    : new ttSheetItemSpellList(this, wxID_ANY, Attribute(element, "source"),
                                               wxDefaultPosition, size, wxBORDER_NONE);
            // The element's own columns, searched inside it only, so that a
            // list never takes those of a list beside it.
            std::vector<ttHeaderItem> columns;
            if (wxXmlNode* headers = FindXmlNode("headers", element->GetChildren())) {
                for (const wxXmlNode* c = headers->GetChildren(); c; c = c->GetNext())
                    if (c->GetType() == wxXML_ELEMENT_NODE)
                        columns.push_back(ttHeaderItem::FromXml(c));
            }
            // Called even without a "headers" element, with no columns then.
            list->ApplyDefinition(columns, ParseBool(Attribute(element, "choose", "false")));
            item = list;
        } else if (kind == "spell_slots") {
            item = new ttSheetItemSpellSlots(this, wxID_ANY, wxDefaultPosition, size, 0);
        } else {
            continue;
        }

        if (!bkgd.empty()) {
            const wxColour colour(bkgd);
            // A text that names no colour leaves the item's own background.
            if (colour.IsOk())
                item->SetBackgroundColour(colour);
        }
        if (!action.empty())
            item->SetAction(action, actionLabel);
        for (const wxXmlNode* group = element->GetChildren(); group; group = group->GetNext()) {
            if (group->GetType() != wxXML_ELEMENT_NODE || group->GetName() != "affected-by")
                continue;
            // The tag names inside the group do not matter; each element's text is a variable name
            // under which RebuildDependencies registers the item.
            for (const wxXmlNode* n = group->GetChildren(); n; n = n->GetNext()) {
                if (n->GetType() == wxXML_ELEMENT_NODE)
                    item->AppendAffectedBy(n->GetNodeContent());
            }
        }
        item->SetUsesAdvantage(usesAdvantage);
        item->SetVariable(var, expr);
        // The list only points at the item; the window owns it as its child.
        m_items.push_back(item);
        if (!annotationVar.empty() || !annotationExpr.empty())
            item->SetAnnotation(annotationVar, annotationExpr);

        // Both names are published before this item is in the dependency map; RebuildDependencies
        // enters it there and refreshes it at the end of the file.
        for (const wxString& name : {var, annotationVar}) {
            if (!name.empty() && !IsWholeContainer(name))
                PublishBuiltValue(item, name);
        }

        target->Add(item, 0, wxALL, border);
    }
}

// Value and kind go back unchanged. The item is passed along so that the refresh of dependents
// leaves it out.
void WndCharSheet::PublishBuiltValue(ttSheetItem* item, const wxString& name)
{
    TreatAs kind = TREAT_AS_INVALID;
    const wxString value = GetVariable(name, kind);
    SetVariable(item, name, value, kind);
}

bool WndCharSheet::SaveCharacter(const wxString&)
{
    return false;
}

// WndCharSheetDataDict overrides only the saving, so this answer holds for it too.
bool WndCharSheet::LoadCharacter(const wxString&)
{
    return false;
}
