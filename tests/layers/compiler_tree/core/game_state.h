/*
 * Declares GameOnlyFunction, a free function taking nothing and returning int.
 */
#pragma once
int GameOnlyFunction();
