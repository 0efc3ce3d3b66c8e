#pragma once

class Link;
class WindowSeam;

// "Testar conexão": programming mode and the chip's answer along the slow-down ladder, alone.
// What the ladder changed (a slower clock, a longer write delay) stays for what follows.
void TestConnection(Link &link, WindowSeam &window);
