#include "TtGameLib/ttEvents.h"

#include <array>

namespace {

using EventTypes = std::array<wxEventType, static_cast<size_t>(ttSharedEvent::Count)>;

// Allocated in table order the first time any of them is asked for, which is
// during static initialisation of the first module that names one.
const EventTypes& sharedEventTypes()
{
    static const EventTypes types = [] {
        EventTypes t{};
        for (wxEventType& type : t)
            type = wxNewEventType();
        return t;
    }();
    return types;
}

}  // namespace

wxEventType ttSharedEventType(ttSharedEvent which)
{
    const size_t index = static_cast<size_t>(which);
    const EventTypes& types = sharedEventTypes();
    wxCHECK_MSG(index < types.size(), wxEVT_NULL, "unknown shared event");
    return types[index];
}
