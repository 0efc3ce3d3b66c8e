#pragma once

#include "ProgramAndVerify.h"
#include "files/ProgramImage.h"
#include "link/QuickLines.h"

class Link;

// How long an operation will take on the quick path, told before it starts: every
// instruction's bits by the rules QuickLines follows (from what one call of each kind costs
// on the port, the half-clock and the measured CTS settle time), and every wait the operation
// makes (write delays, page writes, programming-mode entry, the erase, the line release).
// Each pass of an operation is a term of its own; a write is zir's, with its pass after the
// last write.
class RunEstimate
{
public:
    RunEstimate(const Link &link, const LineCosts &costs);

    // "Apagar", on its own.
    double erase();
    // "Gravar" of the image, then of the placed bytes, on an erased chip (the erase is an
    // operation of its own), with the read-backs its programming mode makes and the pass that
    // reads every byte back after the last write, counted once where the mode's own verify
    // pass is that pass.
    double program(const vetorbyte &image, const PlacedBytes &placed = {});
    // "Ler" of so many bytes, or "Comparar" of a file that long (`content`, when given: what
    // the chip is expected to hold).
    double read(int bytes, const vetorbyte *content = nullptr);
    // The lock and fuse operations: an entry, a few instructions and their write waits.
    double bits(bool write);

private:
    void enter();
    void connect();
    void release();
    // Until the port is measured, the answers read patiently: up to the first with a change of
    // level in it (the first of `content`, or of an unknown memory), which is asked again.
    void firstAnswers(const vetorbyte *content);
    // The passes.
    void readPass(int bytes);
    // One read instruction a byte, from `address` on.
    void byteReads(int address, int count);
    void byteWrite(int address, quint8 value);
    void megaFlashPasses(const vetorbyte &image, const PlacedBytes &placed);
    void codePagePasses(const vetorbyte &image, const PlacedBytes &placed);
    void byteByBytePass(const vetorbyte &image, const PlacedBytes &placed);
    void diferencialPass(const vetorbyte &image, const PlacedBytes &placed);
    template <typename Passes> double session(Passes passes);

    const Link &link_;
    QuickTime time_;
};
