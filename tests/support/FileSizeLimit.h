#pragma once
// Lets the test's process write files of at most Bytes bytes while the object lives: a longer
// write fails with EFBIG, as on a full disk, and SIGXFSZ is ignored meanwhile, so no rights
// and no real disk are needed. The old limit and handler come back afterwards.
#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t aBytes) : oldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = aBytes;
        set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    bool Set() const { return set; }

private:
    rlimit old{};
    void (*oldHandler)(int);
    bool set = false;
};
