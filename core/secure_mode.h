// Secure mode: the preference of the authoring tool on this machine that makes
// the runner refuse built-ins writing outside the game's folder.
#pragma once

// Sets secure_mode from "\Software\Vantrel\Version 8\Preferences" of the
// current user: the boolean "Warning" when present, then false when the
// boolean "VantrelRunning" is present and false. Runs once at start-up.
void ReadSecureMode();
