// Read only where a header of the machine defines the macro it tests.
#if !defined(SDL_MAJOR_VERSION)
#error built only with SDL's headers
#endif
