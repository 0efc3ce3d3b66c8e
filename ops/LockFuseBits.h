#pragma once

#include "OpResult.h"

class Link;
class WindowSeam;

// The lock and fuse bit groups. Each reads its check boxes through the window, talks to the
// chip of the state's target code and spreads what it read over the boxes; the result text
// goes to status panel 0.
//
// A write whose bits can be read back with the same family's instructions (the ATmega8 lock
// byte and fuses, the AT89S8253 user fuses) is read back and ends Failed when the chip kept
// other bits; `mismatches` then holds the bytes written and kept (address 0: the lock byte,
// the fuse low byte or the user fuses; 1: the fuse high byte). The AT89S lock writes cannot be
// read back. A target code without the instructions stops with nothing sent.

// "Gravar" in "Lock bits (89S):", the level taken from "ComboBox1"; a text that is no level
// (not 1, 2 or 3) does nothing at all.
OpResult WriteLock89S(Link &link, WindowSeam &window);
// "Ler" and "Gravar" in "Lock bits (AVR):".
OpResult ReadLockAvr(Link &link, WindowSeam &window);
OpResult WriteLockAvr(Link &link, WindowSeam &window);
// "Ler" and "Gravar" in "Fuse bits (AVR):". A write that would program RSTDISBL asks first.
OpResult ReadFuseAvr(Link &link, WindowSeam &window);
OpResult WriteFuseAvr(Link &link, WindowSeam &window);
// "Ler" and "Gravar" in "Fuse bits (89S8253):".
OpResult ReadFuse8253(Link &link, WindowSeam &window);
OpResult WriteFuse8253(Link &link, WindowSeam &window);
