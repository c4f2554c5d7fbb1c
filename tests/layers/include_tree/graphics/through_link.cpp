#include "linked_state.h"
