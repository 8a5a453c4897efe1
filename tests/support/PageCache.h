#pragma once
#include <string>

// The share of a file's pages the system's cache holds, 0 to 1; -1 when it cannot be told.
double CachedFraction(int aFd);
double CachedFraction(const std::string& aFile);
// Whether Folder's file system keeps written pages in the cache and lets them go when asked (not
// so where the cache is the storage, as on tmpfs, or where it cannot be told): without that, a
// test of dropping them shows nothing.
bool PageCacheWorksIn(const std::string& aFolder);
