// A microphone and a speaker for an engine without sound devices: a WAV file of silence in a
// private temporary folder, played in a loop as the microphone, and a speaker that keeps
// nothing. With them the stack sends audio packets on every call, so that the far side does
// not take a call without sound devices for a call whose media was lost.
#pragma once

#include <string>

namespace voice {

class SilentMicrophone
{
  public:
    // Writes the file; throws std::runtime_error naming the file and the reason when it cannot.
    SilentMicrophone();
    ~SilentMicrophone();  // removes the file and its folder
    SilentMicrophone(const SilentMicrophone&) = delete;
    SilentMicrophone& operator=(const SilentMicrophone&) = delete;

    const std::string& playFile() const { return playFile_; }
    static const char* recordFile() { return "/dev/null"; }

  private:
    std::string folder_;
    std::string playFile_;
};

}  // namespace voice
