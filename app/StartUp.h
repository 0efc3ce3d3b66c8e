#pragma once

#include "UPelko.h"

#include <memory>

class TSplash;

// The program's start with the splash already on screen: the main window's creation (a
// command-line run included), then the help, wiring-picture, hex-editor and port windows,
// hidden; then the splash goes and the main window shows.
std::unique_ptr<TForm1> startUp(const StartOptions &options, TSplash &splash);
