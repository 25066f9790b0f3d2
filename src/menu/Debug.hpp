/*
 * Declares the menu's set-up call and its per-step call.
 */
#ifndef KESTAL_DEBUG_HPP
#define KESTAL_DEBUG_HPP

void InitSystemMenu();
void ProcessSystemMenu();

#endif
