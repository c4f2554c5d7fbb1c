// A file no preprocessor reads, with or without the machine's headers.
#error this file is never read
