// The key codes the game and the program's own windows see: the desktop's
// virtual-key numbers. Letters and digits are their upper-case characters
// ('A'..'Z', '0'..'9'); the rest are named here, once for every layer.
#pragma once

namespace platform::vk {

// Mouse buttons, as the direct keyboard query sees them.
constexpr int kLButton = 1, kRButton = 2, kMButton = 4, kXButton1 = 5, kXButton2 = 6;

constexpr int kBack = 8, kTab = 9, kClear = 12, kReturn = 13, kShift = 16, kControl = 17, kMenu = 18,
              kPause = 19, kCapital = 20, kEscape = 27, kSpace = 32, kPrior = 33, kNext = 34, kEnd = 35,
              kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kSelect = 41, kExecute = 43,
              kSnapshot = 44, kInsert = 45, kDelete = 46, kHelp = 47;

constexpr int kLWin = 91, kRWin = 92, kApps = 93, kSleep = 95;

// The keypad: digits 96..105 (Num Lock on), then its operators.
constexpr int kNumpad0 = 96, kMultiply = 106, kAdd = 107, kSeparator = 108, kSubtract = 109, kDecimal = 110,
              kDivide = 111;

// F1..F24 are kF1 + 0..23.
constexpr int kF1 = 112, kF4 = 115, kF5 = 116, kF6 = 117, kF9 = 120, kF13 = 124;

constexpr int kNumLock = 144, kScroll = 145;
// The side-specific Shift, Ctrl and Alt keys.
constexpr int kLShift = 160, kRShift = 161, kLControl = 162, kRControl = 163, kLMenu = 164, kRMenu = 165;

// Punctuation, by its place on a US keyboard.
constexpr int kOem1 = 186 /* ;: */, kOemPlus = 187 /* =+ */, kOemComma = 188, kOemMinus = 189,
              kOemPeriod = 190, kOem2 = 191 /* /? */, kOem3 = 192 /* `~ */, kOem4 = 219 /* [{ */,
              kOem5 = 220 /* \| */, kOem6 = 221 /* ]} */, kOem7 = 222 /* '" */, kOem102 = 226;

}  // namespace platform::vk
