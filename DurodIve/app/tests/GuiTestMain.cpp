// main() of the window test binaries: see GuiTestSupport.h.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "DurodIve/app/AppDurodIve.h"
#include "GuiTestSupport.h"
#include "ScreenCaptureX11.h"

wxIMPLEMENT_APP_NO_MAIN(AppDurodIve);

namespace {

wxString g_scratch;
std::function<int(wxDialog*)> g_answer;
int g_expectErrors = 0;
std::vector<std::string> g_appArgs;
std::vector<char*> g_appArgv;

void OnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion in " << func.utf8_str()
                                          << "(): " << cond.utf8_str() << " " << msg.utf8_str();
}

class FailOnLogError : public wxLog
{
  protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override
    {
        if (level <= wxLOG_Warning && g_expectErrors == 0)
            ADD_FAILURE() << "wx log: " << msg.utf8_str();
    }
};

class TestDialogHook : public wxModalDialogHook
{
  protected:
    int Enter(wxDialog* dialog) override
    {
        if (g_answer)
            return g_answer(dialog);
        ADD_FAILURE() << "unexpected modal dialog \"" << dialog->GetTitle().utf8_str() << "\"";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// GLib's log hook, looked up in the process: GLib comes with the toolkit,
// and the build has no GLib headers. The values are GLib's own.
using GLibLogFunc = void (*)(const char* domain, int level, const char* message, void* data);
using GLibSetDefaultHandler = GLibLogFunc (*)(GLibLogFunc handler, void* data);
constexpr int kGLibCritical = 1 << 3;
constexpr int kGLibWarning = 1 << 4;
GLibLogFunc g_glibPrinter = nullptr;

// A critical or a warning of GTK, GDK or GLib is a fault of the program (a
// call with a wrong argument, a widget given a size it cannot have): the
// case fails. The message is printed as before.
void OnGLibMessage(const char* domain, int level, const char* message, void* data)
{
    if (g_glibPrinter)
        g_glibPrinter(domain, level, message, data);
    if (level & (kGLibCritical | kGLibWarning))
        ADD_FAILURE() << (domain ? domain : "GLib")
                      << ((level & kGLibCritical) ? "-CRITICAL: " : "-WARNING: ") << message;
}

// GTK logs most of its criticals the structured way, which passes by the
// default handler: the writer sees those. Its field and the writer's values
// are GLib's own.
struct GLibLogField
{
    const char* key;
    const void* value;
    std::ptrdiff_t length;
};
using GLibWriterFunc = int (*)(int level, const GLibLogField* fields, size_t count, void* data);
using GLibSetWriterFunc = void (*)(GLibWriterFunc writer, void* data, void (*destroy)(void*));
GLibWriterFunc g_glibWriter = nullptr;

std::string GLibFieldText(const GLibLogField& field)
{
    if (!field.value)
        return std::string();
    const char* text = static_cast<const char*>(field.value);
    return field.length < 0 ? std::string(text) : std::string(text, size_t(field.length));
}

int OnGLibRecord(int level, const GLibLogField* fields, size_t count, void* data)
{
    const int written = g_glibWriter ? g_glibWriter(level, fields, count, data) : 0;
    if (level & (kGLibCritical | kGLibWarning)) {
        std::string domain = "GLib";
        std::string message;
        for (size_t i = 0; i < count; ++i) {
            const std::string key = fields[i].key ? fields[i].key : "";
            if (key == "GLIB_DOMAIN")
                domain = GLibFieldText(fields[i]);
            else if (key == "MESSAGE")
                message = GLibFieldText(fields[i]);
        }
        ADD_FAILURE() << domain << ((level & kGLibCritical) ? "-CRITICAL: " : "-WARNING: ")
                      << message;
    }
    return written;
}

// The writer sees every record (the default handler passes its messages on
// to it); a GLib without one has only the default handler to watch.
void FailOnGLibWarnings()
{
    auto setWriter =
        reinterpret_cast<GLibSetWriterFunc>(dlsym(RTLD_DEFAULT, "g_log_set_writer_func"));
    g_glibWriter = reinterpret_cast<GLibWriterFunc>(dlsym(RTLD_DEFAULT, "g_log_writer_default"));
    if (setWriter && g_glibWriter) {
        setWriter(OnGLibRecord, nullptr, nullptr);
        return;
    }
    auto set =
        reinterpret_cast<GLibSetDefaultHandler>(dlsym(RTLD_DEFAULT, "g_log_set_default_handler"));
    if (set)
        g_glibPrinter = set(OnGLibMessage, nullptr);
}

void UseTestDisplay()
{
    const char* file = std::getenv("TT_TEST_DISPLAY_FILE");
    if (!file)
        return;
    std::ifstream in(file);
    std::string display;
    if (in >> display && !display.empty())
        setenv("DISPLAY", display.c_str(), 1);
}

void MakeScratch()
{
    char pattern[] = "/tmp/tt-apptest-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    g_scratch = wxString::FromUTF8(dir);
    const std::string config = std::string(dir) + "/config";
    const std::string system = std::string(dir) + "/system";
    mkdir(config.c_str(), 0700);
    mkdir(system.c_str(), 0700);
    // GTK hides menu pictures unless its settings ask for them; these ask,
    // so that the pictures of the conditions menu are on the screen.
    const std::string gtk = config + "/gtk-3.0";
    mkdir(gtk.c_str(), 0700);
    std::ofstream(gtk + "/settings.ini") << "[Settings]\ngtk-menu-images=1\n";
    setenv("HOME", dir, 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", system.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    // No session bus here: GTK's settings live in memory, and dconf stays quiet.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    unsetenv("TAVRINEL_MQ");
    unsetenv("TAVRINEL_LOG");
    unsetenv("TAVRINEL_TURN_PASSWORD");
}

// Under a window manager the toolkit learns the size of its frames from the
// first decorated window it shows, and shows that one only once the manager
// has told it, after laying it out at 2x1 pixels. The program's first such
// window is the lobby; the cases' windows come after one, as the program's
// do, and show at once.
void LearnFrameExtents()
{
    if (!WindowManagerRuns())
        return;
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "frame extents", wxDefaultPosition, wxSize(200, 100));
    frame->Show();
    guitest::WaitUntil([frame] { return frame->GetSize() != frame->GetClientSize(); }, 2000);
    frame->Destroy();
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
}

}  // namespace

namespace guitest {

void PumpFor(int ms)
{
    wxStopWatch sw;
    do {
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    } while (sw.Time() < ms);
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    wxStopWatch sw;
    while (!pred()) {
        if (sw.Time() > timeoutMs)
            return pred();
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    return true;
}

const wxString& ScratchDir()
{
    return g_scratch;
}

wxString RuntimeDir()
{
    return TT_TEST_RUNTIME_DIR;
}

wxString ProgramPath()
{
    return RuntimeDir() + "/tavrinel";
}

ScopedDialogAnswer::ScopedDialogAnswer(std::function<int(wxDialog*)> answer)
{
    g_answer = std::move(answer);
}

ScopedDialogAnswer::~ScopedDialogAnswer()
{
    g_answer = nullptr;
}

ScopedExpectLogErrors::ScopedExpectLogErrors()
{
    ++g_expectErrors;
}

ScopedExpectLogErrors::~ScopedExpectLogErrors()
{
    --g_expectErrors;
}

wxImage CaptureScreen(const wxRect& rect)
{
    std::vector<unsigned char> rgb;
    if (!CaptureScreenRgb(rect.x, rect.y, rect.width, rect.height, rgb))
        return wxImage();
    wxImage image(rect.width, rect.height);
    std::copy(rgb.begin(), rgb.end(), image.GetData());
    return image;
}

wxImage Capture(wxWindow* window)
{
    // What the X server shows in the window's screen rectangle: with no window
    // manager that is the whole window, menu bar and status bar included.
    return CaptureScreen(window->GetScreenRect());
}

wxImage CaptureMenuCopy(wxWindow* window, const wxMenu& menu, const wxPoint& pos)
{
    wxMenu copy;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            copy.AppendSeparator();
        else
            copy.Append(item->GetId(), item->GetItemLabel())->Enable(item->IsEnabled());
    }
    wxImage shot;
    wxUIActionSimulator keys;
    wxTimer timer;
    int step = 0;
    // The pop-up runs its own event loop: the timer captures it once drawn,
    // then closes it.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (step++ == 0) {
            shot = Capture(window);
            timer.StartOnce(300);
        } else {
            keys.Char(WXK_ESCAPE);
        }
    });
    timer.StartOnce(600);
    window->PopupMenu(&copy, pos);
    timer.Stop();
    return shot;
}

void SaveScreenshot(wxWindow* window, const std::string& name)
{
    const char* dir = std::getenv("TT_SCREENSHOT_DIR");
    if (!dir)
        return;
    Capture(window).SaveFile(wxString::FromUTF8(dir) + "/" + wxString::FromUTF8(name) + ".png",
                             wxBITMAP_TYPE_PNG);
}

void SetAppArguments(const std::vector<std::string>& args)
{
    g_appArgs.assign(1, ProgramPath().utf8_string());
    g_appArgs.insert(g_appArgs.end(), args.begin(), args.end());
    g_appArgv.clear();
    for (std::string& a : g_appArgs)
        g_appArgv.push_back(&a[0]);
    g_appArgv.push_back(nullptr);
    wxTheApp->argc = static_cast<int>(g_appArgs.size());
    wxTheApp->argv.Init(wxTheApp->argc, g_appArgv.data());
}

int RunGuiTests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();  // discovery at build time needs no display

    UseTestDisplay();
    MakeScratch();
    FailOnGLibWarnings();
    if (chdir(TT_TEST_RUNTIME_DIR) != 0) {
        std::perror(TT_TEST_RUNTIME_DIR);
        return 2;
    }
    wxSetAssertHandler(OnWxAssert);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "cannot open the X display (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 2;
    }
    delete wxLog::SetActiveTarget(new FailOnLogError);
    wxInitAllImageHandlers();
    TestDialogHook hook;
    hook.Register();
    guitest::SetAppArguments({});
    LearnFrameExtents();

    const int rc = RUN_ALL_TESTS();

    for (wxWindow* w : wxTopLevelWindows)
        w->Destroy();
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
    hook.Unregister();
    wxTheApp->OnExit();
    wxFileName::Rmdir(g_scratch, wxPATH_RMDIR_RECURSIVE);
    wxEntryCleanup();
    return rc;
}

}  // namespace guitest

#ifndef TT_GUI_TEST_OWN_MAIN
int main(int argc, char** argv)
{
    return guitest::RunGuiTests(argc, argv);
}
#endif
