#pragma once
#include <functional>
#include <optional>
#include <string>

// What the settings code needs of the window system. The settings stay free of window
// headers: the controls library installs the real one at program start, tests their own.

// Width and height of the primary screen's work area.
struct TWorkAreaSize {
    int Width = 0, Height = 0;
};

class TCfgWindowSystem {
public:
    // A warning box with Yes and No, No the default: true for Yes.
    virtual bool AskWarningYesNo(const std::string& aCaption, const std::string& aMessage) const = 0;
    // Nothing without a screen.
    virtual std::optional<TWorkAreaSize> ScreenWorkArea() const = 0;

protected:
    ~TCfgWindowSystem() = default;
};

// Installs the window system the settings code asks from now on; nullptr removes it. The
// caller keeps it alive while it is installed.
void SetCfgWindowSystem(const TCfgWindowSystem* aSystem);

// A Yes/No question: true for Yes. Windows ask with a message box; tests answer themselves.
using TCfgQuestion = std::function<bool(const std::string& aCaption, const std::string& aMessage)>;
// Asks the installed window system. Without one the question goes to standard error and is
// answered with the box's default, No.
bool AskWarningYesNo(const std::string& aCaption, const std::string& aMessage);
// The installed window system's work area; nothing without one.
std::optional<TWorkAreaSize> ScreenWorkArea();
