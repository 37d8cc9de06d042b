// DurodIveRow and HandoutRow: one row of the game's durodive or handout list
// as the frame reads it, with the defaults of absent fields, and what the
// frame's list handlers do with an added, changed or deleted row: who sees
// a durodive (the referee every one, a player the active ones), and how a
// handout follows its active flag. Plain values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttGeometry.h"

class NetMsg;

struct DurodIveRow
{
    TTID id;                                   // "DURODIVE_ID"
    std::optional<wxString> label;             // "LABEL"
    bool active = false;                       // "ACTIVE"
    TTID imageId;                              // "IMAGE_ID"; empty when absent
    ttPoint gridOffset{0, 0};                  // "GRID_OFFSET_X", "GRID_OFFSET_Y"
    ttSize gridSize{50, 50};                   // "GRID_SIZE_X", "GRID_SIZE_Y"
    ttSize mapSize{50, 50};                    // "MAP_SIZE_X", "MAP_SIZE_Y" (cells)
    bool hasMask = false;                      // "HAS_MASK"
    std::optional<std::vector<uint8_t>> mask;  // "MASK_DATA", packed half cells

    // The label as the list handler names the durodive ("Not Set" when the
    // row has none).
    wxString ListLabel() const { return label.value_or("Not Set"); }
};

// The row's fields; none without "DURODIVE_ID". The integers may be of any
// type up to 32 bits; an absent field, or one of another type, keeps its
// default.
std::optional<DurodIveRow> ReadDurodIveRow(const NetMsg& row);
// The same fields of any row (a handout's too), the id left empty.
DurodIveRow ReadDurodIveFields(const NetMsg& row);

struct HandoutRow
{
    TTID id;                     // "HANDOUT_ID"
    wxString label = "Unknown";  // "LABEL"
    bool active = false;         // "ACTIVE"
    TTID imageId;                // "IMAGE_ID"
};

// None without "HANDOUT_ID".
std::optional<HandoutRow> ReadHandoutRow(const NetMsg& row);

// The kind of a list item event, as the list reports it.
enum class ListChange
{
    Added,
    Changed,
    Deleted,
};

// What the durodive list handler does with one row.
enum class DurodIveRowStep
{
    Ignore,  // nothing
    Delete,  // the row went: the page and entry go (the referee also drops
             // the object list on the server)
    Remove,  // a player's durodive became inactive: the page and entry go
    Show,    // a menu entry when it has none, the page opened when none is
             // shown; an active row then also retitles and re-masks
    Update,  // retitle the shown page and its entry, apply a new mask
};

// The referee sees every row; a player only active ones: becoming active
// shows the durodive, staying active updates it, becoming inactive removes
// it. An added row counts as inactive before.
DurodIveRowStep DurodIveRowStepOf(ListChange change, bool referee, bool oldActive, bool newActive);

// What the handout list handler does with one row.
enum class HandoutRowStep
{
    Ignore,
    Show,     // a menu entry and the page, selected
    Remove,   // the entry and the page go (when there is an entry)
    Retitle,  // the shown page and the entry take the new label
};

// An active handout shows, for the referee as for the players: an added
// active row, or a changed row that became active; a deleted row, or a
// changed row that became inactive, goes. A changed row that stays active
// retitles only when its label changed.
HandoutRowStep HandoutRowStepOf(ListChange change, bool oldActive, bool newActive,
                                bool labelChanged);
