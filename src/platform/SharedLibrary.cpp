/*
 * Wraps one dlopen handle with a single owner: Open creates it, moves pass it on and leave null
 * behind, and the destructor closes it.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

TSharedLibrary TSharedLibrary::Open(const std::string& aName, std::string& aWhy)
{
    // Passes "/opt/a.so" and "a.so", refuses "./a.so"; the empty test comes first because front()
    // needs a character.
    if (aName.empty() || (aName.front() != '/' && aName.find('/') != std::string::npos)) {
        aWhy = "\"" + aName + "\" is refused: a library is opened by its absolute path or its system name";
        return {};
    }
    ::dlerror();
    // RTLD_NOW makes an unresolved function fail here rather than at its first call.
    void* handle = ::dlopen(aName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        aWhy = error ? error : aName + " cannot be loaded";
        return {};
    }
    return TSharedLibrary(handle);
}

TSharedLibrary::~TSharedLibrary()
{
    if (handle)
        ::dlclose(handle);
}

TSharedLibrary::TSharedLibrary(TSharedLibrary&& aOther) noexcept : handle(std::exchange(aOther.handle, nullptr)) {}

TSharedLibrary& TSharedLibrary::operator=(TSharedLibrary&& aOther) noexcept
{
    if (this != &aOther) {
        // The old library closes at the end of this block, with the new handle already in place.
        TSharedLibrary old(std::move(*this));
        handle = std::exchange(aOther.handle, nullptr);
    }
    return *this;
}

void* TSharedLibrary::Address(const char* aName) const { return handle ? ::dlsym(handle, aName) : nullptr; }
