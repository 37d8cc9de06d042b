// SessionTimer and RepeatingSessionTimer: a one-shot and a repeating timer as
// the game session's parts start and stop them; the frame owns the toolkit
// timer and binds its tick, WxSessionTimer starts and stops it. GUI thread.
#pragma once

class wxTimer;

class SessionTimer
{
  public:
    virtual ~SessionTimer() = default;
    virtual bool IsRunning() const = 0;
    // Starts the timer once, after delayMs; a running timer starts again.
    virtual void StartOnce(int delayMs) = 0;
    // No tick follows; nothing when the timer is not running.
    virtual void Stop() = 0;
};

class RepeatingSessionTimer
{
  public:
    virtual ~RepeatingSessionTimer() = default;
    virtual bool IsRunning() const = 0;
    // Ticks every periodMs from now on, the first tick one period away.
    virtual void Start(int periodMs) = 0;
    virtual void Stop() = 0;
};

class WxSessionTimer : public SessionTimer, public RepeatingSessionTimer
{
  public:
    // timer: not owned; outlives this.
    explicit WxSessionTimer(wxTimer& timer) : m_timer(timer) {}
    bool IsRunning() const override;
    void StartOnce(int delayMs) override;
    void Start(int periodMs) override;
    void Stop() override;

  private:
    wxTimer& m_timer;
};
