#include "LockFuseBits.h"

#include "DeviceAccess.h"
#include "link/Instructions.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "seams/Clock.h"
#include "seams/WindowSeam.h"

#include <iterator>

namespace {

const QString kLevelList = QStringLiteral("ComboBox1");

struct BitBox
{
    const char *name;
    quint8 bit;
};

// A group of check boxes over one byte. On the ATmega8 a checked box is a programmed bit,
// which is 0; on the AT89S8253 a checked box is a 1.
struct BoxGroup
{
    const BitBox *boxes;
    int count;
    bool checkedIsOne;
};

constexpr BitBox kLockAvrBoxes[] = {
    {"CheckBoxLock0", 0x01}, {"CheckBoxLock1", 0x02}, {"CheckBoxLock2", 0x04},
    {"CheckBoxLock3", 0x08}, {"CheckBoxLock4", 0x10}, {"CheckBoxLock5", 0x20},
};
constexpr BitBox kFuseLowBoxes[] = {
    {"CheckboxFuse0l", 0x01}, {"CheckboxFuse1l", 0x02}, {"CheckboxFuse2l", 0x04},
    {"CheckboxFuse3l", 0x08}, {"CheckboxFuse4l", 0x10}, {"CheckboxFuse5l", 0x20},
    {"CheckboxFuse6l", 0x40}, {"CheckboxFuse7l", 0x80},
};
constexpr BitBox kFuseHighBoxes[] = {
    {"CheckboxFuse0h", 0x01}, {"CheckboxFuse1h", 0x02}, {"CheckboxFuse2h", 0x04},
    {"CheckboxFuse3h", 0x08}, {"CheckboxFuse4h", 0x10}, {"CheckboxFuse5h", 0x20},
    {"CheckboxFuse6h", 0x40}, {"CheckboxFuse7h", 0x80},
};
constexpr BitBox kFuse8253Boxes[] = {
    {"CheckBoxFuse891", 0x01},
    {"CheckBoxFuse892", 0x02},
    {"CheckBoxFuse893", 0x04},
    {"CheckBoxFuse894", 0x08},
};

template <size_t N> constexpr BoxGroup boxGroup(const BitBox (&boxes)[N], bool checkedIsOne)
{
    return {boxes, int(N), checkedIsOne};
}

constexpr BoxGroup kLockAvr = boxGroup(kLockAvrBoxes, false);
constexpr BoxGroup kFuseLow = boxGroup(kFuseLowBoxes, false);
constexpr BoxGroup kFuseHigh = boxGroup(kFuseHighBoxes, false);
constexpr BoxGroup kFuse8253 = boxGroup(kFuse8253Boxes, true);

// The group's bits that are 1 by its boxes; bits without a box are 0.
quint8 onesFromBoxes(const WindowSeam &window, const BoxGroup &group)
{
    quint8 ones = 0;
    for (int i = 0; i < group.count; ++i) {
        if (window.isChecked(QLatin1String(group.boxes[i].name)) == group.checkedIsOne)
            ones |= group.boxes[i].bit;
    }
    return ones;
}

// Bits without a box are ignored.
void showInBoxes(WindowSeam &window, const BoxGroup &group, quint8 byte)
{
    for (int i = 0; i < group.count; ++i) {
        const bool one = (byte & group.boxes[i].bit) != 0;
        window.setChecked(QLatin1String(group.boxes[i].name), one == group.checkedIsOne);
    }
}

quint8 bitsOf(const BoxGroup &group)
{
    quint8 bits = 0;
    for (int i = 0; i < group.count; ++i)
        bits |= group.boxes[i].bit;
    return bits;
}

const BitInstructions &bitsFor(Link &link)
{
    return bitInstructionsFor(link.state().targetCode);
}

bool available(WindowSeam &window, const Instruction &instruction)
{
    if (instruction.length > 0)
        return true;
    showResult(window, 0, S::NotForThisChip);
    return false;
}

// The frame every action shares: a port, programming mode and the chip's answer. `body`
// sends the instructions, releases the lines, shows the result and sets how it ended.
template <typename Body> OpResult onChip(Link &link, WindowSeam &window, Body &&body)
{
    OpResult result;
    if (!requirePort(link, window))
        return result;
    result.end = OpEnd::PortLost;
    whilePortHolds(link, window, [&] {
        link.EnterProgrammingMode();
        if (!link.ConnectTarget()) {
            result.end = OpEnd::NoAnswer;
            return;
        }
        body(result);
    });
    return result;
}

// Sends a write instruction and waits out the chip's write cycle.
void writeBits(Link &link, const Instruction &write, quint8 value)
{
    link.sendInstruction(write, 0, value, false);
    link.sleepAfterBits(bitsFor(link).writeWaitMs);
}

// Notes a byte whose compared bits the chip did not take; the bits not compared are shown
// as the chip keeps them.
void noteKept(OpResult &result, int address, quint8 written, quint8 kept, quint8 compared)
{
    if (((written ^ kept) & compared) == 0)
        return;
    const quint8 expected = quint8((kept & ~compared) | (written & compared));
    result.mismatches.push_back({address, expected, kept});
}

void endWrite(WindowSeam &window, OpResult &result, S taken, S notTaken)
{
    const bool ok = result.mismatches.empty();
    result.end = ok ? OpEnd::Succeeded : OpEnd::Failed;
    showResult(window, 0, ok ? taken : notTaken);
}

void succeed(WindowSeam &window, OpResult &result, S text)
{
    result.end = OpEnd::Succeeded;
    window.setStatusText(0, str(text));
}

} // namespace

OpResult WriteLock89S(Link &link, WindowSeam &window)
{
    const BitInstructions &bits = bitsFor(link);
    bool isNumber = false;
    const int level = window.controlText(kLevelList).trimmed().toInt(&isNumber);
    if (!isNumber || level < 1 || level > int(std::size(bits.lockLevels)))
        return {};
    if (!available(window, bits.lockLevelWrite))
        return {};
    return onChip(link, window, [&](OpResult &result) {
        const LockLevelSteps &steps = bits.lockLevels[level - 1];
        for (int i = 0; i < steps.count; ++i)
            writeBits(link, bits.lockLevelWrite, steps.modes[i]);
        link.ReleaseLines();
        succeed(window, result, S::LockWritten); // no instruction reads these back
    });
}

OpResult ReadLockAvr(Link &link, WindowSeam &window)
{
    const BitInstructions &bits = bitsFor(link);
    if (!available(window, bits.lockRead))
        return {};
    return onChip(link, window, [&](OpResult &result) {
        const quint8 lock = link.sendInstruction(bits.lockRead);
        link.ReleaseLines();
        showInBoxes(window, kLockAvr, lock);
        succeed(window, result, S::LockRead);
    });
}

OpResult WriteLockAvr(Link &link, WindowSeam &window)
{
    const BitInstructions &bits = bitsFor(link);
    if (!available(window, bits.lockWrite))
        return {};
    const quint8 lock = onesFromBoxes(window, kLockAvr);
    return onChip(link, window, [&](OpResult &result) {
        writeBits(link, bits.lockWrite, lock);
        const quint8 kept = link.sendInstruction(bits.lockRead);
        link.ReleaseLines();
        noteKept(result, 0, lock, kept, bitsOf(kLockAvr));
        endWrite(window, result, S::LockWritten, S::LockNotTaken);
    });
}

OpResult ReadFuseAvr(Link &link, WindowSeam &window)
{
    const BitInstructions &bits = bitsFor(link);
    if (!available(window, bits.fuseLowRead))
        return {};
    return onChip(link, window, [&](OpResult &result) {
        const quint8 low = link.sendInstruction(bits.fuseLowRead);
        const quint8 high = link.sendInstruction(bits.fuseHighRead);
        link.ReleaseLines();
        showInBoxes(window, kFuseLow, low);
        showInBoxes(window, kFuseHigh, high);
        succeed(window, result, S::FuseRead);
    });
}

OpResult WriteFuseAvr(Link &link, WindowSeam &window)
{
    const BitInstructions &bits = bitsFor(link);
    if (!available(window, bits.fuseLowWrite))
        return {};
    const quint8 low = onesFromBoxes(window, kFuseLow);
    const quint8 high = onesFromBoxes(window, kFuseHigh);
    // Once RESET is an I/O pin, serial programming cannot reach the chip again.
    if ((high & bits.fuseHighResetOff) == 0 &&
        window.messageBox(str(S::TitleWarning), str(S::ResetDisableQuestion),
                          WindowSeam::Icon::Warning, WindowSeam::Yes | WindowSeam::No,
                          WindowSeam::No) != WindowSeam::Yes)
        return {};
    return onChip(link, window, [&](OpResult &result) {
        writeBits(link, bits.fuseLowWrite, low);
        writeBits(link, bits.fuseHighWrite, high);
        const quint8 keptLow = link.sendInstruction(bits.fuseLowRead);
        const quint8 keptHigh = link.sendInstruction(bits.fuseHighRead);
        link.ReleaseLines();
        noteKept(result, 0, low, keptLow, 0xFF);
        noteKept(result, 1, high, keptHigh, quint8(~bits.fuseHighFixed));
        endWrite(window, result, S::FuseWritten, S::FuseNotTaken);
    });
}

OpResult ReadFuse8253(Link &link, WindowSeam &window)
{
    const BitInstructions &bits = bitsFor(link);
    if (!available(window, bits.userFuseRead))
        return {};
    return onChip(link, window, [&](OpResult &result) {
        const quint8 fuses = link.sendInstruction(bits.userFuseRead);
        link.ReleaseLines();
        showInBoxes(window, kFuse8253, fuses);
        succeed(window, result, S::FuseRead);
    });
}

OpResult WriteFuse8253(Link &link, WindowSeam &window)
{
    const BitInstructions &bits = bitsFor(link);
    if (!available(window, bits.userFuseWrite))
        return {};
    const quint8 fuses = onesFromBoxes(window, kFuse8253);
    return onChip(link, window, [&](OpResult &result) {
        writeBits(link, bits.userFuseWrite, fuses);
        const quint8 kept = link.sendInstruction(bits.userFuseRead);
        link.ReleaseLines();
        noteKept(result, 0, fuses, kept, bitsOf(kFuse8253));
        endWrite(window, result, S::FuseWritten, S::FuseNotTaken);
    });
}
