// The game data's resource block is read once, front to back, while the
// images it holds are decoded into memory of their own. The part already read
// is given back to the system as loading goes on, so the block and the
// decoded images are not held in full together.
#pragma once

class CStream;

// Marks s as read once for the duration of the game data's load.
void BeginReadOnceInput(CStream& s);
void EndReadOnceInput();
// Releases what has been read of s so far, when s is the marked stream.
void ReleaseReadPart(const CStream& s);
