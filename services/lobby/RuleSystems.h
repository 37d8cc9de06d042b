// RuleSystems: the rule systems that the lobby offers, read once from a rules
// folder laid out as the client's install "Rules" folder: one folder per
// ruleset, holding its "ruleset.xml". A rule system's id is its folder name;
// its label, description and default image id are the attributes "label",
// "description" and "default-image-id" of the file's root element (the label
// defaults to the folder name, the others to the empty text). Folders without
// a readable "ruleset.xml", and names beginning with "." or that are not
// UTF-8, are left out.
#pragma once

#include <map>
#include <string>
#include <vector>

struct RuleSystem
{
    std::string id;
    std::string label;
    std::string description;
    std::string defaultImageId;
};

class RuleSystems
{
  public:
    RuleSystems() = default;
    // Reads the folder (UTF-8 path); a folder that does not exist gives none.
    explicit RuleSystems(const std::string& folder);

    // In ascending byte order of their ids.
    const std::vector<RuleSystem>& All() const { return m_all; }
    // Null for an unknown id.
    const RuleSystem* Find(const std::string& id) const;

  private:
    std::vector<RuleSystem> m_all;
};
