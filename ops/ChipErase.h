#pragma once

#include "OpResult.h"

class Link;
class WindowSeam;

// "Apagar": sends the chip's Chip Erase instruction. With the state's erase tag at 1 it is
// the first step of a programming run, which has already entered programming mode and wants
// no result text; the tag is back at 0 when this returns, on every path.
OpResult ChipErase(Link &link, WindowSeam &window);
