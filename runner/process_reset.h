// The engine's list of what a fresh start within one process resets: every
// owner of run-time state, from the game down to the platform. It sits at
// the top layer because it calls an owner in every layer below.
#pragma once

// Resets the game (its live rooms, run state, score, event context, input,
// retired code), the particle engine, the extensions' state, the language
// (its state records: globals, script arguments, random seed, budgets,
// errors; and constants), the drawing state and the 3D models, the sound
// engine, the built-in families' state (open files, the registry root and
// INI file, their state record) and that of the machinery they bind (data
// structures, motion planners, highscores, sessions), the splash settings
// and the platform's share. Registries filled at start-up, loaded resources
// and installed plugs are kept; platform handles (windows, devices) belong
// to whoever opened them. Only where no code runs: the test fixtures call
// it before each test.
void ResetProcessState();
