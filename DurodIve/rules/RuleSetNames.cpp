// Plain names of ruleset folders and of the icon strip's cache file.
#include "DurodIve/rules/RuleSetNames.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include <wx/filename.h>
#include <wx/log.h>

#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttPath.h"

namespace {

constexpr uint32_t LOG_CACHE_NAME_REFUSED = 0xFE0B1024;

struct CodeRange
{
    uint32_t first;
    uint32_t last;
};

// Unicode's control (Cc), format (Cf), line (Zl) and paragraph (Zp)
// separator characters, as of Unicode 15, and the surrogates.
constexpr CodeRange kInvisible[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xD800, 0xDFFF},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

// Characters drawn like a slash, a backslash or a colon.
constexpr uint32_t kSeparatorLookAlikes[] = {
    0x0337, 0x0338, 0x1735, 0x2044, 0x20E5, 0x2215, 0x2216, 0x2236, 0x2571, 0x2572, 0x27CB,
    0x27CD, 0x29F5, 0x29F8, 0x29F9, 0x2F03, 0xA789, 0xFE55, 0xFE68, 0xFF0F, 0xFF1A, 0xFF3C,
};

// Blanks (Unicode Zs) and characters drawn like dots.
constexpr uint32_t kBlanksAndDots[] = {
    0x0020, 0x002E, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
    0x2008, 0x2009, 0x200A, 0x2024, 0x2025, 0x2026, 0x202F, 0x205F, 0x3000, 0xFE52, 0xFF0E,
};

bool IsInvisible(uint32_t c)
{
    return std::any_of(std::begin(kInvisible), std::end(kInvisible),
                       [c](const CodeRange& r) { return c >= r.first && c <= r.last; });
}

bool IsSeparatorLike(uint32_t c)
{
    return c == '/' || c == '\\' || c == ':' ||
           std::find(std::begin(kSeparatorLookAlikes), std::end(kSeparatorLookAlikes), c) !=
               std::end(kSeparatorLookAlikes);
}

bool IsBlankOrDot(uint32_t c)
{
    return std::find(std::begin(kBlanksAndDots), std::end(kBlanksAndDots), c) !=
           std::end(kBlanksAndDots);
}

}  // namespace

bool IsPlainRuleSetName(const wxString& name)
{
    if (name.empty() || name.length() > kMaxPlainNameLength)
        return false;
    bool onlyBlanksAndDots = true;
    for (wxUniChar ch : name) {
        const uint32_t c = ch.GetValue();
        if (IsInvisible(c) || IsSeparatorLike(c))
            return false;
        onlyBlanksAndDots = onlyBlanksAndDots && IsBlankOrDot(c);
    }
    return !onlyBlanksAndDots && !wxFileName(name).IsAbsolute();
}

wxString ShownRuleSetName(const wxString& name)
{
    wxString shown;
    size_t count = 0;
    for (wxUniChar ch : name) {
        if (count++ == kMaxPlainNameLength) {
            shown += "...";
            break;
        }
        const uint32_t c = ch.GetValue();
        if (IsInvisible(c))
            shown += wxString::Format("<U+%04X>", static_cast<unsigned>(c));
        else
            shown += ch;
    }
    return shown;
}

wxString RuleSetCachePath(const wxString& userDirectory, const wxString& name)
{
    // The cache is a picture: a plain name of a PNG file, so that a ruleset
    // cannot aim it at another file of the user folder (the update script).
    if (IsPlainRuleSetName(name) && name.Lower().EndsWith(".png"))
        return ttJoinPath(userDirectory, name);
    TT_LOG(wxLOG_Warning, LOG_CACHE_NAME_REFUSED,
           "Refused icon cache name \"%s\": not one plain name of a PNG file; using %s",
           ShownRuleSetName(name), kDefaultMenuCacheName);
    return ttJoinPath(userDirectory, kDefaultMenuCacheName);
}
