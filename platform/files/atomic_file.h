// Replacing a file so that a kill, a power cut, a full disk or a file-size
// limit leaves either its old or its new contents whole, never a mix.
//
// The new contents go into a partial file beside the target (named as in
// run_leftovers.h, so a later run removes what a killed one left), are
// flushed to disk, and are renamed over the target; the folder is flushed
// after the rename so the new name itself survives a power cut. Any failure
// removes the partial file and leaves the target as it was. A target that is
// a device, pipe or socket (/dev/null, a FIFO) is written directly instead:
// renaming over it would replace the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path (a native path) with size bytes of data, flushed
// to disk before it takes the target's name.
bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t size);
// The same without the flushes, for scratch files (the run's temporary
// folder) that no later run reads: still never half-written after a kill.
bool WriteScratchFileAtomically(const std::string& path, const uint8_t* data, size_t size);

// A replacement written piece by piece: Begin makes the partial file, Write
// appends to it, Commit puts it in place of the target, Abort (or the
// destructor) drops it. After the first failed Write every further call
// fails and Commit drops the partial file, so the target keeps its old
// contents. An end that cuts the program short (writes_underway.h) puts in
// place what was written up to the last MarkWhole, or drops the partial
// file when there was none.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter() { Abort(); }

  // durable: flush the data and then the folder to disk (see above).
  bool Begin(const std::string& path, bool durable = true);
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const void* data, size_t size);
  // What was written so far is whole, and tail after it (bytes the caller
  // still holds); after a failed Write nothing is.
  void MarkWhole(std::string_view tail = {});
  bool Commit();
  void Abort();

 private:
  void ReleaseTracking();

  int fd_ = -1;
  bool failed_ = false;
  bool durable_ = true;
  bool in_place_ = false;  // the target is a device or pipe, written directly
  int64_t written_ = 0;
  int tracked_ = -1;  // its entry in writes_underway.h
  std::string target_;
  std::string partial_;
};

// Makes a write past the process's file-size limit fail (EFBIG) instead of
// killing the process with SIGXFSZ. Called once at start-up.
void IgnoreFileSizeSignal();

}  // namespace platform
