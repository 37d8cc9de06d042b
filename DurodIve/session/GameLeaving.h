// GameLeaving: leaving a game in two steps, so that the last messages can
// still reach the broker. The first close of a running game hides the
// window, stops the lists, voice, the heartbeat and the log page's feed,
// closes the pages, sends the pending data-dictionary batch, marks the player
// inactive and logs off, then vetoes the close; 2500 ms later the shutdown
// takes the queues away, closes the game network, empties the stores and
// destroys the window. A close that cannot be vetoed shuts down at once.
// GUI thread.
#pragma once

class DataDictionary;
class GameHeartbeat;
class GameLeaveView;
class GameLinkHookup;
class GameListWatch;
class GameNetworkLink;
class GamePresence;
class SessionTimer;

class GameLeaving
{
  public:
    static constexpr int kShutdownDelayMs = 2500;

    // What a close request is to do with its event.
    enum class CloseOutcome
    {
        PassOn,    // no game network: the window closes as usual
        Wait,      // leaving is under way: neither passed on nor vetoed
        Veto,      // leaving has begun; the shutdown follows
        ShutDown,  // the close could not be vetoed: shut down already
    };

    // The session's parts it drives and the timers it stops; not owned; all
    // outlive this.
    struct Parts
    {
        GameNetworkLink& link;
        GameLinkHookup& hookup;
        GamePresence& presence;
        GameHeartbeat& heartbeat;
        GameListWatch& listWatch;
        DataDictionary& dataDict;
        SessionTimer& flushTimer;     // the data dictionary's
        SessionTimer& shutdownTimer;  // its tick calls Shutdown
    };
    // view: not owned; outlives this.
    GameLeaving(const Parts& parts, GameLeaveView& view);

    // A close request of the window; canVeto: whether it may be refused.
    CloseOutcome Close(bool canVeto);
    // The shutdown step, once; a later call does nothing.
    void Shutdown();

    // Set by every close request (and by the window going); while set, the
    // window ignores its pages' changes and the lists' batches.
    bool IsClosing() const { return m_closing; }
    void MarkClosing() { m_closing = true; }
    bool IsLeaving() const { return m_state != State::Playing; }

  private:
    enum class State
    {
        Playing,
        Leaving,
        ShutDown,
    };

    Parts m_parts;
    GameLeaveView& m_view;
    bool m_closing = false;
    State m_state = State::Playing;
};
