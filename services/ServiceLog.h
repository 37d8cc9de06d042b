// The "Code" values of the stand-in's log lines: source 0x5E, then the
// category (6 info, 3 debug, 12 error) and the message number.
#pragma once

#include <cstdint>

// Gives each log line of the services a fixed number, which callers hand to TT_LOG together with a
// level and the text. In SV_LOG_LIST_FAILED, 0x5E0C1003, the source is 0x5E, the category 0x0C
// (12, error) and the message 0x1003. The level is a separate argument, so a call has to pass the
// one that matches the category. Message numbers repeat between categories (0x1001 is both an info
// and an error line), so a line is identified by the whole value.
constexpr uint32_t SV_LOG_STARTING = 0x5E061001;
constexpr uint32_t SV_LOG_CONNECTED = 0x5E061002;
constexpr uint32_t SV_LOG_SERVICE = 0x5E061003;
constexpr uint32_t SV_LOG_LIST = 0x5E061004;
constexpr uint32_t SV_LOG_READY = 0x5E061005;
constexpr uint32_t SV_LOG_SIGNAL = 0x5E061006;
constexpr uint32_t SV_LOG_STOPPED = 0x5E061007;
constexpr uint32_t SV_LOG_RECONNECTED = 0x5E061008;
constexpr uint32_t SV_LOG_LOBBY = 0x5E061010;
constexpr uint32_t SV_LOG_GAME = 0x5E061011;
constexpr uint32_t SV_LOG_REQUEST = 0x5E031010;
constexpr uint32_t SV_LOG_RECONNECT_FAILED = 0x5E031011;
constexpr uint32_t SV_LOG_LOBBY_REQUEST = 0x5E031012;
constexpr uint32_t SV_LOG_GAME_REQUEST = 0x5E031013;
constexpr uint32_t SV_LOG_CANNOT_CONNECT = 0x5E0C1001;
constexpr uint32_t SV_LOG_BROKER_EXCEPTION = 0x5E0C1002;
constexpr uint32_t SV_LOG_LIST_FAILED = 0x5E0C1003;
constexpr uint32_t SV_LOG_SERVICE_FAILED = 0x5E0C1004;
constexpr uint32_t SV_LOG_DROPPED = 0x5E0C1005;
constexpr uint32_t SV_LOG_HANDLER_FAILED = 0x5E0C1006;
constexpr uint32_t SV_LOG_BROKER_LOST = 0x5E0C1007;
constexpr uint32_t SV_LOG_REFUSED = 0x5E0C1008;
constexpr uint32_t SV_LOG_LOBBY_FAILED = 0x5E0C1009;
constexpr uint32_t SV_LOG_GAME_FAILED = 0x5E0C100A;
