// Writes events and their actions as the object and time-line records hold them.
#pragma once

class CEvent;
class CStream;

void WriteEventRecord(CStream& s, const CEvent& event);
