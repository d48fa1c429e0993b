// SIGINT and SIGTERM during a headless run: the handlers only note the signal; the next look
// at the keyboard ends the session, so the program gives the display back, finishes its
// trace and writes its picture instead of dying half-way.
#pragma once

namespace torvel::platform {

// Installs the handlers for the rest of the process.
void watchInterrupts();

// The signal that arrived first, 0 while none has.
int interruptReceived();

}  // namespace torvel::platform
