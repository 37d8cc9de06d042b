// DurodIveRow and HandoutRow: reading the rows and the handlers' steps.
#include "DurodIve/session/DurodIveRow.h"

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

// An absent id stays distinct from an empty one: the row readers reject a row without its own id,
// while "IMAGE_ID" falls back to an empty TTID.
std::optional<TTID> ReadId(const NetMsg& row, const char* name)
{
    const char* text = nullptr;
    if (row.getString(name, text) != NETMSG_OK || !text)
        return std::nullopt;
    return TTID(text);
}

std::optional<wxString> ReadText(const NetMsg& row, const char* name)
{
    const char* text = nullptr;
    if (row.getString(name, text) != NETMSG_OK || !text)
        return std::nullopt;
    return ttFromUtf8(text);
}

// An integer field of any type that fits 32 bits: the 32-bit getter takes
// the narrower types too, and a uint32 is taken as its bits.
void ReadInt(const NetMsg& row, const char* name, int32_t& out)
{
    // The unsigned read is tried only after the signed one fails; 0xFFFFFFFF then becomes -1. When
    // both fail, out keeps the default the caller put there.
    uint32_t u32 = 0;
    if (row.getI32(name, out) != NETMSG_OK && row.getU32(name, u32) == NETMSG_OK)
        out = int32_t(u32);
}

}  // namespace

std::optional<DurodIveRow> ReadDurodIveRow(const NetMsg& row)
{
    const std::optional<TTID> id = ReadId(row, "DURODIVE_ID");
    if (!id)
        return std::nullopt;
    // The field reader leaves the id empty, so it has to be filled in afterwards.
    DurodIveRow r = ReadDurodIveFields(row);
    r.id = *id;
    return r;
}

DurodIveRow ReadDurodIveFields(const NetMsg& row)
{
    DurodIveRow r;
    r.label = ReadText(row, "LABEL");
    (void)row.getBool("ACTIVE", r.active);
    r.imageId = ReadId(row, "IMAGE_ID").value_or(TTID());
    ReadInt(row, "GRID_OFFSET_X", r.gridOffset.x);
    ReadInt(row, "GRID_OFFSET_Y", r.gridOffset.y);
    ReadInt(row, "GRID_SIZE_X", r.gridSize.width);
    ReadInt(row, "GRID_SIZE_Y", r.gridSize.height);
    ReadInt(row, "MAP_SIZE_X", r.mapSize.width);
    ReadInt(row, "MAP_SIZE_Y", r.mapSize.height);
    (void)row.getBool("HAS_MASK", r.hasMask);
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    // The bytes are copied, so the row's mask does not depend on the message's lifetime. The
    // optional stays unset without the field, which keeps "no mask sent" apart from a mask of zero
    // length.
    if (row.getOpaque("MASK_DATA", data, length) == NETMSG_OK)
        r.mask = std::vector<uint8_t>(data, data + length);
    return r;
}

std::optional<HandoutRow> ReadHandoutRow(const NetMsg& row)
{
    const std::optional<TTID> id = ReadId(row, "HANDOUT_ID");
    if (!id)
        return std::nullopt;
    HandoutRow r;
    r.id = *id;
    r.label = ReadText(row, "LABEL").value_or(r.label);
    (void)row.getBool("ACTIVE", r.active);
    r.imageId = ReadId(row, "IMAGE_ID").value_or(TTID());
    return r;
}

DurodIveRowStep DurodIveRowStepOf(ListChange change, bool referee, bool oldActive, bool newActive)
{
    // Tested before the flags, so a deleted row gives Delete even for a player whose durodive was
    // inactive.
    if (change == ListChange::Deleted)
        return DurodIveRowStep::Delete;
    // An added row has no earlier state, so whatever the caller passed is overridden; otherwise a
    // player's new active row could come out as Update instead of Show.
    if (change == ListChange::Added)
        oldActive = false;
    // The referee's rows stop here, active or not, so Update and Remove are reached for players
    // only.
    if (referee)
        return DurodIveRowStep::Show;
    if (oldActive && newActive)
        return DurodIveRowStep::Update;
    // The new flag must be false here, since the case of both being true has already returned.
    if (oldActive)
        return DurodIveRowStep::Remove;
    return newActive ? DurodIveRowStep::Show : DurodIveRowStep::Ignore;
}

HandoutRowStep HandoutRowStepOf(ListChange change, bool oldActive, bool newActive,
                                bool labelChanged)
{
    // Added and deleted rows are settled without looking at oldActive; only a changed row goes on
    // to the comparisons below.
    switch (change) {
        case ListChange::Added:
            return newActive ? HandoutRowStep::Show : HandoutRowStep::Ignore;
        case ListChange::Deleted:
            return HandoutRowStep::Remove;
        case ListChange::Changed:
            break;
    }
    if (newActive && !oldActive)
        return HandoutRowStep::Show;
    if (!newActive && oldActive)
        return HandoutRowStep::Remove;
    // Both flags are equal by now, so newActive means the handout stayed active. A new label on an
    // inactive handout is ignored.
    return newActive && labelChanged ? HandoutRowStep::Retitle : HandoutRowStep::Ignore;
}
