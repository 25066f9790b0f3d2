#include "objects/Object.hpp"

Entity objectEntityList[ENTITY_COUNT];
DrawListEntry drawListEntries[DRAWLAYER_COUNT];
int objectLoop = 0;
int activePlayerCount = 1;

void ProcessStartupObjects() {} // in progress
void ProcessObjects() {}        // in progress
void DrawObjectList(int layer) {}
void ResetObjectEntity(int slot, int type, int propertyValue, int XPos, int YPos) {}
void CreateTempObject(int type, int propertyValue, int XPos, int YPos) {}
