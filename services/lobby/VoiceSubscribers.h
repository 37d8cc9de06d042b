// VoiceSubscribers: the voice registrar's accounts, one per player, in the
// SQLite file from which the registrar reads its digest credentials (the
// "subscriber" table in the layout the registrar's database modules expect,
// with its "version" row). Each log-on draws a fresh random password for the
// player, so that every player holds a credential of their own, valid from
// the log-on until the next one.
//
//   VoiceSubscribers voice("/var/lib/tavrinel/voice.db");  // throws SqliteError
//   reply.addString("VOICE_PASSWORD", voice.Provision(playerId));
//
// Any thread (own lock).
#pragma once

#include <memory>
#include <string>

#include "cms/ThreadAnnotations.h"

class SqliteDb;

class VoiceSubscribers
{
  public:
    // Opens (creating when missing, mode 0600) the file and its tables.
    explicit VoiceSubscribers(const std::string& path);
    ~VoiceSubscribers();

    // A new password of 32 hexadecimal digits for the player's account,
    // stored before it is returned; the old one stops working.
    std::string Provision(const std::string& playerId);

  private:
    cms::Mutex m_lock;
    std::unique_ptr<SqliteDb> m_db GUARDED_BY(m_lock);
};
