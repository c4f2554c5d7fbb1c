/*
 * Constructs an instance at a position, with the start and previous positions equal to it and
 * every other field at its declared default.
 */
#include "core/instance_class.h"

CInstance::CInstance(int32_t id_, double x_, double y_, int32_t object_index_)
    : id(id_), x(x_), y(y_), xstart(x_), ystart(y_), xprevious(x_), yprevious(y_), object_index(object_index_) {}
