// The "#" line breaks of the game's texts.
#pragma once

#include <string>

// "#" becomes a carriage return; "\#" becomes "#".
std::string ExpandHashNewlines(const std::string& text);
