#pragma once
// A shared library bound at run time: opened by its absolute path or by its system name, its
// entry points looked up by name, closed when the last owner lets go of it.

#include <string>

class TSharedLibrary {
public:
    TSharedLibrary() = default;   // nothing open
    // The library Name: an absolute path, or a system name without any '/' that the loader
    // looks up in its own folders. A relative path is refused, so that nothing in the working
    // folder can stand in for a library. Not open on failure, with Why saying why (the
    // loader's own text where it gives one).
    static TSharedLibrary Open(const std::string& aName, std::string& aWhy);
    ~TSharedLibrary();
    TSharedLibrary(TSharedLibrary&& aOther) noexcept;
    TSharedLibrary& operator=(TSharedLibrary&& aOther) noexcept;
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    explicit operator bool() const { return handle != nullptr; }
    // The entry point Name as a function of type F; null when the library lacks it.
    template <class F>
    F* Symbol(const char* aName) const
    {
        return reinterpret_cast<F*>(Address(aName));
    }

private:
    explicit TSharedLibrary(void* aHandle) : handle(aHandle) {}
    void* Address(const char* aName) const;
    void* handle = nullptr;
};
