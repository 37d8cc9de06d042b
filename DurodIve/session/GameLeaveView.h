// GameLeaveView: what leaving a game asks of the main window and its stores:
// hiding, taking back the list handlers, voice, the log page's feed, the
// pages, the game's stores and, last, the window itself. The frame
// implements it. GUI thread.
#pragma once

class GameLeaveView
{
  public:
    virtual ~GameLeaveView() = default;
    virtual void HideWindow() = 0;
    // The lists are stopped: their handlers are taken back.
    virtual void UnbindGameLists() = 0;
    virtual void StopVoice() = 0;
    // The log page no longer follows the log.
    virtual void StopLogPanel() = 0;
    // The durodive and handout pages go, then every other page.
    virtual void CloseGamePages() = 0;
    // The ruleset, the token pictures, the transfers and their timers, the
    // resource store and the asset catalogue are emptied.
    virtual void ClearGameStores() = 0;
    // The window goes; the program ends with it.
    virtual void DestroyWindow() = 0;
};
