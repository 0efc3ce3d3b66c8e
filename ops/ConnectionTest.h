#pragma once

#include "OpResult.h"

class Link;
class WindowSeam;
struct SignatureBytes;

// "Testar conexão": programming mode and the chip's answer along the slow-down ladder, alone.
// What the ladder changed (a slower clock, a longer write delay) stays for what follows.
// Given `signature`, a chip that answered is also asked for all its signature bytes before
// the lines are released, so that zir can say which chip it is. With `lockedAnswers`, a chip
// whose lock bits hide its signature counts as an answer too (its signature reads wrong), for
// a run that erases it first.
OpResult TestConnection(Link &link, WindowSeam &window, SignatureBytes *signature = nullptr,
                        bool lockedAnswers = false);

// "Testar conexão" in the window: the same test, sending nothing more; when the chip does not
// answer, panel 0 keeps "Erro de comunicação" and gives its tooltip and screen reader the
// diagnosis that the bytes the test read support.
OpResult TestConnectionExplained(Link &link, WindowSeam &window);
