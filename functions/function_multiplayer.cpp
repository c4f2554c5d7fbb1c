// The multiplayer family of built-in functions: connections, sessions,
// players, messages and shared values. No handler reports an error; every
// failure shows only in its result. Player ids come back as the signed
// reading of their 32 bits, so handing one back as an argument gives the
// same player.
#include "functions/function_families.h"
#include "functions/function_frame.h"
#include "multiplayer/session.h"
#include "script/function_registry.h"

namespace {

// HANDLER names the argument array; NO_ARGS leaves it unnamed for the calls that take no
// arguments.
#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* args, RValue& result)
#define NO_ARGS(name) bool name(CInstance*, CInstance*, int, RValue*, RValue& result)

// The argument is rounded to an int and reinterpreted as unsigned, so -1 becomes 4294967295;
// PlayerIdResult reverses this, turning 4294967295 back into -1, which lets ids make the round
// trip.
uint32_t ArgPlayerId(const RValue* args, int i) { return uint32_t(ArgInt(args, i)); }
double PlayerIdResult(uint32_t id) { return double(int32_t(id)); }
// The two mode switches are on from 1 up, after rounding.
bool ArgSwitch(const RValue* args, int i) { return ArgInt(args, i) >= 1; }

NO_ARGS(F_mplay_init_ipx) {
  SetResultBool(result, InitIpx());
  return true;
}

HANDLER(F_mplay_init_tcpip) {
  SetResultBool(result, InitTcpIp(ArgString(args, 0)));
  return true;
}

HANDLER(F_mplay_init_modem) {
  SetResultBool(result, InitModem(ArgString(args, 0), ArgString(args, 1)));
  return true;
}

HANDLER(F_mplay_init_serial) {
  SetResultBool(result,
                InitSerial(ArgInt(args, 0), ArgInt(args, 1), ArgInt(args, 2), ArgInt(args, 3), ArgInt(args, 4)));
  return true;
}

NO_ARGS(F_mplay_connect_status) {
  SetResultReal(result, ConnectionState());
  return true;
}

NO_ARGS(F_mplay_end) {
  (void)result;
  EndConnection();
  return true;
}

HANDLER(F_mplay_session_mode) {
  (void)result;
  SetSessionMode(ArgSwitch(args, 0));
  return true;
}

HANDLER(F_mplay_session_create) {
  SetResultBool(result, CreateSession(ArgString(args, 0), ArgInt(args, 1), ArgString(args, 2)));
  return true;
}

NO_ARGS(F_mplay_session_find) {
  SetResultReal(result, FindSessions());
  return true;
}

HANDLER(F_mplay_session_name) {
  // The argument is an index into the sessions found, not an id, so it takes ArgInt rather than
  // ArgPlayerId.
  SetResultString(result, GetSessionName(ArgInt(args, 0)));
  return true;
}

HANDLER(F_mplay_session_join) {
  SetResultBool(result, JoinSession(ArgInt(args, 0), ArgString(args, 1)));
  return true;
}

NO_ARGS(F_mplay_session_status) {
  SetResultReal(result, SessionState());
  return true;
}

NO_ARGS(F_mplay_session_end) {
  (void)result;
  EndSession();
  return true;
}

NO_ARGS(F_mplay_player_find) {
  SetResultReal(result, FindPlayers());
  return true;
}

HANDLER(F_mplay_player_name) {
  SetResultString(result, GetPlayerName(ArgInt(args, 0)));
  return true;
}

HANDLER(F_mplay_player_id) {
  // The index picks a found player, and the id comes back signed.
  SetResultReal(result, PlayerIdResult(GetPlayerId(ArgInt(args, 0))));
  return true;
}

HANDLER(F_mplay_data_write) {
  // The value is passed whole, so a real or a string can be written.
  SetResultBool(result, WriteData(ArgInt(args, 0), args[1]));
  return true;
}

HANDLER(F_mplay_data_read) {
  // The result is replaced by the whole value ReadData returns, of whatever kind.
  result = ReadData(ArgInt(args, 0));
  return true;
}

HANDLER(F_mplay_data_mode) {
  (void)result;
  SetDataMode(ArgSwitch(args, 0));
  return true;
}

// A player argument is a name when it is a string, else an id (0 = all).
bool SendTo(const RValue* args, bool guaranteed) {
  // The message value in args[2] is passed whole, and guaranteed is the only difference between
  // the two send calls.
  if (args[0].IsString()) return SendMessageToName(args[0].Str(), ArgInt(args, 1), args[2], guaranteed);
  return SendMessageToId(ArgPlayerId(args, 0), ArgInt(args, 1), args[2], guaranteed);
}

HANDLER(F_mplay_message_send) {
  SetResultBool(result, SendTo(args, false));
  return true;
}

HANDLER(F_mplay_message_send_guaranteed) {
  SetResultBool(result, SendTo(args, true));
  return true;
}

HANDLER(F_mplay_message_receive) {
  // Receiving picks a source the same way as sending: by name for a string, otherwise by id.
  SetResultBool(result, args[0].IsString() ? ReceiveMessageFromName(args[0].Str())
                                           : ReceiveMessageFromId(ArgPlayerId(args, 0)));
  return true;
}

NO_ARGS(F_mplay_message_id) {
  // The id, value and player calls all read the one record CurrentMessage() returns, so together
  // they describe the same message.
  SetResultReal(result, CurrentMessage().id);
  return true;
}

NO_ARGS(F_mplay_message_value) {
  result = CurrentMessage().value;
  return true;
}

NO_ARGS(F_mplay_message_player) {
  SetResultReal(result, PlayerIdResult(CurrentMessage().player));
  return true;
}

NO_ARGS(F_mplay_message_name) {
  SetResultString(result, GetMessagePlayerName());
  return true;
}

HANDLER(F_mplay_message_count) {
  // Counting and clearing take only an id; unlike send and receive, a string argument is not
  // treated as a name.
  SetResultReal(result, GetMessageCount(ArgPlayerId(args, 0)));
  return true;
}

HANDLER(F_mplay_message_clear) {
  (void)result;
  ClearMessages(ArgPlayerId(args, 0));
  return true;
}

NO_ARGS(F_mplay_ipaddress) {
  SetResultString(result, GetIpAddress());
  return true;
}

#undef HANDLER
#undef NO_ARGS

// Each row's count must cover every index its handler reads; message_send reads args[0] to args[2]
// and so declares 3.
constexpr RFunctionRow kRows[] = {
    {"mplay_init_ipx", F_mplay_init_ipx, 0, ""},
    {"mplay_init_tcpip", F_mplay_init_tcpip, 1, "address"},
    {"mplay_init_modem", F_mplay_init_modem, 2, "initstr, phonenr"},
    {"mplay_init_serial", F_mplay_init_serial, 5, "port, baud, stopbits, parity, flow"},
    {"mplay_connect_status", F_mplay_connect_status, 0, ""},
    {"mplay_end", F_mplay_end, 0, ""},
    {"mplay_session_mode", F_mplay_session_mode, 1, "move"},
    {"mplay_session_create", F_mplay_session_create, 3, "sesname, playnumb, playername"},
    {"mplay_session_find", F_mplay_session_find, 0, ""},
    {"mplay_session_name", F_mplay_session_name, 1, "numb"},
    {"mplay_session_join", F_mplay_session_join, 2, "numb, playername"},
    {"mplay_session_status", F_mplay_session_status, 0, ""},
    {"mplay_session_end", F_mplay_session_end, 0, ""},
    {"mplay_player_find", F_mplay_player_find, 0, ""},
    {"mplay_player_name", F_mplay_player_name, 1, "numb"},
    {"mplay_player_id", F_mplay_player_id, 1, "numb"},
    {"mplay_data_write", F_mplay_data_write, 2, "index, value"},
    {"mplay_data_read", F_mplay_data_read, 1, "index"},
    {"mplay_data_mode", F_mplay_data_mode, 1, "guaranteed"},
    {"mplay_message_send", F_mplay_message_send, 3, "player, id, value"},
    {"mplay_message_send_guaranteed", F_mplay_message_send_guaranteed, 3, "player, id, value"},
    {"mplay_message_receive", F_mplay_message_receive, 1, "player"},
    {"mplay_message_id", F_mplay_message_id, 0, ""},
    {"mplay_message_value", F_mplay_message_value, 0, ""},
    {"mplay_message_player", F_mplay_message_player, 0, ""},
    {"mplay_message_name", F_mplay_message_name, 0, ""},
    {"mplay_message_count", F_mplay_message_count, 1, "player"},
    {"mplay_message_clear", F_mplay_message_clear, 1, "player"},
    {"mplay_ipaddress", F_mplay_ipaddress, 0, ""},
};

}  // namespace

void RegisterMultiplayerFunctions() { RegisterFunctions(kRows); }
