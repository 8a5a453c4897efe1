#pragma once
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgWindowSystem.h"

#include <string>

class QWidget;

// The settings code's window system on Qt: warning boxes and the primary screen's work area.
class TQtCfgWindowSystem final : public TCfgWindowSystem {
public:
    bool AskWarningYesNo(const std::string& aCaption, const std::string& aMessage) const override;
    std::optional<TWorkAreaSize> ScreenWorkArea() const override;
};

// Installs a TQtCfgWindowSystem for the rest of the program's life.
void InstallQtCfgWindowSystem();

// The form's placement: Left, Top, Width and Height of its frame.
TMDIPlacement FormPlacement(const QWidget& aForm);
bool SaveFormMDIPlacement(const std::string& aName, const QWidget& aForm);
