// The object table.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"

class CObject;

constexpr int32_t kObjectSectionVersion = 800;

void ClearObjects();
// Changes whenever the table is cleared or loaded (never 0).
uint64_t ObjectTableGeneration();
// Changes whenever an object's parent chain may have changed: the table
// cleared or loaded, a parent set, an object added or deleted.
uint64_t ObjectFamilyGeneration();
bool LoadObjects(CStream& s);
bool CompileObjectActions();
int32_t GetObjectCount();
bool ObjectExists(int32_t index);
CObject* GetObject(int32_t index);
std::string GetObjectName(int32_t index);
int32_t FindObjectByName(const std::string& name);
int32_t AddObject();
bool DeleteObject(int32_t index);
// Makes parent (-1 none) the object's parent. Refused (false, nothing
// changed) for a missing object or a parent that is the object itself or
// one of its descendants: that would close a cycle.
bool SetObjectParent(int32_t index, int32_t parent);
// True when object equals ancestor or descends from it; the walk up the parent
// chain is bounded, so a cycle never loops.
bool ObjectIsAncestor(int32_t ancestor, int32_t object);
