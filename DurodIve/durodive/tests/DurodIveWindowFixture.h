// A durodive window in a frame on the display over a 4 x 3 map of 70-pixel
// cells, each cell its own colour, centred in a 360 x 270 client at zoom 1,
// without its animation timer and with a clock the test drives; the window's
// map view is drawn and read from memory. GUI thread.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/sizer.h>

#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIveTestHost.h"
#include "GuiTestSupport.h"

namespace durodivetest {

constexpr int kCell = 70;
constexpr int kColumns = 4;
constexpr int kRows = 3;
constexpr int kClientW = 360;
constexpr int kClientH = 270;

inline wxColour CellColour(int c, int r)
{
    return wxColour(static_cast<unsigned char>(60 * c + 40),
                    static_cast<unsigned char>(80 * r + 40), 200);
}

inline std::string MapPng()
{
    wxImage image(kColumns * kCell, kRows * kCell);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const wxColour c = CellColour(x / kCell, y / kCell);
            image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

inline bool Near(const wxColour& a, const wxColour& b, int tolerance = 8)
{
    return std::abs(a.Red() - b.Red()) < tolerance && std::abs(a.Green() - b.Green()) < tolerance &&
           std::abs(a.Blue() - b.Blue()) < tolerance;
}

inline wxColour Pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The durodive of the map above, fogged, in host's records and its picture
// in host's resources; its id.
inline TTID AddMap(TestHost& host)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    DurodIveParameters& p = host.AddRecord(kColumns, kRows, true);
    host.resources[p.ImageId] = MapPng();
    return p.DurodIveId;
}

// Shows frame with child filling its client of that size.
inline void ShowFilled(wxFrame* frame, wxWindow* child, const wxSize& client)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(child, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(client);
    frame->Show();
}

class DurodIveWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        durodive = AddMap(host);
        frame = new wxFrame(nullptr, wxID_ANY, "Durodive");
        window = new WndDurodIve(frame, host, durodive);
        window->SetAnimated(false);
        window->Clock = [this] { return now; };
        ShowFilled(frame, window, wxSize(kClientW, kClientH));
        ASSERT_TRUE(guitest::WaitUntil(
            [this] {
                return window->GetClientSize() == wxSize(kClientW, kClientH) &&
                       window->IsImageReady();
            },
            5000));
        window->SetAnimated(false);
    }
    void TearDown() override
    {
        window->Queue = nullptr;
        frame->Destroy();
        guitest::PumpFor(50);
    }
    // One drawing of the map view, as pixels; saved as NAME.png into
    // $TT_SCREENSHOT_DIR when that is set.
    wxImage Drawn(const char* name = nullptr) { return DrawnBy(*window, name); }
    // The same of another window of the client's size.
    static wxImage DrawnBy(WndDurodIve& drawing, const char* name = nullptr)
    {
        // Copied out as the window's paint does: the back buffer stays
        // selected into its DC, so it is not read directly.
        wxBitmap bitmap(kClientW, kClientH);
        {
            wxMemoryDC dc(bitmap);
            drawing.Draw();
            drawing.BlitBuffer(dc);
        }
        const wxImage shot = bitmap.ConvertToImage();
        if (const char* dir = std::getenv("TT_SCREENSHOT_DIR"))
            if (name)
                shot.SaveFile(wxString::FromUTF8(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
        return shot;
    }
    // Another window on durodive, shown in a frame of its own with a client
    // of the same size once its map picture is ready; null when it was not
    // ready in time. The caller destroys the frame.
    WndDurodIve* OtherWindow(const TTID& shown, wxFrame*& otherFrame)
    {
        otherFrame = new wxFrame(nullptr, wxID_ANY, "Durodive");
        auto* other = new WndDurodIve(otherFrame, host, shown);
        other->SetAnimated(false);
        ShowFilled(otherFrame, other, wxSize(kClientW, kClientH));
        const bool ready = guitest::WaitUntil(
            [&] {
                return other->GetClientSize() == wxSize(kClientW, kClientH) &&
                       other->IsImageReady();
            },
            5000);
        other->SetAnimated(false);
        return ready ? other : nullptr;
    }
    // A mouse event of type at the window point, processed by the window;
    // the left button is down for every type but a left release and a
    // right press.
    void Mouse(wxEventType type, wxPoint at, bool alt = false, bool shift = false)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_leftDown = type != wxEVT_LEFT_UP && type != wxEVT_RIGHT_DOWN;
        event.SetAltDown(alt);
        event.SetShiftDown(shift);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
    // Screen pixel of map pixel (x, y).
    static wxPoint ScreenOf(int x, int y)
    {
        return wxPoint(x + kClientW / 2 - kColumns * kCell / 2,
                       y + kClientH / 2 - kRows * kCell / 2);
    }
    void RevealAll() { window->RevealRect(0, 0, kColumns * kCell, kRows * kCell, true); }
    // A token of owner at map position with size, hit points as given.
    ObjectToken& AddToken(const char* id, const TTID& owner, ttPoint position, ttSize size,
                          int current = 0, int maximum = 0)
    {
        ObjectToken token(TTID(id), window, TTID("ImageImageImageImage"), position, size, TTID(),
                          0);
        token.Owner = owner;
        token.HitPointsCurrent = current;
        token.HitPointsMaximum = maximum;
        window->AddObject(token);
        return static_cast<ObjectToken&>(*window->FindObject(TTID(id)));
    }

    TestHost host;
    TTID durodive;
    wxFrame* frame = nullptr;
    WndDurodIve* window = nullptr;
    int64_t now = 100000;
};

}  // namespace durodivetest
