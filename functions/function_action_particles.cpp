// The particle actions: one particle system for drag-and-drop games, with 16
// type slots and 16 emitter slots addressed by small numbers. The slots live
// in FunctionsState and outlast rooms and restarts; only
// action_partsyst_create empties them. A slot number outside 0 .. 15 makes
// an action do nothing, and a referred type slot outside them reads as empty.
#include "core/particles/particle_effects.h"
#include "core/particles/particles.h"
#include "functions/function_action.h"
#include "functions/function_frame.h"
#include "functions/functions_state.h"
#include "script/error_report.h"

namespace {

constexpr const char* kNoEmitter = "The particle emitter must first be created.";

RActionParticles& Slots() { return g_functions.action_particles; }

// The action system, made with the engine's defaults when there is none.
int32_t EnsureSystem() {
  if (Slots().system < 0) Slots().system = CreateParticleSystem();
  return Slots().system;
}

// A slot number from an argument; -1 outside the tables.
int32_t SlotArg(const RValue* args, int i) {
  const int32_t slot = ArgInt(args, i);
  return slot >= 0 && slot < kActionParticleSlots ? slot : -1;
}

// The type a slot holds, made on demand.
int32_t TypeOfSlot(int32_t slot) {
  int32_t& type = Slots().types[size_t(slot)];
  if (type < 0) type = CreateParticleType();
  return type;
}

// The type a slot holds without making one: -1 when empty.
int32_t TypeInSlot(int32_t slot) { return slot < 0 ? -1 : Slots().types[size_t(slot)]; }

// Runs a change on the type of the slot in argument 0, after ensuring the system.
template <class F>
void OnTypeSlot(const RValue* args, F change) {
  EnsureSystem();
  const int32_t slot = SlotArg(args, 0);
  if (slot >= 0) change(TypeOfSlot(slot));
}

// The emitter of the slot in argument 0 for burst and stream: reports an
// empty slot; -1 when there is nothing to do.
int32_t EmitterForUse(const RValue* args) {
  EnsureSystem();
  const int32_t slot = SlotArg(args, 0);
  if (slot < 0) return -1;
  const int32_t emitter = Slots().emitters[size_t(slot)];
  if (emitter < 0) ShowRuntimeError(kNoEmitter, false);
  return emitter;
}

}  // namespace

ACTION_HANDLER(action_partsyst_create) {
  (void)self, (void)other, (void)argc, (void)result;
  const int32_t system = EnsureSystem();
  ClearParticleSystem(system);
  SetParticleSystemDepth(system, ArgInt(args, 0));
  Slots().types = RActionParticles::MakeEmptySlots();
  Slots().emitters = RActionParticles::MakeEmptySlots();
  return true;
}

ACTION_HANDLER(action_partsyst_destroy) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  if (Slots().system >= 0) DestroyParticleSystem(Slots().system);
  Slots().system = -1;
  return true;
}

ACTION_HANDLER(action_partsyst_clear) {
  (void)self, (void)other, (void)argc, (void)args, (void)result;
  if (Slots().system >= 0) ClearParticles(Slots().system);
  return true;
}

ACTION_HANDLER(action_parttype_create_old) {
  (void)self, (void)other, (void)argc, (void)result;
  OnTypeSlot(args, [&](int32_t t) {
    SetParticleTypeShape(t, ArgInt(args, 1));
    SetParticleTypeSize(t, ArgReal(args, 2), ArgReal(args, 3), 0, 0);
    SetParticleTypeColor2(t, ArgInt(args, 4), ArgInt(args, 5));
  });
  return true;
}

ACTION_HANDLER(action_parttype_create) {
  (void)self, (void)other, (void)argc, (void)result;
  OnTypeSlot(args, [&](int32_t t) {
    SetParticleTypeShape(t, ArgInt(args, 1));
    SetParticleTypeSprite(t, ArgInt(args, 2), true, false, false);
    SetParticleTypeSize(t, ArgReal(args, 3), ArgReal(args, 4), ArgReal(args, 5), 0);
  });
  return true;
}

ACTION_HANDLER(action_parttype_color) {
  (void)self, (void)other, (void)argc, (void)result;
  OnTypeSlot(args, [&](int32_t t) {
    if (ArgInt(args, 1) == 0)
      SetParticleTypeColorMix(t, ArgInt(args, 2), ArgInt(args, 3));
    else
      SetParticleTypeColor2(t, ArgInt(args, 2), ArgInt(args, 3));
    SetParticleTypeAlpha2(t, ArgReal(args, 4), ArgReal(args, 5));
  });
  return true;
}

ACTION_HANDLER(action_parttype_life) {
  (void)self, (void)other, (void)argc, (void)result;
  OnTypeSlot(args, [&](int32_t t) { SetParticleTypeLife(t, ArgInt(args, 1), ArgInt(args, 2)); });
  return true;
}

ACTION_HANDLER(action_parttype_speed) {
  (void)self, (void)other, (void)argc, (void)result;
  OnTypeSlot(args, [&](int32_t t) {
    // The friction slows the particles: a negative speed increment.
    SetParticleTypeSpeed(t, ArgReal(args, 1), ArgReal(args, 2), -ArgReal(args, 5), 0);
    SetParticleTypeDirection(t, ArgReal(args, 3), ArgReal(args, 4), 0, 0);
  });
  return true;
}

ACTION_HANDLER(action_parttype_gravity) {
  (void)self, (void)other, (void)argc, (void)result;
  OnTypeSlot(args, [&](int32_t t) { SetParticleTypeGravity(t, ArgReal(args, 1), ArgReal(args, 2)); });
  return true;
}

ACTION_HANDLER(action_parttype_secondary) {
  (void)self, (void)other, (void)argc, (void)result;
  OnTypeSlot(args, [&](int32_t t) {
    SetParticleTypeStep(t, ArgInt(args, 2), TypeInSlot(SlotArg(args, 1)));
    SetParticleTypeDeath(t, ArgInt(args, 4), TypeInSlot(SlotArg(args, 3)));
  });
  return true;
}

ACTION_HANDLER(action_partemit_create) {
  (void)self, (void)other, (void)argc, (void)result;
  const int32_t system = EnsureSystem();
  const int32_t slot = SlotArg(args, 0);
  if (slot < 0) return true;
  int32_t& emitter = Slots().emitters[size_t(slot)];
  if (emitter < 0) emitter = CreateParticleEmitter(system);
  SetParticleEmitterRegion(system, emitter, ArgReal(args, 2), ArgReal(args, 3), ArgReal(args, 4), ArgReal(args, 5),
                           ArgInt(args, 1), 0);
  return true;
}

ACTION_HANDLER(action_partemit_destroy) {
  (void)self, (void)other, (void)argc, (void)result;
  const int32_t system = EnsureSystem();
  const int32_t slot = SlotArg(args, 0);
  if (slot < 0) return true;
  int32_t& emitter = Slots().emitters[size_t(slot)];
  if (emitter >= 0) {
    DestroyParticleEmitter(system, emitter);
    emitter = -1;
  }
  return true;
}

ACTION_HANDLER(action_partemit_burst) {
  (void)self, (void)other, (void)argc, (void)result;
  const int32_t emitter = EmitterForUse(args);
  if (emitter >= 0) BurstParticleEmitter(Slots().system, emitter, TypeInSlot(SlotArg(args, 1)), ArgInt(args, 2));
  return true;
}

ACTION_HANDLER(action_partemit_stream) {
  (void)self, (void)other, (void)argc, (void)result;
  const int32_t emitter = EmitterForUse(args);
  if (emitter >= 0)
    SetParticleEmitterStream(Slots().system, emitter, TypeInSlot(SlotArg(args, 1)), ArgInt(args, 2));
  return true;
}

// A ready-made effect at (x, y), relative to the instance when asked; where
// below 0.5 puts it below the objects.
ACTION_HANDLER(action_effect) {
  (void)other, (void)argc, (void)result;
  CreateEffect(!ArgBool(args, 5), ArgInt(args, 0), ArgInt(args, 3), ArgReal(args, 1) + RelativeX(self),
               ArgReal(args, 2) + RelativeY(self), ArgInt(args, 4));
  return true;
}
