#include "MemoryRun.h"

#include "DeviceAccess.h"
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

ImageLoad loadImageForRun(const ImageSource &source, vetorbyte &image, WindowSeam &window,
                          std::optional<FileFormat> format)
{
    window.setStatusText(0, str(S::PleaseWait));
    ImageLoad load;
    try {
        load = loadProgramFile(source, format, image, windowFormatQuestion(window));
        if (load.end == ImageLoad::End::TooLarge)
            showTooLargeBox(window);
    } catch (...) {
        window.setStatusText(0, QString());
        throw;
    }
    window.setStatusText(0, QString());
    return load;
}

bool hasDataForRun(const ImageLoad &load, WindowSeam &window, S empty)
{
    switch (load.end) {
    case ImageLoad::End::TooLarge:
        showResult(window, 0, S::FileTooLarge);
        return false;
    case ImageLoad::End::Declined:
        return false;
    case ImageLoad::End::Loaded:
        break;
    }
    // A HEX file of the end record alone loads as one 0xFF byte, but holds nothing.
    if (!load.storesData) {
        showResult(window, 0, empty);
        return false;
    }
    return true;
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
