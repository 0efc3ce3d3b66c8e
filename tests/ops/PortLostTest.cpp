#include "RunBench.h"
#include "ops/ChipErase.h"
#include "ops/ConnectionTest.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

// A driver call that fails ends the operation with the port named as the cause, never with
// the result a chip's 0xFF answers would give.
TEST(PortLost, endsTheEraseAndTheConnectionTestWithItsOwnText)
{
    struct Case
    {
        const char *name;
        OpResult (*operation)(Link &, WindowSeam &);
        long calls; // driver calls before the port fails
        QString notShown;
    };
    const Case cases[] = {
        {"erase before the instruction", ChipErase, 100, str(S::MemoryErased)},
        {"erase during the instruction", ChipErase, 300, str(S::MemoryErased)},
        {"connection test",
         [](Link &link, WindowSeam &window) { return TestConnection(link, window); }, 150,
         str(S::ConnectionOk)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunBench b("atmega8");
        b.failAfter(c.calls);

        EXPECT_EQ(c.operation(b.host.link, b.window()).end, OpEnd::PortLost);

        EXPECT_EQ(b.window().status[0], str(S::PortLostShort));
        EXPECT_FALSE(b.window().statusHistory0.contains(c.notShown));
        EXPECT_FALSE(b.window().statusHistory0.contains(str(S::CommError)));
        // The erase button is never left disabled.
        EXPECT_NE(b.window().enableHistory.value(b.window().enableHistory.size() - 1),
                  QStringLiteral("BitBtn9=0"));
    }
}
