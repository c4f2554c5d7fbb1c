// The back ends behind the instance, collision and motion built-ins: queries
// over the instances of the current live room, the motion operations built
// on them, the commands that create, change and destroy instances, and the
// requests that change the room or end the game.
//
// Targets (obj): -3 every active instance; 100000 and above the active
// instance with that id; other values the instances of that object and its
// descendants (nothing for an index outside the object table). Destroyed
// instances are skipped; the first instance in list order that passes wins.
#pragma once

#include <cstdint>
#include <string>

class CInstance;
class CRoom;

// The lowest instance id (kTargetAll and kTargetNoone: script/value.h).
constexpr int32_t kFirstInstanceId = 100000;

// The live room being played (the process-wide current room).
CRoom* CurrentLiveRoom();

// Large lists are searched through the room's broad phase; switching it off
// gives the plain walk (the two give the same answers).
void SetBroadPhaseEnabled(bool enabled);
bool BroadPhaseEnabled();

CInstance* FindCollisionAtPoint(CInstance* self, int32_t obj, bool precise, bool notme, double x, double y);
CInstance* FindCollisionInRectangle(CInstance* self, int32_t obj, bool precise, bool notme, double x1, double y1,
                                    double x2, double y2);
CInstance* FindCollisionInEllipse(CInstance* self, int32_t obj, bool precise, bool notme, double x1, double y1,
                                  double x2, double y2);
CInstance* FindCollisionOnLine(CInstance* self, int32_t obj, bool precise, bool notme, double x1, double y1,
                               double x2, double y2);
CInstance* FindInstanceAtPosition(int32_t obj, double x, double y);
bool IsPositionMeeting(int32_t obj, double x, double y);
int32_t CountInstances(int32_t obj);
CInstance* FindNearestInstance(double x, double y, int32_t obj);
CInstance* FindFurthestInstance(double x, double y, int32_t obj);
CInstance* FindInstanceAtPlace(CInstance* self, int32_t obj, double x, double y);
bool IsPlaceMeeting(CInstance* self, int32_t obj, double x, double y);
bool IsPlaceEmpty(CInstance* self, double x, double y);
bool IsPlaceFree(CInstance* self, double x, double y);

void SnapInstanceToGrid(CInstance* self, double hsnap, double vsnap);
// Moves self to a free place drawn at random in the room: whole positions,
// snapped down to multiples of hsnap / vsnap where those are positive, kept
// so the bounding box stays inside the room when self has a sprite or mask.
// A range that is empty or reversed proposes its lower end; after 100 places
// that are not free, self stays. Worked in double, so any position is fine.
void MoveInstanceToRandomPlace(CInstance* self, const CRoom& room, double hsnap, double vsnap);
void WrapInstanceAroundRoom(CInstance* self, bool horizontal, bool vertical);
void MoveInstanceTowardsPoint(CInstance* self, double x, double y, double speed);
void MoveInstanceToContact(CInstance* self, bool all, double direction, double maxdist);
void MoveInstanceOutside(CInstance* self, bool all, double direction, double maxdist);
void BounceInstance(CInstance* self, bool advanced, bool all);

CInstance* CreateInstance(int32_t object, double x, double y);
void DestroyInstance(CInstance* inst);
void ChangeInstanceObject(CInstance* inst, int32_t object, bool perform);
void DestroyInstancesAtPosition(double x, double y);
void ChangeInstancesAtPosition(int32_t object, bool perform, double x, double y);
void SetInstanceSprite(CInstance* inst, int32_t sprite);

void GotoRoom(int32_t room_index, int32_t transition);
void GotoPreviousRoom(int32_t transition);
void GotoNextRoom(int32_t transition);
void RestartRoom(int32_t transition);
void RequestGameEnd();
void RequestGameRestart();

// Writes the current back buffer as an opaque PNG when the name ends in
// ".png" (any case), else as a BMP file under exactly that name. An empty name
// is reported (not fatal); a failed write is not.
void SaveSnapshot(const std::string& file_name);
