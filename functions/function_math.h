// The math family: numbers, random numbers, geometry, strings and conversion.
#pragma once

// Registers the family's 63 names in their fixed order.
void RegisterMathFunctions();
