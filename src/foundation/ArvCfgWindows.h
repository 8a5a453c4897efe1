#pragma once
#include <functional>
#include <optional>
#include <string>

class QWidget;

// What the settings unit needs of the window system, behind plain declarations so that the
// settings code itself stays free of window headers.

// A Yes/No question: true for Yes. Windows ask with a message box; tests answer themselves.
using TCfgQuestion = std::function<bool(const std::string& caption, const std::string& message)>;
// A warning box with Yes and No, No the default.
bool AskWarningYesNo(const std::string& caption, const std::string& message);

// Width and height of the primary screen's work area; nothing without a screen.
struct TWorkAreaSize {
    int Width = 0, Height = 0;
};
std::optional<TWorkAreaSize> ScreenWorkArea();

struct TMDIPlacement;
// The form's placement: Left, Top, Width and Height of its frame.
TMDIPlacement FormPlacement(const QWidget& form);
