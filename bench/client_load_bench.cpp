// The client under hostile load, through the real main frame: what a members
// snapshot of many rows, a durodive of 12,500,000 rows of cells, a map
// picture whose small PNG declares 8000 x 8000, and a durodive file nested a
// million deep cost the client, in time and in resident memory. Each case
// prints its figures; none is judged by them (needs a display: scripts/xvfb).
//   bench_client_load [--gtest_filter=...]     TT_LOAD_ROWS: members (100000)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/stopwatch.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "GuiTestSupport.h"
#include "TtGameLib/DurodIveFile.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"

namespace {

// Each case builds its input first and only then makes a Figures, whose constructor takes the
// starting memory and starts the clock, so preparing the input stays out of the cost. The case
// then drives the frame or the file reader directly, lets the event loop run where there is a
// frame, and calls Print while the objects it made are still alive, so their memory shows in the
// second reading. Results such as a missing page or a refused file are printed as outcomes.
const TTID kGame("GGGGGGGGGGGGGGGGGGG7");
const TTID kOwn("zzzzzzzzzzzzzzzzzzz1");

// Resident memory in MiB (from /proc/self/statm).
double ResidentMiB()
{
    // The first two fields of statm are the total and the resident size, both in pages: 25600
    // resident pages of 4096 bytes give 100 MiB. If the file can't be read, the result is 0.
    std::ifstream in("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    in >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

class Figures
{
  public:
    // Keeps the pointer, not a copy, so the text must outlive the object, as a string literal
    // does.
    explicit Figures(const char* what) : m_what(what), m_before(ResidentMiB()) {}
    void Print(const std::string& outcome) const
    {
        std::printf("%-34s %10.0f ms  resident %7.1f -> %7.1f MiB  %s\n", m_what,
                    double(m_watch.Time()), m_before, ResidentMiB(), outcome.c_str());
        // Pushes the line out at once, so it is not lost in the buffer if a later case ends the
        // process.
        std::fflush(stdout);
    }

  private:
    const char* m_what;
    double m_before;
    // Declared last, so it starts after m_before was read and that reading is not timed.
    wxStopWatch m_watch;
};

class ClientLoad : public guitest::FrameFixture<>
{
  protected:
    AppFrame* Frame()
    {
        AppFrame* frame = MakeFrame({"Tavrinel", wxDefaultPosition, wxSize(900, 700)});
        frame->SetGameIdentity(kGame, kOwn, kOwn);
        frame->Show();
        // Handles the events that showing the frame brings, before a case starts its clock.
        guitest::PumpFor(50);
        return frame;
    }
};

TEST_F(ClientLoad, MembersSnapshot)
{
    const char* env = std::getenv("TT_LOAD_ROWS");
    // Text that is no number counts as 0 rows.
    const int rows = env ? std::atoi(env) : 100000;
    AppFrame* frame = Frame();
    const guitest::ScopedExpectLogErrors menuIsFull;
    std::vector<NetMsg> snapshot;
    snapshot.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        char id[21];
        // One letter and 19 digits make 20 characters, plus the terminator: row 42 becomes m, 17
        // zeros and 42. Each row so names a different player.
        std::snprintf(id, sizeof id, "m%019d", i);
        NetMsg row;
        row.addString("PLAYER_ID", id);
        row.addBool("ACTIVE", true);
        row.addBool("NPC_FLAG", false);
        row.addString("PLAYER_NAME", "Player");
        row.addString("CHARACTER_NAME", "Character");
        row.addU32("COLOUR", 0x102030);
        snapshot.push_back(std::move(row));
    }
    const Figures figures("members snapshot");
    for (const NetMsg& row : snapshot) {
        // The event carries a pointer to the row, which stays valid because the snapshot is no
        // longer changed. The handler is called directly, not through the event queue.
        NetListEvent event(NetListEventAdded, EVT_NET_LIST_ITEM, &row, nullptr);
        frame->OnListLoginUpdate(event);
    }
    guitest::PumpFor(10);
    char text[64];
    std::snprintf(text, sizeof text, "%d rows, %zu in the players panel", rows,
                  AppFrameTestAccess::PlayersPanel(*frame)->GetPlayerCount());
    figures.Print(text);
}

TEST_F(ClientLoad, DurodiveOfTwelveMillionRows)
{
    AppFrame* frame = Frame();
    const guitest::ScopedExpectLogErrors refused;
    const TTID id("HugeHugeHugeHugeHug1");
    NetMsg row;
    row.addString("DURODIVE_ID", id.str());
    row.addString("LABEL", "Huge");
    row.addBool("ACTIVE", true);
    row.addI32("MAP_SIZE_X", 50);
    // That is 625,000,000 cells. A mask of two bits per cell each way, with rows padded to whole
    // bytes, would take 25,000,000 rows of 13 bytes, 325 MB.
    row.addI32("MAP_SIZE_Y", 12500000);
    row.addBool("HAS_MASK", true);
    const Figures figures("page of 50 x 12,500,000 cells");
    frame->OpenDurodIve(id, row, false);
    guitest::PumpFor(10);
    const AppPanelDurodIve* page = frame->FindDurodIvePage(id);
    // Without a page or window the grid stays null and the outcome reads -1 x -1.
    const BitGrid* grid = page && page->GetWindow() ? &page->GetWindow()->Fog().Grid() : nullptr;
    char text[96];
    std::snprintf(text, sizeof text, "fog grid %d x %d", grid ? grid->GetWidth() : -1,
                  grid ? grid->GetRowCount() : -1);
    figures.Print(text);
}

TEST_F(ClientLoad, MapPictureDeclaring8000By8000)
{
    // One colour compresses to a small PNG of 8000 x 8000.
    std::vector<uint8_t> png;
    {
        // The raw picture takes 8000 x 8000 x 3 = 192,000,000 bytes; the block frees it before
        // Figures reads the starting memory.
        wxImage plain(8000, 8000);
        plain.SetRGB(wxRect(0, 0, 8000, 8000), 40, 90, 30);
        wxMemoryOutputStream out;
        ASSERT_TRUE(plain.SaveFile(out, wxBITMAP_TYPE_PNG));
        png.resize(out.GetLength());
        out.CopyTo(png.data(), png.size());
    }
    AppFrame* frame = Frame();
    const guitest::ScopedExpectLogErrors refused;
    const TTID image("BigPictureBigPicture");
    const TTID id("PictPictPictPictPic2");
    // Stored under the id that the row gives as IMAGE_ID, before the page opens.
    frame->GetResourceStore().ReplaceResource(image, 1, kResourceTypeImage, ResourceSubtypePng,
                                              "big.png", png.data(), png.size());
    NetMsg row;
    row.addString("DURODIVE_ID", id.str());
    row.addString("LABEL", "Picture");
    row.addBool("ACTIVE", true);
    row.addString("IMAGE_ID", image.str());
    const Figures figures("map picture 8000 x 8000");
    frame->OpenDurodIve(id, row, false);
    AppPanelDurodIve* page = frame->FindDurodIvePage(id);
    ASSERT_NE(nullptr, page);
    // Called directly, so that the update falls within the measured time.
    page->GetWindow()->DoImageUpdate();
    guitest::PumpFor(10);
    char text[96];
    std::snprintf(text, sizeof text, "%zu bytes of PNG, %s", png.size(),
                  page->GetWindow()->IsImageReady() ? "shown" : "not shown");
    figures.Print(text);
}

TEST_F(ClientLoad, DurodiveFileNestedAMillionDeep)
{
    std::string text = "<ttasset><durodive>";
    // Every tag is closed, so the nesting is the only unusual thing about the file. Its size is
    // 1,000,000 x (3 + 4) + 40 = 7,000,040 bytes.
    for (int i = 0; i < 1000000; ++i)
        text += "<a>";
    for (int i = 0; i < 1000000; ++i)
        text += "</a>";
    text += "</durodive></ttasset>";
    const wxString path = guitest::ScratchDir() + "/deep.xml";
    {
        // The block closes the stream, which writes out the buffered rest before Load reads the
        // file.
        std::ofstream out(path.utf8_string(), std::ios::binary);
        out << text;
    }
    const guitest::ScopedExpectLogErrors refused;
    const Figures figures("durodive file 10^6 deep");
    DurodIveFile record;
    const bool loaded = record.Load(path);
    char outcome[64];
    std::snprintf(outcome, sizeof outcome, "%zu bytes, %s", text.size(),
                  loaded ? "loaded" : "refused");
    figures.Print(outcome);
}

}  // namespace
