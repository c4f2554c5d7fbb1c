# The sound engine: SDL2_mixer for multimedia files (and the device it opens),
# fluidsynth for MIDI.
pkg_check_modules(SOUND_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(SOUND_FLUID REQUIRED IMPORTED_TARGET fluidsynth)
target_link_libraries(rt_platform PRIVATE PkgConfig::SOUND_MIXER PkgConfig::SOUND_FLUID)
