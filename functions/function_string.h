// The text half of the math family: conversion between numbers and text and
// the string built-ins.
#pragma once

#include <string>

// Registers the 20 text names, in their order, inside the math family.
void RegisterStringFunctions();

// A real as the string built-in writes it: integers in full, others with 2
// decimals and at most 10 significant digits; "ERROR" beyond the 64-bit
// integer range. Other families that show numbers use it too.
std::string RealToString(double x);
// Fixed notation with the given significant digits and decimals, or the
// exponent form when the integer part has more digits than that.
std::string FormatRealFixed(double x, int significant_digits, int decimals, int min_exponent_digits);
