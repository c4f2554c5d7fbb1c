// Ready-made parts of test games: one-coloured resources and the code
// action of the standard action library as game data holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CAction;
class CBackground;
class CSprite;

// A square of one colour (0xAARRGGBB pixels); the sprite's mask is solid.
std::shared_ptr<CSprite> SolidSprite(int32_t size, uint32_t argb);
std::shared_ptr<CBackground> SolidBackground(int32_t size, uint32_t argb);
// An "execute code" action (library 1, action 603) running the code.
std::unique_ptr<CAction> CodeAction(const std::string& code);
