// The child's side of a test with several client programs: a GameClient
// serving its parent's commands.
#pragma once

// When this process is a child of such a test (ClientChannel::
// FromEnvironment), serves a GameClient's commands until the parent says
// "quit" and answers true; false at once otherwise.
bool ServeAsGameClient();
