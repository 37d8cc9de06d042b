// main() of the ruleset tests that need a display: the toolkit is started
// once on the display of the test run (the xdisplay fixture names it), with
// a clean GTK configuration that shows menu pictures, assertions turned into
// test failures and log records sent to standard error instead of message
// boxes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/window.h>

namespace {

class TestApp : public wxApp
{
  public:
    bool OnInit() override { return true; }
};

void OnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion in " << func.utf8_str()
                                          << "(): " << cond.utf8_str() << " " << msg.utf8_str();
}

// The display named by the fixture's file, when the run has one.
void UseFixtureDisplay()
{
    const char* file = std::getenv("TT_TEST_DISPLAY_FILE");
    if (!file)
        return;
    FILE* f = std::fopen(file, "r");
    if (!f)
        return;
    char name[64] = {0};
    if (std::fgets(name, sizeof name, f)) {
        std::string display(name);
        while (!display.empty() && (display.back() == '\n' || display.back() == ' '))
            display.pop_back();
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
    }
    std::fclose(f);
}

// GTK hides menu pictures unless its settings ask for them; a private
// configuration folder also keeps the user's own settings out of the tests.
void UseCleanGtkSettings()
{
    char pattern[] = "/tmp/tt-rules-gtk-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        return;
    const std::string gtk = std::string(dir) + "/gtk-3.0";
    wxFileName::Mkdir(gtk, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxFFile ini(gtk + "/settings.ini", "w");
    ini.Write("[Settings]\ngtk-menu-images=1\n");
    setenv("XDG_CONFIG_HOME", dir, 1);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    UseFixtureDisplay();
    UseCleanGtkSettings();
    wxSetAssertHandler(OnWxAssert);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit: no display?\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 3;
    }
    wxInitAllImageHandlers();
    const int rc = RUN_ALL_TESTS();
    for (wxWindow* w : wxTopLevelWindows)
        w->Destroy();
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
