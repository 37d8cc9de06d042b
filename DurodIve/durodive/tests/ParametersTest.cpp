// The durodive record with its objects: what a file loads (tokens and notes,
// the first of an id), what a save writes (the window's objects when a
// window shows the record), shared objects among copies, and the current
// area with its announcement.
#include <gtest/gtest.h>
#include <wx/log.h>

#include "CryptFixture.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"

namespace {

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
