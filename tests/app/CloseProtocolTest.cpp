#include "FormBench.h"
#include "resources/StringTable.h"

#include <QCloseEvent>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QTimer *timer1(TForm1 &form)
{
    return form.findChild<QTimer *>(QStringLiteral("Timer1"));
}

// Counts the close requests that reach the window while a device operation runs.
class BusyCloseCounter : public QObject
{
public:
    explicit BusyCloseCounter(TForm1 &form) : form_(form) { form.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close && form_.isDeviceBusy())
            ++count;
        return false;
    }

private:
    TForm1 &form_;
};

} // namespace

TEST(CloseProtocol, idleRequestIsRefusedAndTheNextTickCloses)
{
    FormBench bench;
    TForm1 &form = bench.start();
    form.show();
    ASSERT_NE(timer1(form), nullptr);
    EXPECT_FALSE(timer1(form)->isActive());
    EXPECT_EQ(timer1(form)->interval(), 100);

    bench.click(QStringLiteral("BitBtn7")); // "Sair"

    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.state().cancel);
    EXPECT_TRUE(timer1(form)->isActive());
    EXPECT_FALSE(bench.released);

    ASSERT_TRUE(waitUntil([&] { return !form.isVisible(); }));
    EXPECT_TRUE(bench.released);
    EXPECT_EQ(form.settings(), nullptr);
}

TEST(CloseProtocol, afterCancelTheRequestClosesAtOnce)
{
    FormBench bench;
    TForm1 &form = bench.start();
    form.show();
    bench.click(QStringLiteral("BitBtnCancela"));
    EXPECT_TRUE(form.state().cancel);

    EXPECT_TRUE(form.close());

    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(bench.released);
    EXPECT_EQ(form.settings(), nullptr);
}

TEST(CloseProtocol, closeQueryAllowsOnlyWithTheFlagAlreadySetAndNothingRunning)
{
    FormBench bench;
    TForm1 &form = bench.start();
    EXPECT_FALSE(form.FormCloseQuery());
    EXPECT_TRUE(form.state().cancel);
    EXPECT_TRUE(form.FormCloseQuery());
    // An operation that ended cancelled clears the flag: one more refusal, then the close.
    form.state().cancel = false;
    EXPECT_FALSE(form.FormCloseQuery());
    EXPECT_TRUE(form.FormCloseQuery());
}

// The close requested from inside "Testar conexão" (the title bar, then Timer1's tick)
// waits for the handler: the port stays open through all of its checks, and goes after.
TEST(CloseProtocol, duringAnOperationTheWindowWaitsForItToReturn)
{
    FormBench bench;
    bench.chip->setSlowOutput(25); // answers from the third rung on: three checks, two slow-downs
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n"));
    TForm1 &form = bench.start();
    form.show();
    BusyCloseCounter closes(form);

    // Two requests come in the operation's first event processing: the first sets the flag,
    // the second finds it set. Then one CTS read takes long enough in real time for Timer1
    // to tick inside the next slow-down step.
    QTimer::singleShot(0, &form, [&] { form.close(); });
    QTimer::singleShot(0, &form, [&] { form.close(); });
    bool slept = false;
    bench.lines->onCts = [&] {
        if (!slept && form.state().cancel) {
            slept = true;
            QThread::msleep(250);
        }
    };

    bench.click(QStringLiteral("BitBtn11"));

    EXPECT_EQ(form.statusText(0), str(S::ConnectionOk));
    EXPECT_EQ(form.state().timing.halfClockUs, 25);
    EXPECT_GE(closes.count, 3);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(bench.released);
    EXPECT_FALSE(form.isDeviceBusy());

    ASSERT_TRUE(waitUntil([&] { return !form.isVisible(); }));
    EXPECT_TRUE(bench.released);
}

TEST(CloseProtocol, choicesAreOutOfReachWhileAnOperationRuns)
{
    FormBench bench;
    bench.chip->setNoChip(SimChip::NoChip::CtsClear);
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n"));
    TForm1 &form = bench.start();
    form.show();
    bench.chip->flash()[0] = char(0x00);

    bool sawBusy = false;
    QTimer::singleShot(0, &form, [&] {
        sawBusy = form.isDeviceBusy();
        bench.click(QStringLiteral("BitBtn9"));       // "Apagar"
        bench.trigger(QStringLiteral("menuAT89S51")); // another chip
        bench.trigger(QStringLiteral("menuRapida"));  // another mode
        bench.click(QStringLiteral("RadioButton2"));  // the other memory
    });

    bench.click(QStringLiteral("BitBtn11"));

    EXPECT_TRUE(sawBusy);
    EXPECT_EQ(form.statusText(0), str(S::CommError));
    EXPECT_EQ(bench.chip->flash()[0], char(0x00));
    EXPECT_EQ(form.state().targetCode, 7);
    EXPECT_EQ(form.state().mode, 0);
    EXPECT_TRUE(bench.button(QStringLiteral("RadioButton1"))->isChecked());
    // Afterwards everything answers again.
    EXPECT_TRUE(bench.button(QStringLiteral("RadioButton2"))->isEnabled());
    bench.trigger(QStringLiteral("menuRapida"));
    EXPECT_EQ(form.state().mode, 2);
}
