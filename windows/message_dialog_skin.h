// The pictures the message dialog starts with, drawn here rather than read
// from files: a 320 x 140 background and 80 x 25 button pictures.
#pragma once

#include <array>

#include "ui/widget.h"

ui::Bitmap DefaultMessageBackground();
// Normal, mouse over and pressed.
std::array<ui::Bitmap, 3> DefaultMessageButtons();
