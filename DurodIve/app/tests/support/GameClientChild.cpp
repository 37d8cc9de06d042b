// ServeAsGameClient: a child process serving a game client's commands.
#include "DurodIve/app/tests/support/GameClientChild.h"

#include <optional>

#include "DurodIve/app/tests/support/ClientProcess.h"
#include "DurodIve/app/tests/support/GameClient.h"

bool ServeAsGameClient()
{
    std::optional<ClientChannel> channel = ClientChannel::FromEnvironment();
    if (!channel)
        return false;
    GameClient client;
    channel->Serve(client.Commands());
    return true;
}
