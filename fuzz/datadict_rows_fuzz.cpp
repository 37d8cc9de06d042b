// Fills a data-dictionary replica with rows made from fuzz input, under keys
// of the input's own or of one owner's variables, and reads it back as the
// sheets do: a plain variable, an indexed variable's elements (renumbered
// or not), and the numbers of each value.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/session/DataDictReplica.h"
#include "FuzzRows.h"
#include "FuzzSupport.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"

namespace {

using fuzz::check;

const std::vector<const char*> kNames = {"INDEX", "PLAYER_ID", "TREAT_AS", "VALUE", "VARIABLE"};

// The replica as the game's list receiver holds it, without a broker.
class Replica : public NetList
{
  public:
    std::string GetName() const override { return "DATA_DICTIONARY"; }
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
    const TTID owner("OwnerOwnerOwnerOwner");
    const std::string name = input.text(16);
    Replica list;
    const int rows = input.byte() % 16;
    for (int i = 0; i < rows && !input.empty(); ++i) {
        const uint8_t how = input.byte();
        std::string key;
        if (how % 3 == 0)
            key = input.bytes(64);
        else if (how % 3 == 1)
            key = DataDictKey(owner, name) + input.bytes(16);
        else
            key = DataDictKey(owner, name);
        list[key] = input.row(kNames, 1);
    }
    if (const std::optional<DataDictValue> value = DataDictFind(list, owner, name)) {
        if (value->value) {
            (void)DataDictInt(*value->value);
            (void)DataDictFloat(*value->value);
        }
    }
    for (const bool renumber : {false, true}) {
        const std::map<std::string, std::string> elements =
            DataDictElements(list, owner, name, renumber);
        check(elements.size() <= list.size());
        for (const auto& element : elements)
            (void)DataDictFloat(element.second);
    }
    (void)DataDictIntText(DataDictInt(name));
    (void)DataDictFloatText(DataDictFloat(name));
    return 0;
}
