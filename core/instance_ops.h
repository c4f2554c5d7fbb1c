// The operations of a live instance: making it from its object, the setters
// that keep its bounding box and its motion consistent, one step of friction,
// gravity and path motion, the collision tests every query rests on, copying
// and the saved form.
//
// Every change of position, sprite, mask, scale or angle goes through these
// setters, so the bounding box (and the room's broad phase, which listens to
// bounding box changes) always matches the instance.
#pragma once

#include <cstdint>
#include <memory>

class CInstance;
class CStream;

namespace Instance {

// A new instance of the object at (x, y): the object's sprite, mask, depth
// and flags, the defaults of every other field, its bounding box computed.
std::unique_ptr<CInstance> Create(int32_t id, double x, double y, int32_t object);
// Copies every field of the source, id, object and path origin included, and
// the variables as a deep copy.
void Assign(CInstance& to, const CInstance& from);

void SaveToStream(const CInstance& inst, CStream& s);
// False when the data ends early or holds a variable list that does not fit.
bool LoadFromStream(CInstance& inst, CStream& s);

void SetObjectIndex(CInstance& inst, int32_t object);
void SetSpriteIndex(CInstance& inst, int32_t sprite);
void SetMaskIndex(CInstance& inst, int32_t sprite);
void SetXScale(CInstance& inst, double value);
void SetYScale(CInstance& inst, double value);
void SetImageAngle(CInstance& inst, double value);
// xprevious and yprevious are left alone.
void SetPosition(CInstance& inst, double x, double y);

// Motion: direction and speed are kept consistent with hspeed and vspeed;
// each setter acts only when the value differs from the stored one.
void SetDirection(CInstance& inst, double value);
void SetSpeed(CInstance& inst, double value);
void SetHspeed(CInstance& inst, double value);
void SetVspeed(CInstance& inst, double value);
void AddMotion(CInstance& inst, double direction, double speed);
void ComputeDirectionAndSpeed(CInstance& inst);
void ComputeHspeedVspeed(CInstance& inst);
// Within 0.0001 of an integer: that integer (halves to even).
double Snap(long double value);

int32_t GetAlarm(const CInstance& inst, int32_t index);
void SetAlarm(CInstance& inst, int32_t index, int32_t steps);
int32_t GetImageNumber(const CInstance& inst);

void SetPathPosition(CInstance& inst, double value);
void SetPathPositionPrevious(CInstance& inst, double value);
void SetPathSpeed(CInstance& inst, double value);

void ApplyFrictionAndGravity(CInstance& inst);
void StartPath(CInstance& inst, int32_t path, bool relative, double speed, double scale, double orientation,
               int32_t end_action);
// One step along the path; true when an end was reached.
bool StepPath(CInstance& inst);

void UpdateBoundingBox(CInstance& inst);
// The sprite whose masks and box the instance collides with: the mask sprite
// when set, else its own sprite.
int32_t CollisionSprite(const CInstance& inst);

// The tests take a box as the half-open area left <= x < right + 1,
// top <= y < bottom + 1. Destroyed instances never collide.
bool CollidesWithPoint(const CInstance& inst, bool precise, double x, double y);
bool CollidesWithRectangle(const CInstance& inst, bool precise, double x1, double y1, double x2, double y2);
bool CollidesWithEllipse(const CInstance& inst, bool precise, double x1, double y1, double x2, double y2);
bool CollidesWithLine(const CInstance& inst, bool precise, double x1, double y1, double x2, double y2);
bool CollidesWithInstance(const CInstance& inst, const CInstance& other, bool precise);

// Told of every recomputed bounding box (the current room's broad phase).
using TBoundingBoxObserver = void (*)(CInstance& inst);
void SetBoundingBoxObserver(TBoundingBoxObserver observer);

}  // namespace Instance
