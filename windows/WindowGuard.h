#pragma once

#include <QCoreApplication>
#include <QMessageBox>
#include <exception>

// The auxiliary windows' handlers run in here: an error nobody caught becomes the default
// error box over the window, titled with the application title. True when nothing failed.
template <typename Handler> bool guarded(QWidget *owner, Handler &&handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        QMessageBox::critical(owner, QCoreApplication::applicationName(),
                              QString::fromUtf8(e.what()));
        return false;
    }
}
