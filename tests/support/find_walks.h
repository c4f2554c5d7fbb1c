// Loops over instance_find(obj, k) with k moving on, run in the game of the
// family walks (family_walks.h) while it changes between the finds:
// instances made, destroyed (the one found, others ahead of and behind it),
// changed, copied, deactivated and activated; parents set and cleared;
// objects added and deleted; depth order; steps; rooms; saved and loaded
// games. Every answer of instance_find and instance_number is compared with
// the plain walk, which counts the live instances of the list from its
// start at every call.
//
// Shared by the property test and the fuzz target: each step is read from
// four bytes, so a random generator and a fuzzer's input drive it alike.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CFamilyWalks;

// The plain walk over the list instance_find reads (-3: every active
// instance; an object: its instances and its descendants'), in the current
// room: the id of the n-th live instance or -4, and their number.
int32_t PlainInstanceFind(int32_t target, int32_t n);
int32_t PlainInstanceNumber(int32_t target);

class CFindWalks {
 public:
  // Drives the game, which must be started.
  explicit CFindWalks(CFamilyWalks& game) : game_(game) {}

  // Gives the started game more instances to walk and starts the loops anew.
  void Begin();
  // Carries out the step the four bytes pick; empty, or the first answer that
  // differs from the plain walk's.
  std::string Step(uint8_t op, uint8_t a, uint8_t b, uint8_t c);
  // instance_find(target, k) and instance_number(target) as the game's code
  // sees them, against the plain walk: empty when they agree.
  std::string Compare(int32_t target, int32_t k);
  // What the steps did so far, one line each.
  const std::string& Done() const { return done_; }

 private:
  CFamilyWalks& game_;
  // Each target's loop keeps its k while another is walked.
  std::map<int32_t, int32_t> k_of_;
  int32_t target_ = 1;
  std::string done_;
};
