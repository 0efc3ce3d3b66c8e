#pragma once

#include "seams/WindowSeam.h"

#include <QCoreApplication>
#include <exception>

// No exception may cross the event loop: every handler runs in here, and an error that
// nobody caught becomes the default error box, titled with the application title.
template <typename Handler> void runGuarded(WindowSeam &window, Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        window.messageBox(QCoreApplication::applicationName(), QString::fromUtf8(e.what()),
                          WindowSeam::Icon::Critical, WindowSeam::Ok);
    }
}
