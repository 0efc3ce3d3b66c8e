#pragma once

#include "resources/StringTable.h"

#include <QString>

struct ProgrammingState;

// A cell that the entry does not set: the value it held before stays.
constexpr int kKept = -1;

// What choosing the entry does to the window's controls.
struct ChipControls
{
    bool memoryButtons; // "flash" and "eeprom" enabled (otherwise "flash" only, both disabled)
    bool lock89S;       // level list and its "Gravar"
    bool fuse8253;      // otherwise cleared and disabled
    bool avr;           // both AVR groups; otherwise cleared and disabled
    bool diferencial;   // all modes offered, mode kept; otherwise Normal chosen, no Diferencial
};

// One row per entry of the "Chip" menu, in menu order; the tag is the "CHIP" setting.
struct ChipRow
{
    const char *entryName; // the menu entry's objectName
    S caption;
    int tag;
    const char *commandLineName;
    int flashCapacity;
    int eepromCapacity; // bytes, or kKept
    int flashCode;
    int eepromCode; // 0: no EEPROM code
    int writeDelayMs;
    int writeDelayRestoreMs;
    int megaEepromWriteDelayMs;
    int flashPageWords;
    ChipControls controls;
};

inline constexpr ChipRow kChipTable[] = {
    {"menuAT89S8252",
     S::ChipAT89S8252,
     0,
     "s8252",
     8192,
     2048,
     2,
     1,
     kKept,
     3,
     kKept,
     kKept,
     {true, true, false, false, true}},
    {"menuAT89S8253",
     S::ChipAT89S8253,
     1,
     "s8253",
     12288,
     2048,
     5,
     4,
     4,
     kKept,
     kKept,
     kKept,
     {true, true, true, false, false}},
    {"menuAT89S53",
     S::ChipAT89S53,
     2,
     "s53",
     12288,
     kKept,
     2,
     0,
     3,
     kKept,
     kKept,
     kKept,
     {false, true, false, false, true}},
    {"menuAT89S52",
     S::ChipAT89S52,
     3,
     "s52",
     8192,
     kKept,
     3,
     0,
     1,
     kKept,
     kKept,
     kKept,
     {false, true, false, false, false}},
    {"menuAT89S51",
     S::ChipAT89S51,
     4,
     "s51",
     4096,
     kKept,
     3,
     0,
     1,
     kKept,
     kKept,
     kKept,
     {false, true, false, false, false}},
    {"menuATMEGA8",
     S::ChipATmega8,
     5,
     "atmega8",
     8192,
     512,
     7,
     6,
     7,
     kKept,
     12,
     32,
     {true, false, false, true, false}},
};

// The "Gravação" entries, by mode number.
constexpr const char *kModeEntries[] = {"menuNormal", "menuDiferencial", "menuRapida"};

// The row of a "CHIP" value, or nullptr outside 0 to 5.
const ChipRow *chipByTag(int tag);
// Case-sensitive, as given on the command line; nullptr when no model has that name.
const ChipRow *chipByCommandLineName(const QString &name);

// Capacities, page size, target code (the flash code) and timing, leaving kept cells alone.
void applyChipValues(const ChipRow &row, ProgrammingState &state);

// The target code of the same chip for the selected memory; any other code is left as it is.
int memoryTargetCode(int targetCode, bool eeprom);
