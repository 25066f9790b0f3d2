#include "script/Script.hpp"

// in progress
void ProcessScript(int scriptCodePtr, int jumpTablePtr, uint8_t scriptSub) {}
