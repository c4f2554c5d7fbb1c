// A switch for fuzzing the readers of compressed blocks (CStream's
// ReadCompressedStream and WriteCompressedStream).
#pragma once

// While on, compressed blocks are read and written as raw blocks (int32
// length plus the bytes themselves). Only the section fuzz target and the
// writer of its seeds turn it on, so mutated bytes reach the records inside
// the blocks; the runner never does.
void SetCompressedBlocksPlain(bool plain);
