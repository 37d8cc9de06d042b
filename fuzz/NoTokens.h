// A source of token pictures that holds none, for the lobby's readers.
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "DurodIve/lobby/LobbyHost.h"

namespace fuzz {

class NoTokens : public LobbyTokenImageSource
{
  public:
    wxBitmap GetTokenImage(const TTID&, const wxSize&) override { return wxBitmap(); }
};

}  // namespace fuzz
