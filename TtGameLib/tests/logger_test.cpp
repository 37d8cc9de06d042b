/*
 * Checks how ttLogger turns log records into lines of a file and status echoes, how it names,
 * opens, prunes and rotates those files, and how it prints a NetMsg; two CRC functions are tested
 * at the end. The fixture gives each logger test an empty directory, a fixed clock and a logger
 * installed as the active wxLog target. Tests feed it through Record, the wx logging macros or
 * LogNetMsg, then compare what Written reads back. The open file is shared by all ttLogger
 * objects, so it must be closed before another logger or directory can take effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "TtGameLib/Crc16Arc.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace fs = std::filesystem;

namespace {

// 1 March 2026, 18:04:09 UTC; lines and names are stamped in local time.
time_t g_fakeNow = 1772388249;
// Time stands still during a test, so the stamps in lines and file names can be compared exactly.
// The logger gets this function in SetUp.
time_t fakeClock()
{
    return g_fakeNow;
}

// Formats the fixed time in the machine's own time zone, as the logger does. Under UTC,
// "%y%m%d-%H%M%S" gives "260301-180409". The result must fit the 64 characters, as strftime
// otherwise returns 0 and the text is empty.
std::string localStamp(const char* format)
{
    struct tm tm = {};
    wxLocaltime_r(&g_fakeNow, &tm);
    char buf[64];
    return std::string(buf, std::strftime(buf, sizeof buf, format, &tm));
}

// Keeps the lines echoed to the status window as UTF-8 so that they compare with plain literals.
class RecordingSink : public ttLogStatusSink
{
  public:
    void ShowLogStatus(const wxString& line) override { lines.push_back(ttToUtf8(line)); }
    std::vector<std::string> lines;
};

// A record without a code, which the logger prints as category X and number 0000.
wxLogRecordInfo recordInfo()
{
    return wxLogRecordInfo(__FILE__, __LINE__, __func__, "test");
}

wxLogRecordInfo recordInfo(uint32_t code)
{
    wxLogRecordInfo info = recordInfo();
    // The logger looks the code up under this key; with another spelling the record would count as
    // having none.
    info.StoreValue("Code", static_cast<wxUIntPtr>(code));
    return info;
}

// A fresh log directory, the logger as the active target and a fixed clock.
class LoggerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A file left open by an earlier logger would otherwise take this test's records, since an
        // open file does not follow a change of directory.
        ttLogger::TEST_CloseLogFile();
        ttLogger::TEST_SetClock(fakeClock);
        // The process id and the test name keep test processes running side by side out of each
        // other's files. A leftover of the same name is cleared before use.
        m_dir = fs::temp_directory_path() /
                ("ttlogger-" + std::to_string(wxGetProcessId()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_logger = std::make_unique<ttLogger>(0);
        m_logger->SetLogDirectory(dir());
        // The first two characters of this id's name, "FE", are what the expected lines and file
        // names below carry.
        m_logger->SetLoggerId(0xFE000000);
        m_previousTarget = wxLog::SetActiveTarget(m_logger.get());
        m_previousLevel = wxLog::GetLogLevel();
        // Lets records of all levels through the wx macros; tests of the filter lower it again and
        // TearDown restores the old value.
        wxLog::SetLogLevel(wxLOG_Max);
    }

    void TearDown() override
    {
        // wxLog holds only a plain pointer to the target, so the logger has to be taken out before
        // it is destroyed. The file is closed before its directory is removed, because some
        // systems refuse to delete an open file.
        wxLog::SetActiveTarget(m_previousTarget);
        wxLog::SetLogLevel(m_previousLevel);
        m_logger.reset();
        ttLogger::TEST_CloseLogFile();
        ttLogger::TEST_SetClock(nullptr);
        fs::remove_all(m_dir);
    }

    std::string dir() const { return m_dir.string(); }

    // Hands the record straight to m_logger, whatever the active target is. This overload attaches
    // no code.
    void Record(wxLogLevel level, const std::string& text)
    {
        m_logger->LogRecord(level, ttFromUtf8(text), recordInfo());
    }
    void Record(wxLogLevel level, uint32_t code, const std::string& text)
    {
        m_logger->LogRecord(level, ttFromUtf8(text), recordInfo(code));
    }

    // Names of the log files, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        // Looks at the top level only and skips folders, so logs written to a sub-directory do not
        // show up here.
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.is_regular_file())
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> Lines(const std::string& file) const
    {
        // Binary mode leaves a carriage return in the line, where a comparison would reveal it. A
        // file that does not exist gives no lines.
        std::ifstream in(m_dir / file, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string NewFileName() const { return "TT-FE-" + localStamp("%y%m%d-%H%M%S") + ".log"; }

    // The lines of the one file this test's records went to, each without
    // its time stamp.
    std::vector<std::string> Written() const
    {
        // An ASSERT macro cannot be used in a function that returns a value, so the check only
        // records a failure and the empty case returns before files.back() is reached.
        const auto files = Files();
        EXPECT_EQ(1u, files.size());
        std::vector<std::string> out;
        if (files.empty())
            return out;
        const std::string stamp = localStamp("%Y-%m-%d %H:%M:%S ");
        for (const auto& line : Lines(files.back())) {
            // rfind from position 0 can match only at the start, which makes this a test for the
            // stamp as a prefix.
            EXPECT_EQ(0u, line.rfind(stamp, 0)) << line;
            out.push_back(line.substr(stamp.size()));
        }
        return out;
    }

    fs::path m_dir;
    std::unique_ptr<ttLogger> m_logger;
    wxLog* m_previousTarget = nullptr;
    wxLogLevel m_previousLevel = 0;
};

// ------------------------------------------------------------ line format

TEST_F(LoggerTest, PrefixCarriesCategoryLetterAndNumber)
{
    struct Case
    {
        const char* what;
        wxLogLevel level;
        bool hasCode;
        uint32_t code;
        const char* prefix;
    };
    // The prefix is built from the code, not the level: bits 16 to 19 pick the letter and the low
    // 16 bits are the four hex digits. For 0xFE0B1000, B gives W and the number is 1000. The top
    // byte is not used, so 0xDD031005 still logs under FE. The two levels wxLOG_Trace and
    // wxLOG_Progress override the code, and trace lines show dashes for the number. Without a code
    // the letter is X.
    const Case cases[] = {
        {"trace ignores the code", wxLOG_Trace, true, 0xFE0C1000, "FE-T----- "},
        {"progress level is trace too", wxLOG_Progress, true, 0xFE0C1000, "FE-T----- "},
        {"error category", wxLOG_Error, true, 0xFE0C1000, "FE-E-1000 "},
        {"debug category", wxLOG_Message, true, 0xDD031005, "FE-D-1005 "},
        {"info", wxLOG_Info, true, 0x00060203, "FE-I-0203 "},
        {"status", wxLOG_Status, true, 0xFE080001, "FE-S-0001 "},
        {"message, upper-case hex", wxLOG_Message, true, 0xFE09ABCD, "FE-M-ABCD "},
        {"warning", wxLOG_Warning, true, 0xFE0B1000, "FE-W-1000 "},
        {"fatal", wxLOG_Error, true, 0xFE0E1000, "FE-F-1000 "},
        {"category 2 is trace", wxLOG_Error, true, 0xFE021000, "FE-T----- "},
        {"category 5 is trace", wxLOG_Error, true, 0xFE051000, "FE-T----- "},
        {"category 0 is trace", wxLOG_Error, true, 0x00001000, "FE-T----- "},
        {"bits 20-23 are not read", wxLOG_Error, true, 0xFEFC1000, "FE-E-1000 "},
        {"no code", wxLOG_Warning, false, 0, "FE-X-0000 "},
        {"no code at trace level", wxLOG_Trace, false, 0, "FE-T----- "},
    };
    for (const Case& c : cases) {
        if (c.hasCode)
            Record(c.level, c.code, c.what);
        else
            Record(c.level, c.what);
    }
    const auto lines = Written();
    // The loop indexes cases by line number, so a different count has to stop the test here.
    ASSERT_EQ(std::size(cases), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(std::string(cases[i].prefix) + cases[i].what, lines[i]);
    }
}

TEST_F(LoggerTest, TextIsEscapedAndMarked)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string written;
    };
    // Control characters are written as two-character escapes so that one record stays one line.
    // The overflow mark needs the whole text to match, not a part of it. The UTF-8 literals are
    // split before "e" because it would otherwise be read as another hex digit of the escape.
    const Case cases[] = {
        {"line feed and tab", "one\ntwo\tthree", "one\\ntwo\\tthree"},
        {"every control escape", "\a\b\f\n\r\t\v", "\\a\\b\\f\\n\\r\\t\\v"},
        {"integer overflow is marked", "ERROR:  integer out of range",
         "ERROR:  integer out of range*****"},
        {"only the exact text is marked", "got ERROR:  integer out of range",
         "got ERROR:  integer out of range"},
        {"UTF-8 stays UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC"},
    };
    for (const Case& c : cases)
        Record(wxLOG_Error, c.text);
    const auto lines = Written();
    ASSERT_EQ(std::size(cases), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ("FE-X-0000 " + cases[i].written, lines[i]);
    }
}

// The word is matched with its case and anywhere in the text. A matching record reaches neither
// the file nor the echo, so two of the three records arrive in both.
TEST_F(LoggerTest, AlphaBlendRecordsAreDropped)
{
    RecordingSink sink;
    m_logger->SetStatusWindow(&sink);
    Record(wxLOG_Error, "first");
    Record(wxLOG_Error, "failed: AlphaBlend\nagain");
    Record(wxLOG_Error, "alphablend is another word");
    EXPECT_EQ((std::vector<std::string>{"FE-X-0000 first", "FE-X-0000 alphablend is another word"}),
              Written());
    EXPECT_EQ(2u, sink.lines.size());
}

TEST_F(LoggerTest, LoggerNameGivesPrefixAndFileName)
{
    struct Case
    {
        uint32_t id;
        const char* name;
        const char* expectedName;
        const char* prefix;
    };
    // Without a name the id is written in hex: 7 gives "07", while 0xFE000000 gives all eight
    // digits. The prefix takes the first two characters, not bytes, so the name made of two
    // umlauts and an x keeps both umlauts, four bytes in all. A one-letter name is its own prefix.
    const Case cases[] = {
        {0, nullptr, "00", "00"},
        {0xFE000000, nullptr, "FE000000", "FE"},
        {0x7, nullptr, "07", "07"},
        {0, "Lobby", "Lobby", "Lo"},
        {0, "L", "L", "L"},
        {0, "\xC3\x84\xC3\x96x", "\xC3\x84\xC3\x96x", "\xC3\x84\xC3\x96"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedName);
        // Without this the new logger would go on writing to the file of the case before, under
        // the old prefix.
        ttLogger::TEST_CloseLogFile();
        ttLogger logger(c.id, c.name);
        logger.SetLogDirectory(dir());
        EXPECT_EQ(c.expectedName, logger.GetLoggerName());
        logger.LogRecord(wxLOG_Error, "x", recordInfo());
        const std::string file =
            std::string("TT-") + c.prefix + "-" + localStamp("%y%m%d-%H%M%S") + ".log";
        const auto lines = Lines(file);
        ASSERT_EQ(1u, lines.size()) << file;
        EXPECT_NE(std::string::npos, lines[0].find(std::string(" ") + c.prefix + "-X-0000 x"));
    }
    // Renaming keeps the directory.
    ttLogger::TEST_CloseLogFile();
    // Renames the fixture's own logger, which received its directory in SetUp and has to keep it.
    m_logger->SetLoggerId(1, "QQ");
    EXPECT_EQ(dir(), m_logger->GetLogDirectory());
    Record(wxLOG_Error, "y");
    EXPECT_EQ(1u, Lines("TT-QQ-" + localStamp("%y%m%d-%H%M%S") + ".log").size());
}

TEST_F(LoggerTest, CodeHelperStoresTheCode)
{
    // This and the next calls go through wxLog to the active target, unlike Record, so they also
    // cover the level filter and the passing of the code. wxLogError attaches no code and gets X.
    TT_LOG(wxLOG_Warning, 0xFE0B1234, "value %d of %s", 42, ttFromUtf8("\xC3\xA9t\xC3\xA9"));
    TT_LOG(wxLOG_Error, 0xDD0C0203, "plain");
    wxLogError("no code %d", 7);
    // A larger level number means less important: wxLOG_Debug is above wxLOG_Warning, so the next
    // record is dropped before it reaches the logger.
    wxLog::SetLogLevel(wxLOG_Warning);
    TT_LOG(wxLOG_Debug, 0xFE031000, "filtered out");
    EXPECT_EQ((std::vector<std::string>{"FE-W-1234 value 42 of \xC3\xA9t\xC3\xA9",
                                        "FE-E-0203 plain", "FE-X-0000 no code 7"}),
              Written());
}

// ------------------------------------------------------------ status echo

TEST_F(LoggerTest, StatusSinkGetsLevelFourAndBelow)
{
    RecordingSink sink;
    m_logger->SetStatusWindow(&sink);
    // wxLOG_Status is level 4 and still echoed, wxLOG_Info is 5 and is not. The echo is the
    // finished line, with stamp, prefix and escapes. The file takes all four records, whether
    // echoed or not.
    Record(wxLOG_Status, 0xFE081000, "status\tline");
    Record(wxLOG_Info, 0xFE061000, "info");
    Record(wxLOG_Error, "error");
    m_logger->SetStatusWindow(nullptr);
    Record(wxLOG_Error, "after");

    const std::string stamp = localStamp("%Y-%m-%d %H:%M:%S ");
    EXPECT_EQ(
        (std::vector<std::string>{stamp + "FE-S-1000 status\\tline", stamp + "FE-X-0000 error"}),
        sink.lines);
    EXPECT_EQ(4u, Written().size());
}

TEST_F(LoggerTest, RecordLoggedWhileWritingGoesToFileWithoutEcho)
{
    // A sink that logs itself must not make the logger recurse.
    class LoggingSink : public ttLogStatusSink
    {
      public:
        // The wxLogError call re-enters the logger while it is still handling the first record.
        // That inner record is written to the file but not echoed; an echo would call this method
        // again without end. Both outer texts have five letters, so Right(5) returns exactly the
        // text.
        void ShowLogStatus(const wxString& line) override
        {
            ++shown;
            wxLogError("sink saw %s", line.Right(5));
        }
        int shown = 0;
    } sink;
    m_logger->SetStatusWindow(&sink);
    Record(wxLOG_Error, "first");
    Record(wxLOG_Error, "again");
    EXPECT_EQ(2, sink.shown);
    EXPECT_EQ((std::vector<std::string>{"FE-X-0000 first", "FE-X-0000 sink saw first",
                                        "FE-X-0000 again", "FE-X-0000 sink saw again"}),
              Written());
}

// ------------------------------------------------------------ files

TEST_F(LoggerTest, FileIsCreatedInLogDirectoryOnFirstRecord)
{
    // Constructing the logger and setting its directory create nothing; the file appears with the
    // first record.
    EXPECT_TRUE(Files().empty());
    Record(wxLOG_Error, "a");
    Record(wxLOG_Error, "b");
    EXPECT_EQ(std::vector<std::string>{NewFileName()}, Files());
    EXPECT_EQ(2u, Written().size());
    // Changing the directory does not move an open file.
    const fs::path other = m_dir / "other";
    fs::create_directory(other);
    // Takes effect only when the next file is opened, so record c joins a and b in the old one.
    m_logger->SetLogDirectory(other.string());
    Record(wxLOG_Error, "c");
    EXPECT_EQ(3u, Written().size());
    EXPECT_TRUE(fs::is_empty(other));
}

TEST_F(LoggerTest, EmptyDirectoryMeansWorkingDirectory)
{
    // The working directory belongs to the whole process. It is put back before the checks, so
    // that later tests are unaffected and TearDown does not remove the current directory.
    const fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    m_logger->SetLogDirectory("");
    Record(wxLOG_Error, "here");
    fs::current_path(previous);
    EXPECT_EQ(std::vector<std::string>{NewFileName()}, Files());
}

TEST_F(LoggerTest, MissingLogFolderIsMadeOnFirstRecord)
{
    // Neither of the two folder levels exists, so the logger has to create the parents too.
    m_logger->SetLogDirectory((m_dir / "logs" / "tavrinel").string());
    Record(wxLOG_Error, "first");
    const auto lines = Lines("logs/tavrinel/" + NewFileName());
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("FE-X-0000 first"));
}

TEST_F(LoggerTest, UnopenableFileSkipsLineAndRetries)
{
    RecordingSink sink;
    m_logger->SetStatusWindow(&sink);
    // A file stands where the log folder should be made.
    const fs::path blocked = m_dir / "blocked";
    // The temporary stream closes at the end of the statement, leaving a plain file whose name no
    // folder can take.
    std::ofstream(blocked.string()) << "not a folder";
    m_logger->SetLogDirectory(blocked.string());
    Record(wxLOG_Error, "lost");
    EXPECT_EQ(1u, sink.lines.size()) << "the echo happens without a file";
    fs::remove(blocked);
    // The logger tries to open again with each record. The line that failed is not kept for later,
    // so the new file holds only this one.
    Record(wxLOG_Error, "kept");
    const auto lines = Lines("blocked/" + NewFileName());
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("FE-X-0000 kept"));
}

TEST_F(LoggerTest, OpeningDeletesOldestBeyondTen)
{
    // Twelve old logs, stamped 200101 to 200112. The files after them each miss one condition for
    // being an old log of this logger: another prefix, a leading dot, another extension, or being
    // a directory.
    for (int i = 0; i < 12; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "TT-FE-2001%02d-000000.log", i + 1);
        std::ofstream(m_dir / name) << "old " << i << "\n";
    }
    std::ofstream(m_dir / "TT-00-200101-000000.log") << "other logger\n";
    std::ofstream(m_dir / ".TT-FE-hidden.log") << "hidden\n";
    std::ofstream(m_dir / "TT-FE-200101-000000.txt") << "other extension\n";
    fs::create_directory(m_dir / "TT-FE-200001-000000.log");

    Record(wxLOG_Error, 0xFE0C1000, "first record");

    // The directory sorts first but is not a plain file: were it counted, it
    // would be the first to go.
    std::vector<std::string> expected = {".TT-FE-hidden.log", "TT-00-200101-000000.log",
                                         "TT-FE-200101-000000.txt", NewFileName()};
    // The ten newest old files stay beside the newly opened one, so 200101 and 200102 are deleted.
    for (int i = 3; i <= 12; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "TT-FE-2001%02d-000000.log", i);
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Files());
    EXPECT_TRUE(fs::is_directory(m_dir / "TT-FE-200001-000000.log"));

    const auto lines = Lines(NewFileName());
    // The deletion notes come before the record that caused the file to be opened, oldest first,
    // and carry neither stamp nor prefix.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("+++ Deleted old log file: " + dir() + "/TT-FE-200101-000000.log", lines[0]);
    EXPECT_EQ("+++ Deleted old log file: " + dir() + "/TT-FE-200102-000000.log", lines[1]);
    EXPECT_EQ(localStamp("%Y-%m-%d %H:%M:%S ") + "FE-E-1000 first record", lines[2]);
}

TEST_F(LoggerTest, RotatesPastOneMebibyteWithoutLosingLines)
{
    // Every record in one second: the later files take "_01", "_02" after the
    // stamp, sort after the first and never reopen an earlier file.
    const std::string filler(1000, 'x');
    int written = 0;
    // Runs until the third file appears, which means that two files have been closed for their
    // size.
    while (Files().size() < 3) {
        Record(wxLOG_Error, std::to_string(written) + " " + filler);
        ++written;
    }

    const std::string base = "TT-FE-" + localStamp("%y%m%d-%H%M%S");
    const auto files = Files();
    // Files sorts by character code, where "." comes before "_", so the first file also sorts
    // first.
    ASSERT_EQ((std::vector<std::string>{base + ".log", base + "_01.log", base + "_02.log"}), files);

    int next = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(files[f]);
        const auto lines = Lines(files[f]);
        ASSERT_FALSE(lines.empty());
        size_t records = lines.size();
        // Only the closed files end with the closing note; the last one is still open. The size
        // bound above allows for the record that crossed the limit plus that note, each under 1100
        // bytes.
        if (f + 1 < files.size()) {
            EXPECT_EQ("+++ Log file limit exceeded, closing.", lines.back());
            EXPECT_GT(fs::file_size(m_dir / files[f]), 0x100000u);
            // The line that crossed the limit is the last record before it.
            EXPECT_LT(fs::file_size(m_dir / files[f]), 0x100000u + 2 * 1100u);
            --records;
        }
        for (size_t i = 0; i < records; ++i) {
            // The count goes on from file to file, so a lost, doubled or misplaced record breaks
            // the match. The " x" after the number keeps 1 from matching 10.
            const std::string prefix = " FE-X-0000 " + std::to_string(next) + " x";
            ASSERT_NE(std::string::npos, lines[i].find(prefix)) << "line " << i;
            ++next;
        }
    }
    EXPECT_EQ(written, next);
}

// ------------------------------------------------------------ LogNetMsg

TEST_F(LoggerTest, LogNetMsgWritesOneLinePerField)
{
    // The nested message is printed two spaces deeper, below a line with its own name, and its
    // password is hidden there as well.
    NetMsg inner;
    inner.addI32("X", 1);
    inner.addString("PASSWORD", "inner secret");
    NetMsg msg;
    msg.addI8("I8", -5);
    msg.addU8("U8", 200);
    msg.addI16("I16", -300);
    msg.addU16("U16", 65535);
    msg.addI32("I32", -7);
    msg.addU32("U32", 4000000000u);
    msg.addI64("I64", std::numeric_limits<int64_t>::min());
    msg.addU64("U64", std::numeric_limits<uint64_t>::max());
    // Float and double are added through a raw pointer with an explicit type. They print
    // differently: a float with six decimals, a double in short form, so 0.1 stays "0.1".
    const float f = 1.5f;
    msg.addField(NetMsgField("F32", 0, NETMSG_F32, &f));
    const double d = 0.1;
    msg.addField(NetMsgField("F64", 0, NETMSG_F64, &d));
    msg.addDt("DT", NetMsgDt(0, 0));
    // In valid text the tab is escaped but the backslash stays single.
    msg.addString("S", "C:\\dir and\ttab");
    msg.addBool("B", true);
    const uint8_t blob[3] = {1, 2, 3};
    msg.addOpaque("BLOB", blob, 3);
    msg.addMsg("N", inner);
    // A field without a name is shown by its number, here "#3".
    msg.addU16(nullptr, 9, 3);
    const uint8_t unknown = 0;
    // An unknown type prints a placeholder, and the field added after it shows that the output
    // goes on.
    msg.addField(NetMsgField("U", 0, 0x77, &unknown));
    msg.addString("after", "end");

    ttLogger::LogNetMsg(wxLOG_Trace, msg, 0, false);
    const std::vector<std::string> expected = {
        "FE-T----- I8 = -5",
        "FE-T----- U8 = 200",
        "FE-T----- I16 = -300",
        "FE-T----- U16 = 65535",
        "FE-T----- I32 = -7",
        "FE-T----- U32 = 4000000000",
        "FE-T----- I64 = -9223372036854775808",
        "FE-T----- U64 = 18446744073709551615",
        "FE-T----- F32 = 1.500000",
        "FE-T----- F64 = 0.1",
        "FE-T----- DT = 1970-01-01 00:00:00.000000z",
        "FE-T----- S = C:\\dir and\\ttab",
        "FE-T----- B = true",
        "FE-T----- BLOB = Blob/3 bytes",
        "FE-T----- N:",
        "FE-T-----   X = 1",
        "FE-T-----   PASSWORD = ****",
        "FE-T----- #3 = 9",
        "FE-T----- U = <Unknown Type>",
        "FE-T----- after = end",
    };
    EXPECT_EQ(expected, Written());
}

TEST_F(LoggerTest, LogNetMsgIndentSeparatorAndLevel)
{
    NetMsg inner;
    inner.addBool("FLAG", false);
    NetMsg outer;
    outer.addMsg("INNER", inner);
    outer.addI32("CODE", 0);

    // The indent applies to the whole message, with nested fields two further in. The separator
    // follows once at the end, not after the inner message, and is not indented.
    ttLogger::LogNetMsg(wxLOG_Error, outer, 2, true);
    wxLog::SetLogLevel(wxLOG_Debug);
    ttLogger::LogNetMsg(wxLOG_Trace, outer, 0, true);  // below the global level: nothing
    // A negative indent counts as 0. With the last argument false no separator is written.
    ttLogger::LogNetMsg(wxLOG_Debug, inner, -4, false);

    EXPECT_EQ((std::vector<std::string>{
                  "FE-X-0000   INNER:",
                  "FE-X-0000     FLAG = false",
                  "FE-X-0000   CODE = 0",
                  "FE-X-0000 ---------------------------------------",
                  "FE-X-0000 FLAG = false",
              }),
              Written());
}

TEST_F(LoggerTest, LogNetMsgHidesSecrets)
{
    struct Case
    {
        const char* name;
        bool hidden;
    };
    // A name is hidden when it contains PASSWORD in any mix of case. PASSPHRASE and TOKEN do not
    // hide a name that merely begins with them: PASSPHRASE_HINT and TOKEN_ID stay readable, while
    // SESSION_TOKEN is hidden.
    const Case cases[] = {
        {"PASSWORD", true},         {"password", true},      {"NEW_PASSWORD", true},
        {"OldPassWord2", true},     {"PASSPHRASE", true},    {"passphrase", true},
        {"PASSPHRASE_HINT", false}, {"PASS", false},         {"USERNAME", false},
        {"SESSION_TOKEN", true},    {"session_token", true}, {"TOKEN_ID", false},
    };
    NetMsg msg;
    for (const Case& c : cases)
        msg.addString(c.name, "s3cret");
    // Hiding goes by the field's name, not its type. A nested message under such a name becomes
    // one masked line and its fields are not listed, hence three extra lines below and no USER.
    NetMsg nested;
    nested.addString("USER", "someone");
    msg.addMsg("PASSWORD_SET", nested);
    msg.addOpaque("PASSWORD_BLOB", "xy", 2);
    msg.addI32("PASSWORD_LENGTH", 6);

    ttLogger::LogNetMsg(wxLOG_Trace, msg, 0, false);
    const auto lines = Written();
    ASSERT_EQ(std::size(cases) + 3, lines.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(
            std::string("FE-T----- ") + cases[i].name + (cases[i].hidden ? " = ****" : " = s3cret"),
            lines[i]);
    }
    EXPECT_EQ("FE-T----- PASSWORD_SET = ****", lines[std::size(cases)]);
    EXPECT_EQ("FE-T----- PASSWORD_BLOB = ****", lines[std::size(cases) + 1]);
    EXPECT_EQ("FE-T----- PASSWORD_LENGTH = ****", lines[std::size(cases) + 2]);
}

TEST_F(LoggerTest, LogNetMsgBoundsLinesAndNesting)
{
    NetMsg msg;
    msg.addString("LONG", std::string(5000, 'a'));
    // These bytes are not valid UTF-8, so they are written as octal escapes: 0xFF becomes \377. In
    // such a text the backslash is doubled, which keeps it apart from the escapes.
    msg.addString("BAD", "a\\b\xFF\xFEok");
    // Byte 2047 of this line falls inside the first euro sign.
    msg.addString("MULTI", std::string(1910, 'b') + "\xE2\x82\xAC\xE2\x82\xAC");
    NetMsg deep;
    deep.addI32("LEAF", 1);
    // Wraps the message from the inside out until it is deeper than the limit by several levels,
    // so LEAF lies beyond what may be printed.
    for (int i = 0; i < NETMSG_MAX_DEPTH + 6; ++i) {
        NetMsg next;
        next.addMsg("LEVEL", deep);
        deep = std::move(next);
    }
    msg.addMsg("DEEP", deep);

    // The huge indent must be limited before it is used, both for the size of the line and for
    // adding to it at deeper levels.
    ttLogger::LogNetMsg(wxLOG_Trace, msg, std::numeric_limits<int>::max(), false);
    const auto lines = Written();
    ASSERT_GT(lines.size(), 4u);
    const std::string prefix = "FE-T----- ";
    // The indent is cut to two spaces per allowed level. The 1910 letters of MULTI fit a limit of
    // 64 levels: 128 spaces, 8 bytes of name and 1910 letters make 2046, leaving one byte for a
    // character of three. Another NETMSG_MAX_DEPTH needs another count.
    const std::string pad(2 * NETMSG_MAX_DEPTH, ' ');
    // The text after the prefix holds at most 2047 bytes; the 7 taken off are "LONG = ".
    EXPECT_EQ(prefix + pad + "LONG = " + std::string(2047 - pad.size() - 7, 'a'), lines[0]);
    EXPECT_EQ(prefix + pad + "BAD = a\\\\b\\377\\376ok", lines[1]);
    // Cut before a character that does not fit whole.
    EXPECT_EQ(prefix + pad + "MULTI = " + std::string(1910, 'b'), lines[2]);
    for (const auto& line : lines)
        EXPECT_LE(line.size() - prefix.size(), 2047u);
    // The last line is the marker that stands in for the levels left out.
    EXPECT_NE(std::string::npos, lines.back().find("<nested too deep>"));
    EXPECT_EQ(std::string::npos, lines.back().find("LEAF"));
}

TEST_F(LoggerTest, LogNetMsgNumbersIgnoreTheLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    NetMsg msg;
    const float f = 2.25f;
    msg.addField(NetMsgField("F", 0, NETMSG_F32, &f));
    const double d = 1234.5;
    msg.addField(NetMsgField("D", 0, NETMSG_F64, &d));
    ttLogger::LogNetMsg(wxLOG_Trace, msg, 0, false);
    // The old locale is back before the files are read, so only the logging itself ran with a
    // decimal comma.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ((std::vector<std::string>{"FE-T----- F = 2.250000", "FE-T----- D = 1234.5"}),
              Written());
}

// ------------------------------------------------------------ checksums

uint32_t crc32Bitwise(const uint8_t* p, size_t n, uint32_t crc)
{
    // Inverting on entry undoes the inversion on return, so the result for one buffer can be
    // passed in as the start for the next.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The reference for Crc16Arc: low bit first, starting at 0 and without a final inversion, so no
// bytes give 0. It takes no start value and cannot be chained.
uint16_t crc16Bitwise(const uint8_t* p, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

TEST(Checksum, CheckValues)
{
    struct Case
    {
        const char* text;
        uint32_t crc32;
        uint16_t crc16;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"123456789", 0xCBF43926, 0xBB3D},
        {"a", 0xE8B7BE43, 0xE8C1},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339, 0xFCDF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t n = std::strlen(c.text);
        EXPECT_EQ(c.crc32, ttCrc32(c.text, n, 0));
        EXPECT_EQ(c.crc16, Crc16Arc(c.text, n));
    }
    // A null pointer is allowed with length 0, and the start value comes back unchanged.
    EXPECT_EQ(0x12345678u, ttCrc32(nullptr, 0, 0x12345678u));
    EXPECT_EQ(0u, Crc16Arc(nullptr, 0));
}

TEST(Checksum, TablesMatchTheBitwiseDefinition)
{
    // Every byte value goes through every table entry at least once.
    for (int b = 0; b < 256; ++b) {
        const uint8_t byte = static_cast<uint8_t>(b);
        ASSERT_EQ(crc32Bitwise(&byte, 1, 0), ttCrc32(&byte, 1, 0)) << b;
        ASSERT_EQ(crc16Bitwise(&byte, 1), Crc16Arc(&byte, 1)) << b;
    }
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. The long
    // buffer checks the state carried from byte to byte, which single bytes cannot.
    std::mt19937 gen(12345);
    std::vector<uint8_t> data(4096);
    for (auto& v : data)
        v = static_cast<uint8_t>(gen());
    EXPECT_EQ(crc32Bitwise(data.data(), data.size(), 0), ttCrc32(data.data(), data.size(), 0));
    EXPECT_EQ(crc16Bitwise(data.data(), data.size()), Crc16Arc(data.data(), data.size()));
    // Chaining two buffers gives the CRC of both joined.
    EXPECT_EQ(ttCrc32(data.data(), data.size(), 0),
              ttCrc32(data.data() + 1000, data.size() - 1000, ttCrc32(data.data(), 1000, 0)));
}

}  // namespace
