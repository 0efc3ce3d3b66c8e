// The main window's entries that open the auxiliary windows; the windows live in windows/.
#include "OtherWindows.h"

#include "ErrorGuard.h"
#include "UPelko.h"
#include "resources/StringTable.h"
#include "windows/AboutBox.h"
#include "windows/UAjuda.h"
#include "windows/UEndIO.h"
#include "windows/uEditHex.h"
#include "windows/uEsquema.h"

void createOtherWindows(TForm1 &form)
{
    OtherWindows windows;
    windows.ajuda = new TFormAjuda(&form);
    windows.esquema = new TForm3(&form);
    windows.editHex = new TFormEditHex(&form);
    PortChoice choice;
    choice.busy = [&form] { return form.isDeviceBusy(); };
    choice.choose = [&form](const QString &name) { form.choosePort(name); };
    windows.endIO = new TEndIO(std::move(choice), &form);
    form.attachWindows(windows);
}

void TForm1::BitBtn8Click()
{
    if (windows_.ajuda)
        windows_.ajuda->showWindow();
}

void TForm1::Gravao2Click()
{
    BitBtn8Click();
}

void TForm1::Esquema1Click()
{
    if (windows_.esquema)
        windows_.esquema->showWindow();
}

void TForm1::EditorHEX1Click()
{
    if (windows_.editHex)
        windows_.editHex->showWindow();
}

void TForm1::EndereoIO1Click()
{
    if (windows_.endIO)
        windows_.endIO->EndereoIO1Click();
}

void TForm1::Sore1Click()
{
    messageBox(str(S::TitleInformation), aboutText(), Icon::Information, Ok);
}

// The name reaches the settings file before the port is tried, so a port that fails now is
// tried again at the next start; a settings file that cannot be written does not keep the
// port from opening for this run.
void TForm1::choosePort(const QString &name)
{
    if (settings_)
        runGuarded(*this, [this, &name] { settings_->setPort(name); });
    link_.OpenSerialPort(name);
}

bool TForm1::otherWindowsAgreeToClose()
{
    return !windows_.editHex || windows_.editHex->close();
}
