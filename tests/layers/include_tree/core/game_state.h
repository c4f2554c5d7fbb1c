/*
 * Declares only GameOnlyFunction, which core/game_only.cpp in the link tree defines.
 */
#pragma once
int GameOnlyFunction();
