#include "StartUp.h"

#include "OtherWindows.h"
#include "windows/USplash.h"

std::unique_ptr<TForm1> startUp(const StartOptions &options, TSplash &splash)
{
    auto form = std::make_unique<TForm1>(options);
    createOtherWindows(*form);
    splash.hide();
    form->show();
    return form;
}
