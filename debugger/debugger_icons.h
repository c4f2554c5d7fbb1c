// The pictures of the debugger's tool buttons, drawn by code so that they
// follow the button's size and its enabled state.
#pragma once

#include "debugger/debugger_model.h"

namespace ui {
class Canvas;
struct Rect;
}  // namespace ui

void DrawDebugActionIcon(EDebugAction action, ui::Canvas& cv, const ui::Rect& box, bool enabled);
// The Save (a disk) and Print (a printer) buttons of the information views.
void DrawSaveIcon(ui::Canvas& cv, const ui::Rect& box, bool enabled);
void DrawPrintIcon(ui::Canvas& cv, const ui::Rect& box, bool enabled);
