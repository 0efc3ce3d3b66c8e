#pragma once

#include "seams/SerialLines.h"

#include <memory>

class Clock;
class FtdiDevice;

// The cable's three lines through an FT232R in synchronous bit-bang mode. Takes the opened
// device, puts the lines in their idle state (SCK low, MOSI high) and enters bit-bang without
// a stray clock edge; the device is given back when the lines are destroyed, whatever ended
// the session.
std::unique_ptr<SerialLines> openFtdiLines(std::unique_ptr<FtdiDevice> device, Clock &clock);
