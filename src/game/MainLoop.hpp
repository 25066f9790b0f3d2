#ifndef KESTAL_MAINLOOP_HPP
#define KESTAL_MAINLOOP_HPP

// The engine's life from start-up to exit: KestalEngine::Init and
// KestalEngine::Run (declared with the engine object) are defined beside
// these.

// The program's body: the console's main(), argument-free, which is
// EngineStartUp() and then EngineRunToEnd(). Hosts call it after preparing
// the platform.
int EngineMain();

// Its two halves, for a host with work of its own between them (a desktop
// opens its window there, once the settings and the game's title are known).
// The platform brought up, the engine started (settings, data, game
// configuration, frame buffer, audio, system menu), the screen's format set.
void EngineStartUp();
// The main loop and the shutdown, then the platform brought down. Returns 0
// when the engine had started, else 1 (the console ignores it; a desktop
// host makes it the exit status).
int EngineRunToEnd();

// What one logic step runs for the engine's state (gameMode), between the
// button scan and presenting the frame.
void RunLogicStep();

#endif
