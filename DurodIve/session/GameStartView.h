// GameStartView: what a starting game asks of the main window and its
// stores: the failure box, the title, the stores' cache folder, the ruleset
// and the asset folders, the list handlers, the game's menus and voice.
// The frame implements it. GUI thread.
#pragma once

#include <string>

#include <wx/string.h>

class GameStartView
{
  public:
    virtual ~GameStartView() = default;
    // The game network did not open: "Cannot Join Game!" with the reason.
    virtual void ShowJoinFailure(const std::string& reason) = 0;
    // The title names the game's label and the own player.
    virtual void ShowGameTitle() = 0;
    // The game's cache folder (empty when there is no usable one) for the
    // resource store; the transfers learn the own player.
    virtual void UseGameCache(const wxString& cache) = 0;
    // The rule system's "ruleset.xml" from the rules folder, and the asset
    // folders into the catalogue.
    virtual void LoadGameRuleSet(const wxString& ruleSystem) = 0;
    virtual void LoadGameAssetFolders() = 0;
    // The game lists' handlers (readiness and items) and the game's events.
    virtual void BindGameLists() = 0;
    // The game's menus and tools.
    virtual void ShowGameMenus() = 0;
    // Voice chat of the game; true when it is available.
    virtual bool StartVoice() = 0;
};
