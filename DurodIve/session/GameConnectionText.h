// GameConnectionText: a broker connection string as the log may show it,
// without the credentials it may carry. Pure function, any thread.
#pragma once

#include <string>

// The connection string with the user part ("user:password@") of every
// address removed and every query option whose name holds "user" or
// "pass" (any letter case) dropped; everything else as it stands.
//   "failover:(tcp://bob:pw@host:61616)?jms.password=x&a=1"
//     -> "failover:(tcp://host:61616)?a=1"
std::string GameConnectionForLog(const std::string& connection);
