// What the live benchmarks ask of their client programs (children of the
// benchmark, see DurodIve/app/tests/support/ClientProcess.h), and the median
// they report beside the mean.
#pragma once

#include <string>
#include <vector>

class ClientProcess;

// A child's side: serves the benchmark's commands until told to quit (see
// ServeGameClient), logging at the level the program starts with when no log
// option is given, so that a child formats only the lines a player's client
// would; false when this process is not a child.
bool ServeBenchClient();

// The child's answer to command within 20 s, in lines; false, with error
// saying the command and the reason, when it gave none.
bool Ask(ClientProcess& client, const std::string& command, std::vector<std::string>& lines,
         std::string& error);
bool Ask(ClientProcess& client, const std::string& command, std::string& error);

// The middle value (the mean of the two middle ones for an even count); 0
// for none.
double Median(std::vector<double> values);
