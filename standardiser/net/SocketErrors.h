#pragma once
// Texts of the codes of the socket primitives, the socket client and the
// socket server, which both libraries report for their remote calls.

// The text of a socket code (4200-4208, 4500-4504, 4550-4556), null for any other.
const char* SocketErrorText(int code);
