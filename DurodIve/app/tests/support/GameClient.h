// A client program of a game in a test's child process: a real main frame
// that logs on to the lobby, joins a game on the broker, takes part in its
// voice chat and chat, and answers what it shows. Its commands (for a
// ClientChannel; words separated by spaces, "rest" the remainder of the
// line):
//   logon BROKER USER PASSWORD       log on; answers the player id
//   invite-code CODE                 the invite code the next join hands the
//                                    game (the lobby's, for the referee)
//   join GAME REFEREE X Y NAME...    the frame at (X, Y) joins the game as
//                                    the player NAME, shown once it is ready
//   voice REGISTRAR DOMAIN HZ        voice at the registrar, the microphone a
//                                    tone of HZ, the speaker recorded; answers
//                                    once registered
//   voice-password                   the log-on's voice credential
//   players                          the "&Players" menu's member entries
//   players-shot FILE                the "&Players" menu popped up over the
//                                    frame, captured into FILE (PNG)
//   chat LINE...                     a line typed into the chat
//   whisper PLAYER TEXT...           a line to that member only
//   dice-visibility N                the referee's "gm-attack-dice-visibility"
//   chat-lines                       the kept chat entries' HTML
//   calls                            per voice call: "in|out STATE MEDIA
//                                    REMOTE-ADDRESS"
//   recording                        the recorded speaker: "BYTES RMS"
//   member-rows                      the members list's rows: "ID active|inactive
//                                    SIP-ADDRESS"
//   log TEXT...                      the lines of the program's log so far that
//                                    contain TEXT
//   inactive                         marks the own member inactive, as
//                                    leaving does, voice left running
//   bench-...                        a token moved on a durodive page and
//                                    watched until drawn (GameClientBench.cpp)
// and the durodive commands of GameClientDurodIve.h and the panels' of
// GameClientPanels.h.
// GUI thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <mutex>
#include <vector>

#include <wx/log.h>
#include <wx/weakref.h>

#include "DurodIve/app/tests/support/ClientProcess.h"
#include "voice/tests/support/VoiceTestSupport.h"

class AppFrame;
class LobbyCaller;
namespace cms {
class Connection;
}

// Keeps every line of the log while it is the active target, and passes
// each on to the target it replaced.
class KeptLog : public wxLog
{
  public:
    KeptLog();
    ~KeptLog() override;
    std::vector<std::string> Containing(const std::string& text);

  protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override;

  private:
    wxLog* m_previous;
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// In a child process of a test or benchmark (ClientChannel::
// FromEnvironment): serves the parent's commands with a GameClient until
// told to quit, and answers true. Elsewhere false, at once.
bool ServeGameClient();

class GameClient
{
  public:
    GameClient();
    ~GameClient();
    GameClient(const GameClient&) = delete;
    GameClient& operator=(const GameClient&) = delete;

    std::map<std::string, ClientChannel::Handler> Commands();

  private:
    AppFrame& Frame();
    // The benchmarks' commands of a durodive page (GameClientBench.cpp).
    void AddBenchCommands(std::map<std::string, ClientChannel::Handler>& commands);
    std::string m_broker;
    std::string m_inviteCode;  // the referee's, handed to the game as the lobby does
    std::unique_ptr<cms::Connection> m_connection;
    std::unique_ptr<LobbyCaller> m_lobby;
    wxWeakRef<AppFrame> m_frame;
    voice::test::TempDir m_audio;
    KeptLog m_log;
};
