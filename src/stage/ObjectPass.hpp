#ifndef KESTAL_OBJECTPASS_HPP
#define KESTAL_OBJECTPASS_HPP

// The object pass: every type's startup subroutine at a stage load, and each
// frame every active entity's scripts, the players' control, animation and
// tile collision, into the draw lists that DrawObjectList then draws.

void ProcessStartupObjects();
void ProcessObjects();
void DrawObjectList(int layer);

#endif
