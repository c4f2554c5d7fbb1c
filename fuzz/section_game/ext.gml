#define ext_double
return argument0 * 2;
