/*
 * Keeps condition records and hands out their icons scaled to the size asked for. AddCondition
 * stores a record once in m_records and enters plain pointers to it in three maps, so the find
 * methods share the same objects. GetIconImage goes through FindById, loads the icon file at a
 * record's first request, and then fills that record's size cache, so asking again for a known
 * size costs two map lookups and no scaling.
 */
#include "DurodIve/campaign/AppConditionIcons.h"

#include <algorithm>

#include <wx/filename.h>
#include <wx/log.h>

#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t LOG_ICON_LOAD_FAILED = 0xFE0C1000;

wxImage DefaultPlaceholder()
{
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 128, 128, 128);
    return image;
}

}  // namespace

AppConditionIcons::AppConditionIcons(const wxImage& placeholder)
{
    SetPlaceholder(placeholder);
}

void AppConditionIcons::SetPlaceholder(const wxImage& placeholder)
{
    // Copy() gives the catalogue its own pixels, since assigning a wxImage only shares them.
    // Records that already fell back to the earlier placeholder keep it.
    m_placeholder = placeholder.IsOk() ? placeholder.Copy() : DefaultPlaceholder();
}

void AppConditionIcons::Clear()
{
    m_byId.clear();
    m_byMenuId.clear();
    m_byName.clear();
    // The maps point into these records, so pointers and images handed out earlier are invalid
    // from here on.
    m_records.clear();
}

ConditionIcon* AppConditionIcons::AddCondition(const TTID& id, int32_t menuId, const wxString& name,
                                               const wxString& iconPath, bool stackLeft,
                                               bool alwaysFirst, const wxString& replaces)
{
    auto record = std::make_unique<ConditionIcon>();
    record->Name = name;
    record->IconPath = iconPath;
    record->Id = id;
    record->MenuId = menuId;
    record->StackLeft = stackLeft;
    record->AlwaysFirst = alwaysFirst;
    record->Replaces = replaces;
    ConditionIcon* added = record.get();
    m_records.push_back(std::move(record));
    // emplace does nothing when the key is taken. A second record with a known id but a new name
    // is therefore found by name only, yet it is still the one returned.
    m_byId.emplace(id, added);
    m_byMenuId.emplace(menuId, added);
    m_byName.emplace(name, added);
    return added;
}

ConditionIcon* AppConditionIcons::FindByMenuId(int32_t menuId) const
{
    const auto it = m_byMenuId.find(menuId);
    return it == m_byMenuId.end() ? nullptr : it->second;
}

ConditionIcon* AppConditionIcons::FindById(const TTID& id) const
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

ConditionIcon* AppConditionIcons::FindByName(const wxString& name) const
{
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

std::vector<const ConditionIcon*> AppConditionIcons::InNameOrder() const
{
    std::vector<const ConditionIcon*> conditions;
    conditions.reserve(m_byName.size());
    for (const auto& [name, condition] : m_byName)
        conditions.push_back(condition);
    return conditions;
}

uint32_t AppConditionIcons::SizeKey(int width, int height)
{
    // For example, 32 x 48 gives 32 * 65536 + 48 = 2097200. Keys stay distinct while both sides
    // lie between 0 and 65535.
    return (static_cast<uint32_t>(width) << 16) + static_cast<uint32_t>(height);
}

const wxImage* AppConditionIcons::GetIconImage(const TTID& id, int width, int height)
{
    ConditionIcon* record = FindById(id);
    if (!record)
        return nullptr;
    const uint32_t key = SizeKey(width, height);
    const auto cached = record->SizeCache.find(key);
    if (cached != record->SizeCache.end())
        return &cached->second;

    const wxString idText = ttFromUtf8(id.ToText());
    wxLogGeneric(wxLOG_Trace, "Rescaled condition icon %s/%s to scale (%d,%d)", idText,
                 record->Name, width, height);
    if (!record->BaseLoaded) {
        // Set before the attempt, so a file that fails is neither read nor logged again for the
        // next size.
        record->BaseLoaded = true;
        bool loaded = false;
        if (wxFileName::FileExists(record->IconPath)) {
            wxLogNull quiet;  // the line below tells it once
            loaded = record->BaseImage.LoadFile(record->IconPath, wxBITMAP_TYPE_PNG) &&
                     record->BaseImage.IsOk();
        }
        if (!loaded) {
            record->BaseImage = m_placeholder.Copy();
            TT_LOG(wxLOG_Error, LOG_ICON_LOAD_FAILED, "Cannot load condition icon: %s/%s", idText,
                   record->Name);
        }
    }
    wxImage scaled =
        record->BaseImage.Scale(std::max(width, 1), std::max(height, 1), wxIMAGE_QUALITY_HIGH);
    // Map nodes do not move, so this pointer survives the adding of further sizes.
    return &record->SizeCache.emplace(key, std::move(scaled)).first->second;
}
