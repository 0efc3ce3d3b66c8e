#pragma once

#include <QString>
#include <QtGlobal>

struct TimingState
{
    int halfClockUs = 5;
    int writeDelayMs = 0;
    int writeDelayRestoreMs = 0; // set by the AT89S8252 entry only, never reset
    int megaEepromWriteDelayMs = 0;
};

// Everything a programming session carries between handlers. One instance, owned by the
// main window (or by zir) and handed to whoever needs it.
struct ProgrammingState
{
    int targetCode = 0; // 0 while no chip model is chosen
    int flashCapacity = 0;
    int eepromCapacity = 0;
    int flashPageWords = 0;
    quint8 mode = 0; // 0 Normal, 1 Diferencial, 2 Rapida
    QString pendingFile;
    bool cancel = false;
    TimingState timing;
    quint16 pageBase = 0; // ATmega8 flash page (word address) the chip's page buffer is filling
    int eraseTag = 0;     // 1 while the erase runs as the first step of a programming run
};
