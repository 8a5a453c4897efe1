/*
 * Runs SCSI commands one at a time through the kernel's SG_IO ioctl. OpenScsiPassThrough hands the
 * descriptor it opened to the transport, which closes it when destroyed. Execute fills a fresh
 * header that points at the caller's buffers, blocks until the command is over and copies the
 * outcome into the reply.
 */
#include "platform/ScsiPassThrough.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class TSgIoTransport final : public TScsiTransport {
public:
    explicit TSgIoTransport(int aFd) : fd(aFd) {}
    ~TSgIoTransport() override { ::close(fd); }
    TSgIoTransport(const TSgIoTransport&) = delete;
    TSgIoTransport& operator=(const TSgIoTransport&) = delete;

    TScsiReply Execute(const TScsiRequest& aRequest) override
    {
        TScsiReply reply;
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        switch (aRequest.Direction) {
        case TScsiDirection::In:
            io.dxfer_direction = SG_DXFER_FROM_DEV;
            break;
        case TScsiDirection::Out:
            io.dxfer_direction = SG_DXFER_TO_DEV;
            break;
        case TScsiDirection::None:
            io.dxfer_direction = SG_DXFER_NONE;
            break;
        }
        io.cmd_len = uint8_t(aRequest.Cdb.size());
        io.cmdp = const_cast<unsigned char*>(aRequest.Cdb.data());   // the kernel only reads it
        io.dxfer_len = unsigned(aRequest.Data.size());
        io.dxferp = aRequest.Data.empty() ? nullptr : aRequest.Data.data();
        // The kernel writes the sense bytes straight into the reply, at most 64, so the length
        // written fits SenseLength.
        io.mx_sb_len = sizeof reply.Sense;
        io.sbp = reply.Sense;
        io.timeout = aRequest.TimeoutMs;
        // On failure the other fields keep their zeros, so Errno must be looked at before Status.
        if (::ioctl(fd, SG_IO, &io) < 0) {
            reply.Errno = errno;
            return reply;
        }
        // A call that ran may still carry a failed command, which these statuses tell.
        reply.Status = io.status;
        reply.HostStatus = io.host_status;
        reply.DriverStatus = io.driver_status;
        reply.SenseLength = io.sb_len_wr;
        // With 96 bytes asked for and 90 moved this is 6.
        reply.Resid = io.resid;
        return reply;
    }

private:
    int fd;
};

}   // namespace

std::unique_ptr<TScsiTransport> OpenScsiPassThrough(const std::string& aNode, int& aErrno)
{
    aErrno = 0;
    const int fd = ::open(aNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        aErrno = errno;
        return nullptr;
    }
    return std::make_unique<TSgIoTransport>(fd);
}
