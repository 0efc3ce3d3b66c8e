#pragma once

#include <QString>
#include <vector>

// The main window as the operations see it. TForm1 implements it with widgets,
// zir on a terminal, tests with a recording fake that answers dialogs from a script.
class WindowSeam
{
public:
    enum class Icon { NoIcon, Information, Warning, Critical, Question };
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };

    virtual ~WindowSeam() = default;

    // Panel 0: state or result; panel 1: progress; panel 2: the open port's name.
    virtual void setStatusText(int panel, const QString &text) = 0;
    virtual QString statusText(int panel) const = 0;

    // A text shortened to fit its panel: the panel shows `shown`, and the whole sentence is
    // what a tooltip, a screen reader or a terminal gets.
    virtual void setStatusAbridged(int panel, const QString &shown, const QString &sentence)
    {
        Q_UNUSED(sentence);
        setStatusText(panel, shown);
    }

    virtual void setGaugeRange(int minimum, int maximum) = 0;
    virtual void setGaugePosition(int position) = 0;

    virtual void processEvents() = 0;

    // Modal box; returns the Button pressed. A default button of 0 leaves the choice to the
    // window; a question whose Yes cannot be undone makes No the default.
    virtual int messageBox(const QString &title, const QString &text, Icon icon, int buttons,
                           int defaultButton = 0) = 0;
    // The same box with a detail the user can unfold, such as an error's cause and its fix.
    // A window that cannot fold it away shows it below the text; an empty detail is none.
    virtual int detailedMessageBox(const QString &title, const QString &text, const QString &detail,
                                   Icon icon, int buttons)
    {
        return messageBox(title, detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail,
                          icon, buttons);
    }

    // A question whose buttons say what each does: the call returns the Button the chosen
    // caption stands for. A window that cannot caption its buttons shows the plain ones.
    struct Choice
    {
        Button button;
        QString caption;
    };
    virtual int choiceBox(const QString &title, const QString &text, Icon icon,
                          const std::vector<Choice> &choices, int defaultButton)
    {
        int buttons = 0;
        for (const Choice &choice : choices)
            buttons |= choice.button;
        return messageBox(title, text, icon, buttons, defaultButton);
    }

    // The window's shared open and save dialogs. A filter is in the "Label|*.ext|Label|*.ext"
    // form and stays until someone sets another. Each returns the chosen file name, or an
    // empty string when the user cancels.
    virtual void setOpenFilter(const QString &filter) = 0;
    virtual QString openFileName() = 0;
    virtual void setSaveFilter(const QString &filter) = 0;
    virtual void setSaveDefaultExt(const QString &extension) = 0;
    virtual QString saveFileName() = 0;

    // Controls by component name (lock and fuse boxes, the lock level list, buttons).
    virtual bool isChecked(const QString &name) const = 0;
    virtual void setChecked(const QString &name, bool checked) = 0;
    virtual QString controlText(const QString &name) const = 0;
    virtual void setControlEnabled(const QString &name, bool enabled) = 0;
};
