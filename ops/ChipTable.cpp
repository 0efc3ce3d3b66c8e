#include "ChipTable.h"

#include "link/ProgrammingState.h"

namespace {

void setUnlessKept(int &target, int value)
{
    if (value != kKept)
        target = value;
}

} // namespace

const ChipRow *chipByTag(int tag)
{
    for (const ChipRow &row : kChipTable)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

const ChipRow *chipByCommandLineName(const QString &name)
{
    for (const ChipRow &row : kChipTable)
        if (name == QLatin1String(row.commandLineName))
            return &row;
    return nullptr;
}

void applyChipValues(const ChipRow &row, ProgrammingState &state)
{
    state.flashCapacity = row.flashCapacity;
    setUnlessKept(state.eepromCapacity, row.eepromCapacity);
    setUnlessKept(state.flashPageWords, row.flashPageWords);
    state.targetCode = row.flashCode;
    setUnlessKept(state.timing.writeDelayMs, row.writeDelayMs);
    setUnlessKept(state.timing.writeDelayRestoreMs, row.writeDelayRestoreMs);
    setUnlessKept(state.timing.megaEepromWriteDelayMs, row.megaEepromWriteDelayMs);
}

int memoryTargetCode(int targetCode, bool eeprom)
{
    for (const ChipRow &row : kChipTable) {
        if (row.eepromCode == 0)
            continue;
        if (eeprom && targetCode == row.flashCode)
            return row.eepromCode;
        if (!eeprom && targetCode == row.eepromCode)
            return row.flashCode;
    }
    return targetCode;
}
