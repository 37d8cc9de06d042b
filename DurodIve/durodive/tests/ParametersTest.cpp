// The durodive record with its objects: what a file loads (tokens and notes,
// the first of an id), what a save writes (the window's objects when a
// window shows the record), shared objects among copies, and the current
// area with its announcement.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "CryptFixture.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "TtGameLib/ttRandom.h"

namespace {

using durodivetest::kCrypt;
using durodivetest::kGhoul;
using durodivetest::kHall;
using durodivetest::kNote;

class Parameters : public durodivetest::Crypt
{
};

TEST_F(Parameters, LoadsTokensAndNotesAndTheFirstOfAnId)
{
    const DurodIveParameters& p = Record();
    ASSERT_EQ(p.Objects.size(), 2u);
    const auto* ghoul = dynamic_cast<const ObjectToken*>(p.Objects.at(kGhoul).get());
    ASSERT_NE(ghoul, nullptr);
    EXPECT_EQ(ghoul->Label, "Ghoul");
    EXPECT_TRUE(ghoul->Owner.IsEmpty());
    const auto* note = dynamic_cast<const ObjectAnnotation*>(p.Objects.at(kNote).get());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Colour, *wxRED);
    // The window took copies and pointed the record's objects at itself.
    EXPECT_EQ(window.Objects().size(), 2u);
    EXPECT_NE(window.FindObject(kGhoul), ghoul);
    EXPECT_EQ(ghoul->Window, &window);
    // Copies of the record share the objects.
    const DurodIveParameters copy = p;
    EXPECT_EQ(copy.Objects.at(kGhoul).get(), ghoul);
}

TEST_F(Parameters, SavesTheWindowsObjectsOrElseItsOwn)
{
    window.RemoveObject(kGhoul);
    window.AddObject(ObjectToken(TTID("BatBatBatBatBatBatBa"), &window, TTID(), ttPoint(1, 2),
                                 ttSize(3, 4), TTID(), 255, "Bat"));
    ASSERT_TRUE(Record().Save(File("shown.xml"), &window, this));
    EXPECT_EQ(Record().Window, &window);
    EXPECT_EQ(Record().Context, this);
    const DurodIveParameters shown(File("shown.xml"));
    EXPECT_EQ(shown.Objects.count(kGhoul), 0u);
    EXPECT_EQ(shown.Objects.count(TTID("BatBatBatBatBatBatBa")), 1u);
    EXPECT_EQ(shown.Objects.count(kNote), 1u);

    ASSERT_TRUE(Record().Save(File("own.xml"), nullptr, nullptr));
    const DurodIveParameters own(File("own.xml"));
    EXPECT_EQ(own.Objects.size(), 2u);
    ASSERT_EQ(own.Objects.count(kGhoul), 1u);
    EXPECT_EQ(dynamic_cast<const ObjectToken&>(*own.Objects.at(kGhoul)).HitPointsCurrent, 9);
    EXPECT_EQ(ReadTextFile(dir + "/own.xml").find("PlainPlain"), std::string::npos);
}

TEST_F(Parameters, CurrentAreaIsAnnouncedToATarget)
{
    Record().SetCurrentArea(kHall, nullptr);
    EXPECT_EQ(Record().CurrentArea, kHall);
    EXPECT_EQ(Record().FindArea(TTID_NONE), &Record().MapLayout[0]);
    EXPECT_TRUE(host.frame.events.empty());

    Record().SetCurrentArea(durodivetest::kVault, &host.frame);
    ASSERT_EQ(host.frame.Count(EVT_DURODIVE_AREA_SELECTED), 1u);
    const auto& e = dynamic_cast<const DurodIveLayoutEvent&>(*host.frame.events[0]);
    EXPECT_EQ(e.GetAreaId(), durodivetest::kVault);
    EXPECT_EQ(e.GetDurodIveId(), durodivetest::kCrypt);
    EXPECT_EQ(e.GetSender(), &host.frame);
}

TEST_F(Parameters, TheWindowStateTakesTheRecordsGeometry)
{
    EXPECT_EQ(window.GetImageId(), TTID("CryptImageCryptImage"));
    EXPECT_EQ(window.GetCellSize(), ttSize(70, 70));
    EXPECT_EQ(window.GetHalfCell(), ttSize(35, 35));
    EXPECT_EQ(window.View().Centre.x, 140);
    EXPECT_EQ(window.View().Centre.y, 105);
    EXPECT_TRUE(window.Fog().IsOn());
    EXPECT_EQ(window.Fog().Grid().GetWidth(), 8);
    EXPECT_EQ(window.Fog().Grid().GetRowCount(), 6);
    EXPECT_TRUE(window.IsHidden({0, 0}));

    // Centring on an object: its centre, the zoom only when one is given.
    window.CenterOnObject(kGhoul, 0);
    EXPECT_EQ(window.View().Centre.x, 105);
    EXPECT_EQ(window.View().Centre.y, 105);
    EXPECT_EQ(window.View().Zoom, 1.0f);
    window.CenterOnObject(kNote, 2.0f);
    EXPECT_EQ(window.View().Centre.x, 35);
    EXPECT_EQ(window.View().Centre.y, 157);
    EXPECT_EQ(window.View().Zoom, 2.0f);
    window.View().Zoom = 1.0f;

    // An object already present stays; removing the selection clears it;
    // clearing clears it too.
    ObjectToken other(kGhoul, &window, TTID(), ttPoint(0, 0), ttSize(1, 1), TTID(), 0, "Other");
    window.AddObject(other);
    EXPECT_EQ(dynamic_cast<ObjectToken&>(*window.FindObject(kGhoul)).Label, "Ghoul");
    window.SetSelection(window.FindObject(kNote));
    window.RemoveObject(TTID("NotHereNotHereNotHer"));
    EXPECT_NE(window.GetSelection(), nullptr);
    window.ClearObjects();
    EXPECT_EQ(window.GetSelection(), nullptr);
    EXPECT_TRUE(window.Objects().empty());
    EXPECT_EQ(window.GetRandomToken(), nullptr);  // an empty map is no error

    window.CenterOnObject(kGhoul, 2.0f);  // gone: nothing changes
    EXPECT_EQ(window.View().Zoom, 1.0f);
}

TEST_F(Parameters, RandomTokensComeFromTheCatalogueOntoHalfCellsOfTheMap)
{
    // The view shows the 280 x 210 map one to one.
    window.View().Client = ttSize(280, 210);
    window.View().Centre = {140, 105};
    const TTID held("HeldHeldHeldHeldHeld");
    const TTID missing("MissMissMissMissMiss");
    host.resources[held] = "bytes";
    const TTID bat("BatBatBatBatBatBatBa");
    const TTID owl("OwlOwlOwlOwlOwlOwlOw");
    const TTID rat("RatRatRatRatRatRatRa");
    host.assets[bat]["image_id"] = held.str();
    host.assets[owl]["image_id"] = missing.str();
    host.assets[rat];  // no picture

    ttSrand(7);
    std::map<TTID, int> picked;
    std::set<int> headings;
    for (int draw = 0; draw < 200; ++draw) {
        const std::unique_ptr<ObjectToken> token = window.AddRandomToken("Swarm");
        ASSERT_NE(token, nullptr);
        ++picked[token->ParentAssetId];
        headings.insert(token->Heading);
        SCOPED_TRACE(token->ParentAssetId.str());
        EXPECT_EQ(token->ResourceId, token->ParentAssetId == bat   ? held
                                     : token->ParentAssetId == owl ? missing
                                                                   : TTID());
        EXPECT_GE(token->Position.x, 0);
        EXPECT_LT(token->Position.x, 280);
        EXPECT_GE(token->Position.y, 0);
        EXPECT_LT(token->Position.y, 210);
        EXPECT_EQ(token->Position.x % 35, 0);
        EXPECT_EQ(token->Position.y % 35, 0);
        EXPECT_EQ(token->Size, ttSize(70, 70));
        EXPECT_EQ(token->Label, "Swarm");
        EXPECT_EQ(token->Owner, host.player);
        EXPECT_EQ(token->Flags, 7);
        EXPECT_EQ(token->Window, &window);
        EXPECT_FALSE(token->Id.IsEmpty());
    }
    EXPECT_EQ(picked.size(), 3u);
    EXPECT_EQ(headings, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    // Only the picture the store lacks is announced, once per token made.
    EXPECT_EQ(host.uploads, std::vector<TTID>(size_t(picked[owl]), missing));
    // Made, not added.
    EXPECT_EQ(window.Objects().size(), 2u);

    // A map without cells places at the origin; an empty catalogue makes none.
    host.records.at(kCrypt).MapSize = ttSize(0, 0);
    DurodIveState empty(host, kCrypt);
    ASSERT_TRUE(empty.LoadParameters());
    empty.View() = window.View();
    const std::unique_ptr<ObjectToken> origin = empty.AddRandomToken("");
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->Position, ttPoint(0, 0));
    host.assets.clear();
    EXPECT_EQ(window.AddRandomToken("Swarm"), nullptr);
}

TEST_F(Parameters, ARandomTokenIsAnyTokenButTheLastObject)
{
    // The ghoul (a token) and the note: n = ttRand() % 2 names nothing (0)
    // or the ghoul (1); the last object is never drawn.
    ttSrand(11);
    int ghouls = 0;
    int none = 0;
    for (int draw = 0; draw < 50; ++draw) {
        ttObject* token = window.GetRandomToken();
        ghouls += token == window.FindObject(kGhoul) ? 1 : 0;
        none += token == nullptr ? 1 : 0;
    }
    EXPECT_GT(ghouls, 0);
    EXPECT_GT(none, 0);
    EXPECT_EQ(ghouls + none, 50);
}

TEST_F(Parameters, WithoutARecordTheWindowStateSaysSo)
{
    struct Capture : wxLog
    {
        wxUIntPtr code = 0;
        wxString text;
        void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo& info) override
        {
            info.GetNumValue("Code", &code);
            text = msg;
        }
    } capture;
    wxLog* previous = wxLog::SetActiveTarget(&capture);
    DurodIveState lost(host, TTID("LostLostLostLostLost"));
    EXPECT_FALSE(lost.LoadParameters());
    wxLog::SetActiveTarget(previous);
    EXPECT_EQ(capture.code, 0xFE0C0021u);
    EXPECT_EQ(capture.text, "Parameters not found in DurodIve list");
    EXPECT_FALSE(lost.Fog().IsOn());
    EXPECT_FALSE(lost.IsHidden({-5, -5}));
}

}  // namespace
