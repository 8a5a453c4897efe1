/*
 * Names the running system from what QSysInfo reports: name, version and build are fetched first,
 * then the two descriptions are put together from them.
 */
#include "foundation/WindowsVersion.h"

#include <QString>
#include <QSysInfo>

int GetWindowsVersionIndex() { return 13; }

namespace {
void DescribeWindowsVersion(TWindowsVersionInfo& aInfo)
{
    aInfo.ShortDescription = aInfo.Name;
    if (!aInfo.ServicePack.empty())
        aInfo.ShortDescription += " " + aInfo.ServicePack;
    aInfo.LongDescription = aInfo.Name + " " + aInfo.Edition + " " + aInfo.ServicePack + " [ " + aInfo.Version +
                            " build " + aInfo.Build + " ]";
}
}   // namespace

TWindowsVersionInfo GetWindowsVersionInfo()
{
    TWindowsVersionInfo info;
    info.Name = QSysInfo::prettyProductName().toStdString();
    info.Version = QSysInfo::productVersion().toStdString();
    info.Build = QSysInfo::kernelVersion().toStdString();
    // Runs last, because both descriptions are built from the fields set above.
    DescribeWindowsVersion(info);
    return info;
}
