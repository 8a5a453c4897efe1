#include "devices/AsioChannelMapper.h"

#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

bool TAsioChannelMapper::Usable(const std::string& aServer, int aN) const
{
    return (aN == 0 || aN == 1) && !path.empty() && !aServer.empty() && IniSectionNameFits(aServer);
}

int TAsioChannelMapper::Read(const std::string& aServer, const char* aSide, int aN) const
{
    if (!Usable(aServer, aN))
        return aN;
    return TIniFile(path).ReadInteger(aServer, aSide + std::to_string(aN), aN);
}

bool TAsioChannelMapper::Write(const std::string& aServer, const char* aSide, int aN, int aChannel) const
{
    if (!Usable(aServer, aN))
        return false;
    TCacheIniFile ini(path);
    ini.WriteInteger(aServer, aSide + std::to_string(aN), aChannel);
    return ini.UpdateFile();
}

TAsioChannelMapper& AsioChannelMapper()
{
    static TAsioChannelMapper mapper;
    return mapper;
}
