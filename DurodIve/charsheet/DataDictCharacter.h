// DataDictCharacter: a character's rows of the game's data dictionary written
// as a character file (the format of CharacterFile.h), the form in which a
// character of a game is exported. Pure functions over copies of the rows.
#pragma once

#include <vector>

#include <wx/string.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

class wxXmlDocument;

// Fills the empty document from the rows, taken in the order given (the
// byte order of their keys): the comment "+ Character:  NAME +" before the
// root "ttasset", and below it "character" with the id ("(invalid)" when
// empty). A row without "VALUE", "VARIABLE" or "TREAT_AS" is left out. A row
// whose variable begins with "#", "*" or "@" becomes an "li" (its "INDEX",
// when it has one, as "id"; its value as text) of the container element that
// a run of rows of one variable shares, named without the prefix and typed
// "array", "record" or "list"; any other row becomes an element named by the
// variable, typed by the name of its kind ("int", "string", "real",
// "boolean", else "invalid"). Names that are no XML element names are
// written as CharacterFile.h encodes them, and texts lose the characters XML
// cannot hold.
void WriteDataDictCharacter(wxXmlDocument& doc, const TTID& characterId,
                            const wxString& characterName, const std::vector<NetMsg>& rows);
