// Support of the window tests: one X display per ctest run (the file named by
// TT_TEST_DISPLAY_FILE), an isolated home and settings folder per process
// (whose GTK settings show menu pictures), the application object initialised
// once per process (not its OnInit), toolkit assertions and error logs as
// test failures, and a modal dialog hook that answers dialogs for a test or
// fails and cancels unexpected ones. GUI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

class wxDialog;
class wxImage;
class wxMenu;
class wxPoint;
class wxRect;
class wxWindow;

namespace guitest {

// Runs the event loop's pending work for ms milliseconds.
void PumpFor(int ms);
// Runs pending work until pred holds or timeoutMs passed; the last pred.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs);

// The process's own scratch folder (also HOME and the settings folder).
const wxString& ScratchDir();
// The folder that holds the program, its image archive and fonts; the tests
// run there.
wxString RuntimeDir();
// The program's executable.
wxString ProgramPath();

// While alive, modal dialogs and message boxes are answered by answer (its
// result is what ShowModal returns). Without one, a dialog fails the test and
// is cancelled.
class ScopedDialogAnswer
{
  public:
    explicit ScopedDialogAnswer(std::function<int(wxDialog*)> answer);
    ~ScopedDialogAnswer();
};

// While alive, error and warning records are expected and do not fail.
class ScopedExpectLogErrors
{
  public:
    ScopedExpectLogErrors();
    ~ScopedExpectLogErrors();
};

// What the screen shows in the rectangle of screen coordinates; an invalid
// image when it cannot be read.
wxImage CaptureScreen(const wxRect& rect);
// The whole window's current pixels as an image (it must be shown and uncovered).
wxImage Capture(wxWindow* window);
// A copy of menu's items (separators, labels, enabled states) popped up
// over window at pos (client coordinates) and the window's pixels captured
// while it is open; the pop-up is closed with a synthesised Escape key, so
// only cases that may send input use it. An invalid image when the capture
// failed.
wxImage CaptureMenuCopy(wxWindow* window, const wxMenu& menu, const wxPoint& pos);
// Saves the window's pixels as NAME.png into $TT_SCREENSHOT_DIR when that is set.
void SaveScreenshot(wxWindow* window, const std::string& name);

// Gives the application object these arguments (argv[0] is added) before a
// test calls its OnInit.
void SetAppArguments(const std::vector<std::string>& args);

// The window tests' main: the display, the scratch folder, the toolkit and
// the hooks above around the chosen test cases. A program with a main of its
// own (compiled with TT_GUI_TEST_OWN_MAIN) calls it to run its cases, e.g.
// as a test's child process. Returns the exit status.
int RunGuiTests(int argc, char** argv);

}  // namespace guitest
