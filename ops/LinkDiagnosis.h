#pragma once

#include "link/Transcript.h"

#include <QString>
#include <QStringList>
#include <vector>

// The two families of four-byte chips, as their answer to Programming Enable tells them apart.
enum class ChipFamily { None, Avr, At89s };

// The family whose answer a Programming Enable (AC 53 00 00) shows: 0x69 while the fourth
// byte is sent, an AT89S51/52/8253; else 0x53 while the third is, an ATmega8/8515/8535.
ChipFamily familyAnswering(const Exchange &exchange);
// The family whose instructions a target code sends; None for the three-byte chips.
ChipFamily familyOfTargetCode(int targetCode);

// A fault of the cable or the board that the bytes read when no chip answered point to.
enum class LinkFault {
    NothingDrivesMiso, // every bit 1
    MisoLow,           // every bit 0
    Bridged,           // every byte sent came straight back
    OtherFamily,       // the other family's answer to Programming Enable
    ShiftedAnswer,     // the right answer one bit off, or one bit position always wrong
    EchoOnly,          // the bytes echoed a byte late, but no instruction answered
    ComesAndGoes,      // what came back changed from one look to the next
};

struct LinkDiagnosis
{
    std::vector<LinkFault> faults;          // every pattern the bytes fit; none when they fit none
    ChipFamily answered = ChipFamily::None; // the family that answered, for OtherFamily

    // One line per fault, with the next step for its cause; the "fits none" line when no
    // pattern fits.
    QStringList lines() const;
};

// What the bytes read while no chip answered say about the cable and the board. `looks` are
// separate looks at the chip, each as it went over the wire; `chosen` is the family the user
// chose, or None when the program looked for the chip itself.
LinkDiagnosis diagnoseLink(const std::vector<Transcript> &looks,
                           ChipFamily chosen = ChipFamily::None);

// The bytes of the looks for a report, "AC 53 00 00 → FF FF FF FF (×5); ...": each distinct
// instruction and its answer once, in the order they first came.
QString bytesReadText(const std::vector<Transcript> &looks);
// "AC 53 00 00"
QString bytesText(const quint8 *bytes, int length);
