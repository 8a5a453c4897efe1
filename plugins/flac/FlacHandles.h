#pragma once
// The open files of one plug-in library, by the handles the program holds (1, 2, ...).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

template <class T>
class TFlacHandles {
public:
    int32_t Add(std::unique_ptr<T> aItem)
    {
        const std::lock_guard guard(lock);
        if (next <= 0)
            return 0;   // every handle of the 32-bit range was given out
        const int32_t handle = next++;
        items[handle] = std::move(aItem);
        return handle;
    }
    // The file of a handle; null for a handle that is not open.
    T* Find(int32_t aHandle)
    {
        const std::lock_guard guard(lock);
        const auto found = items.find(aHandle);
        return found == items.end() ? nullptr : found->second.get();
    }
    std::unique_ptr<T> Remove(int32_t aHandle)
    {
        const std::lock_guard guard(lock);
        const auto found = items.find(aHandle);
        if (found == items.end())
            return nullptr;
        std::unique_ptr<T> item = std::move(found->second);
        items.erase(found);
        return item;
    }

private:
    std::mutex lock;
    std::map<int32_t, std::unique_ptr<T>> items;
    int32_t next = 1;
};
