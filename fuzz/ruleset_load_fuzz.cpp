// Loads a ruleset made of the fuzz input through a recording host. The input
// is split at zero bytes: the first piece is "ruleset.xml", the others are
// the files f1.xml to f7.xml beside it, which the ruleset may name as
// inventory, conditions or entry files. Whatever the files say, loading must
// end, the icon strip's cache file must be a plain name inside the user
// folder, and every menu id must lie in its range.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/RuleSetHost.h"
#include "DurodIve/rules/RuleSetLoader.h"
#include "DurodIve/rules/RuleSetNames.h"
#include "FuzzSupport.h"

namespace {

using fuzz::ignoreAsserts;

constexpr size_t kMaxFiles = 8;

// The main frame as the loader sees it, keeping what it is handed.
class RecordingHost : public RuleSetHost
{
  public:
    RecordingHost(const wxString& rules, const wxString& user) : m_rules(rules), m_user(user) {}

    wxString GetRulesDirectory() const override { return m_rules; }
    wxString GetUserDirectory() const override { return m_user; }
    wxString GetCurrentRuleSetName() const override { return m_name; }
    void SetCurrentRuleSetName(const wxString& name) override { m_name = name; }
    bool IsReferee() const override { return referee; }
    RuleSet& GetRuleSet() override { return m_ruleSet; }
    PickListStore& GetPickLists() override { return m_pickLists; }
    RuleSetPageMap& GetPageMap() override { return m_pages; }
    void AddGameResourcesItems(const std::vector<RuleSetMenuItem>& items) override
    {
        menu.insert(menu.end(), items.begin(), items.end());
    }
    size_t AddConditions(const RuleSetConditions& conditions) override
    {
        conditionSets.push_back(conditions);
        for (const RuleSetCondition& c : conditions.Items)
            conditionIds.insert(c.Id);
        return conditionIds.size();
    }

    bool referee = true;
    std::vector<RuleSetMenuItem> menu;
    std::vector<RuleSetConditions> conditionSets;
    std::set<TTID> conditionIds;
    const RuleSetPageMap& Pages() const { return m_pages; }

  private:
    wxString m_rules;
    wxString m_user;
    wxString m_name = "before";
    RuleSet m_ruleSet;
    PickListStore m_pickLists;
    RuleSetPageMap m_pages;
};

struct Folders
{
    std::string rules;
    std::string user;
};

const Folders& TheFolders()
{
    static const Folders folders = [] {
        wxSetAssertHandler(ignoreAsserts);
        wxInitialize();
        wxLog::EnableLogging(false);
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/tt-fuzz-ruleset-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            std::abort();
        Folders f{pattern + "/rules", pattern + "/user"};
        if (mkdir(f.rules.c_str(), 0700) != 0 || mkdir(f.user.c_str(), 0700) != 0)
            std::abort();
        return f;
    }();
    return folders;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void CheckMenu(const std::vector<RuleSetMenuItem>& items, std::set<int32_t>& ids)
{
    for (const RuleSetMenuItem& item : items) {
        if (item.Text.empty())
            std::abort();
        if (item.Group) {
            if (item.MenuId != 0)
                std::abort();
            CheckMenu(item.Items, ids);
            continue;
        }
        if (item.MenuId < kRuleSetMenuFirstId || item.MenuId > kRuleSetMenuLastId)
            std::abort();
        if (!ids.insert(item.MenuId).second)
            std::abort();  // lists and leaf pages share one counter
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Folders& folders = TheFolders();
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && pieces.size() < kMaxFiles)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    WriteFile(folders.rules + "/ruleset.xml", pieces[0]);
    for (size_t k = 1; k < kMaxFiles; ++k) {
        const std::string path = folders.rules + "/f" + std::to_string(k) + ".xml";
        if (k < pieces.size())
            WriteFile(path, pieces[k]);
        else
            unlink(path.c_str());
    }

    const wxString user = wxString::FromUTF8(folders.user);
    RecordingHost host(wxString::FromUTF8(folders.rules), user);
    host.referee = size % 2 == 0;
    const bool loaded = RuleSetLoader(host).LoadRuleSet("ruleset.xml", "fuzz");
    if (loaded != (host.GetCurrentRuleSetName() == "fuzz"))
        std::abort();

    for (const RuleSetConditions& set : host.conditionSets) {
        const wxString prefix = user + "/";
        if (!set.CachePath.StartsWith(prefix) ||
            !IsPlainRuleSetName(set.CachePath.Mid(prefix.length())))
            std::abort();  // the icon strip would be written outside the user folder
        for (const RuleSetCondition& c : set.Items) {
            if (c.MenuId < kConditionMenuFirstId)
                std::abort();
        }
    }
    std::set<int32_t> ids;
    CheckMenu(host.menu, ids);
    for (const auto& [id, page] : host.Pages()) {
        if (id != page.MenuId || !ids.count(id))
            std::abort();
    }
    return 0;
}
