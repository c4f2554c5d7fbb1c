// Registration of the drawing family, group by group.
#include "functions/function_draw.h"

#include "functions/function_families.h"

// Calls each group's registration in the order the header lists them, so the family's names arrive
// group after group, each group keeping its own internal order.
void RegisterDrawingFunctions() {
  RegisterDisplayFunctions();
  RegisterWindowFunctions();
  RegisterScreenFunctions();
  RegisterColorFunctions();
  RegisterShapeFunctions();
  RegisterTextureFunctions();
  RegisterTextFunctions();
  RegisterSpriteDrawFunctions();
  RegisterTileFunctions();
  RegisterSurfaceFunctions();
}
