#ifndef KESTAL_SCRIPTREGISTERS_HPP
#define KESTAL_SCRIPTREGISTERS_HPP

// The interpreter's registers: the operands of the statement being run, the
// scripts' temporary values and array positions, and the check result that
// the comparisons and the collision functions report through.

struct ScriptEngine {
    int operands[10];
    int tempValue[8];
    int arrayPosition[3];
    int checkResult;
};

extern ScriptEngine scriptEng;

#endif
