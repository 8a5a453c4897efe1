/*
 * Finds the optical drives by walking the "sr" entries of class/block under the given sysfs root
 * and following each one's device link to its SCSI folder. The address comes from that folder's
 * name, the other details from small text files beside it, read through FirstLine. The result is
 * sorted by address, since directory order is not defined.
 */
#include "platform/OpticalDrives.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// Gives an empty string for a missing, empty or blank file, which callers treat as not known.
std::string FirstLine(const fs::path& aFile)
{
    std::ifstream in(aFile);
    std::string line;
    std::getline(in, line);
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
}

}   // namespace

std::vector<TOpticalDrive> ListOpticalDrives(const std::string& aSysfsRoot)
{
    std::vector<TOpticalDrive> drives;
    std::error_code ec;
    const fs::path blocks = fs::path(aSysfsRoot) / "class" / "block";
    for (const fs::directory_entry& entry : fs::directory_iterator(blocks, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("sr", 0) != 0)
            continue;
        const fs::path device = fs::canonical(entry.path() / "device", ec);
        if (ec)
            continue;
        TOpticalDrive d;
        // The scsi device's folder is named after its address.
        char tail = 0;
        // The extra %c catches trailing text: "2:0:0:0" converts 4 fields and passes, "2:0:0:0x"
        // converts 5 and is left out.
        if (std::sscanf(device.filename().c_str(), "%d:%d:%d:%d%c", &d.Host, &d.Channel, &d.Target, &d.Lun, &tail) != 4)
            continue;
        d.Vendor = FirstLine(device / "vendor");
        d.Model = FirstLine(device / "model");
        if (const std::string type = FirstLine(device / "type"); !type.empty())
            d.DeviceType = std::atoi(type.c_str());
        d.BlockNode = "/dev/" + name;
        for (const fs::directory_entry& sg : fs::directory_iterator(device / "scsi_generic", ec))
            d.GenericNode = "/dev/" + sg.path().filename().string();
        ec.clear();
        // Kilobytes to bytes: 512 gives 524288. A negative figure counts as 0.
        if (const std::string kb = FirstLine(entry.path() / "queue" / "max_sectors_kb"); !kb.empty())
            d.MaxTransferBytes = std::max<int64_t>(0, std::atoll(kb.c_str())) * 1024;
        drives.push_back(std::move(d));
    }
    std::sort(drives.begin(), drives.end(), [](const TOpticalDrive& a, const TOpticalDrive& b) {
        return std::tie(a.Host, a.Channel, a.Target, a.Lun) < std::tie(b.Host, b.Channel, b.Target, b.Lun);
    });
    return drives;
}
