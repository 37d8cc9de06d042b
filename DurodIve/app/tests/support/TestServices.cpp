// TestServices: the stand-in services and a connection of a test's own.
#include "DurodIve/app/tests/support/TestServices.h"

#include <cstdlib>

#include <wx/filefn.h>

#include "DurodIve/app/tests/GuiTestSupport.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/ttText.h"

TestServices::TestServices(const std::string& name)
{
    const wxString folder = guitest::ScratchDir() + "/" + ttFromUtf8(name);
    if (wxMkdir(folder, 0700))
        dir = folder.utf8_string();
    database = dir + "/lobby.db";
}

TestServices::~TestServices()
{
    if (connection)
        connection->close();
}

bool TestServices::Start(const char* brokerFile, const std::vector<std::string>& extra)
{
    if (dir.empty())
        return false;
    // The stand-in logs in to the broker with its service account.
    setenv("TAVRINEL_SERVICES_PASSWORD_FILE", TestBrokerPasswordFileFrom(brokerFile).c_str(), 1);
    const std::string url = TestBrokerUrlFrom(brokerFile);
    std::vector<std::string> args = {"--broker",   url,      "--log-dir",         dir,
                                     "--database", database, "--hash-iterations", "1000"};
    args.insert(args.end(), extra.begin(), extra.end());
    standIn = std::make_unique<StandIn>(args, StandIn::End::Terminate);
    if (!standIn->WaitReady(20000))
        return false;
    cms::ConnectionFactory factory(url);
    connection = factory.createConnection();
    // A CMS connection delivers no messages until it is started.
    connection->start();
    return true;
}
