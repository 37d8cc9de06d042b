// AppConditionIcons: the main frame's catalogue of the ruleset's conditions
// (things a token can be put into) with their icons. Records are indexed by
// condition id, by menu command id and by name; in each index the first
// record of a key stays. Icons are loaded on first use, scaled with high
// quality and kept per size, since the durodive asks for them on every
// repaint. GUI thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

#include "TtGameLib/TTID.h"

// One registered condition; owned by the catalogue.
class ConditionIcon
{
  public:
    wxString Name;
    wxString IconPath;  // full path of the icon file
    TTID Id;
    int32_t MenuId = 0;
    bool StackLeft = false;    // sent as STACK_LEFT_FLAG when applied
    bool AlwaysFirst = false;  // sent as ON_TOP_FLAG when applied
    wxString Replaces;         // sent as REPLACES_LIST when not empty

    // The icon as loaded from its file (or the placeholder); not loaded yet
    // while BaseLoaded is false.
    wxImage BaseImage;
    bool BaseLoaded = false;
    // Scaled copies of the base image by size key (width << 16) + height.
    std::map<uint32_t, wxImage> SizeCache;
};

class AppConditionIcons
{
  public:
    // Placeholder: the picture a condition shows when its icon file cannot be
    // loaded (the frame's loading picture); an invalid image gives a plain
    // grey square instead.
    explicit AppConditionIcons(const wxImage& placeholder = wxImage());
    AppConditionIcons(const AppConditionIcons&) = delete;
    AppConditionIcons& operator=(const AppConditionIcons&) = delete;

    void SetPlaceholder(const wxImage& placeholder);

    // Always makes a new record (no image loaded, empty size cache) and
    // enters it under each of its keys that is still free. Never fails.
    ConditionIcon* AddCondition(const TTID& id, int32_t menuId, const wxString& name,
                                const wxString& iconPath, bool stackLeft, bool alwaysFirst,
                                const wxString& replaces);

    ConditionIcon* FindByMenuId(int32_t menuId) const;
    ConditionIcon* FindById(const TTID& id) const;
    ConditionIcon* FindByName(const wxString& name) const;
    // The conditions indexed by name, in the ordinal order of their names.
    std::vector<const ConditionIcon*> InNameOrder() const;

    // The condition's icon at exactly that width and height, or null when no
    // condition has the id. The image stays owned by the catalogue and lives
    // as long as it. The icon file is read as PNG, whatever its extension, at
    // the first request; when it cannot be read the placeholder stands in
    // (the error is logged once per condition). Each size is scaled once.
    // Sizes below 1 are scaled as 1 (the cache key keeps the asked size).
    const wxImage* GetIconImage(const TTID& id, int width, int height);

    // Forgets every condition; the placeholder stays.
    void Clear();

    // Number of records indexed by id.
    size_t GetCount() const { return m_byId.size(); }

    // (width << 16) + height in unsigned 32-bit arithmetic.
    static uint32_t SizeKey(int width, int height);

  private:
    wxImage m_placeholder;
    std::vector<std::unique_ptr<ConditionIcon>> m_records;
    std::map<TTID, ConditionIcon*> m_byId;
    std::map<int32_t, ConditionIcon*> m_byMenuId;
    std::map<wxString, ConditionIcon*> m_byName;
};
