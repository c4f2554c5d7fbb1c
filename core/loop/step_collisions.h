// The step pass of collision events between instances.
#pragma once

void HandleCollisionEvents();
