// Reads rows of a durodive's object list made from fuzz input as tokens and
// annotations, conditions included. A decoded object writes itself back into
// a row (its conditions travel in requests of their own) that decodes to the
// same object again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "FuzzRows.h"
#include "FuzzSupport.h"
#include "TtGameLib/NetMsg.h"

namespace {

using fuzz::check;

const std::vector<const char*> kNames = {
    "DURODIVE_ID",
    "FLAGS",
    "HEADING",
    "LOCATION_X",
    "LOCATION_Y",
    "OBJECT_ID",
    "PLAYER_ID",
    "SIZE_X",
    "SIZE_Y",
    "TYPE",
    "ARMOUR_CLASS",
    "CONDITIONS",
    "CONDITION_ID",
    "GM_ONLY_FLAG",
    "HITPOINTS_CURRENT",
    "HITPOINTS_MAXIMUM",
    "LABEL",
    "MOVE",
    "ON_TOP_FLAG",
    "PARENT_ASSET_ID",
    "RESOURCE_ID",
    "SPELL_DC",
    "STACK_LEFT_FLAG",
    "TIMED_FLAG",
    "TIMER_CURRENT",
    "TIMER_MAX",
    "COLOUR",
    "FONT_CODE",
    "NOTE",
    "SYMBOL_CODE",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RowInput input(data, size);
    NetMsg row;
    if (!input.message(kNames, row))
        return 0;
    if (std::unique_ptr<ObjectToken> token = ObjectToken::MsgDecode(row)) {
        NetMsg again;
        token->MsgEncode(again);
        std::unique_ptr<ObjectToken> copy = ObjectToken::MsgDecode(again);
        check(copy != nullptr);
        check(copy->Position == token->Position && copy->Size == token->Size);
        check(copy->Label == token->Label && copy->HitPointsCurrent == token->HitPointsCurrent);
        // Conditions travel in their own requests, not in the object's row.
        check(copy->Conditions.empty());
        for (const TokenCondition& c : token->Conditions)
            check(token->HasCondition(c.ConditionId));
    }
    if (std::unique_ptr<ObjectAnnotation> note = ObjectAnnotation::MsgDecode(row)) {
        NetMsg again;
        note->MsgEncode(again);
        std::unique_ptr<ObjectAnnotation> copy = ObjectAnnotation::MsgDecode(again);
        check(copy != nullptr);
        check(copy->Position == note->Position && copy->Size == note->Size);
    }
    return 0;
}
