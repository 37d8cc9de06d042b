// CharSheetActionEvent: the command event that asks the main frame to roll
// something for a character and post the result to the chat (a sheet item's
// action, an attack roll or the damage of an attack), and its eight event
// types, allocated among the shared event types so that the frame binds them
// without seeing this header. Raisers queue a new event (or a copy) on a window
// below the frame; as a command event it climbs the window chain to the frame.
// GUI thread.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttAttackListItem.h"

class CharSheetActionEvent : public wxCommandEvent
{
  public:
    // Copies the record and both token ids; Action and PlayerId start empty
    // and are filled by the raisers that need them. Window id 0; the command
    // event's unlimited propagation is kept.
    CharSheetActionEvent(const ttAttackListItem& attack, const TTID& sourceTokenId,
                         const TTID& destTokenId, wxEventType type);

    // A copy of every field, the attack record included, for queuing.
    wxEvent* Clone() const override { return new CharSheetActionEvent(*this); }

    // True when the formula texts of Attack that the handler evaluates (the
    // attack bonus, the damage and the critical damage) are each no more than
    // one expression (IsFormulaExpression). A record that another client wrote
    // (one carried by a chat row) is rolled only when this holds.
    bool HasExpressionAttack() const;

    wxString Action;          // formula text of a sheet action; empty for attacks and damage
    TTID PlayerId;            // whose formula evaluator rolls; empty when a token rolls
    TTID SourceTokenId;       // acting token, or empty
    TTID DestTokenId;         // target token, or empty
    ttAttackListItem Attack;  // the attack; a default record for sheet actions
    // Attack came with a chat row, as whichever client sent the row wrote it.
    bool FromChatRow = false;
};

// Attack rolls: plain, with advantage, with disadvantage.
wxDECLARE_EVENT(EVT_CHARSHEET_ATTACK, CharSheetActionEvent);
wxDECLARE_EVENT(EVT_CHARSHEET_ATTACK_ADVANTAGE, CharSheetActionEvent);
wxDECLARE_EVENT(EVT_CHARSHEET_ATTACK_DISADVANTAGE, CharSheetActionEvent);
// The damage and the critical damage of Attack.
wxDECLARE_EVENT(EVT_CHARSHEET_DAMAGE, CharSheetActionEvent);
wxDECLARE_EVENT(EVT_CHARSHEET_CRITICAL_DAMAGE, CharSheetActionEvent);
// Sheet actions: Action rolled once, or twice keeping the higher or the lower.
wxDECLARE_EVENT(EVT_CHARSHEET_ACTION, CharSheetActionEvent);
wxDECLARE_EVENT(EVT_CHARSHEET_ACTION_ADVANTAGE, CharSheetActionEvent);
wxDECLARE_EVENT(EVT_CHARSHEET_ACTION_DISADVANTAGE, CharSheetActionEvent);
