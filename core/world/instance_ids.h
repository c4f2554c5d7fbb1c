// Instance ids. A new instance takes the id after the last one given; at the
// top of the range the ids start again above those of the rooms as loaded,
// skipping every id an instance still holds, so ids stay positive and no id
// names two instances.
#pragma once

#include <cstdint>

// The id for a new instance; it becomes the last id given
// (g_run.LastInstanceId).
int32_t NextInstanceId();

// The last id was set from elsewhere (a game loaded, a saved game put in
// place): the ids the instances hold are read anew before the next id.
void InstanceIdsReplaced();
