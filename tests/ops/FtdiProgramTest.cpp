#include "ops/ProgramAndVerify.h"
#include "tests/files/FileTestHelpers.h"
#include "tests/sim/FtdiBench.h"

#include <gtest/gtest.h>

// "Gravar" on zir's quick path through a simulated FT232R: the instructions go out as streams
// of pin states, and what the chip holds afterwards is what was asked for.
namespace {

OpResult program(FtdiBench &run, const QByteArray &image)
{
    WriteOptions options;
    options.finalPass = true;
    return ProgramLoadedImage(run.link, run.window, vetorbyte(image.begin(), image.end()), options);
}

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
        FtdiBench run(c.chip, c.model);
        ASSERT_TRUE(run.link.streaming());
        // A page byte takes the whole write delay the chip table gives, so pacing that is only
        // a little short is refused.
        run.chip->setFlashByteWriteUs(run.state.timing.writeDelayMs * 1000);
        const QByteArray image = randomBytes(1024, 30);
        const OpResult result = program(run, image);
        EXPECT_EQ(result.end, OpEnd::Succeeded);
        EXPECT_EQ(run.chip->flash().left(image.size()), image);
        EXPECT_EQ(run.chip->refusedPageBytes(), 0);
        EXPECT_EQ(run.counts.overruns, 0);
        EXPECT_EQ(run.counts.mosiWithEdge, 0);
        // 1 KB written and read: 4 KB of instructions, 64 bits each at most per transfer.
        EXPECT_LT(run.counts.writes, 1500);
    }
}
