#include "foundation/WindowsVersion.h"

#include <QString>
#include <QSysInfo>

int GetWindowsVersionIndex() { return 13; }

namespace {
void DescribeWindowsVersion(TWindowsVersionInfo& info)
{
    info.ShortDescription = info.Name;
    if (!info.ServicePack.empty())
        info.ShortDescription += " " + info.ServicePack;
    info.LongDescription =
        info.Name + " " + info.Edition + " " + info.ServicePack + " [ " + info.Version + " build " + info.Build + " ]";
}
}   // namespace

TWindowsVersionInfo GetWindowsVersionInfo()
{
    TWindowsVersionInfo info;
    info.Name = QSysInfo::prettyProductName().toStdString();
    info.Version = QSysInfo::productVersion().toStdString();
    info.Build = QSysInfo::kernelVersion().toStdString();
    DescribeWindowsVersion(info);
    return info;
}
