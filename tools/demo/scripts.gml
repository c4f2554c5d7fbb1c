#define scr_speed
// A ball's speed: the factor times the game's speed constant.
return argument0 * DEMO_SPEED;
