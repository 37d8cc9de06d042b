/*
 * Builds a silent WAV in memory and writes it into a fresh temporary folder, which lives as long
 * as the object. The constructor either leaves a complete file or removes what it made and throws,
 * so an existing object has a file to play. The destructor removes both, so playback must end
 * before it.
 */
#include "voice/SilentMicrophone.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace voice {

namespace {

constexpr uint32_t kRate = 8000;
// Each pass of the looped file ends in a short pause of the player; a long file makes few.
constexpr uint32_t kSeconds = 10;

void PutLittleEndian(std::vector<char>& out, uint32_t value, int bytes)
{
    // Lowest byte first: 8000 (0x1f40) in 2 bytes gives 40 1f.
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// A mono 16-bit PCM WAV file of silence.
std::vector<char> SilentWav()
{
    const uint32_t dataBytes = kRate * kSeconds * 2;
    std::vector<char> out;
    auto text = [&](const char* tag) { out.insert(out.end(), tag, tag + 4); };
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes - 8 = 36, plus 160000 data
    // bytes.
    PutLittleEndian(out, 36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, 1, 2);  // PCM
    PutLittleEndian(out, 1, 2);  // one channel
    PutLittleEndian(out, kRate, 4);
    PutLittleEndian(out, kRate * 2, 4);  // bytes a second
    PutLittleEndian(out, 2, 2);          // bytes a frame
    PutLittleEndian(out, 16, 2);         // bits a sample
    text("data");
    PutLittleEndian(out, dataBytes, 4);
    out.resize(out.size() + dataBytes, 0);
    return out;
}

}  // namespace

SilentMicrophone::SilentMicrophone()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrinel-voice-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp replaces the X characters in place, so it needs a writable, terminated buffer.
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        throw std::runtime_error("voice: cannot create the folder " + pattern + ": " +
                                 std::strerror(errno));
    }
    folder_ = name.data();
    playFile_ = folder_ + "/silence.wav";
    const std::vector<char> wav = SilentWav();
    std::ofstream file(playFile_, std::ios::binary);
    file.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    // Closing flushes the buffer, so a write that fails late, as on a full disk, still shows in
    // the check.
    file.close();
    if (!file) {
        // The clean-up may change errno, so it is saved first. The destructor does not run after a
        // throwing constructor, hence the removal here.
        const int error = errno;
        std::remove(playFile_.c_str());
        rmdir(folder_.c_str());
        throw std::runtime_error("voice: cannot write " + playFile_ + ": " + std::strerror(error));
    }
}

SilentMicrophone::~SilentMicrophone()
{
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(playFile_.c_str());
    rmdir(folder_.c_str());
}

}  // namespace voice
