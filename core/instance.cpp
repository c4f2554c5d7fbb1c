/*
 * Gives CInstance its constructor and its named methods. Each method forwards to the matching
 * function of namespace Instance, passing the instance itself as the first argument, so the rules
 * that keep derived values consistent live in one place. The constructor sets the start and
 * previous positions to the given position.
 */
#include "core/instance.h"

#include "core/instance_ops.h"

// Sets only the record fields; taking the object's sprite, mask, depth and flags is left to
// Instance::Create, which calls SetObjectIndex after construction.
CInstance::CInstance(int32_t id_, double x_, double y_, int32_t object_index_)
    : CScriptInstance(id_), x(x_), y(y_), xstart(x_), ystart(y_), xprevious(x_), yprevious(y_),
      object_index(object_index_) {}

// Copies every field and the variables from other, then notifies the bounding-box observer, if one
// is set.
void CInstance::Assign(const CInstance& other) { Instance::Assign(*this, other); }
void CInstance::SetObjectIndex(int32_t object) { Instance::SetObjectIndex(*this, object); }
void CInstance::SetSpriteIndex(int32_t sprite) { Instance::SetSpriteIndex(*this, sprite); }
void CInstance::SetMaskIndex(int32_t sprite) { Instance::SetMaskIndex(*this, sprite); }
void CInstance::SetXScale(double value) { Instance::SetXScale(*this, value); }
void CInstance::SetYScale(double value) { Instance::SetYScale(*this, value); }
void CInstance::SetImageAngle(double value) { Instance::SetImageAngle(*this, value); }
void CInstance::SetPosition(double new_x, double new_y) { Instance::SetPosition(*this, new_x, new_y); }
void CInstance::SetDirection(double value) { Instance::SetDirection(*this, value); }
void CInstance::SetSpeed(double value) { Instance::SetSpeed(*this, value); }
void CInstance::SetHspeed(double value) { Instance::SetHspeed(*this, value); }
void CInstance::SetVspeed(double value) { Instance::SetVspeed(*this, value); }
void CInstance::AddMotion(double dir, double amount) { Instance::AddMotion(*this, dir, amount); }
int32_t CInstance::GetAlarm(int32_t index) const { return Instance::GetAlarm(*this, index); }
void CInstance::SetAlarm(int32_t index, int32_t steps) { Instance::SetAlarm(*this, index, steps); }
int32_t CInstance::GetImageNumber() const { return Instance::GetImageNumber(*this); }
void CInstance::SetPathPosition(double value) { Instance::SetPathPosition(*this, value); }
void CInstance::SetPathPositionPrevious(double value) { Instance::SetPathPositionPrevious(*this, value); }
void CInstance::SetPathSpeed(double value) { Instance::SetPathSpeed(*this, value); }
void CInstance::ApplyFrictionAndGravity() { Instance::ApplyFrictionAndGravity(*this); }
// The trailing underscore keeps the parameter from hiding the path_speed field.
void CInstance::StartPath(int32_t path, bool relative, double path_speed_, double scale, double orientation,
                          int32_t end_action) {
  Instance::StartPath(*this, path, relative, path_speed_, scale, orientation, end_action);
}
// True only on the step that reaches or passes an end of the path.
bool CInstance::StepPath() { return Instance::StepPath(*this); }
void CInstance::UpdateBoundingBox() { Instance::UpdateBoundingBox(*this); }
// Each collision test gives false for a destroyed instance and checks the bounding box before any
// precise sprite test.
bool CInstance::CollidesWithPoint(bool precise, double px, double py) const {
  return Instance::CollidesWithPoint(*this, precise, px, py);
}
bool CInstance::CollidesWithRectangle(bool precise, double x1, double y1, double x2, double y2) const {
  return Instance::CollidesWithRectangle(*this, precise, x1, y1, x2, y2);
}
bool CInstance::CollidesWithEllipse(bool precise, double x1, double y1, double x2, double y2) const {
  return Instance::CollidesWithEllipse(*this, precise, x1, y1, x2, y2);
}
bool CInstance::CollidesWithLine(bool precise, double x1, double y1, double x2, double y2) const {
  return Instance::CollidesWithLine(*this, precise, x1, y1, x2, y2);
}
bool CInstance::CollidesWithInstance(const CInstance& other, bool precise) const {
  return Instance::CollidesWithInstance(*this, other, precise);
}
