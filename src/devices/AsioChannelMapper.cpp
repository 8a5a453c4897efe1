/*
 * Keeps port names under keys made of side and channel number, such as "input1", in the server's
 * section. Both paths pass Usable first, so a refused request opens no file.
 */
#include "devices/AsioChannelMapper.h"

#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

bool TAsioChannelMapper::Usable(const std::string& aServer, int aN) const
{
    return (aN == 0 || aN == 1) && !path.empty() && !aServer.empty() && IniSectionNameFits(aServer);
}

std::string TAsioChannelMapper::Read(const std::string& aServer, const char* aSide, int aN) const
{
    if (!Usable(aServer, aN))
        return {};
    return TIniFile(path).ReadString(aServer, aSide + std::to_string(aN), {});
}

bool TAsioChannelMapper::Write(const std::string& aServer, const char* aSide, int aN, const std::string& aPort) const
{
    // Read answers empty for a missing key, so a stored empty name could not be told from none.
    if (!Usable(aServer, aN) || aPort.empty())
        return false;
    TCacheIniFile ini(path);
    ini.WriteString(aServer, aSide + std::to_string(aN), aPort);
    return ini.UpdateFile();
}

TAsioChannelMapper& AsioChannelMapper()
{
    static TAsioChannelMapper mapper;
    return mapper;
}
