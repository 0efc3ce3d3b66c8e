#include "MemoryRun.h"

#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

namespace {

const QString kEepromButton = QStringLiteral("RadioButton2");

} // namespace

bool eepromSelected(WindowSeam &window)
{
    return window.isChecked(kEepromButton);
}

int selectedCapacity(const ProgrammingState &state, WindowSeam &window)
{
    return eepromSelected(window) ? state.eepromCapacity : state.flashCapacity;
}

qint32 loadImageForRun(const QString &fileName, vetorbyte &image, WindowSeam &window)
{
    window.setStatusText(0, str(S::PleaseWait));
    qint32 n = 0;
    try {
        n = LoadProgramImage(fileName, image, window);
    } catch (...) {
        window.setStatusText(0, QString());
        throw;
    }
    window.setStatusText(0, QString());
    return n;
}

bool fitsSelectedMemory(qint32 n, const ProgrammingState &state, WindowSeam &window)
{
    if (n <= selectedCapacity(state, window))
        return true;
    window.messageBox(str(S::TitleError),
                      str(eepromSelected(window) ? S::EepromTooSmall : S::FlashTooSmall),
                      WindowSeam::Icon::Critical, WindowSeam::Ok);
    return false;
}

void showByteProgress(WindowSeam &window, int i, int n)
{
    window.setStatusText(1, QString::number(i + 1) + QLatin1Char(' ') + str(S::ProgressOf) +
                                QLatin1Char(' ') + QString::number(n) + str(S::ProgressBytes));
    window.setGaugePosition(i);
    window.processEvents();
}

void startGauge(WindowSeam &window, int n)
{
    window.setGaugePosition(0);
    window.setGaugeRange(0, n - 1);
}
