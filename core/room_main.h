// The room table and the room order.
#pragma once

#include "core/support_stream.h"

bool LoadRooms(CStream& s);
bool LoadRoomOrder(CStream& s);
