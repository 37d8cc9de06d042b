// TokenTemplateFile: token assets as token templates and back.
#include "DurodIve/panels/TokenTemplateFile.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "DurodIve/campaign/TokenAssetFile.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t kSavedCode = 0xFE08100E;
// Limits the typed name alone; the asset id, the dash and the extension come on top of it.
constexpr size_t kNamePartLength = 64;

wxString IdText(const TTID& id)
{
    return ttFromUtf8(id.ToText());
}

wxString Number(int32_t value)
{
    return wxString::Format("%d", int(value));
}

wxString Fixed3(float value)
{
    return ttFromUtf8(ttFormatFixed(value, 3));
}

wxString TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// Collects attack i from the asset's flat attributes, where each field has its own key made of
// "attack", the field's name and the index. A missing critical range or level becomes -1.
ttAttackListItem ReadAttack(const AttributeMap& a, int i)
{
    const auto text = [&](const char* field) {
        return a.GetString(AttributeMap::IndexedKey("attack", field, i));
    };
    ttAttackListItem attack;
    attack.Name = text("name");
    attack.AttackBonus = text("attack-bonus");
    attack.Damage = text("damage");
    attack.DamageType = text("damage-type");
    attack.SaveVersus = text("save-versus");
    attack.SaveEffect = text("save-effect");
    attack.Range = text("range");
    // The area of effect is set to zeros because no attribute is read for it here, and AddAttack
    // writes none either.
    attack.AreaOfEffect = 0;
    attack.AoeP1 = 0;
    attack.AoeP2 = 0;
    // The attribute and the field have opposite senses: "roll-to-hit" true gives NoRollToHit 0, a
    // false or missing one gives 1. AddAttack turns the value round again when it writes.
    attack.NoRollToHit =
        a.GetBool(AttributeMap::IndexedKey("attack", "roll-to-hit", i), false) ? 0 : 1;
    attack.CriticalRange = a.GetInt(AttributeMap::IndexedKey("attack", "critical-range", i), -1);
    attack.CriticalDamage = text("critical-damage");
    attack.Level = a.GetInt(AttributeMap::IndexedKey("attack", "level", i), -1);
    attack.UsesAdvantage =
        a.GetBool(AttributeMap::IndexedKey("attack", "uses-advantage", i), false) ? 1 : 0;
    return attack;
}

void AddAttack(wxXmlNode* array, const ttAttackListItem& attack, int index)
{
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, "attack");
    // From here the array owns the element, so the fields added below need no cleanup of their
    // own.
    array->AddChild(element);
    element->AddAttribute("index", Number(index));
    AddXmlTextChild(element, "attack-bonus", attack.AttackBonus);
    AddXmlTextChild(element, "damage", attack.Damage);
    AddXmlTextChild(element, "damage-type", attack.DamageType);
    AddXmlTextChild(element, "save-versus", attack.SaveVersus);
    AddXmlTextChild(element, "save-effect", attack.SaveEffect);
    AddXmlTextChild(element, "range", attack.Range);
    AddXmlTextChild(element, "roll-to-hit", TrueFalse(!attack.NoRollToHit));
    AddXmlTextChild(element, "uses-advantage", TrueFalse(attack.UsesAdvantage != 0));
    AddXmlTextChild(element, "critical-range", Number(attack.CriticalRange));
    AddXmlTextChild(element, "critical-damage", attack.CriticalDamage);
    AddXmlTextChild(element, "level", Number(attack.Level));
    AddXmlTextChild(element, "name", attack.Name);
}

// The document to write to path: what the file holds (when it is an asset
// description), with the token's own element taken out.
void LoadOtherDescriptions(wxXmlDocument& document, const wxString& path, const wxString& id)
{
    if (wxFileExists(path)) {
        // Silences the toolkit's error messages while a file that may not be readable XML is
        // tried; such a file falls through to the new root below.
        wxLogNull quiet;
        if (document.Load(path) && document.GetRoot() &&
            document.GetRoot()->GetName() == "ttasset") {
            wxXmlNode* root = document.GetRoot();
            for (wxXmlNode* child = root->GetChildren(); child;) {
                // Taken before the child may be deleted, as the loop could not step on from a
                // freed node.
                wxXmlNode* next = child->GetNext();
                if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "token" &&
                    child->GetAttribute("id") == id) {
                    // RemoveChild merely unlinks the node, so it has to be deleted as well. The
                    // loop goes on afterwards, which clears out duplicates of the same id too.
                    root->RemoveChild(child);
                    delete child;
                }
                child = next;
            }
            return;
        }
    }
    // Reached when there is no file, when it does not load, or when its root is not "ttasset".
    // Callers can therefore count on a root being there.
    document.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset"));
}

}  // namespace

TokenTemplate TokenTemplateFromAsset(const AppAsset& asset)
{
    const AttributeMap& a = asset.attributes;
    TokenTemplate t;
    t.assetId = asset.id;
    t.imageId = a.GetTTID("image_id");
    t.name = a.GetString("name");
    t.category = a.GetString("category");
    t.scale = a.GetFloat("scale", 0.0f);
    t.facing = a.GetInt("facing", -1);
    t.origin = a.GetPoint("origin", ttPoint(-32767, 32768));
    t.hitPoints = a.GetString("hp");
    t.armourClass = a.GetInt("ac", -1);
    t.move = a.GetInt("move", -1);
    // The drop of a token asset on a durodive reads its "spell-dc"; the
    // editor's field is kept there too, so that an edit is not lost.
    t.spellDc = a.GetInt("spell-dc", 0);
    t.challengeRating = a.GetFloat("cr", 0.0f);
    t.experience = a.GetInt("experience", -1);
    // Remembering the file lets a later save go back to it instead of making a new one.
    t.sourceFile = a.GetString(".asset-source-file");
    // Without a count the loop below runs from 0 to -1, that is not at all, and the template has
    // no attacks.
    const int count = a.GetInt(AttributeMap::CountKey("attack"), -1);
    for (int i = 0; i < count; ++i)
        t.attacks.push_back(ReadAttack(a, i));
    return t;
}

std::unique_ptr<wxXmlNode> TokenTemplateElement(const TokenTemplate& t)
{
    // The token owns everything added below it, so the unique_ptr frees the whole tree if the
    // caller drops it.
    auto token = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "token");
    token->AddAttribute("id", IdText(t.assetId));
    auto* array = new wxXmlNode(wxXML_ELEMENT_NODE, "array");
    token->AddChild(array);
    array->AddAttribute("name", "attack");
    for (size_t i = 0; i < t.attacks.size(); ++i)
        AddAttack(array, t.attacks[i], int(i));
    wxXmlNode* node = token.get();
    AddXmlTextChild(node, "image_id", IdText(t.imageId));
    AddXmlTextChild(node, "category", t.category);
    AddXmlTextChild(node, "scale", Fixed3(t.scale));
    AddXmlTextChild(node, "facing", Number(t.facing));
    AddXmlTextChild(node, "origin", FormatPoint(t.origin));
    AddXmlTextChild(node, "ac", Number(t.armourClass));
    AddXmlTextChild(node, "move", Number(t.move));
    AddXmlTextChild(node, "cr", Fixed3(t.challengeRating));
    AddXmlTextChild(node, "hp", t.hitPoints);
    AddXmlTextChild(node, "experience", Number(t.experience));
    AddXmlTextChild(node, "spell-dc", Number(t.spellDc));
    // Taken from the list itself, so that the count agrees with the number of "attack" elements
    // written above.
    AddXmlTextChild(node, "_attack-count", Number(int32_t(t.attacks.size())));
    AddXmlTextChild(node, "name", t.name);
    return token;
}

wxString TokenFileNamePart(const wxString& name)
{
    wxString part;
    for (wxUniChar c : name) {
        // Tested before a character is added, so a name of 70 characters stops after the 64th.
        if (part.length() >= kNamePartLength)
            break;
        // "Orc/Elf: 1" becomes "Orc_Elf_ 1": each refused character is replaced one for one, and
        // letters outside ASCII stay.
        const bool unsafe = c < 0x20 || c == 0x7f || wxString("/\\:*?\"<>|").Find(c) != wxNOT_FOUND;
        part += unsafe ? wxUniChar('_') : c;
    }
    return part;
}

wxString TokenTemplatePath(const TokenTemplate& t, const wxString& localAssetDirectory)
{
    // The source file wins over the name, so renaming a token that came from a file does not move
    // it to another file.
    if (!t.sourceFile.empty())
        return t.sourceFile;
    // The asset id in front keeps two tokens of the same name in separate files.
    return ttJoinPath(localAssetDirectory,
                      IdText(t.assetId) + "-" + TokenFileNamePart(t.name) + ".xml");
}

AppAssetPtr SaveTokenTemplate(AppAssetStore& store, const TokenTemplate& t,
                              const wxString& localAssetDirectory, wxString& path, wxString& why)
{
    // Set before anything can fail, so the caller can name the file in an error message too.
    path = TokenTemplatePath(t, localAssetDirectory);
    wxXmlDocument document;
    LoadOtherDescriptions(document, path, IdText(t.assetId));
    // The element passes from the unique_ptr to the document with AddChild. The plain pointer is
    // kept because the catalogue reads the same element below, and it is valid as long as document
    // is.
    wxXmlNode* token = TokenTemplateElement(t).release();
    document.GetRoot()->AddChild(token);
    if (!SaveAssetDescription(document, path, &why))
        return nullptr;
    TT_LOG(wxLOG_Status, kSavedCode, "Saved new Token %s at %s", t.name, path);
    // Uses the element just written rather than loading the file again; this must happen before
    // the function returns, when document frees it.
    return store.ReadAsset(t.assetId, "token", path, *token);
}
