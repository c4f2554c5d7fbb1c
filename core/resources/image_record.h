// The game-data image record that sprite frames and background images embed:
// int32 version 800, int32 width, int32 height and, when both are at least 1,
// a raw block whose first width x height x 4 bytes are the pixels (B, G, R, A,
// rows from the top).
#pragma once

class CStream;
class TBitmap32;

// False for a record of another version (only the version is consumed; the
// bitmap is left as it was). A record of the right version that ends early or
// whose pixel block is shorter than its size asks for raises EStreamError, so
// the resource reader stops; no pixel memory is allocated for it.
bool ReadImageRecord(CStream& s, TBitmap32& bitmap);
