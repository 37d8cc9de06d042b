// Event types that the shared start-up code allocates for modules above this
// library (image preview, durodive context menu, sheet actions and attack
// rolls, show-list, rule browser panel). All of them are allocated together
// from the toolkit's new-event-type call, once, on first use; the modules that
// own the event classes give them their typed names with
// TT_DEFINE_SHARED_EVENT. Thread-safe; nothing depends on the numeric values.
#pragma once

#include <wx/event.h>

enum class ttSharedEvent : int
{
    ImagePreviewZoom,       // carries the new zoom factor
    ImagePreviewTarget,     // carries the target point
    ImagePreviewMeasuring,  // point, cell size and grid offset while the grid is dragged
    ImagePreviewMeasured,   // cell size, grid offset and map size in cells
    ImagePreviewHover,      // the image point under the pointer
    DurodIveContextMenu,
    SheetAction,
    SheetActionAdvantage,
    SheetActionDisadvantage,
    AttackRoll,
    AttackRollAdvantage,
    AttackRollDisadvantage,
    DamageRoll,
    CriticalDamageRoll,
    ShowRuleSetList,
    RuleBrowserPanel,  // nothing posts it; the rule browser panel binds it
    Count
};

// The event type allocated for that event; the same value for the whole run.
wxEventType ttSharedEventType(ttSharedEvent which);

// Defines name as the typed event type of class Class over the shared
// allocation of which, for use with Bind and wxEvent constructors:
//   header: wxDECLARE_EVENT(EVT_CHARSHEET_ATTACK, CharSheetActionEvent);
//   source: TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_ATTACK, CharSheetActionEvent,
//                                  ttSharedEvent::AttackRoll);
#define TT_DEFINE_SHARED_EVENT(name, Class, which) \
    const wxEventTypeTag<Class> name(ttSharedEventType(which))
