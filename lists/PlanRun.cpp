#include "lists/PlanRun.h"
#include "lists/PlanRunner.h"

#include "files/FileAccess.h"
#include "files/FileFormat.h"
#include "files/HexBinConversion.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "ops/ChipErase.h"
#include "ops/ChipTable.h"
#include "ops/LockFuseBits.h"
#include "ops/PartNames.h"
#include "ops/ProgramAndVerify.h"
#include "ops/ReadAndCompare.h"
#include "resources/StringTable.h"
#include "session/BitBoxes.h"
#include "session/ChipSession.h"
#include "session/ChipTexts.h"
#include "session/Interrupts.h"
#include "session/Narration.h"
#include "session/PartCheck.h"
#include "session/Reports.h"
#include "session/RunOnChip.h"
#include "session/Stopwatch.h"
#include "session/TerminalWindow.h"

#include <QTextStream>
#include <QtAlgorithms>
#include <algorithm>

namespace {

using Memory = Operation::Memory;
using Kind = Operation::Kind;
using Format = Operation::Format;

constexpr quint8 kResetDisable = 0x80; // RSTDISBL in the ATmega8's fuse high byte
const QString kLevelList = QStringLiteral("ComboBox1");

// An output file without a format letter is written as its name says.
bool isHex(const Operation &operation)
{
    return operation.format == Format::IntelHex ||
           (operation.format == Format::Auto &&
            chooseOutputFormat(operation.file, std::nullopt) == FileFormat::Hex);
}

std::optional<FileFormat> givenFormat(const Operation &operation)
{
    if (operation.format == Format::IntelHex)
        return FileFormat::Hex;
    if (operation.format == Format::Raw)
        return FileFormat::Binary;
    return std::nullopt;
}

// An input file goes by its format letter, else by its name and content (Declined: a binary
// name holding HEX text, which a script cannot be asked about); a stored-nothing HEX file
// loads as empty, as "Gravar" refuses it.
ImageLoad loadFile(const Operation &operation, vetorbyte &image)
{
    const ImageLoad load =
        loadProgramFile(ImageSource::argument(operation.file), givenFormat(operation), image, {});
    if (load.end == ImageLoad::End::TooLarge)
        throwFileTooLarge(operation.file, kMaxReadableSize);
    if (!load.storesData)
        image.clear();
    else
        image.resize(size_t(load.length));
    return load;
}

int capacityOf(Memory memory, const ProgrammingState &state)
{
    return memory == Memory::Eeprom ? state.eepromCapacity : state.flashCapacity;
}

} // namespace

int PlanRunner::run()
{
    if (plan_.verbose) {
        narration_.measureCallCost(plan_.port);
        if (!plan_.programmer.isEmpty())
            s_.err << str(S::ZirProgrammerIgnored).arg(plan_.programmer) << '\n';
    }
    if (const int code = checkPart(plan_, s_, eraseWanted(), &signatureHidden_))
        return code;
    if (const int code = checkSerialFits())
        return code;
    const auto firstWrite = std::find_if(plan_.operations.begin(), plan_.operations.end(),
                                         [](const Operation &o) { return o.isWrite(); });
    // Once, before the first write: what the list wrote earlier survives what comes later.
    // With -e and nothing to write, the erase comes first.
    const size_t eraseAt =
        firstWrite == plan_.operations.end() ? 0 : size_t(firstWrite - plan_.operations.begin());
    bool erased = !eraseWanted();
    for (size_t i = 0; i < plan_.operations.size(); ++i) {
        // The lock and fuse operations have no byte loop to notice a signal in.
        if (InterruptGuard::requested()) {
            OpResult stopped;
            stopped.end = OpEnd::Cancelled;
            return s_.finish(stopped);
        }
        if (!erased && i == eraseAt) {
            erased = true;
            if (const int code = erase())
                return code;
        }
        step(operationName(plan_.operations[i]));
        if (const int code = runOperation(i))
            return code;
    }
    if (!erased) {
        if (const int code = erase())
            return code;
    }
    return writeSerialAlone();
}

bool PlanRunner::eraseWanted() const
{
    if (plan_.erase)
        return true;
    if (plan_.noAutoErase)
        return false;
    const int flashCode = plan_.chip->flashCode;
    return std::any_of(plan_.operations.begin(), plan_.operations.end(), [&](const Operation &o) {
        return o.isWrite() && o.memory == Memory::Flash &&
               erasesBeforeWriting(flashCode, quint8(plan_.mode));
    });
}

int PlanRunner::erase()
{
    step(Step::erase);
    if (plan_.dryRun) {
        s_.err << str(S::ZirDryErase) << '\n';
        return Success;
    }
    if (plan_.verbose)
        narration_.erasing();
    state_.eraseTag = 0;
    const Stopwatch watch(s_.clock);
    const int code = s_.finish(ChipErase(s_.link, s_.window));
    if (code == Success && plan_.verbose) {
        s_.err << s_.window.statusText(0) << '\n';
        narration_.erased(watch.seconds());
    }
    // Unlocked now, the chip shows whether it is the one named before anything is written.
    if (code == Success && signatureHidden_)
        return checkPart(plan_, s_, false);
    return code;
}

// Each step's progress counts its own bytes, from none.
void PlanRunner::step(const QString &name)
{
    s_.window.startStep();
    if (s_.onOperation)
        s_.onOperation(name);
}

// A serial number that no erase of this run makes room for must fit what the chip holds,
// before anything is written: such flash bits only go from 1 to 0.
int PlanRunner::checkSerialFits()
{
    const std::optional<PlanInputs::Serial> &serial = inputs_.serial;
    if (!serial || serial->bytes.bytes.empty() || eraseWanted())
        return Success;
    select(serial->memory);
    const OpResult result = CheckWritableWithoutErase(s_.link, s_.window, serial->bytes);
    if (result.end != OpEnd::Failed)
        return s_.finish(result);
    s_.window.clearProgress();
    const ByteMismatch &at = result.mismatches.front();
    s_.failure(str(S::ZirSerialNeedsErase)
                   .arg(hexAddress(at.address), hexByte(at.actual), hexByte(at.expected),
                        memoryName(serial->memory)),
               QString());
    return ContentsWrong;
}

// The serial number where the list writes no file to its memory: its own bytes only.
int PlanRunner::writeSerialAlone()
{
    const std::optional<PlanInputs::Serial> &serial = inputs_.serial;
    if (!serial || serial->afterOperation >= 0 || serial->bytes.bytes.empty())
        return Success;
    Operation write;
    write.memory = serial->memory;
    step(Step::serial);
    select(serial->memory);
    const int bytes = int(serial->bytes.bytes.size());
    const vetorbyte noImage;
    if (plan_.verbose)
        narration_.before(write, bytes, &noImage, serial->bytes);
    const Stopwatch watch(s_.clock);
    const int code = writeMemory(write, noImage, serial->bytes);
    if (plan_.verbose && code == Success && !plan_.dryRun)
        narration_.after(write, bytes, watch.seconds());
    return code;
}

void PlanRunner::select(Memory memory)
{
    const bool eeprom = memory == Memory::Eeprom;
    s_.window.setEepromSelected(eeprom);
    state_.targetCode = memoryTargetCode(state_.targetCode, eeprom);
}

int PlanRunner::runOperation(size_t index)
{
    const Operation &operation = plan_.operations[index];
    const vetorbyte &image = inputs_.images[index];
    const bool serialHere = inputs_.serial && inputs_.serial->afterOperation == int(index);
    const PlacedBytes placed = serialHere ? inputs_.serial->bytes : PlacedBytes{};
    select(operation.memory);
    const int bytes = operation.kind == Kind::Read
                          ? (operation.isByteMemory() ? 1 : capacityOf(operation.memory, state_))
                          : (operation.value ? 1 : int(image.size() + placed.bytes.size()));
    if (plan_.verbose)
        narration_.before(operation, bytes, &image, placed);
    const Stopwatch watch(s_.clock);
    int code = Success;
    if (!operation.isByteMemory()) {
        code = operation.kind == Kind::Write  ? writeMemory(operation, image, placed)
               : operation.kind == Kind::Read ? readMemory(operation)
                                              : verifyMemory(operation, image);
    } else {
        const quint8 value = operation.value ? *operation.value : (image.empty() ? 0 : image[0]);
        quint8 read = 0;
        code = operation.kind == Kind::Write  ? writeByte(operation, value)
               : operation.kind == Kind::Read ? readByte(operation, read)
                                              : verifyByte(operation, value);
    }
    if (plan_.verbose && code == Success && !(plan_.dryRun && operation.isWrite()))
        narration_.after(operation, bytes, watch.seconds());
    return code;
}

int PlanRunner::writeMemory(const Operation &operation, const vetorbyte &image,
                            const PlacedBytes &placed)
{
    if (plan_.dryRun) {
        if (!image.empty())
            s_.err << str(S::ZirDryWrite)
                          .arg(image.size())
                          .arg(memoryName(operation.memory), hexAddress(0),
                               hexAddress(int(image.size()) - 1))
                   << '\n';
        if (!placed.bytes.empty())
            s_.err << str(S::ZirDryWrite)
                          .arg(placed.bytes.size())
                          .arg(memoryName(operation.memory), hexAddress(placed.address),
                               hexAddress(placed.address + int(placed.bytes.size()) - 1))
                   << '\n';
        return Success;
    }
    WriteOptions options;
    options.eraseFirst = false; // the session erased once already, or was told not to
    options.finalPass = true;   // zir reads the whole result back after the last write
    options.placed = placed;
    const OpResult result = ProgramLoadedImage(s_.link, s_.window, image, options);
    const int code = s_.finish(result);
    if (code == Success && s_.onReadBack)
        s_.onReadBack(operation.memory, result.readBack);
    if (code != ContentsWrong)
        return code;
    const QString status = s_.window.statusText(0);
    s_.failure(writeFailureCause(status, result), status);
    reportWriteAddress(s_.err, result);
    const std::optional<PlanInputs::Serial> &serial = inputs_.serial;
    if (serial && serial->memory == operation.memory && !result.mismatches.empty()) {
        const int at = result.mismatches.front().address;
        if (at >= serial->address && at < serial->address + serial->size)
            s_.err << str(S::ProductionSerialNotTaken).arg(serial->number) << '\n';
    }
    if (plan_.verbose && !image.empty()) {
        const OpResult whole = CompareWithImage(s_.link, s_.window, image);
        s_.window.clearProgress();
        if (whole.differences > 0)
            reportDifferences(s_.err, whole, operation.memory == Memory::Flash);
    }
    return code;
}

int PlanRunner::readMemory(const Operation &operation)
{
    s_.out.flush(); // what was said before the bytes comes before them
    s_.window.setSaveFile(operation.file);
    ReadOptions options;
    options.format = isHex(operation) ? FileFormat::Hex : FileFormat::Binary;
    options.keepPartialOnCancel = false;
    return s_.finish(ReadToFile(s_.link, s_.window, options));
}

int PlanRunner::verifyMemory(const Operation &operation, const vetorbyte &image)
{
    const OpResult result = CompareWithImage(s_.link, s_.window, image);
    const int code = s_.finish(result);
    if (code == ContentsWrong)
        return differences(result, operation.memory == Memory::Flash);
    return code;
}

// The count is the failure's cause; the hint, advice.
int PlanRunner::differences(const OpResult &result, bool flash)
{
    s_.failure(differenceCount(result), QString());
    reportDifferenceLines(s_.err, result);
    if (looksNotErased(result, flash))
        s_.advise(str(S::ZirNotErasedHint));
    return ContentsWrong;
}

int PlanRunner::writeByte(const Operation &operation, quint8 value)
{
    if (plan_.dryRun) {
        s_.err << str(S::ZirDryWriteByte).arg(hexByte(value), memoryName(operation.memory)) << '\n';
        return Success;
    }
    Link &link = s_.link;
    TerminalWindow &window = s_.window;
    OpResult result;
    switch (operation.memory) {
    case Memory::LowFuse:
    case Memory::HighFuse: {
        // The fuse bytes are written in pairs: the other one goes back as the chip holds it.
        if (const int code = s_.finish(ReadFuseAvr(link, window)))
            return code;
        setBoxes(window, operation.memory == Memory::LowFuse ? kFuseLow : kFuseHigh, value);
        result = WriteFuseAvr(link, window);
        break;
    }
    case Memory::Fuse:
        setBoxes(window, kUserFuses, value);
        result = WriteFuse8253(link, window);
        break;
    default:
        if (plan_.chip->controls.avr) {
            setBoxes(window, kLock, value);
            result = WriteLockAvr(link, window);
        } else {
            window.setControlText(kLevelList, QString::number(value));
            result = WriteLock89S(link, window);
        }
        break;
    }
    const int code = s_.finish(result);
    if (code == ContentsWrong) {
        s_.failure(window.statusText(0), QString());
        for (const ByteMismatch &m : result.mismatches)
            s_.err << str(S::ZirBitsNotTaken).arg(hexByte(m.expected), hexByte(m.actual)) << '\n';
    }
    return code;
}

int PlanRunner::readByte(const Operation &operation, quint8 &value)
{
    Link &link = s_.link;
    TerminalWindow &window = s_.window;
    const bool fuse8253 = operation.memory == Memory::Fuse;
    const bool lock = operation.memory == Memory::Lock;
    const OpResult result = fuse8253 ? ReadFuse8253(link, window)
                            : lock   ? ReadLockAvr(link, window)
                                     : ReadFuseAvr(link, window);
    if (const int code = s_.finish(result))
        return code;
    const BitGroup &group = fuse8253                              ? kUserFuses
                            : lock                                ? kLock
                            : operation.memory == Memory::LowFuse ? kFuseLow
                                                                  : kFuseHigh;
    value = byteFromBoxes(window, group);
    if (operation.kind != Kind::Read)
        return Success;
    // Text on a terminal, unless a format or the name asks for bytes.
    const bool text = operation.format == Format::HexText ||
                      (operation.format == Format::Auto && isStandardStream(operation.file));
    if (text && isStandardStream(operation.file))
        s_.out << "0x" << hexByte(value) << '\n' << Qt::flush;
    else if (text)
        writeWholeFile(operation.file, ("0x" + hexByte(value) + '\n').toUtf8());
    else if (isHex(operation))
        saveBinaryAsHex(QByteArray(1, char(value)), operation.file, QString());
    else
        writeWholeFile(operation.file, QByteArray(1, char(value)));
    return Success;
}

int PlanRunner::verifyByte(const Operation &operation, quint8 expected)
{
    quint8 read = 0;
    if (const int code = readByte(operation, read))
        return code;
    if (read == expected)
        return Success;
    OpResult result;
    result.differences = 1;
    result.mismatches.push_back({0, expected, read});
    result.bitsReadZero = qPopulationCount(quint8(expected & ~read));
    result.bitsReadOne = qPopulationCount(quint8(read & ~expected));
    return differences(result, false);
}

int loadPlanInputs(const Plan &plan, QTextStream &err, PlanInputs &inputs)
{
    ProgrammingState capacities;
    applyChipValues(*plan.chip, capacities);
    for (const Operation &operation : plan.operations) {
        inputs.images.emplace_back();
        inputs.sha256.emplace_back();
        if (operation.kind == Kind::Read || operation.value)
            continue;
        vetorbyte &image = inputs.images.back();
        const ImageLoad load = loadFile(operation, image);
        if (load.end == ImageLoad::End::Declined) {
            err << str(S::ZirListBinaryNameHexContent).arg(operation.file) << '\n';
            return UsageError;
        }
        inputs.sha256.back() = load.sha256;
        const QString text = memoryName(operation.memory);
        if (!operation.isByteMemory()) {
            if (image.empty()) {
                err << str(S::NothingToProgram) << '\n';
                return Failed;
            }
            if (int(image.size()) > capacityOf(operation.memory, capacities)) {
                err << str(operation.memory == Memory::Eeprom ? S::EepromTooSmall
                                                              : S::FlashTooSmall)
                    << '\n';
                return Failed;
            }
            continue;
        }
        if (image.size() != 1) {
            err << str(S::ZirByteFileSize).arg(operation.file).arg(image.size()) << '\n';
            return Failed;
        }
        if (operation.memory == Memory::HighFuse && operation.isWrite() &&
            (image[0] & kResetDisable) == 0 && !plan.force) {
            err << str(S::ZirResetDisableRefused).arg("0x" + hexByte(image[0])) << '\n';
            return UsageError;
        }
    }
    return Success;
}

int runPlan(const Plan &plan, const PlanInputs &inputs, PlanSession &session)
{
    return PlanRunner(plan, inputs, session).run();
}

int operationListVerb(const VerbCall &call)
{
    return runOnChip(call, ModeOption | ForceOption | ListOptions | OverrideOption,
                     [&](const Plan &plan, ChipSession &chip) {
                         PlanInputs inputs;
                         if (const int code = loadPlanInputs(plan, call.err, inputs))
                             return code;
                         if (!chip.open())
                             return int(Failed);
                         PlanSession session = chip.planSession();
                         return runPlan(plan, inputs, session);
                     });
}
