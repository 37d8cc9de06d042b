// A durodive page in a frame on the display over the window fixture's 4 x 3
// map of 70-pixel cells, its window without the animation timer and with a
// clock the test drives. GUI thread.
#pragma once

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIveWindowFixture.h"

namespace durodivetest {

constexpr int kPageW = 640;
constexpr int kPageH = 400;

class DurodIvePage : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        DurodIveParameters& p = host.AddRecord(kColumns, kRows, true);
        durodive = p.DurodIveId;
        host.resources[p.ImageId] = MapPng();
        frame = new wxFrame(nullptr, wxID_ANY, "Durodive page");
        page = new AppPanelDurodIve(frame, host, "The Crypt", durodive);
        window = page->GetWindow();
        window->SetAnimated(false);
        window->Clock = [this] { return now; };
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(kPageW, kPageH);
        frame->Show();
        ASSERT_TRUE(guitest::WaitUntil(
            [this] {
                return window->GetClientSize() == wxSize(kPageW, kPageH) && window->IsImageReady();
            },
            5000));
        window->SetAnimated(false);
    }
    void TearDown() override
    {
        frame->Destroy();
        guitest::PumpFor(50);
    }

    TestHost host;
    TTID durodive;
    wxFrame* frame = nullptr;
    AppPanelDurodIve* page = nullptr;
    WndDurodIve* window = nullptr;
    int64_t now = 100000;
};

}  // namespace durodivetest
