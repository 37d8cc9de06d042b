// The program's entry: the toolkit creates the application object and runs it.
// The arguments are handed over as copies, so that a TURN password given on
// the command line no longer shows in the process list. A failed check of the
// toolkit or of our own code is logged, never shown in a modal dialog.
#include <string>
#include <vector>

#include <wx/app.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppStartup.h"

wxIMPLEMENT_APP_NO_MAIN(AppDurodIve);

int main(int argc, char** argv)
{
    std::vector<std::string> args = ScrubSecretArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& arg : args)
        pointers.push_back(&arg[0]);
    pointers.push_back(nullptr);
    int count = static_cast<int>(args.size());
    wxSetAssertHandler(&AppDurodIve::LogAssertFailure);
    return wxEntry(count, pointers.data());
}
