#pragma once
#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, with nullptr, removes) one environment variable for the lifetime of the object.
class TScopedEnv {
public:
    TScopedEnv(const char* aName, const char* aValue) : name(aName)
    {
        if (const char* old = std::getenv(aName))
            saved = old;
        if (aValue)
            setenv(aName, aValue, 1);
        else
            unsetenv(aName);
    }
    ~TScopedEnv()
    {
        if (saved)
            setenv(name.c_str(), saved->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string name;
    std::optional<std::string> saved;
};
