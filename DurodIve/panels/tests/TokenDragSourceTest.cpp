// The panels that start token drags: the token tree's begin-drag (the
// asset's "scale" bounds, the picture it drags with, no durodive in front)
// and the players panel's drag of a member's token, each onto a durodive
// window in a frame that stands in for the main frame.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/durodive/TokenDragData.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/AppPanelObjects.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/TokenDragHost.h"
#include "DurodIveWindowFixture.h"
#include "GuiTestSupport.h"
#include "TokenDragTestFrame.h"

namespace {

using tokendragtest::DragHostFrame;

// The log's messages while it lives.
class RecordedLog : public wxLog
{
  public:
    // SetActiveTarget installs this log and returns the one it replaces, which is kept so that the
    // destructor can put it back. Nested instances must therefore end in reverse order, as scoped
    // locals do.
    RecordedLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~RecordedLog() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<std::string> messages;

  protected:
    // Only records at wxLOG_Message level are kept, converted to UTF-8. Other levels are dropped
    // and not passed on to the previous target, so comparing messages with an exact list ignores
    // warnings and debug output.
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Message)
            messages.push_back(text.utf8_string());
    }

  private:
    wxLog* m_previous;
};

// Builds an asset of kind "token" with a fresh id on each call, so two assets with equal
// attributes still differ by id. No scale or picture is filled in; a test that needs one passes
// it.
AppAssetPtr TokenAsset(const std::map<std::string, std::string>& attributes)
{
    auto asset = std::make_shared<AppAsset>();
    asset->id = TTID::Generate();
    asset->kind = "token";
    for (const auto& [key, value] : attributes)
        asset->attributes.SetString(wxString::FromUTF8(key), wxString::FromUTF8(value));
    return asset;
}

// The frame is the parent of both panels and the window, and it also serves as the interfaces the
// panels ask for. The raw pointers below are thus valid until TearDown destroys the frame.
class TokenDragSource : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const TTID durodive = durodivetest::AddMap(host);
        frame = new DragHostFrame;
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        tree = new AppPanelObjects(frame, *frame, *frame);
        players = new AppPanelPlayers(frame, *frame, nullptr);
        window = new WndDurodIve(frame, host, durodive);
        window->SetAnimated(false);
        sizer->Add(tree, 0, wxEXPAND);
        sizer->Add(players, 0, wxEXPAND);
        sizer->Add(window, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(wxSize(700, 300));
        frame->Show();
        // The durodive in front is what a drag is started on; a test sets this to null to have
        // none.
        frame->front = window;
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(guitest::WaitUntil([this] { return window->IsShownOnScreen(); }, 5000));
    }
    // The drag is ended while its window still exists. Destroy on a frame is deferred, so events
    // are pumped afterwards to let the deletion happen before host, which the window was built on,
    // goes away with the fixture.
    void TearDown() override
    {
        window->CancelDrag();
        frame->Destroy();
        guitest::PumpFor(30);
    }
    // Begins a tree drag of an item of asset; whether a drag runs then.
    bool DragItem(const AppAssetPtr& asset)
    {
        wxTreeCtrl& t = tree->GetTree();
        // The tree control takes ownership of the TokenData. A null asset gives an item without
        // data. Items are not removed between calls, so the newest is the root's last child.
        const wxTreeItemId item =
            t.AppendItem(t.GetRootItem(), "token", -1, -1, asset ? new TokenData(asset) : nullptr);
        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, &t, item);
        // ProcessEvent runs the handlers before it returns, so the result can be read at once and
        // no real pointer is needed. The answer comes from the window, so a drag left over from an
        // earlier call would also read as true; callers looping over cases cancel in between.
        t.GetEventHandler()->ProcessEvent(begin);
        return window->IsDragging();
    }

    durodivetest::TestHost host;
    DragHostFrame* frame = nullptr;
    AppPanelObjects* tree = nullptr;
    AppPanelPlayers* players = nullptr;
    WndDurodIve* window = nullptr;
};

TEST_F(TokenDragSource, OnlyATokenScaledFromATenthToTenfoldIsDragged)
{
    struct Case
    {
        const char* scale;  // null: none
        bool drags;
    };
    // Both bounds are inclusive: 0.1 and 10 drag, while 0.099 and 10.01 just outside them do not.
    // A missing scale is refused like one out of range, not taken as 1.
    const Case cases[] = {{"0.1", true},    {"10", true},     {"1", true},
                          {"0.099", false}, {"10.01", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale ? c.scale : "no scale");
        // A new log for each case, so the messages compared below belong to that case alone.
        RecordedLog log;
        // The picture and name are the same in all cases, leaving the scale as the only
        // difference.
        std::map<std::string, std::string> attributes = {{"image_id", "OwnOwnOwnOwnOwnOwnOw"},
                                                         {"name", "Bat"}};
        if (c.scale)
            attributes["scale"] = c.scale;
        EXPECT_EQ(DragItem(TokenAsset(attributes)), c.drags);
        if (c.drags)
            EXPECT_TRUE(log.messages.empty());
        else
            EXPECT_EQ(log.messages,
                      std::vector<std::string>{
                          "This token has not been defined properly!  Select another."});
        window->CancelDrag();
    }
}

TEST_F(TokenDragSource, TheTreeDragsATokenAssetWithItsPictureNameAndTheLocalPlayer)
{
    // The "hp" attribute plays no part in starting the drag; it is there to show that the payload
    // carries the asset's other attributes too.
    const AppAssetPtr asset = TokenAsset(
        {{"image_id", "OwnOwnOwnOwnOwnOwnOw"}, {"name", "Bat"}, {"scale", "1"}, {"hp", "4"}});
    // The payload is dereferenced next, so the test must stop here if no drag runs.
    ASSERT_TRUE(DragItem(asset));
    const TokenDragData& payload = *window->GetPayload();
    EXPECT_EQ(payload.kind, TOKEN_DRAG_ASSET);
    EXPECT_EQ(payload.owner, frame->player);
    EXPECT_EQ(payload.name, "Bat");
    EXPECT_EQ(payload.imageId, TTID("OwnOwnOwnOwnOwnOwnOw"));
    EXPECT_EQ(payload.asset.id, asset->id);
    EXPECT_EQ(payload.asset.attributes.GetString("hp"), "4");
    // DragItem appends its item last and does not select it, so this expects the begin-drag to
    // leave the dragged item selected.
    EXPECT_EQ(tree->GetTree().GetSelection(), tree->GetTree().GetLastChild(tree->GetRootItem()));
    ASSERT_EQ(frame->pictureSizes.size(), 1u);
    EXPECT_GT(frame->pictureSizes[0].x, 0);
}

TEST_F(TokenDragSource, TheDraggedPictureComesFromTheImageArrayOrTheCataloguedChildren)
{
    const AppAssetPtr child = TokenAsset({{"image_id", "ChildChildChildChild"}});
    // The catalogue is keyed by asset id, the same id the fourth case below puts in
    // "children001.id".
    frame->catalogue[child->id] = child;
    struct Case
    {
        const char* what;
        std::map<std::string, std::string> attributes;
        std::vector<std::string> pictures;  // any of them; none: no drag
    };
    // An array is a count attribute plus entries with a three-digit index from 000. A count of 0
    // falls back to the asset's own image_id, as do children that are all missing. In the fourth
    // case child 000 is missing but 001 is found, so its ChildChildChildChild is expected over the
    // asset's own picture.
    const Case cases[] = {
        {"an empty image array",
         {{"_image_id-count", "0"}, {"image_id", "OwnOwnOwnOwnOwnOwnOw"}},
         {"OwnOwnOwnOwnOwnOwnOw"}},
        {"an image array",
         {{"_image_id-count", "2"},
          {"image_id000.image_id", "FirstFirstFirstFirst"},
          {"image_id001.image_id", "SecondSecondSecondSe"}},
         {"FirstFirstFirstFirst", "SecondSecondSecondSe"}},
        {"children missing from the catalogue",
         {{"_children-count", "2"},
          {"children000.id", "MissingMissingMissin"},
          {"children001.id", "AbsentAbsentAbsentAb"},
          {"image_id", "OwnOwnOwnOwnOwnOwnOw"}},
         {"OwnOwnOwnOwnOwnOwnOw"}},
        {"a catalogued child",
         {{"_children-count", "2"},
          {"children000.id", "MissingMissingMissin"},
          {"children001.id", child->id.str()},
          {"image_id", "OwnOwnOwnOwnOwnOwnOw"}},
         {"ChildChildChildChild"}},
        {"children missing and no picture of its own",
         {{"_children-count", "1"}, {"children000.id", "MissingMissingMissin"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> attributes = c.attributes;
        // A valid scale lets every case past the scale check, so that the picture alone decides
        // whether a drag starts.
        attributes["scale"] = "1";
        const bool drags = DragItem(TokenAsset(attributes));
        ASSERT_EQ(drags, !c.pictures.empty());
        if (drags) {
            const std::string picture = window->GetPayload()->imageId.str();
            // Membership is tested, not equality, because the image array case accepts either of
            // its two pictures.
            EXPECT_NE(std::find(c.pictures.begin(), c.pictures.end(), picture), c.pictures.end())
                << picture;
        }
        window->CancelDrag();
    }
}

TEST_F(TokenDragSource, NothingIsDraggedWithoutADurodiveOrItemData)
{
    const AppAssetPtr asset = TokenAsset({{"image_id", "OwnOwnOwnOwnOwnOwnOw"}, {"scale", "1"}});
    // A durodive is still in front here, so the refusal is down to the missing item data.
    EXPECT_FALSE(DragItem(nullptr)) << "a category item";
    frame->front = nullptr;
    // Recording starts after the category item, so the list holds only what the asset's drag logs.
    RecordedLog log;
    EXPECT_FALSE(DragItem(asset));
    EXPECT_EQ(log.messages,
              std::vector<std::string>{"Drag is not available at this time.  Select a table top!"});
    EXPECT_FALSE(players->StartTokenDrag(frame->player));
}

TEST_F(TokenDragSource, APlayersTokenIsDraggedByThoseWhoMayChangeItsMemberRow)
{
    PlayerEntry own;
    own.playerId = frame->player;
    own.tokenImageId = TTID("PortraitPortraitPort");
    // Copying own gives this row the same picture, so its refusals below cannot come from a
    // missing one.
    PlayerEntry other = own;
    other.playerId = TTID("OtherOtherOtherOther");
    PlayerEntry pictureless;
    pictureless.playerId = TTID("BlankBlankBlankBlank");
    PlayerEntry npc = own;
    npc.playerId = TTID("GoblinGoblinGoblinGo");
    npc.npc = true;
    for (const PlayerEntry& e : {own, other, pictureless, npc})
        players->AddPlayer(e);

    ASSERT_TRUE(players->StartTokenDrag(own.playerId));
    const TokenDragData& payload = *window->GetPayload();
    EXPECT_EQ(payload.kind, TOKEN_DRAG_PLAYER);
    EXPECT_EQ(payload.owner, own.playerId);
    EXPECT_EQ(payload.name, "");
    EXPECT_EQ(payload.imageId, own.tokenImageId);
    // The entry was given only an id and a picture; the kind and the scale of "1.0" are supplied
    // when the drag starts.
    EXPECT_EQ(payload.asset.kind, "token");
    EXPECT_EQ(payload.asset.attributes.GetString("scale"), "1.0");
    EXPECT_EQ(payload.asset.attributes.GetTTID("image_id"), own.tokenImageId);
    window->CancelDrag();

    EXPECT_FALSE(players->StartTokenDrag(other.playerId)) << "another player's token";
    EXPECT_FALSE(players->StartTokenDrag(TTID("NobodyNobodyNobodyNo")));
    // The refusals above ran without this flag. With it set, other is still refused while npc is
    // allowed, though the two rows differ only in their id and the npc mark.
    frame->referee = true;
    EXPECT_FALSE(players->StartTokenDrag(pictureless.playerId)) << "a row without a picture";
    EXPECT_FALSE(players->StartTokenDrag(other.playerId))
        << "the member row of another player's token is that player's to change";
    ASSERT_TRUE(players->StartTokenDrag(npc.playerId)) << "the referee drags a character's";
    // The owner is the character's id, not that of the referee's own player.
    EXPECT_EQ(window->GetPayload()->owner, npc.playerId);
    // The drag was started by a direct call with no simulated motion, and starting alone does not
    // count as entering the window.
    EXPECT_FALSE(window->IsEntered());
}

}  // namespace
