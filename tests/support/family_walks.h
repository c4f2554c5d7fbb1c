// A game of objects in parent families, run in-process and changed by a
// stream of operations (instances made, destroyed, copied, changed into
// other objects, deactivated and activated by id and by object; parents set
// and cleared; objects added and deleted; depth order; room changes with
// persistent instances; saved and loaded games), with a check, after any
// operation, that every walk over an object's instances sees the object's
// family as it stands: `with (X)` visits what instance_find(X, k) lists, in
// the same order, and both hold exactly the active instances whose object
// is X or inherits from it; nearest and furthest pick among them.
//
// Shared by the property test and the fuzz target: each operation is read
// from three bytes, so a random generator and a fuzzer's input drive it
// alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

class CCode;
class CInstance;

class CFamilyWalks {
 public:
  CFamilyWalks();
  ~CFamilyWalks();
  CFamilyWalks(const CFamilyWalks&) = delete;
  CFamilyWalks& operator=(const CFamilyWalks&) = delete;

  // Loads and starts the game in its first room, forgetting the game saved
  // by an earlier start unless told to keep it; false (with the reason in
  // `problem`) when it could not.
  bool Start(std::string& problem, bool keep_saved_game = false);
  // Ends the game; Start may be called again.
  void Stop();

  // Carries out the operation the three bytes pick; says what it did.
  std::string Apply(uint8_t op, uint8_t a, uint8_t b);
  // Runs code in the game as the operations do (its room change, if any,
  // carried out after it); gives what the code returns when that is a text.
  std::string Run(const std::string& source);
  // Empty when every object's walks agree, else the first difference.
  std::string Check();

 private:
  std::string Execute(const CCode& code);
  void CarryOutRoomChange();
  int32_t PickObject(uint8_t a) const;
  int32_t PickActive(uint8_t a) const;
  int32_t PickDeactivated(uint8_t a) const;
  std::string CheckObject(int32_t object);
  std::string SavedGame() const { return (dir_ / "walks.sav").string(); }

  std::filesystem::path dir_;
  std::unique_ptr<CInstance> controller_;
  // The check's code per object, compiled once.
  std::map<int32_t, std::unique_ptr<CCode>> checks_;
  bool started_ = false;
};
