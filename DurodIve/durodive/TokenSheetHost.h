// TokenSheetHost: what the token sheet dialog asks of the game: the token on
// the open durodives, its owner and that owner's formula evaluator, the
// attacks kept in the data dictionary, the ruleset's conditions, the
// condition requests, the token's picture and the attack editor. The main
// frame answers it; tests give fakes. GUI thread.
#pragma once

#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttAttackListItem.h"

class CharParser;
class ConditionIcon;
class NetMsg;
class ObjectToken;
class wxWindow;

class TokenSheetHost
{
  public:
    virtual ~TokenSheetHost() = default;

    // The token of that id on an open durodive page, or null; valid until
    // the next list event.
    virtual const ObjectToken* FindSheetToken(const TTID& tokenId) = 0;
    // The player whose players-panel entry names the token as theirs; false,
    // with playerId untouched, when none does.
    virtual bool GetTokenOwner(const TTID& tokenId, TTID& playerId) = 0;
    // The player's formula evaluator, or null.
    virtual CharParser* GetCharParser(const TTID& playerId) = 0;

    // The "#attack_item" elements of owner, in index order.
    virtual std::vector<ttAttackListItem> GetAttackList(const TTID& owner) = 0;
    // A new attack appended to owner's "#attack_item" (at once, 7000 ms).
    virtual void AddAttack(const TTID& owner, const ttAttackListItem& attack) = 0;
    // The element of owner's "#attack_item" that holds the attack of that id
    // takes the attack's text; appended when no element holds it.
    virtual void ReplaceAttack(const TTID& owner, const ttAttackListItem& attack) = 0;
    // The element that holds the attack of that id is removed; nothing when
    // no element holds it.
    virtual void RemoveAttack(const TTID& owner, const ttAttackListItem& attack) = 0;
    // The attack editor: true when the user ended it with OK, the record then
    // changed in place.
    virtual bool EditAttack(wxWindow* parent, ttAttackListItem& attack) = 0;

    // The ruleset's conditions in the order of their names; valid while the
    // ruleset stays loaded.
    virtual std::vector<const ConditionIcon*> GetConditionCatalogue() = 0;
    // A condition message of a token to ".SERVICE.CONDITION.ADD" (add) or
    // ".DELETE", sent at once (7000 ms); a "REMOVE_ALL_FLAG" deletion is
    // queued (3500 ms) by ClearConditions. Neither sends for a token the own
    // player may not control.
    virtual void SendCondition(const NetMsg& message, bool add) = 0;
    virtual void ClearConditions(const NetMsg& message) = 0;

    // The picture of a token's image resource fitted into size, unturned;
    // the loading placeholder while the picture is not at hand.
    virtual wxImage GetTokenPicture(const TTID& resourceId, const wxSize& size) = 0;
    virtual wxImage GetLoadingPicture() = 0;
};
