// The stand-in services of a test with several client programs: run in a
// folder of their own under the process's scratch folder, with their lobby
// database there, and the test's own connection to their broker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <cms/cms.h>

#include "services/tests/support/StandIn.h"

struct TestServices
{
    // Makes the folder name under the scratch folder (dir; empty when it
    // could not be made) and names the database in it.
    explicit TestServices(const std::string& name);
    // Closes the connection; the stand-in is then terminated.
    ~TestServices();
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    // Starts the stand-in on the broker whose URL and services' password
    // file the environment variable brokerFile names, logging into dir,
    // with a quick password hash and the arguments extra, and connects to
    // that broker; false when the stand-in did not start.
    bool Start(const char* brokerFile, const std::vector<std::string>& extra);

    std::string dir;
    std::string database;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<cms::Connection> connection;
};
