// The crypt: a durodive file of 4 x 3 cells of 70 pixels with fog, three
// layout areas (Hall, Niche and the two-rectangle Vault), a ghoul, a note, a
// plain object and a second ghoul of the same id, loaded into a host record
// with a window state over it and a scratch folder for saving.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIveTestHost.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace durodivetest {

inline const TTID kCrypt("CryptCryptCryptCrypt");
inline const TTID kGhoul("GhoulGhoulGhoulGhoul");
inline const TTID kNote("NoteNoteNoteNoteNote");
inline const TTID kHall("HallHallHallHallHall");
inline const TTID kVault("VaultVaultVaultVault");

class Crypt : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = MakeTempDir("durodive");
        ASSERT_FALSE(dir.empty());
        DurodIveParameters loaded(wxString(TT_DURODIVE_TEST_DATA) + "/crypt.xml");
        ASSERT_EQ(loaded.DurodIveId, kCrypt);
        host.records.emplace(kCrypt, loaded);
        ASSERT_TRUE(window.LoadParameters());
    }
    void TearDown() override { RemoveTree(dir); }
    DurodIveParameters& Record() { return host.records.at(kCrypt); }
    wxString File(const char* name) const { return wxString::FromUTF8(dir + "/" + name); }

    std::string dir;
    TestHost host;
    DurodIveState window{host, kCrypt};
};

}  // namespace durodivetest
