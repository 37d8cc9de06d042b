// A game link without a broker: it opens nothing and has no senders, and its
// lists are replicas the test fills (each made on first use, keyed as the
// game's list is); a list can be taken away to play a client whose lists
// are not running.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "DurodIve/session/GameNetworkLink.h"
#include "TtGameLib/NetList.h"

class ReplicaLink : public GameNetworkLink
{
  public:
    bool OpenGameNetwork(const std::string&, const std::string&, std::string& reason) override
    {
        reason = "no broker";
        return false;
    }
    bool StopGameNetwork() override { return true; }
    void CloseGameNetwork() override {}
    NetSenderEvt* GetGameSender(GameEndpoint) const override { return nullptr; }
    NetSender* GetGamePlainSender(GameEndpoint) const override { return nullptr; }
    NetListEventReceive* GetGameList(GameList list) const override { return m_lists[list].get(); }
    cms::Connection* GetGameConnection() const override { return nullptr; }
    bool IsGameNetworkOpen() const override { return false; }

    // The replica of the list, made when missing.
    NetList& List(GameList list)
    {
        if (!m_lists[list])
            m_lists[list] =
                std::make_unique<NetListEventReceive>(nullptr, GameLists()[list].keyField);
        return *m_lists[list];
    }
    // A row keyed by key (its key field is the caller's to add).
    void AddRow(GameList list, const std::string& key, const NetMsg& row)
    {
        NetList& replica = List(list);
        std::lock_guard<NetList> lock(replica);
        replica[key] = row;
    }
    void Remove(GameList list) { m_lists[list].reset(); }

  private:
    std::array<std::unique_ptr<NetListEventReceive>, GAME_LIST_COUNT> m_lists;
};
