#pragma once

#include "OpResult.h"
#include "files/ProgramImage.h"

class Link;
class WindowSeam;

// "Ler": the whole selected memory into a .bin file the user names.
OpResult ReadToFile(Link &link, WindowSeam &window);
// "Comparar": a .bin or .hex file against the first bytes of the selected memory.
OpResult CompareWithFile(Link &link, WindowSeam &window);
// "Comparar" on an image already loaded: its bytes against the selected memory.
OpResult CompareWithImage(Link &link, WindowSeam &window, const vetorbyte &image);
