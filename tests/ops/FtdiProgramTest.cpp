#include "link/FtdiLines.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "ops/ChipTable.h"
#include "ops/ProgramAndVerify.h"
#include "ops/ReadAndCompare.h"
#include "sim/SimChip.h"
#include "sim/SimFt232r.h"
#include "sim/VirtualClock.h"
#include "tests/files/FileTestHelpers.h"
#include "tests/support/FakeWindow.h"

#include <gtest/gtest.h>

// "Gravar" on zir's quick path through a simulated FT232R: the instructions go out as streams
// of pin states, and what the chip holds afterwards is what was asked for.
namespace {

struct FtdiRun
{
    FtdiRun(const char *chipName, ChipModel model) : model_(model)
    {
        applyChipValues(*chipByCommandLineName(QLatin1String(chipName)), state);
        link.setQuick(true);
        link.OpenSerialPort(QStringLiteral("ft232r"));
        link.allowCodePages(true);
    }

    OpResult program(const QByteArray &image)
    {
        WriteOptions options;
        options.finalPass = true;
        return ProgramLoadedImage(link, window, vetorbyte(image.begin(), image.end()), options);
    }

    ChipModel model_;
    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    SimFt232r::Counts counts;
    SimChip *chip = nullptr;
    Link link{state, clock, window, [this](const QString &) {
                  auto device = std::make_unique<SimFt232r>(clock, 1000000, &counts);
                  auto owned = std::make_unique<SimChip>(model_, device->pinClock());
                  chip = owned.get();
                  device->attach(std::move(owned));
                  return openFtdiLines(std::move(device), clock);
              }};
};

} // namespace

// Every byte of a random image reads back right after the run, on the AT89S52 in page mode and
// on the ATmega8 through its page buffer, and the run took the stream (a few hundred transfers,
// not a line call per edge) without breaking a rule of the FT232R.
TEST(FtdiProgram, programsAndVerifiesThroughTheStream)
{
    const struct
    {
        const char *chip;
        ChipModel model;
    } cases[] = {{"s52", ChipModel::AT89S52}, {"atmega8", ChipModel::ATmega8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chip);
        FtdiRun run(c.chip, c.model);
        ASSERT_TRUE(run.link.streaming());
        const QByteArray image = randomBytes(1024, 30);
        const OpResult result = run.program(image);
        EXPECT_EQ(result.end, OpEnd::Succeeded);
        EXPECT_EQ(run.chip->flash().left(image.size()), image);
        EXPECT_EQ(run.chip->refusedPageBytes(), 0);
        EXPECT_EQ(run.counts.overruns, 0);
        EXPECT_EQ(run.counts.mosiWithEdge, 0);
        // 1 KB written and read: 4 KB of instructions, 64 bits each at most per transfer.
        EXPECT_LT(run.counts.writes, 1500);
        printf("writes %d steps %lld calls %d t %.3f\n", run.counts.writes, (long long)run.counts.steps, run.counts.usbCalls, run.clock.nowNs()/1e9);
    }
}
