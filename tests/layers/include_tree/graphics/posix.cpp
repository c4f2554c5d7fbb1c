#include <fcntl.h>
#include <dirent.h>
#include <pthread.h>
#include <termios.h>
#include "SDL.h"
