// ttLogger: the program's file log target, ttLogger::LogNetMsg and ttCrc32.
// DoLogRecord and LogNetMsg run on the GUI thread (the toolkit hands records
// logged on other threads to the active target there); the log file they
// share is process-wide and not locked.
//
// Every record becomes one line
//     2026-03-01 18:04:09 FE-D-1005 text with \n and \t escaped
// (local time, the logger's two-character name, the category letter and the
// number of the record's "Code", or "FE-T----- " at trace level and above,
// "FE-X-0000 " for a record without a code), appended to the current file
// "TT-FE-260301-180409.log" of the log directory. A file is closed once it
// passes 1 MiB; opening the next one deletes the oldest files of the same
// logger name beyond the newest 10.
//
// Logging with a code: TT_LOG takes the toolkit level, the 32-bit code and a
// wxString::Format format with its arguments:
//
//     TT_LOG(wxLOG_Debug, 0xDD031005, "Connected to %s", ttFromUtf8(url));
//     TT_LOG(wxLOG_Error, 0xFE0C1001, "Cannot open %s (%d)", path, err);
//
// Code bits 24-31 name the source (0xFE the application and the subsystems
// built on it, 0xDD the endpoint manager and presence lines, 0x00 the
// endpoints), bits 16-19 the category and bits 0-15 the number, as a rule
// from 0x1000 up. Categories and their letters: 2 T, 3 D, 6 I, 8 S, 9 M,
// 11 W, 12 E, 14 F, any other T. Pass narrow (UTF-8) text through ttFromUtf8
// so that it never goes through the process locale; "%f" needs LC_NUMERIC
// "C", which the program keeps. Records logged with the plain wxLogXXX
// macros carry no code and print X-0000.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include <wx/log.h>

class NetMsg;

// Logs a formatted record at level with a "Code"; nothing is formatted when
// the level is filtered out.
#define TT_LOG(level, code, ...)                                                    \
    do {                                                                            \
        if (wxLog::IsLevelEnabled((level), wxASCII_STR(wxLOG_COMPONENT)))           \
            wxLogger((level), __FILE__, __LINE__, __WXFUNCTION__, wxLOG_COMPONENT)  \
                .Store(wxASCII_STR("Code"), static_cast<wxUIntPtr>(uint32_t(code))) \
                .Log(__VA_ARGS__);                                                  \
    } while (0)

// Receives the lines of level 4 (status) or lower. The main frame plugs its
// status bar in (field 0); the library itself has no windows. GUI thread.
class ttLogStatusSink
{
  public:
    virtual ~ttLogStatusSink() = default;
    // line: the whole log line (time and prefix, no line end).
    virtual void ShowLogStatus(const wxString& line) = 0;
};

class ttLogger : public wxLog
{
  public:
    // name: narrow (UTF-8) text, or null to use the id printed with "%02X"
    // (id 0 gives "00", 0xFE000000 gives "FE000000"). Only the first two
    // characters of the name are used. The log directory starts empty (the
    // working directory) and there is no status sink.
    explicit ttLogger(uint32_t id, const char* name = nullptr);
    // Clears the status sink. The log file stays open: it is shared by every
    // logger of the process and closes at its size limit.
    ~ttLogger() override;

    // Same rule as the constructor; directory and status sink stay.
    void SetLoggerId(uint32_t id, const char* name = nullptr);

    // Writes text and a newline to standard output and flushes it.
    virtual void EchoLine(const wxString& text);
    // directory: narrow (UTF-8) text; empty means the working directory.
    // A file that is already open stays where it is.
    virtual void SetLogDirectory(const std::string& directory);
    // Not owned; null switches the echo off. The sink must outlive its use.
    virtual void SetStatusWindow(ttLogStatusSink* window);

    uint32_t GetLoggerId() const { return m_id; }
    const std::string& GetLoggerName() const { return m_name; }
    const std::string& GetLogDirectory() const { return m_logDirectory; }

    // Logs every field of msg, one line per field ("NAME = value"), to the
    // active log target at level, without a code; nested messages follow
    // their "NAME:" line indented by two more spaces. Fields whose name
    // contains "password" or is "passphrase" or "session_token" (any case)
    // show "****". A field
    // without a name shows as "#tag". With separator a line of 39 dashes
    // follows. Does nothing when the global log level is below level.
    static void LogNetMsg(unsigned level, const NetMsg& msg, int indent, bool separator);

    // The category letter of a record and, through number, its message
    // number: 'T' at trace level and above (number 0), 'X' without a
    // "Code", else the letter of bits 16-19 and bits 0-15. Shared with the
    // on-screen log so both show the same prefix.
    static char RecordLetter(wxLogLevel level, const wxLogRecordInfo& info, unsigned& number);

    // Test hooks: close the process-wide log file, and replace the clock
    // that stamps lines and names files (null restores the system clock).
    static void TEST_CloseLogFile();
    static void TEST_SetClock(time_t (*clock)());

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

  private:
    void OpenLogFile(time_t now);

    uint32_t m_id = 0;
    std::string m_name;
    std::string m_logDirectory;
    ttLogStatusSink* m_statusWindow = nullptr;
};

// The standard CRC-32 (ISO-HDLC, as zlib and PNG): reflected polynomial
// 0xEDB88320, complemented on entry and exit. Pass 0 as crc for the CRC of
// one buffer, or the result for one buffer to continue over the next.
// A length of 0 returns crc unchanged (data may then be null).
uint32_t ttCrc32(const void* data, size_t length, uint32_t crc);
