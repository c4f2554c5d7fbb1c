// The multiplayer layer: one connection of the process (over the platform's
// session service), at most one session at a time with the own player, the
// lists of found sessions and of players, and the session-level message and
// shared-value operations over the queue and table of multiplayer/messages.h.
//
// States: the connection is 0 none, 1 IPX, 2 TCP/IP, 3 modem, 4 serial link;
// the session 0 none, 1 created here, 2 joined. A session needs a connection;
// ending the connection ends the session. "In a session" below means both
// states are not 0. The session list lives until the next search and the
// player list until the next refresh; neither is emptied when a session or
// the connection ends. The queue, the current message and the shared values
// live for the whole run. Received messages reach the queue and the table
// only at a poll, inside ReceiveMessageFrom..., GetMessageCount,
// ClearMessages and ReadData. Failures show only in the results.
#pragma once

#include <cstdint>
#include <string>

#include "multiplayer/messages.h"

// Connections; each answers false while a connection exists, and a failed
// attempt leaves the state 0. IPX and modem links are not available.
bool InitIpx();
// "host", "host:port" or ":port"; the port is the decimal number after the
// first ":" (its low 16 bits; 0 the default port); another port text fails.
bool InitTcpIp(const std::string& address);
bool InitModem(const std::string& modem, const std::string& phone);
bool InitSerial(int32_t port, int32_t baud_rate, int32_t stop_bits, int32_t parity, int32_t flow_control);
void EndConnection();
int32_t ConnectionState();

// Host migration for sessions created from now on.
void SetSessionMode(bool migrate_host);
// A session name over kMaxSessionNameBytes or a player name over
// kMaxPlayerNameBytes (net_session.h) makes a create or join fail at once.
bool CreateSession(const std::string& session_name, int32_t max_players, const std::string& player_name);
int32_t FindSessions();
std::string GetSessionName(int32_t index);
bool JoinSession(int32_t index, const std::string& player_name);
void EndSession();
// 0 also once the session has ended under this player (dropped, told
// goodbye, the host gone without handing it on): it is then left here.
int32_t SessionState();

// Refreshes the player list: entry 0 the own player, then the others; empty
// outside a session.
int32_t FindPlayers();
std::string GetPlayerName(int32_t index);
uint32_t GetPlayerId(int32_t index);

bool SendMessageToId(uint32_t player, int32_t id, const RValue& value, bool guaranteed);
bool SendMessageToName(const std::string& name, int32_t id, const RValue& value, bool guaranteed);
bool ReceiveMessageFromId(uint32_t player);
bool ReceiveMessageFromName(const std::string& name);
int32_t GetMessageCount(uint32_t player);
void ClearMessages(uint32_t player);
const TMess& CurrentMessage();
// The current message's sender by the refreshed player list, else
// "(unknown)".
std::string GetMessagePlayerName();

bool WriteData(int32_t index, const RValue& value);
RValue ReadData(int32_t index);
void SetDataMode(bool guaranteed);

// The machine's address for other players to reach it.
std::string GetIpAddress();

// Messages and shared values dropped for want of room since the start of
// the run (or the last reset): received ones, by this layer or its services,
// and at a host those its links had to hand on. The first drop of a run also
// writes one line on standard error, here and nowhere else.
size_t DroppedArrivals();

// Ends the connection and restores the start-up state (empty lists, queue
// and table, default modes).
void ResetMultiplayerState();
