#ifndef KESTAL_SCRIPT_HPP
#define KESTAL_SCRIPT_HPP

void ClearScriptData();

#endif
