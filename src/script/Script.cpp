#include "script/Script.hpp"

// Until the script compiler lands there is no store to clear.
void ClearScriptData() {}
