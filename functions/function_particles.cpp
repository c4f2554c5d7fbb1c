// The particle family of built-in functions: particle types, then systems,
// particles, the five element kinds and the ready-made effects. Each handler
// converts its arguments by the engine operation's parameter types (indices,
// numbers, colours, shapes and kinds rounded halves to even; flags true at
// 0.5 or more; reals as they are) and makes that one call. None reports an
// error: the engine ignores what does not exist.
#include <iterator>
#include <tuple>
#include <utility>

#include "core/particles/particle_effects.h"
#include "core/particles/particles.h"
#include "functions/function_families.h"
#include "functions/function_frame.h"
#include "script/function_registry.h"

namespace {

// The primary template is declared but never defined; only the three specializations below exist,
// so an engine operation bound through H may take only int32_t, double and bool parameters.
template <class T>
T Arg(const RValue* args, int i);
template <>
int32_t Arg<int32_t>(const RValue* args, int i) { return ArgInt(args, i); }
template <>
double Arg<double>(const RValue* args, int i) { return ArgReal(args, i); }
// Flags such as additive or automatic go through ArgBool, so 0.5 turns a flag on and 0.49 leaves
// it off.
template <>
bool Arg<bool>(const RValue* args, int i) { return ArgBool(args, i); }

// Declared only: the partial specialization below matches a plain function pointer, so H<Op> on
// anything else fails to compile for want of a complete CallOp.
template <auto Op>
struct CallOp;

// The handler of an engine operation: the arguments in order, the result
// (an index, a count, or 1 and 0 for a test) as a real.
template <class R, class... P, R (*Op)(P...)>
struct CallOp<Op> {
  // R and P... are deduced from the pointer's type, so the handler reads exactly args[0] through
  // args[sizeof...(P) - 1]; the row's argument count must equal the operation's parameter count,
  // as with 5 for part_type_sprite. self, other and argc are not used, and every call returns
  // true.
  static bool Handler(CInstance*, CInstance*, int, RValue* args, RValue& result) {
    // index_sequence_for<P...> yields 0, 1, ..., n-1, one index per parameter: an operation taking
    // (int32_t, double, double) becomes Op(ArgInt(args, 0), ArgReal(args, 1), ArgReal(args, 2)).
    Invoke(args, result, std::index_sequence_for<P...>{});
    return true;
  }
  template <size_t... I>
  static void Invoke(const RValue* args, RValue& result, std::index_sequence<I...>) {
    // The branch is chosen at compile time from R: a void operation leaves result untouched, a
    // bool test goes through SetResultBool, and anything else is widened to a real.
    if constexpr (std::is_void_v<R>) {
      Op(Arg<P>(args, int(I))...);
    } else if constexpr (std::is_same_v<R, bool>) {
      SetResultBool(result, Op(Arg<P>(args, int(I))...));
    } else {
      // Any other result, such as an index or a count, becomes a real: a returned 12 becomes 12.0.
      SetResultReal(result, double(Op(Arg<P>(args, int(I))...)));
    }
  }
};

// There is one handler per engine operation. H<CreateParticles> and H<ClearParticles> are distinct
// functions. part_type_color and part_type_color3 both name H<SetParticleTypeColor3>, so they
// share one handler under two ids.
template <auto Op>
constexpr TFunctionHandler H = &CallOp<Op>::Handler;

// effect_create_below / _above (kind, x, y, size, color).
template <bool Below>
bool F_effect_create(CInstance*, CInstance*, int, RValue* args, RValue&) {
  // The script passes kind, x, y, size, color, while CreateEffect is given the flag, kind, size,
  // x, y and colour, so CallOp cannot bind it and the arguments are picked by hand: (3, 100, 50,
  // 2, 255) from effect_create_above becomes CreateEffect(false, 3, 2, 100.0, 50.0, 255).
  CreateEffect(Below, ArgInt(args, 0), ArgInt(args, 3), ArgReal(args, 1), ArgReal(args, 2), ArgInt(args, 4));
  // Nothing is written to the result.
  return true;
}

// Each row is the script name, its handler, the argument count and the parameter names. A row's
// position fixes its function id within the family. The color and alpha rows without a digit reuse
// the three-value operations.
constexpr RFunctionRow kRows[] = {
    {"part_type_create", H<CreateParticleType>, 0, ""},
    {"part_type_destroy", H<DestroyParticleType>, 1, "ind"},
    {"part_type_exists", H<ParticleTypeExists>, 1, "ind"},
    {"part_type_clear", H<ClearParticleType>, 1, "ind"},
    {"part_type_shape", H<SetParticleTypeShape>, 2, "ind, shape"},
    {"part_type_sprite", H<SetParticleTypeSprite>, 5, "ind, sprite, animat, stretch, random"},
    {"part_type_size", H<SetParticleTypeSize>, 5, "ind, size_min, size_max, size_incr, size_wiggle"},
    {"part_type_scale", H<SetParticleTypeScale>, 3, "ind, xscale, yscale"},
    {"part_type_life", H<SetParticleTypeLife>, 3, "ind, life_min, life_max"},
    {"part_type_step", H<SetParticleTypeStep>, 3, "ind, step_number, step_type"},
    {"part_type_death", H<SetParticleTypeDeath>, 3, "ind, death_number, death_type"},
    {"part_type_speed", H<SetParticleTypeSpeed>, 5, "ind, speed_min, speed_max, speed_incr, speed_wiggle"},
    {"part_type_direction", H<SetParticleTypeDirection>, 5, "ind, dir_min, dir_max, dir_incr, dir_wiggle"},
    {"part_type_orientation", H<SetParticleTypeOrientation>, 6, "ind, ang_min, ang_max, ang_incr, ang_wiggle, ang_relative"},
    {"part_type_gravity", H<SetParticleTypeGravity>, 3, "ind, grav_amount, grav_dir"},
    {"part_type_color_mix", H<SetParticleTypeColorMix>, 3, "ind, color1, color2"},
    {"part_type_color_rgb", H<SetParticleTypeColorRgb>, 7, "ind, rmin, rmax, gmin, gmax, bmin, bmax"},
    {"part_type_color_hsv", H<SetParticleTypeColorHsv>, 7, "ind, hmin, hmax, smin, smax, vmin, vmax"},
    {"part_type_color1", H<SetParticleTypeColor1>, 2, "ind, color1"},
    {"part_type_color2", H<SetParticleTypeColor2>, 3, "ind, color1, color2"},
    {"part_type_color3", H<SetParticleTypeColor3>, 4, "ind, color1, color2, color3"},
    {"part_type_color", H<SetParticleTypeColor3>, 4, "ind, color1, color2, color3"},
    {"part_type_alpha1", H<SetParticleTypeAlpha1>, 2, "ind, alpha1"},
    {"part_type_alpha2", H<SetParticleTypeAlpha2>, 3, "ind, alpha1, alpha2"},
    {"part_type_alpha3", H<SetParticleTypeAlpha3>, 4, "ind, alpha1, alpha2, alpha3"},
    {"part_type_alpha", H<SetParticleTypeAlpha3>, 4, "ind, alpha1, alpha2, alpha3"},
    {"part_type_blend", H<SetParticleTypeBlend>, 2, "ind, additive"},
    {"part_system_create", H<CreateParticleSystem>, 0, ""},
    {"part_system_destroy", H<DestroyParticleSystem>, 1, "ind"},
    {"part_system_exists", H<ParticleSystemExists>, 1, "ind"},
    {"part_system_clear", H<ClearParticleSystem>, 1, "ind"},
    {"part_system_draw_order", H<SetParticleSystemDrawOrder>, 2, "ind, oldtonew"},
    {"part_system_depth", H<SetParticleSystemDepth>, 2, "ind, depth"},
    {"part_system_position", H<SetParticleSystemPosition>, 3, "ind, x, y"},
    {"part_system_automatic_update", H<SetParticleSystemAutomaticUpdate>, 2, "ind, automatic"},
    {"part_system_automatic_draw", H<SetParticleSystemAutomaticDraw>, 2, "ind, automatic"},
    {"part_system_update", H<UpdateParticleSystem>, 1, "ind"},
    {"part_system_drawit", H<DrawParticleSystem>, 1, "ind"},
    {"part_particles_create", H<CreateParticles>, 5, "ind, x, y, parttype, number"},
    {"part_particles_create_color", H<CreateParticlesColor>, 6, "ind, x, y, parttype, color, number"},
    {"part_particles_clear", H<ClearParticles>, 1, "ind"},
    {"part_particles_count", H<CountParticles>, 1, "ind"},
    {"part_emitter_create", H<CreateParticleEmitter>, 1, "ps"},
    {"part_emitter_destroy", H<DestroyParticleEmitter>, 2, "ps, ind"},
    {"part_emitter_destroy_all", H<DestroyAllParticleEmitters>, 1, "ps"},
    {"part_emitter_exists", H<ParticleEmitterExists>, 2, "ps, ind"},
    {"part_emitter_clear", H<ClearParticleEmitter>, 2, "ps, ind"},
    {"part_emitter_region", H<SetParticleEmitterRegion>, 8, "ps, ind, xmin, xmax, ymin, ymax, shape, distribution"},
    {"part_emitter_burst", H<BurstParticleEmitter>, 4, "ps, ind, parttype, number"},
    {"part_emitter_stream", H<SetParticleEmitterStream>, 4, "ps, ind, parttype, number"},
    {"part_attractor_create", H<CreateParticleAttractor>, 1, "ps"},
    {"part_attractor_destroy", H<DestroyParticleAttractor>, 2, "ps, ind"},
    {"part_attractor_destroy_all", H<DestroyAllParticleAttractors>, 1, "ps"},
    {"part_attractor_exists", H<ParticleAttractorExists>, 2, "ps, ind"},
    {"part_attractor_clear", H<ClearParticleAttractor>, 2, "ps, ind"},
    {"part_attractor_position", H<SetParticleAttractorPosition>, 4, "ps, ind, x, y"},
    {"part_attractor_force", H<SetParticleAttractorForce>, 6, "ps, ind, force, dist, kind, additive"},
    {"part_destroyer_create", H<CreateParticleDestroyer>, 1, "ps"},
    {"part_destroyer_destroy", H<DestroyParticleDestroyer>, 2, "ps, ind"},
    {"part_destroyer_destroy_all", H<DestroyAllParticleDestroyers>, 1, "ps"},
    {"part_destroyer_exists", H<ParticleDestroyerExists>, 2, "ps, ind"},
    {"part_destroyer_clear", H<ClearParticleDestroyer>, 2, "ps, ind"},
    {"part_destroyer_region", H<SetParticleDestroyerRegion>, 7, "ps, ind, xmin, xmax, ymin, ymax, shape"},
    {"part_deflector_create", H<CreateParticleDeflector>, 1, "ps"},
    {"part_deflector_destroy", H<DestroyParticleDeflector>, 2, "ps, ind"},
    {"part_deflector_destroy_all", H<DestroyAllParticleDeflectors>, 1, "ps"},
    {"part_deflector_exists", H<ParticleDeflectorExists>, 2, "ps, ind"},
    {"part_deflector_clear", H<ClearParticleDeflector>, 2, "ps, ind"},
    {"part_deflector_region", H<SetParticleDeflectorRegion>, 6, "ps, ind, xmin, xmax, ymin, ymax"},
    {"part_deflector_kind", H<SetParticleDeflectorKind>, 3, "ps, ind, kind"},
    {"part_deflector_friction", H<SetParticleDeflectorFriction>, 3, "ps, ind, friction"},
    {"part_changer_create", H<CreateParticleChanger>, 1, "ps"},
    {"part_changer_destroy", H<DestroyParticleChanger>, 2, "ps, ind"},
    {"part_changer_destroy_all", H<DestroyAllParticleChangers>, 1, "ps"},
    {"part_changer_exists", H<ParticleChangerExists>, 2, "ps, ind"},
    {"part_changer_clear", H<ClearParticleChanger>, 2, "ps, ind"},
    {"part_changer_region", H<SetParticleChangerRegion>, 7, "ps, ind, xmin, xmax, ymin, ymax, shape"},
    {"part_changer_kind", H<SetParticleChangerKind>, 3, "ps, ind, kind"},
    {"part_changer_types", H<SetParticleChangerTypes>, 4, "ps, ind, parttype1, parttype2"},
    {"effect_create_below", F_effect_create<true>, 5, "kind, x, y, size, color"},
    {"effect_create_above", F_effect_create<false>, 5, "kind, x, y, size, color"},
    {"effect_clear", H<ClearEffects>, 0, ""},
};
// Function ids are handed out in registration order across families, so a change in this count
// shifts the ids of every later family (data structures, sound, 3D); the assertion fails the build
// on such a change.
static_assert(std::size(kRows) == 82, "the family registers 82 names");

}  // namespace

// Called from RegisterAllFunctions in the Particles slot, between the resource and data structure
// families.
void RegisterParticleFunctions() { RegisterFunctions(kRows); }
