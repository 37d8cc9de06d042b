// SessionTimer: a one-shot timer as the game session's parts start it; the
// frame owns the toolkit timer and binds its tick, WxSessionTimer starts it.
// GUI thread.
#pragma once

class wxTimer;

class SessionTimer
{
  public:
    virtual ~SessionTimer() = default;
    virtual bool IsRunning() const = 0;
    // Starts the timer once, after delayMs; a running timer starts again.
    virtual void StartOnce(int delayMs) = 0;
};

class WxSessionTimer : public SessionTimer
{
  public:
    // timer: not owned; outlives this.
    explicit WxSessionTimer(wxTimer& timer) : m_timer(timer) {}
    bool IsRunning() const override;
    void StartOnce(int delayMs) override;

  private:
    wxTimer& m_timer;
};
