#define scr_add
return argument0 + argument1;
