// ttSheetRecord: a record that a sheet list shows in one row, together with
// the key of the container element it was read from, so that an edit or a
// delete names that element and not the row's position. Value type.
#pragma once

#include <wx/string.h>

template <class T>
struct ttSheetRecord
{
    T Record;
    // The element's key as the container stores it ("%08d" in arrays); empty
    // for a row added here and not read back yet.
    wxString Key;
};

// Menu command ids of the sheet's record lists.
constexpr int ID_SHEET_LIST_EDIT = 6301;
constexpr int ID_SHEET_LIST_DELETE = 6302;
constexpr int ID_SHEET_LIST_MOVE_UP = 6303;
constexpr int ID_SHEET_LIST_MOVE_DOWN = 6304;
constexpr int ID_SHEET_LIST_ADD = 6305;
constexpr int ID_SHEET_LIST_SHOW_LIST = 6307;
constexpr int ID_SHEET_LIST_SHOW_ARMOUR = 6308;
