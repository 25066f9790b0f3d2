#ifndef KESTAL_MAINLOOP_HPP
#define KESTAL_MAINLOOP_HPP

// The engine's life from start-up to exit: KestalEngine::Init and
// KestalEngine::Run (declared with the engine object) are defined beside
// these.

bool processEvents();

// The program's body: the console's main(), argument-free. Hosts call it
// after preparing the platform.
int EngineMain();

// What one logic step runs for the engine's state (gameMode), between the
// button scan and presenting the frame.
void RunLogicStep();

#endif
