/*
 * Checks how TerminalWindow answers message boxes, keeps named boxes and file names, and passes a
 * signal on to the run. Each test builds a Terminal, which ties the window to a stream in memory
 * and a ProgrammingState, then looks at the answers, the text shown or the cancel flag.
 */
#include "session/TerminalWindow.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "session/Interrupts.h"

#include <QTextStream>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Members are built in the order declared. The window comes last because it is given stream and
// state, and stream writes into text.
struct Terminal
{
    explicit Terminal(TerminalWindow::Options options) : window(stream, state, options) {}
    QString shown()
    {
        // QTextStream holds text back in a buffer; without the flush, text could lack the latest
        // output.
        stream.flush();
        return text;
    }

    QString text;
    QTextStream stream{&text};
    ProgrammingState state;
    TerminalWindow window;
};

} // namespace

TEST(TerminalWindow, questionsAreConfirmedOnlyByForceAndOtherBoxesJustShown)
{
    const int yesNo = WindowSeam::Yes | WindowSeam::No;
    TerminalWindow::Options options;
    Terminal plain(options);
    EXPECT_EQ(plain.window.messageBox("Atenção", "Gravar?", WindowSeam::Icon::Question, yesNo,
                                      WindowSeam::No),
              WindowSeam::No);
    EXPECT_TRUE(plain.window.refusedQuestion());
    EXPECT_EQ(plain.shown(), "Gravar?\n" + str(S::ZirQuestionRefused) + '\n');

    options.force = true;
    Terminal forced(options);
    EXPECT_EQ(forced.window.messageBox("Atenção", "Gravar?", WindowSeam::Icon::Question, yesNo,
                                       WindowSeam::No),
              WindowSeam::Yes);
    EXPECT_FALSE(forced.window.refusedQuestion());
    // A box made for a window breaks lines with CRs; the terminal gets new lines.
    EXPECT_EQ(forced.window.detailedMessageBox("Erro", "a\r\rb", "why", WindowSeam::Icon::Critical,
                                               WindowSeam::Ok),
              WindowSeam::Ok);
    EXPECT_EQ(forced.shown(), "Gravar?\na\n\nb\nwhy\n");
}

TEST(TerminalWindow, theMemoryButtonAndTheBitBoxesAreValues)
{
    TerminalWindow::Options options;
    options.eeprom = true;
    options.openFile = QStringLiteral("in.hex");
    options.saveFile = QStringLiteral("out.bin");
    Terminal t(options);
    // The eeprom option shows up as this button being checked.
    EXPECT_TRUE(t.window.isChecked(QStringLiteral("RadioButton2")));
    EXPECT_FALSE(t.window.isChecked(QStringLiteral("CheckboxFuse7h")));
    t.window.setChecked(QStringLiteral("CheckboxFuse7h"), true);
    EXPECT_TRUE(t.window.isChecked(QStringLiteral("CheckboxFuse7h")));
    EXPECT_EQ(t.window.openFileName(), "in.hex");
    EXPECT_EQ(t.window.saveFileName(), "out.bin");
    t.window.setStatusText(0, QStringLiteral("Gravando"));
    EXPECT_EQ(t.shown(), QString()); // no progress asked for
}

TEST(TerminalWindow, aSignalKeepsSettingTheCancelFlagTheRunClears)
{
    Terminal t(TerminalWindow::Options{});
    // Must be in place before the raise below, since the default action of SIGTERM would end the
    // test process.
    InterruptGuard guard;
    t.window.processEvents();
    EXPECT_FALSE(t.state.cancel);
    std::raise(SIGTERM);
    t.window.processEvents();
    EXPECT_TRUE(t.state.cancel);
    t.state.cancel = false; // as a run does once its connection check has passed
    // No second signal is raised: the first is remembered, and processEvents sets the flag again.
    t.window.processEvents();
    EXPECT_TRUE(t.state.cancel);
}
