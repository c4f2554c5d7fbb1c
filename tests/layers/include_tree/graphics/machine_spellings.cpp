// Headers of the machine, however spelled.
/**/ #include <unistd.h>
#define POSIX_HEADER <sys/mman.h>
#include POSIX_HEADER
#inc\
lude <poll.h>
%:include <sys/socket.h>
