// The client data of the campaign tree's items: the item's kind and id, and
// for durodives, handouts and NPCs the file that holds them. Owned by the
// tree, which deletes it with its item. GUI thread.
#pragma once

#include <memory>

#include <wx/clntdata.h>
#include <wx/string.h>

#include "TtGameLib/TTID.h"

class CharParser;
class WndCharSheetXml;

// The kind of a campaign item; also its icon in the tree's image list.
enum CampaignItemKind : int
{
    CAMPAIGN_DURODIVE = 0,
    CAMPAIGN_ROOT = 1,
    CAMPAIGN_FOLDER = 2,
    CAMPAIGN_HANDOUT = 3,
    CAMPAIGN_NPC = 4,
    CAMPAIGN_AREA = 5,
};

// The element name the campaign file stores a kind under ("durodive",
// "campaign", "folder", "handout", "npc"); "Unknown" for any other.
const char* CampaignKindName(int kind);

class CampaignTreeData : public wxClientData
{
  public:
    CampaignTreeData(int kind, const TTID& id) : id(id), type(kind) {}

    // A copy for another tree item (the tree owns each item's data).
    virtual std::unique_ptr<CampaignTreeData> Clone() const
    {
        return std::make_unique<CampaignTreeData>(*this);
    }
    virtual bool HasFile() const { return false; }
    virtual wxString GetFile() const { return wxString(); }

    TTID id;   // durodive, handout or character id; the game for the root
    int type;  // CampaignItemKind
};

class CampaignTreeDataDurodIve : public CampaignTreeData
{
  public:
    CampaignTreeDataDurodIve(const TTID& id, const wxString& file, int kind = CAMPAIGN_DURODIVE)
        : CampaignTreeData(kind, id), file(file)
    {
    }
    std::unique_ptr<CampaignTreeData> Clone() const override
    {
        return std::make_unique<CampaignTreeDataDurodIve>(*this);
    }
    bool HasFile() const override { return true; }
    wxString GetFile() const override { return file; }

    wxString file;  // full path of the record
};

class CampaignTreeDataHandout : public CampaignTreeDataDurodIve
{
  public:
    CampaignTreeDataHandout(const TTID& id, const wxString& file)
        : CampaignTreeDataDurodIve(id, file, CAMPAIGN_HANDOUT)
    {
    }
    std::unique_ptr<CampaignTreeData> Clone() const override
    {
        return std::make_unique<CampaignTreeDataHandout>(*this);
    }
};

class CampaignTreeDataNPC : public CampaignTreeData
{
  public:
    CampaignTreeDataNPC(const TTID& id, const wxString& file)
        : CampaignTreeData(CAMPAIGN_NPC, id), file(file)
    {
    }
    std::unique_ptr<CampaignTreeData> Clone() const override
    {
        return std::make_unique<CampaignTreeDataNPC>(*this);
    }
    bool HasFile() const override { return true; }
    wxString GetFile() const override { return file; }

    wxString file;  // full path of the character file
};

class CampaignTreeDataFolder : public CampaignTreeData
{
  public:
    explicit CampaignTreeDataFolder(const TTID& id = TTID_NONE)
        : CampaignTreeData(CAMPAIGN_FOLDER, id)
    {
    }
    std::unique_ptr<CampaignTreeData> Clone() const override
    {
        return std::make_unique<CampaignTreeDataFolder>(*this);
    }
};

class CampaignTreeDataArea : public CampaignTreeData
{
  public:
    CampaignTreeDataArea(const TTID& durodiveId, const TTID& areaId)
        : CampaignTreeData(CAMPAIGN_AREA, durodiveId), areaId(areaId)
    {
    }
    std::unique_ptr<CampaignTreeData> Clone() const override
    {
        return std::make_unique<CampaignTreeDataArea>(*this);
    }

    TTID areaId;  // the layout area of the durodive record
};

// The data as the class of its kind: null when there is none or its kind is
// another (the mismatch asserts "Type Mismatch!").
template <class Data>
Data* GetDviSafe(wxClientData* data, int kind)
{
    auto* usr = dynamic_cast<CampaignTreeData*>(data);
    const int type = kind;
    wxASSERT_MSG((usr != 0) && usr->type == type, "Type Mismatch!");
    if (!usr || usr->type != type)
        return nullptr;
    return dynamic_cast<Data*>(usr);
}
