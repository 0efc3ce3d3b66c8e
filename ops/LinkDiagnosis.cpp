#include "LinkDiagnosis.h"

#include "link/Instructions.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

constexpr quint8 kEnableFirst = 0xAC, kEnableSecond = 0x53;
constexpr quint8 kAtmel = 0x1E; // the first signature byte

bool isEnable(const Exchange &e)
{
    return e.length == 4 && e.sent[0] == kEnableFirst && e.sent[1] == kEnableSecond;
}

// A read of the first signature byte, whose answer is Atmel's 0x1E: 30 00 00 00 on the AVRs,
// 28 00 00 00 and 28 00 30 00 on the AT89S chips.
bool readsFirstSignatureByte(const Exchange &e)
{
    if (e.length != 4 || e.sent[1] != 0)
        return false;
    return (e.sent[0] == 0x30 && e.sent[2] == 0) ||
           (e.sent[0] == 0x28 && (e.sent[2] == 0 || e.sent[2] == 0x30));
}

bool isSignatureRead(const Exchange &e)
{
    return e.length == 4 && (e.sent[0] == 0x30 || e.sent[0] == 0x28);
}

std::vector<const Exchange *> flatten(const std::vector<Transcript> &looks)
{
    std::vector<const Exchange *> all;
    for (const Transcript &look : looks)
        for (const Exchange &e : look)
            all.push_back(&e);
    return all;
}

bool everyByte(const std::vector<const Exchange *> &all,
               const std::function<bool(quint8 sent, quint8 received)> &fits)
{
    for (const Exchange *e : all)
        for (int i = 0; i < e->length; ++i)
            if (!fits(e->sent[i], e->received[i]))
                return false;
    return true;
}

// How a byte read may differ from the right one: one bit late (the host read each bit of the
// chip a clock after it came), one bit early, or one bit position wrong.
struct Misreading
{
    int kind; // 0 late, 1 early, 2..9 bit 0..7 wrong
    bool fits(quint8 read, quint8 right) const
    {
        if (kind == 0)
            return (read & 0x7F) == right >> 1;
        if (kind == 1)
            return (read & 0xFE) == quint8(right << 1);
        return (read ^ right) == 1 << (kind - 2);
    }
};

// Every answer the bytes should have held, read the same wrong way each time.
bool shiftedAnswers(const std::vector<const Exchange *> &all)
{
    struct Check
    {
        std::vector<std::pair<quint8, quint8>> readAndRight; // any one of them will do
    };
    std::vector<Check> checks;
    for (const Exchange *e : all) {
        if (isEnable(*e))
            checks.push_back(
                {{{e->received[2], kEnableEcho}, {e->received[3], kAt89sEnableReply}}});
        else if (readsFirstSignatureByte(*e))
            checks.push_back({{{e->received[3], kAtmel}}});
    }
    if (checks.empty())
        return false;
    for (int kind = 0; kind < 10; ++kind) {
        const Misreading way{kind};
        const bool all = std::all_of(checks.begin(), checks.end(), [&](const Check &check) {
            return std::any_of(check.readAndRight.begin(), check.readAndRight.end(),
                               [&](const auto &pair) { return way.fits(pair.first, pair.second); });
        });
        if (all)
            return true;
    }
    return false;
}

// Programming Enable echoed as an AVR echoes it, and every signature read answered with the
// byte sent before its last: the chip shifts back what it hears, but decodes none of it.
bool echoOnly(const std::vector<const Exchange *> &all)
{
    bool enable = false, read = false;
    for (const Exchange *e : all) {
        if (isEnable(*e)) {
            if (e->received[2] != kEnableEcho)
                return false;
            enable = true;
        } else if (isSignatureRead(*e)) {
            if (e->received[3] != e->sent[2])
                return false;
            read = true;
        }
    }
    return enable && read;
}

ChipFamily otherFamily(const std::vector<const Exchange *> &all, ChipFamily chosen)
{
    if (chosen == ChipFamily::None)
        return ChipFamily::None;
    ChipFamily seen = ChipFamily::None;
    for (const Exchange *e : all) {
        if (!isEnable(*e))
            continue;
        const ChipFamily family = familyAnswering(*e);
        if (family == ChipFamily::None || family == chosen ||
            (seen != ChipFamily::None && family != seen))
            return ChipFamily::None;
        seen = family;
    }
    return seen;
}

// The same instructions after the same instruction before them answered differently. What
// a look's first instruction reads starts with whatever the chip had left from before it.
bool looksDiffer(const std::vector<Transcript> &looks)
{
    for (size_t i = 1; i < looks.size(); ++i) {
        const Transcript &a = looks[0], &b = looks[i];
        const size_t common = std::min(a.size(), b.size());
        for (size_t j = 1; j < common; ++j) {
            if (!std::equal(a[j].sent, a[j].sent + 4, b[j].sent))
                break; // from here on they asked different things
            if (!std::equal(a[j].received + 1, a[j].received + 4, b[j].received + 1))
                return true;
        }
    }
    return false;
}

} // namespace

ChipFamily familyAnswering(const Exchange &exchange)
{
    if (!isEnable(exchange))
        return ChipFamily::None;
    if (exchange.received[3] == kAt89sEnableReply)
        return ChipFamily::At89s;
    if (exchange.received[2] == kEnableEcho)
        return ChipFamily::Avr;
    return ChipFamily::None;
}

ChipFamily familyOfTargetCode(int targetCode)
{
    if (targetCode >= 3 && targetCode <= 5)
        return ChipFamily::At89s;
    if (isAvrTarget(targetCode))
        return ChipFamily::Avr;
    return ChipFamily::None;
}

LinkDiagnosis diagnoseLink(const std::vector<Transcript> &looks, ChipFamily chosen)
{
    LinkDiagnosis diagnosis;
    const std::vector<const Exchange *> all = flatten(looks);
    if (all.empty())
        return diagnosis;
    std::vector<LinkFault> &faults = diagnosis.faults;
    if (everyByte(all, [](quint8, quint8 read) { return read == 0xFF; }))
        faults.push_back(LinkFault::NothingDrivesMiso);
    else if (everyByte(all, [](quint8, quint8 read) { return read == 0x00; }))
        faults.push_back(LinkFault::MisoLow);
    else if (everyByte(all, [](quint8 sent, quint8 read) { return read == sent; }))
        faults.push_back(LinkFault::Bridged);
    diagnosis.answered = otherFamily(all, chosen);
    if (diagnosis.answered != ChipFamily::None)
        faults.push_back(LinkFault::OtherFamily);
    if (shiftedAnswers(all))
        faults.push_back(LinkFault::ShiftedAnswer);
    // The other family answers the chosen one's instructions with echoes of its own.
    if (diagnosis.answered == ChipFamily::None && echoOnly(all))
        faults.push_back(LinkFault::EchoOnly);
    if (looksDiffer(looks))
        faults.push_back(LinkFault::ComesAndGoes);
    return diagnosis;
}

QStringList LinkDiagnosis::lines() const
{
    static const struct
    {
        LinkFault fault;
        S text;
    } kTexts[] = {
        {LinkFault::NothingDrivesMiso, S::DiagNothingDrives},
        {LinkFault::MisoLow, S::DiagMisoLow},
        {LinkFault::Bridged, S::DiagBridged},
        {LinkFault::OtherFamily, S::DiagOtherFamily},
        {LinkFault::ShiftedAnswer, S::DiagShifted},
        {LinkFault::EchoOnly, S::DiagEchoOnly},
        {LinkFault::ComesAndGoes, S::DiagComesAndGoes},
    };
    QStringList said;
    for (LinkFault fault : faults) {
        for (const auto &entry : kTexts) {
            if (entry.fault != fault)
                continue;
            QString line = str(entry.text);
            if (fault == LinkFault::OtherFamily)
                line = line.arg(
                    str(answered == ChipFamily::Avr ? S::DiagFamilyAvr : S::DiagFamilyAt89s));
            said << line;
        }
    }
    if (said.isEmpty())
        said << str(S::DiagNoPattern);
    return said;
}

QString bytesText(const quint8 *bytes, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QStringLiteral("%1%2").arg(i ? " " : "").arg(bytes[i], 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

QString bytesReadText(const std::vector<Transcript> &looks)
{
    struct Seen
    {
        QString text;
        int count;
    };
    std::vector<Seen> seen;
    for (const Exchange *e : flatten(looks)) {
        const QString text = bytesText(e->sent, e->length) + QStringLiteral(" → ") +
                             bytesText(e->received, e->length);
        const auto found =
            std::find_if(seen.begin(), seen.end(), [&](const Seen &s) { return s.text == text; });
        if (found == seen.end())
            seen.push_back({text, 1});
        else
            ++found->count;
    }
    QStringList parts;
    for (const Seen &s : seen)
        parts << (s.count > 1 ? QStringLiteral("%1 (×%2)").arg(s.text).arg(s.count) : s.text);
    return parts.join(QStringLiteral("; "));
}
