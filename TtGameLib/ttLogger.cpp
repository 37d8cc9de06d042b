/*
 * Turns toolkit log records into text lines in one process-wide file, prints the fields of network
 * messages as such records, and computes CRC-32 checksums. DoLogRecord filters a record, closes a
 * file that has grown too long, builds the prefix, opens a new file when none is open, then writes
 * the line and passes it to the status sink. Opening a file also deletes older ones, which can log
 * in turn, so a shared flag tells nested records from outer ones. LogNetMsg walks a message
 * recursively and hands each line to the active log target.
 */
#include "TtGameLib/ttLogger.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <wx/filename.h>
#include <wx/strconv.h>
#include <wx/time.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr long kLogFileLimit = 0x100000;  // a file is closed once it is past 1 MiB
constexpr size_t kKeptLogFiles = 10;      // older files beyond these are deleted
constexpr size_t kNetMsgLineMax = 2047;   // longer field lines are cut
constexpr int kNetMsgIndentMax = 2 * NETMSG_MAX_DEPTH;
constexpr int kSameSecondNamesMax = 99;  // "_01" to "_99" after the time stamp

// The process-wide log file, shared by every logger; only DoLogRecord opens,
// writes and closes it.
std::FILE* g_logFile = nullptr;
// True while a record is being written: a record logged meanwhile (a failed
// deletion reports itself through the toolkit, a status sink may log) goes
// into the open file but never opens or rotates one and is not echoed, so
// logging cannot recurse.
bool g_inRecord = false;
time_t (*g_clock)() = nullptr;

// Marks a record in progress for its lifetime, also when a sink throws.
class RecordScope
{
  public:
    // The old flag is saved before it is set, so an inner scope puts back true and only the
    // outermost one returns the flag to false.
    RecordScope() : m_nested(g_inRecord) { g_inRecord = true; }
    ~RecordScope() { g_inRecord = m_nested; }
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;
    bool nested() const { return m_nested; }

  private:
    bool m_nested;
};

time_t now()
{
    return g_clock ? g_clock() : std::time(nullptr);
}

std::string localTime(time_t t, const char* format)
{
    struct tm tm = {};
    wxLocaltime_r(&t, &tm);
    char buf[64];
    // strftime returns 0 when the text does not fit, which would give an empty string; the formats
    // used here need about 20 characters.
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

// The first two characters of a UTF-8 name, never cutting one in half.
std::string shortName(const std::string& name)
{
    size_t end = 0;
    // Each pass takes one lead byte and then its continuation bytes (binary 10xxxxxx), so "Émile"
    // gives the three bytes of "Ém". A shorter name is returned whole.
    for (int chars = 0; chars < 2 && end < name.size(); ++chars) {
        ++end;
        while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            ++end;
    }
    return name.substr(0, end);
}

std::string defaultName(uint32_t id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(id));
    return buf;
}

void replaceAll(std::string& text, char from, const char* to)
{
    // The step of 2 is the length of each replacement passed in here (a backslash and a letter),
    // so the search resumes right behind it. A replacement of another length would need another
    // step.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + 2))
        text.replace(pos, 1, to);
}

// Keeps a record on one line of the file. Backslashes already in the text are not doubled, so a
// typed \n and an escaped line break look the same in the log.
void escapeControls(std::string& text)
{
    replaceAll(text, '\a', "\\a");
    replaceAll(text, '\b', "\\b");
    replaceAll(text, '\f', "\\f");
    replaceAll(text, '\n', "\\n");
    replaceAll(text, '\r', "\\r");
    replaceAll(text, '\t', "\\t");
    replaceAll(text, '\v', "\\v");
}

std::FILE* openNew(const std::string& path)
{
    // "x": never reopen (and so truncate) a file that exists, whether an
    // earlier file of this run or one of another instance.
#ifdef _WIN32
    return _wfopen(std::filesystem::u8path(path).c_str(), L"wx");
#else
    // When the name is taken this returns null with errno set to EEXIST, which OpenLogFile tests
    // to decide whether to try the next name.
    return std::fopen(path.c_str(), "wx");
#endif
}

void writeText(std::FILE* file, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), file);
}

// Text of the toolkit from UTF-8 that may be malformed (a string field from
// the wire): a malformed text shows its bad bytes as octal escapes (and its
// backslashes doubled) instead of emptying the line.
wxString fromUtf8Lenient(const std::string& bytes)
{
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    // The strict conversion returns an empty string for malformed input, so an empty result from
    // non-empty bytes is the signal to convert again leniently.
    if (text.empty() && !bytes.empty()) {
        static const wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_OCTAL);
        text = wxString(bytes.data(), conv, bytes.size());
    }
    return text;
}

// Folds only a to z by hand, so the comparison does not depend on the process locale. "PASSWORD"
// may stand anywhere in the name, as in "old_password2"; the other two must be the whole name.
bool isSecretName(const char* name)
{
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper.find("PASSWORD") != std::string::npos || upper == "PASSPHRASE" ||
           upper == "SESSION_TOKEN";
}

void emit(wxLog* target, unsigned level, const std::string& line)
{
    std::string cut = line;
    if (cut.size() > kNetMsgLineMax) {
        size_t end = kNetMsgLineMax;
        // cut[end] is the first byte to be dropped. If it is a continuation byte, its character
        // began earlier, so end moves back to the lead byte and the whole character goes. A
        // two-byte character at offsets 2046 and 2047 leaves 2046 bytes.
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80)
            --end;
        cut.resize(end);
    }
    // The target is called directly, without a level check, because LogNetMsg has already made it
    // for the whole message. The record info carries no "Code", so below trace level RecordLetter
    // answers 'X'.
    target->LogRecord(level, fromUtf8Lenient(cut),
                      wxLogRecordInfo(__FILE__, __LINE__, __func__, wxLOG_COMPONENT));
}

std::string fieldValue(const NetMsgField& f)
{
    switch (f.getType()) {
        case NETMSG_I8:
        case NETMSG_I16:
        case NETMSG_I32:
        case NETMSG_I64:
            return std::to_string(f.signedValue());
        case NETMSG_U8:
        case NETMSG_U16:
        case NETMSG_U32:
        case NETMSG_U64:
            return std::to_string(f.unsignedValue());
        case NETMSG_F32:
            return ttFormatFixed(static_cast<double>(f.floatValue()));
        case NETMSG_F64:
            return ttFormatGeneral(f.doubleValue());
        case NETMSG_DT:
            return f.dtValue().ToText();
        case NETMSG_STRING:
            return f.textValue();
        case NETMSG_BOOL:
            return f.boolValue() ? "true" : "false";
        case NETMSG_OPAQUE:
            // Only the length of binary data is shown, never its bytes.
            return "Blob/" + std::to_string(f.blobLength()) + " bytes";
        default:
            return "<Unknown Type>";
    }
}

// Emits one line per field in message order and calls itself for nested messages. indent is only
// for layout, while depth counts the levels and ends the recursion.
void logFields(wxLog* target, unsigned level, const NetMsg& msg, int indent, int depth)
{
    const std::string pad(static_cast<size_t>(indent), ' ');
    for (uint32_t i = 0; i < msg.getFieldCount(); ++i) {
        const NetMsgField& f = msg.fieldAt(i);
        const char* name = f.getName();
        const std::string label =
            name && *name ? std::string(name) : "#" + std::to_string(f.getTag());
        // The name is tested before the type, so a nested message with a secret name is masked as
        // a whole instead of being walked field by field.
        if (name && isSecretName(name)) {
            emit(target, level, pad + label + " = ****");
        } else if (f.getType() == NETMSG_MSG) {
            emit(target, level, pad + label + ":");
            // A message field without a value leaves just its label line.
            if (!f.msgValue())
                continue;
            // LogNetMsg starts at depth 0, so messages nested up to NETMSG_MAX_DEPTH levels are
            // printed and the next level becomes a note. The indent has its own cap because a
            // caller may start with a non-zero one.
            if (depth >= NETMSG_MAX_DEPTH)
                emit(target, level, pad + "  <nested too deep>");
            else
                logFields(target, level, *f.msgValue(), std::min(indent + 2, kNetMsgIndentMax),
                          depth + 1);
        } else {
            emit(target, level, pad + label + " = " + fieldValue(f));
        }
    }
}

}  // namespace

ttLogger::ttLogger(uint32_t id, const char* name)
{
    SetLoggerId(id, name);
}

ttLogger::~ttLogger()
{
    m_statusWindow = nullptr;
}

void ttLogger::SetLoggerId(uint32_t id, const char* name)
{
    m_id = id;
    // Only null selects the printed id. An empty name is kept as it is and gives an empty short
    // name in lines and file names.
    m_name = name ? std::string(name) : defaultName(id);
}

void ttLogger::EchoLine(const wxString& text)
{
    const std::string line = ttToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void ttLogger::SetLogDirectory(const std::string& directory)
{
    m_logDirectory = directory;
}

void ttLogger::SetStatusWindow(ttLogStatusSink* window)
{
    m_statusWindow = window;
}

char ttLogger::RecordLetter(wxLogLevel level, const wxLogRecordInfo& info, unsigned& number)
{
    // Indexed by bits 16-19 of the code: 0xDD031005 has 3 there, which gives 'D' and the number
    // 0x1005; 0xFE0C1001 has 12, which gives 'E' and 0x1001.
    static constexpr char kLetters[16] = {'T', 'T', 'T', 'D', 'T', 'T', 'I', 'T',
                                          'S', 'M', 'T', 'W', 'E', 'T', 'F', 'T'};
    number = 0;
    // Tested before the code is looked up, so a trace record shows 'T' and number 0 even when it
    // carries a code.
    if (level >= wxLOG_Trace)
        return 'T';
    wxUIntPtr code = 0;
    if (!info.GetNumValue(wxASCII_STR("Code"), &code))
        return 'X';
    number = static_cast<unsigned>(code & 0xFFFF);
    return kLetters[(code >> 16) & 0xF];
}

void ttLogger::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    std::string text = ttToUtf8(msg);
    // A record containing this text is dropped here, before any file is opened or the status sink
    // is called.
    if (text.find("AlphaBlend") != std::string::npos)
        return;
    // Applies only when the record is exactly this text; a longer record that contains it is left
    // alone.
    if (text == "ERROR:  integer out of range")
        text += "*****";

    const RecordScope scope;
    const bool nested = scope.nested();

    // The size is checked before writing, so a file may pass the limit by its last record and is
    // closed when the next one arrives. Nested records skip this, because the outer record may
    // still be using the open file.
    if (g_logFile && !nested && std::ftell(g_logFile) > kLogFileLimit) {
        writeText(g_logFile, "+++ Log file limit exceeded, closing.\n");
        std::fclose(g_logFile);
        // Clearing the pointer lets the same call open the next file further down, so the current
        // record becomes its first line.
        g_logFile = nullptr;
    }

    // Done after the comparisons above, which must see the raw text.
    escapeControls(text);

    unsigned number = 0;
    const char letter = RecordLetter(level, info, number);
    // One time stamp serves both the line and the name of a file opened for it, so the two cannot
    // differ by a second.
    const time_t stamp = now();
    std::string line = localTime(stamp, "%Y-%m-%d %H:%M:%S ") + shortName(m_name) + '-' + letter;
    // A code whose category has no letter of its own also gives 'T', so its number is replaced by
    // dashes even below trace level.
    if (letter == 'T') {
        line += "----- ";
    } else {
        char code[16];
        std::snprintf(code, sizeof code, "-%04X ", number);
        line += code;
    }
    line += text;

    // The file is opened by the first record that needs it, not by the constructor, so a directory
    // set before then takes effect. The logger that writes that record supplies the name and
    // directory, although all loggers share the file.
    if (!g_logFile && !nested)
        OpenLogFile(stamp);
    if (g_logFile) {
        writeText(g_logFile, line + "\n");
        // Flushing after each record hands the line to the operating system, so it is not lost in
        // the program's buffer if the process crashes.
        std::fflush(g_logFile);
    }

    // Lower levels are more severe in the toolkit, so this passes status messages and anything
    // graver. The sink gets the line even when no file could be opened.
    if (level <= wxLOG_Status && m_statusWindow && !nested)
        m_statusWindow->ShowLogStatus(fromUtf8Lenient(line));
}

void ttLogger::OpenLogFile(time_t stamp)
{
    namespace fs = std::filesystem;
    const std::string name = shortName(m_name);
    const std::string prefix = "TT-" + name + "-";
    const std::string suffix = ".log";
    std::string dirPrefix;
    if (!m_logDirectory.empty()) {
        const char sep = static_cast<char>(ttPathSeparator());
        dirPrefix = m_logDirectory;
        if (dirPrefix.back() != sep)
            dirPrefix += sep;
    }

    // A log folder that is not there yet is made first. When it cannot be, the record is
    // lost like any other that finds no file, and the next one tries again.
    wxString why;
    if (!m_logDirectory.empty() && !ttMakeFolder(ttFromUtf8(m_logDirectory), why))
        return;

    // The older files of this logger name, listed before the new one exists.
    std::vector<std::string> old;
    std::error_code ec;
    // Errors go into ec instead of being thrown. A folder that cannot be read ends the loop
    // quietly, and the pruning below works with the names found so far.
    for (fs::directory_iterator it(fs::u8path(m_logDirectory.empty() ? "." : m_logDirectory), ec),
         end;
         !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().u8string();
        std::error_code typeError;
        // The separate error code keeps an entry whose type cannot be read from ending the
        // listing; that entry is just skipped.
        if (file.empty() || file[0] == '.' || !it->is_regular_file(typeError))
            continue;
        // The length test comes first so that prefix and suffix cannot overlap and the subtraction
        // below cannot wrap around. For "TT-FE-" and ".log" a name needs at least 10 characters.
        if (file.size() >= prefix.size() + suffix.size() &&
            file.compare(0, prefix.size(), prefix) == 0 &&
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
            old.push_back(dirPrefix + file);
    }

    // Two files begun within one second get "_01", "_02", ... after the time
    // stamp; those names sort after the plain one, so sorting stays oldest
    // first and no earlier file is reopened.
    const std::string base = dirPrefix + prefix + localTime(stamp, "%y%m%d-%H%M%S");
    g_logFile = openNew(base + suffix);
    // Only a name that is already taken leads to another try. Any other failure, such as missing
    // write permission, ends the loop at once and leaves g_logFile null.
    for (int n = 1; !g_logFile && errno == EEXIST && n <= kSameSecondNamesMax; ++n) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "_%02d", n);
        g_logFile = openNew(base + tail + suffix);
    }

    // The names share their prefix and go on with year, month, day and time in fixed-width digits,
    // so alphabetical order is also order of age.
    std::sort(old.begin(), old.end());
    // The comparison avoids an unsigned wrap when there are few files. The new file is not in the
    // list: with 12 older files the first 2 are deleted and 10 stay beside it.
    const size_t excess = old.size() > kKeptLogFiles ? old.size() - kKeptLogFiles : 0;
    for (size_t i = 0; i < excess; ++i) {
        if (g_logFile)
            writeText(g_logFile, "+++ Deleted old log file: " + old[i] + "\n");
        std::error_code removeError;
        // remove returns false both on an error and when the file was already gone; only the first
        // sets removeError, hence the two texts. If this logger is the active target, the warning
        // comes back as a nested record and goes into the file just opened.
        if (!fs::remove(fs::u8path(old[i]), removeError))
            wxLogWarning("Cannot delete old log file %s: %s", ttFromUtf8(old[i]),
                         ttFromUtf8(removeError ? removeError.message() : "not found"));
    }
}

void ttLogger::LogNetMsg(unsigned level, const NetMsg& msg, int indent, bool separator)
{
    // Toolkit levels grow with verbosity, so a global level below this one means the message is
    // filtered out. Testing here saves walking all the fields for nothing.
    if (wxLog::GetLogLevel() < level)
        return;
    wxLog* target = wxLog::GetActiveTarget();
    if (!target)
        return;
    // A negative indent becomes 0, since logFields converts it to an unsigned length for the
    // padding.
    logFields(target, level, msg, std::clamp(indent, 0, kNetMsgIndentMax), 0);
    if (separator)
        emit(target, level, std::string(39, '-'));
}

void ttLogger::TEST_CloseLogFile()
{
    if (g_logFile)
        std::fclose(g_logFile);
    // With the pointer cleared, the next outer record opens a new file.
    g_logFile = nullptr;
}

void ttLogger::TEST_SetClock(time_t (*clock)())
{
    g_clock = clock;
}

namespace {
// Table of the reflected polynomial 0xEDB88320: entry i is the remainder of
// the byte i shifted through eight steps.
constexpr uint32_t kCrc32Table[256] = {
    0x00000000, 0x77073096, 0xEE0E612C, 0x990951BA, 0x076DC419, 0x706AF48F, 0xE963A535, 0x9E6495A3,
    0x0EDB8832, 0x79DCB8A4, 0xE0D5E91E, 0x97D2D988, 0x09B64C2B, 0x7EB17CBD, 0xE7B82D07, 0x90BF1D91,
    0x1DB71064, 0x6AB020F2, 0xF3B97148, 0x84BE41DE, 0x1ADAD47D, 0x6DDDE4EB, 0xF4D4B551, 0x83D385C7,
    0x136C9856, 0x646BA8C0, 0xFD62F97A, 0x8A65C9EC, 0x14015C4F, 0x63066CD9, 0xFA0F3D63, 0x8D080DF5,
    0x3B6E20C8, 0x4C69105E, 0xD56041E4, 0xA2677172, 0x3C03E4D1, 0x4B04D447, 0xD20D85FD, 0xA50AB56B,
    0x35B5A8FA, 0x42B2986C, 0xDBBBC9D6, 0xACBCF940, 0x32D86CE3, 0x45DF5C75, 0xDCD60DCF, 0xABD13D59,
    0x26D930AC, 0x51DE003A, 0xC8D75180, 0xBFD06116, 0x21B4F4B5, 0x56B3C423, 0xCFBA9599, 0xB8BDA50F,
    0x2802B89E, 0x5F058808, 0xC60CD9B2, 0xB10BE924, 0x2F6F7C87, 0x58684C11, 0xC1611DAB, 0xB6662D3D,
    0x76DC4190, 0x01DB7106, 0x98D220BC, 0xEFD5102A, 0x71B18589, 0x06B6B51F, 0x9FBFE4A5, 0xE8B8D433,
    0x7807C9A2, 0x0F00F934, 0x9609A88E, 0xE10E9818, 0x7F6A0DBB, 0x086D3D2D, 0x91646C97, 0xE6635C01,
    0x6B6B51F4, 0x1C6C6162, 0x856530D8, 0xF262004E, 0x6C0695ED, 0x1B01A57B, 0x8208F4C1, 0xF50FC457,
    0x65B0D9C6, 0x12B7E950, 0x8BBEB8EA, 0xFCB9887C, 0x62DD1DDF, 0x15DA2D49, 0x8CD37CF3, 0xFBD44C65,
    0x4DB26158, 0x3AB551CE, 0xA3BC0074, 0xD4BB30E2, 0x4ADFA541, 0x3DD895D7, 0xA4D1C46D, 0xD3D6F4FB,
    0x4369E96A, 0x346ED9FC, 0xAD678846, 0xDA60B8D0, 0x44042D73, 0x33031DE5, 0xAA0A4C5F, 0xDD0D7CC9,
    0x5005713C, 0x270241AA, 0xBE0B1010, 0xC90C2086, 0x5768B525, 0x206F85B3, 0xB966D409, 0xCE61E49F,
    0x5EDEF90E, 0x29D9C998, 0xB0D09822, 0xC7D7A8B4, 0x59B33D17, 0x2EB40D81, 0xB7BD5C3B, 0xC0BA6CAD,
    0xEDB88320, 0x9ABFB3B6, 0x03B6E20C, 0x74B1D29A, 0xEAD54739, 0x9DD277AF, 0x04DB2615, 0x73DC1683,
    0xE3630B12, 0x94643B84, 0x0D6D6A3E, 0x7A6A5AA8, 0xE40ECF0B, 0x9309FF9D, 0x0A00AE27, 0x7D079EB1,
    0xF00F9344, 0x8708A3D2, 0x1E01F268, 0x6906C2FE, 0xF762575D, 0x806567CB, 0x196C3671, 0x6E6B06E7,
    0xFED41B76, 0x89D32BE0, 0x10DA7A5A, 0x67DD4ACC, 0xF9B9DF6F, 0x8EBEEFF9, 0x17B7BE43, 0x60B08ED5,
    0xD6D6A3E8, 0xA1D1937E, 0x38D8C2C4, 0x4FDFF252, 0xD1BB67F1, 0xA6BC5767, 0x3FB506DD, 0x48B2364B,
    0xD80D2BDA, 0xAF0A1B4C, 0x36034AF6, 0x41047A60, 0xDF60EFC3, 0xA867DF55, 0x316E8EEF, 0x4669BE79,
    0xCB61B38C, 0xBC66831A, 0x256FD2A0, 0x5268E236, 0xCC0C7795, 0xBB0B4703, 0x220216B9, 0x5505262F,
    0xC5BA3BBE, 0xB2BD0B28, 0x2BB45A92, 0x5CB36A04, 0xC2D7FFA7, 0xB5D0CF31, 0x2CD99E8B, 0x5BDEAE1D,
    0x9B64C2B0, 0xEC63F226, 0x756AA39C, 0x026D930A, 0x9C0906A9, 0xEB0E363F, 0x72076785, 0x05005713,
    0x95BF4A82, 0xE2B87A14, 0x7BB12BAE, 0x0CB61B38, 0x92D28E9B, 0xE5D5BE0D, 0x7CDCEFB7, 0x0BDBDF21,
    0x86D3D2D4, 0xF1D4E242, 0x68DDB3F8, 0x1FDA836E, 0x81BE16CD, 0xF6B9265B, 0x6FB077E1, 0x18B74777,
    0x88085AE6, 0xFF0F6A70, 0x66063BCA, 0x11010B5C, 0x8F659EFF, 0xF862AE69, 0x616BFFD3, 0x166CCF45,
    0xA00AE278, 0xD70DD2EE, 0x4E048354, 0x3903B3C2, 0xA7672661, 0xD06016F7, 0x4969474D, 0x3E6E77DB,
    0xAED16A4A, 0xD9D65ADC, 0x40DF0B66, 0x37D83BF0, 0xA9BCAE53, 0xDEBB9EC5, 0x47B2CF7F, 0x30B5FFE9,
    0xBDBDF21C, 0xCABAC28A, 0x53B39330, 0x24B4A3A6, 0xBAD03605, 0xCDD70693, 0x54DE5729, 0x23D967BF,
    0xB3667A2E, 0xC4614AB8, 0x5D681B02, 0x2A6F2B94, 0xB40BBE37, 0xC30C8EA1, 0x5A05DF1B, 0x2D02EF8D,
};
}  // namespace

// Works a byte at a time: the low byte of the running value, combined with the data byte, picks
// the table entry that stands for eight bit steps. Complementing on entry undoes the complement of
// the previous call's result, which is what lets buffers be chained. For a single zero byte and
// crc 0 the index is 0xFF, the entry 0x2D02EF8D and the result 0xD202EF8D.
uint32_t ttCrc32(const void* data, size_t length, uint32_t crc)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t value = ~crc;
    for (size_t i = 0; i < length; ++i)
        value = (value >> 8) ^ kCrc32Table[(value ^ p[i]) & 0xFF];
    return ~value;
}
