// The HTML of one chat row as the chat list shows it: the line's own markup
// cut down to what the program writes itself, the die pictures of its rolls,
// the attack or damage icon with its link, and the table that holds them.
// The damage menu's amounts and notice. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "TtGameLib/TTID.h"

// The (sides, value) pairs of a DICE_ROLLS text ("20,15;6,3;"), in text
// order; pieces that are not two numbers are skipped.
std::vector<std::pair<int32_t, int32_t>> ParseDiceRolls(const wxString& diceRolls);

// The sides of the blank die a roll is drawn on: 4, 6, 8, 10, 12, 20 and 100
// as they are, any other number of sides on the two-sided die.
int32_t DiePictureSides(int32_t sides);
// The text that tells the roller's colours apart in picture names: six
// hexadecimal digits, red first.
wxString DieColourText(const wxColour& colour);
// The picture's name in the memory file system: "<colour>die-<sides>-<value>.bmp".
wxString DiePictureName(const wxString& colourText, int32_t sides, int32_t value);
// The image tag of a picture of the memory file system.
wxString MemoryImageTag(const wxString& name, int width, int height);

// The line's HTML with only the program's own markup left as markup: bold,
// italic, underline, line breaks, font colours, and links to a spell or a
// token ("spell:" or "token:" and a 20-letter id). Every other tag (pictures,
// tables, other links, a forged "damage:" or "attack:" anchor) is shown as
// the text it is; open links and fonts are closed at the end.
wxString SanitizeChatHtml(const wxString& html);

// Whether a row's icon is shown: an attack (ATTACK not 0) when the local
// player may act for the row's PLAYER_ID; damage when the target token is on
// an open durodive and the local player may act for its owner.
struct ChatIconRights
{
    bool mayAttack = false;  // PLAYER_ID set and controlled by the local player
    bool mayDamage = false;  // DEST_TOKEN_ID found and its owner controlled
};
// The icon's HTML of a row, or empty: the target of an attack (with its
// "attack:" link when the row's attack record has a damage text), or the
// blood of a damage result with its "damage:<token>/<damage>" link.
wxString ChatIconHtml(const ChatEntry& entry, const ChatIconRights& rights);

// The row from the line's HTML M, the icon I and the dice D: a table row of
// the parts present, or M alone.
wxString AssembleChatRow(const wxString& message, const wxString& icon, const wxString& dice);

// The damage menu: the command ids, and the amount each applies of damage D
// (full D; half 1 below 4, else D / 2; a quarter 1 below 8, else D / 4;
// double 2 D).
constexpr int kDamageFullId = 6870;
constexpr int kDamageHalfId = 6871;
constexpr int kDamageQuarterId = 6872;
constexpr int kDamageDoubleId = 6873;
int32_t DamageAmount(int commandId, int32_t damage);
// The menu label of a command for damage D ("%4d  (Full Damage)" ...).
wxString DamageMenuLabel(int commandId, int32_t damage);
// "Subtracted %d hp%s of %d damage from <a href="token:ID">LABEL</a>".
wxString DamageNotice(int32_t amount, int32_t damage, const TTID& tokenId,
                      const wxString& tokenLabel);

// The link kinds of a chat row: the id after "spell:" or "token:", the
// token and damage of a "damage:" link. False when the link is not of that
// kind or its id is not 20 characters.
bool ChatLinkId(const wxString& link, const char* prefix, TTID& id);
bool ChatDamageLink(const wxString& link, TTID& tokenId, int32_t& damage);
