// What the create and progress pages decide without a window: the campaign
// folder of a game name (outside input: it never leaves the campaign
// directory nor overwrites another game's campaign), the campaign file, the
// rule-system rows and what a progress message says.
#include <string>

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/xml/xml.h>

#include "DurodIve/lobby/DlgLobbyProgress.h"
#include "DurodIve/lobby/LobbyCampaignFolder.h"
#include "DurodIve/lobby/LobbyRuleSystem.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/TTIDGenerator.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

// Each test works in a temporary directory of its own, removed afterwards, so folders left by one
// test cannot shift the numbers that ChooseCampaignFolder hands out in another.
class CampaignFolderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // An empty path would make Dir() + "/Taken" a folder at the root of the file system. The
        // fatal check in SetUp keeps the test body from running then.
        m_dir = MakeTempDir("campaigns");
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override { RemoveTree(m_dir); }

    wxString Dir() const { return ttFromUtf8(m_dir); }
    std::string m_dir;
};

TEST_F(CampaignFolderTest, NamesBecomeADirectChildOfTheCampaignDirectory)
{
    // 26 letters, 10 digits and 4 capitals make 40 characters. The cut at 32 leaves the alphabet
    // and "012345".
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    // An existing folder without a campaign file is taken as it is.
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "/Taken"));
    // Leading dots and characters that a path or file system reserves turn into dashes one for
    // one, so ".." gives two dashes and cannot climb out of the directory. The dots in "a.b." stay
    // because none of them leads. An empty name becomes "-", since joining nothing would yield the
    // campaign directory itself.
    const struct
    {
        std::string name;
        std::string folder;
    } cases[] = {
        {"..", "--"},
        {".", "-"},
        {"...", "---"},
        {".hidden", "-hidden"},
        {"a/b:c", "a-b-c"},
        {"*?\\\"<>|", "-------"},
        {"tab\there", "tab-here"},
        {"a.b.", "a.b."},
        {"", "-"},
        {forty, forty.substr(0, 32)},
        {"Taken", "Taken"},
        {"The Northern Marches", "The Northern Marches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ttFromUtf8(c.folder), CampaignFolderName(ttFromUtf8(c.name)));
        // No folder here holds a campaign file, so the cleaned name comes back as a full path with
        // no number behind it.
        EXPECT_EQ(ttFromUtf8(m_dir + "/" + c.folder),
                  ChooseCampaignFolder(Dir(), ttFromUtf8(c.name)));
    }
}

TEST_F(CampaignFolderTest, AFolderHoldingACampaignIsNeverReused)
{
    wxString why;
    TTID first;
    GenerateTTID(first);
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "/Game"));
    // The folder has to be made first, because WriteCampaignFile refuses a missing one. It is this
    // file that makes the folder occupied; the bare "Taken" folder of the test above is handed out
    // as it is.
    ASSERT_TRUE(WriteCampaignFile(Dir() + "/Game", first, why));
    EXPECT_EQ(Dir() + "/Game-2", ChooseCampaignFolder(Dir(), "Game"));
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "/Game-2"));
    // Both files carry the same id, and the folder counts as occupied all the same: the search
    // goes on to 3.
    ASSERT_TRUE(WriteCampaignFile(Dir() + "/Game-2", first, why));
    EXPECT_EQ(Dir() + "/Game-3", ChooseCampaignFolder(Dir(), "Game"));
    // Names that differ only after 32 characters meet in one folder.
    const wxString longName = "abcdefghijklmnopqrstuvwxyz012345";
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "/" + longName));
    ASSERT_TRUE(WriteCampaignFile(Dir() + "/" + longName, first, why));
    // The name is cut to 32 characters before the number is added, which drops "-other" and gives
    // 34 characters in the end. Cutting after adding would lose the "-2" and lead back into the
    // occupied folder.
    EXPECT_EQ(Dir() + "/" + longName + "-2", ChooseCampaignFolder(Dir(), longName + "-other"));
}

TEST_F(CampaignFolderTest, CampaignFileNamesTheGame)
{
    wxString why;
    TTID id;
    GenerateTTID(id);
    ASSERT_TRUE(WriteCampaignFile(Dir(), id, why));
    wxXmlDocument document;
    ASSERT_TRUE(document.Load(Dir() + "/campaign.xml"));
    ASSERT_EQ("ttasset", document.GetRoot()->GetName());
    const wxXmlNode* campaign = document.GetRoot()->GetChildren();
    ASSERT_NE(nullptr, campaign);
    EXPECT_EQ("campaign", campaign->GetName());
    EXPECT_EQ(ttFromUtf8(id.str()), campaign->GetAttribute("id"));
    // Loading drops text nodes of white space alone by default, so a missing sibling means the
    // root holds this one element.
    EXPECT_EQ(nullptr, campaign->GetNext());
    // The encoding is looked up in the raw text, because it stands in the XML declaration and not
    // in a node of the parsed tree.
    EXPECT_NE(std::string::npos, ReadTextFile(m_dir + "/campaign.xml").find("encoding=\"UTF-8\""));
    // The folder is not made on demand: the call returns false and puts the sentence for the user
    // into why.
    EXPECT_FALSE(WriteCampaignFile(Dir() + "/missing", id, why));
    EXPECT_EQ("The folder " + Dir() + "/missing is not there.", why);
}

// Without the image the row still has the other three strings, so a rejected row is rejected for
// that one gap.
NetMsg RuleRow(const char* id, const char* label, bool withImage)
{
    NetMsg row;
    row.addString("RULE_SYSTEM_ID", id);
    row.addString("LABEL", label);
    if (withImage)
        row.addString("DEFAULT_IMAGE_ID", "ABCDE");
    row.addString("DESCRIPTION", "rules");
    return row;
}

TEST(LobbyRuleSystemTest, RowsNeedAllFourStringsAndACount)
{
    NetMsg reply;
    // COUNT covers the rows R0 to R2; the NOISE field between them is not counted.
    reply.addI32("COUNT", 3);
    reply.addMsg("R0", RuleRow("Sample", "Sample Rules", true));
    reply.addString("NOISE", "not a row");
    reply.addMsg("R1", RuleRow("Broken", "No Image", false));
    reply.addMsg("R2", RuleRow("Other", "Other Rules", true));
    const std::vector<RuleSystemInfo> systems = ReadRuleSystems(reply);
    // The incomplete R1 is left out without ending the read, so R2 becomes the entry at index 1.
    ASSERT_EQ(2u, systems.size());
    EXPECT_EQ("Sample", systems[0].ruleSystemId);
    EXPECT_EQ("Sample Rules", systems[0].label);
    EXPECT_EQ("ABCDE", systems[0].defaultImageId.str());
    EXPECT_EQ("Other", systems[1].ruleSystemId);

    // The row is complete in both rounds, so the empty result can come from the count alone.
    for (const int32_t count : {0, -1}) {
        NetMsg empty;
        empty.addI32("COUNT", count);
        empty.addMsg("R0", RuleRow("Sample", "Sample Rules", true));
        EXPECT_TRUE(ReadRuleSystems(empty).empty());
    }
    NetMsg uncounted;
    uncounted.addMsg("R0", RuleRow("Sample", "Sample Rules", true));
    EXPECT_TRUE(ReadRuleSystems(uncounted).empty());
}

TEST(LobbyProgressReportTest, FieldsAndTheFinalLabel)
{
    NetMsg both;
    // Contradictory flags are the case to settle: FAILURE outweighs COMPLETE, and the label is the
    // one for a failed task.
    both.addBool("COMPLETE", true);
    both.addBool("FAILURE", true);
    const LobbyProgressReport failed = LobbyProgressReport::From(both);
    // A failure is never shown as success.
    EXPECT_TRUE(failed.IsFinal());
    EXPECT_STREQ("CONTINUE", failed.FinalLabel());

    NetMsg done;
    done.addBool("COMPLETE", true);
    done.addBool("FAILURE", false);
    EXPECT_STREQ("OK", LobbyProgressReport::From(done).FinalLabel());

    // A message may carry a single field. The has flags tell a field that was absent from one that
    // was sent, such as a percentage of zero.
    NetMsg half;
    half.addI32("PERCENT", 50);
    const LobbyProgressReport partial = LobbyProgressReport::From(half);
    EXPECT_FALSE(partial.IsFinal());
    EXPECT_TRUE(partial.hasPercent);
    EXPECT_EQ(50, partial.percent);
    EXPECT_FALSE(partial.hasLine);

    NetMsg line;
    line.addString("UPDATE_MESSAGE", "Making the records");
    const LobbyProgressReport text = LobbyProgressReport::From(line);
    EXPECT_FALSE(text.IsFinal());
    EXPECT_FALSE(text.hasPercent);
    EXPECT_EQ("Making the records", text.line);
}

}  // namespace
